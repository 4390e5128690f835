// A PNG decoded to its pixels, for the tests that hold what the bench encodes: the pictures it
// writes, serves and sends. Natively only (stb_image, Debian's libstb-dev).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace png_decoding {

struct decoded_png {
    int width = 0, height = 0;
    int channels = 0;           // as the file stores them: 3 for RGB, 4 for RGBA
    std::vector<uint8_t> rgba;  // four bytes a pixel, rows top to bottom; empty when not decoded
    std::string error = {};     // why it was not decoded

    bool decoded() const { return !rgba.empty(); }
    const uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    uint8_t alpha(int x, int y) const { return pixel(x, y)[3]; }
};

decoded_png decode(std::span<const uint8_t> png);

}  // namespace png_decoding
