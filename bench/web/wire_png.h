// A gauge's picture as PNG for the wire: the same pixels as picture::png() (and so as
// bench render), stored rather than compressed, so that a whole panel can be encoded
// every cycle: loopback has bandwidth to spare, a cycle has 55 ms.
#pragma once

#include "bench/draw/render.h"

#include <cstdint>
#include <vector>

namespace bench::web {

std::vector<uint8_t> wire_png(const bench::picture& picture);

}  // namespace bench::web
