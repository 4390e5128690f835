// The one size type of the bench: a gauge's, a window's units, a bitmap's or the screen's
// width and height.
#pragma once

#include "frame/host.h"

#include <cstdint>

namespace bench {

struct extent {
    int32_t width = 0;
    int32_t height = 0;
    bool contains(pixel_point p) const { return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height; }
    bool operator==(const extent&) const = default;
};

}  // namespace bench
