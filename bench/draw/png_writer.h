// PNG files of our own pictures, without a drawing library: 8-bit RGB or RGBA, each row
// filtered by its difference to the row above and deflated with zlib as it is made.
#pragma once

#include "bench/draw/render_bitmap.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace bench {

struct png_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class png_level { fast, stored, small };  // zlib's fastest, no deflating, its default

// `row(y, out)` fills row y's width × channels bytes (channels 3: RGB, 4: RGBA, not
// premultiplied). Throws png_error when zlib has no memory.
std::vector<uint8_t> encode_png(int32_t width, int32_t height, int channels,
                                const std::function<void(int32_t, uint8_t*)>& row, png_level level = png_level::fast);

// A bitmap as it is (RGB), or with pure black see-through (RGBA), as a window's
// background shows it.
std::vector<uint8_t> png_of(const rgb_image& image, bool black_transparent = false, png_level level = png_level::small);

}  // namespace bench
