// A gauge bitmap as the renderer takes it: a device-independent bitmap (the bytes of
// a BITMAP resource, which is a .bmp file without its 14-byte file header) decoded to
// RGB. Uncompressed 8-bit palette and 24-bit bitmaps, as the gauges use; every size
// and offset is checked against the bytes, so a damaged bitmap gives a bitmap_error.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

struct bitmap_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct dib_header {
    uint32_t header_size = 0;
    int32_t width = 0;
    int32_t height = 0;  // always positive here; top_down tells the row order
    bool top_down = false;
    uint16_t planes = 0;
    uint16_t bits_per_pixel = 0;
    uint32_t compression = 0;
    uint32_t palette_size = 0;  // colours in the palette (0 for 24-bit)
    uint64_t pixel_offset = 0;  // from the start of the bytes
    uint64_t row_bytes = 0;     // padded to 4 bytes, as stored
};

inline constexpr int32_t MAX_BITMAP_SIDE = 16384;

// Reads and checks the header, the palette's place and the pixel array's size.
dib_header read_dib_header(std::span<const uint8_t> dib, const std::string& where);

struct rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const rgb&) const = default;
};

struct rgb_image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<rgb> pixels = {};  // top row first
    const rgb& at(int32_t x, int32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

rgb_image decode_dib(std::span<const uint8_t> dib, const std::string& where);

}  // namespace bench
