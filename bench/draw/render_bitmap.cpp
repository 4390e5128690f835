/*
 * Turns the bytes of an uncompressed Windows bitmap into RGB pixels, top row first. decode_dib
 * first has read_dib_header check the header and work out where the palette and the pixel rows
 * lie, then builds the palette and fills in each pixel, so its own reads need no length checks.
 * Whatever does not fit throws a bitmap_error that opens with the caller's `where` text.
 */
#include "bench/draw/render_bitmap.h"

#include "bench/core/little_endian.h"

namespace bench {
namespace {

uint32_t u32(std::span<const uint8_t> b, std::size_t at) { return little_endian::u32(b.data() + at); }
uint16_t u16(std::span<const uint8_t> b, std::size_t at) { return little_endian::u16(b.data() + at); }

constexpr uint32_t BI_RGB = 0;

}  // namespace

dib_header read_dib_header(std::span<const uint8_t> dib, const std::string& where) {
    // The lambda always throws; its dib_header return type only lets each check be written as one
    // return statement.
    auto fail = [&](const std::string& what) -> dib_header {
        throw bitmap_error(where + ": " + what + "; redraw or rebuild the bitmap");
    };
    if (dib.size() < 40) return fail("only " + std::to_string(dib.size()) + " bytes, too short for a bitmap header");
    dib_header h;
    h.header_size = u32(dib, 0);
    // 40: the plain info header; 52, 56, 108, 124: its longer versions, read as the plain one.
    if (h.header_size != 40 && h.header_size != 52 && h.header_size != 56 && h.header_size != 108 &&
        h.header_size != 124) {
        return fail("bitmap header of " + std::to_string(h.header_size) + " bytes is not a Windows 3 or later header");
    }
    if (dib.size() < h.header_size) return fail("bitmap header runs past the data");
    h.width = static_cast<int32_t>(u32(dib, 4));
    int32_t height = static_cast<int32_t>(u32(dib, 8));
    h.planes = u16(dib, 12);
    h.bits_per_pixel = u16(dib, 14);
    h.compression = u32(dib, 16);
    uint32_t colours_used = u32(dib, 32);
    h.top_down = height < 0;
    // INT32_MIN has no positive counterpart, so it is refused before the negation below, which
    // would overflow.
    if (height == INT32_MIN) return fail("height out of range");
    h.height = height < 0 ? -height : height;
    if (h.width <= 0 || h.height <= 0 || h.width > MAX_BITMAP_SIDE || h.height > MAX_BITMAP_SIDE) {
        return fail("size " + std::to_string(h.width) + " x " + std::to_string(height) +
                    " is not 1 to 16384 pixels a side");
    }
    if (h.planes != 1) return fail(std::to_string(h.planes) + " colour planes, expected 1");
    if (h.compression != BI_RGB) return fail("compressed (method " + std::to_string(h.compression) + ")");
    if (h.bits_per_pixel == 8) {
        if (colours_used > 256) return fail("palette of " + std::to_string(colours_used) + " colours for 8 bits");
        // A count of 0 stands for the full 256 colours of an 8-bit bitmap.
        h.palette_size = colours_used == 0 ? 256 : colours_used;
    } else if (h.bits_per_pixel == 24) {
        if (colours_used > 256) return fail("palette of " + std::to_string(colours_used) + " colours");
        h.palette_size = colours_used;  // an optional palette that the pixels do not use
    } else {
        return fail(std::to_string(h.bits_per_pixel) +
                    " bits per pixel: the gauges use 8-bit palette or 24-bit bitmaps");
    }
    h.pixel_offset = uint64_t{h.header_size} + uint64_t{h.palette_size} * 4;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // gives 4 words, so 16 bytes.
    h.row_bytes = (uint64_t{static_cast<uint32_t>(h.width)} * h.bits_per_pixel + 31) / 32 * 4;
    uint64_t needed = h.pixel_offset + h.row_bytes * static_cast<uint64_t>(h.height);
    // Bytes left over are accepted; too few are refused, and this is what keeps the palette and
    // pixel reads of decode_dib within the span.
    if (needed > dib.size()) {
        return fail("needs " + std::to_string(needed) + " bytes for its palette and pixels but has " +
                    std::to_string(dib.size()));
    }
    return h;
}

rgb_image decode_dib(std::span<const uint8_t> dib, const std::string& where) {
    dib_header h = read_dib_header(dib, where);
    std::vector<rgb> palette;
    for (uint32_t i = 0; i < h.palette_size; ++i) {
        std::size_t at = h.header_size + std::size_t{i} * 4;
        // Each palette entry takes four bytes: blue, green, red and one that is not read.
        palette.push_back({.r = dib[at + 2], .g = dib[at + 1], .b = dib[at]});
    }
    rgb_image image{.width = h.width, .height = h.height};
    image.pixels.resize(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height));
    for (int32_t y = 0; y < h.height; ++y) {
        // With a height of 3 stored bottom-up, output row 0 comes from stored row 2.
        int32_t stored = h.top_down ? y : h.height - 1 - y;  // bottom-up unless the height is negative
        std::size_t row = h.pixel_offset + static_cast<std::size_t>(stored) * h.row_bytes;
        for (int32_t x = 0; x < h.width; ++x) {
            rgb& out = image.pixels[static_cast<std::size_t>(y) * h.width + x];
            if (h.bits_per_pixel == 8) {
                uint8_t index = dib[row + x];
                // A palette may hold fewer than 256 colours, so an 8-bit index can point past it;
                // with 16 colours, index 16 is already refused.
                if (index >= palette.size()) {
                    throw bitmap_error(where + ": pixel " + std::to_string(x) + "," + std::to_string(y) +
                                       " uses colour " + std::to_string(index) + " of a palette of " +
                                       std::to_string(palette.size()) + "; redraw the bitmap");
                }
                out = palette[index];
            } else {
                std::size_t at = row + static_cast<std::size_t>(x) * 3;
                out = {.r = dib[at + 2], .g = dib[at + 1], .b = dib[at]};
            }
        }
    }
    return image;
}

}  // namespace bench
