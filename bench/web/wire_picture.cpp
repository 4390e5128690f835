/*
 * Finds the rectangle in which two Cairo pictures differ, packs a rectangle of pixels behind a
 * binary header, and reads such a header back. The writer and the reader keep the same byte
 * offsets by hand, so a field moved in one must move in the other. No state is kept between calls,
 * and no surface is flushed here: drawing has to be complete before pixels are compared or packed.
 */
#include "bench/web/wire_picture.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace bench::web {
namespace {

// The stride is in bytes and may exceed four bytes a pixel, so the row is found on the byte
// pointer and only then viewed as words. Widening y first keeps the product out of 32-bit
// arithmetic.
const uint32_t* row_of(const picture& p, int32_t y) {
    const unsigned char* data = cairo_image_surface_get_data(p.surface());
    int stride = cairo_image_surface_get_stride(p.surface());
    return reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
}

// Shifting fixes the byte order whatever the machine's own: 0x01020304 goes out as 04 03 02 01.
void put32(uint8_t* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

void put64(uint8_t* out, uint64_t v) {
    put32(out, static_cast<uint32_t>(v));
    put32(out + 4, static_cast<uint32_t>(v >> 32));
}

uint32_t get32(const uint8_t* in) {
    return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
}

uint64_t get64(const uint8_t* in) { return uint64_t{get32(in)} | uint64_t{get32(in + 4)} << 32; }

// Cairo's premultiplied 0xAARRGGBB words to R, G, B, A bytes with the alpha undone, rounded
// as the PNG writer undoes it. Opaque pixels, nearly all of a panel, are only reordered.
void unpremultiply_row(const uint32_t* in, int32_t count, uint8_t* out) {
    // The first pass treats each pixel as opaque: 0xFF112233 becomes 0xFF332211, which a
    // little-endian machine stores as 11 22 33 FF. memcpy spares the output any alignment demand.
    for (int32_t i = 0; i < count; ++i) {
        uint32_t p = in[i];
        uint32_t rgba = (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16 | (p & 0xFF000000);
        std::memcpy(out + 4 * static_cast<std::size_t>(i), &rgba, 4);
    }
    // The second pass corrects only the colours of pixels that are not opaque; their alpha bytes
    // are already in place.
    for (int32_t i = 0; i < count; ++i) {
        uint32_t p = in[i], a = p >> 24;
        if (a == 255) continue;
        uint8_t* o = out + 4 * static_cast<std::size_t>(i);
        // Zero alpha must be handled before the divisions below.
        if (a == 0) {
            o[0] = o[1] = o[2] = 0;
            continue;
        }
        // Adding a / 2 rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        o[0] = static_cast<uint8_t>(((p >> 16 & 0xFF) * 255 + a / 2) / a);
        o[1] = static_cast<uint8_t>(((p >> 8 & 0xFF) * 255 + a / 2) / a);
        o[2] = static_cast<uint8_t>(((p & 0xFF) * 255 + a / 2) / a);
    }
}

}  // namespace

picture_rect changed_rect(const picture& before, const picture& after) {
    const int32_t width = after.width(), height = after.height();
    if (before.width() != width || before.height() != height) return {0, 0, width, height};
    // Only pixels count; bytes that pad a row out to its stride are not compared.
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    int32_t top = 0;
    while (top < height && std::memcmp(row_of(before, top), row_of(after, top), row_bytes) == 0) ++top;
    if (top == height) return {};
    // Row top is known to differ, so the upward scan can stop there at the latest.
    int32_t bottom = height - 1;
    while (bottom > top && std::memcmp(row_of(before, bottom), row_of(after, bottom), row_bytes) == 0) --bottom;
    // Each row need only be searched outside the columns already known to change.
    int32_t left = width, right = -1;
    for (int32_t y = top; y <= bottom; ++y) {
        const uint32_t *a = row_of(before, y), *b = row_of(after, y);
        int32_t x = 0;
        while (x < left && a[x] == b[x]) ++x;
        left = std::min(left, x);
        int32_t r = width - 1;
        while (r > right && a[r] == b[r]) --r;
        right = std::max(right, r);
    }
    // Both edges are inclusive, hence the + 1: changes in columns 4 to 6 give a width of 3.
    return {left, top, right - left + 1, bottom - top + 1};
}

std::vector<uint8_t> picture_message(const picture& p, const picture_header& header) {
    const picture_rect r = header.rect;
    // Negative sizes count as zero, so an empty rectangle gives a message of the 48 header bytes
    // alone; 10 by 3 pixels give 48 + 120 = 168.
    std::vector<uint8_t> out(PICTURE_HEADER_BYTES + static_cast<std::size_t>(std::max(r.width, 0)) *
                                                        static_cast<std::size_t>(std::max(r.height, 0)) * 4);
    uint8_t* h = out.data();
    put32(h, PICTURE_MESSAGE);
    put32(h + 4, header.gauge);
    put64(h + 8, header.version);
    put64(h + 16, header.base);
    // The size comes from the picture itself; header.width and header.height are not read here.
    put32(h + 24, static_cast<uint32_t>(p.width()));
    put32(h + 28, static_cast<uint32_t>(p.height()));
    put32(h + 32, static_cast<uint32_t>(r.x));
    put32(h + 36, static_cast<uint32_t>(r.y));
    put32(h + 40, static_cast<uint32_t>(r.width));
    put32(h + 44, static_cast<uint32_t>(r.height));
    uint8_t* pixels = out.data() + PICTURE_HEADER_BYTES;
    for (int32_t y = 0; y < r.height; ++y) {
        // The rectangle must lie inside the picture, as nothing here clips it. Adding r.x to a
        // word pointer steps whole pixels.
        unpremultiply_row(row_of(p, r.y + y) + r.x, r.width, pixels + static_cast<std::size_t>(y) * r.width * 4);
    }
    return out;
}

std::optional<picture_header> read_picture_header(const uint8_t* data, std::size_t size) {
    // The length is tested first, so the kind is not read from a message too short to hold it.
    if (size < PICTURE_HEADER_BYTES || get32(data) != PICTURE_MESSAGE) return std::nullopt;
    picture_header h{.gauge = get32(data + 4),
                     .version = get64(data + 8),
                     .base = get64(data + 16),
                     .width = static_cast<int32_t>(get32(data + 24)),
                     .height = static_cast<int32_t>(get32(data + 28)),
                     .rect = {static_cast<int32_t>(get32(data + 32)), static_cast<int32_t>(get32(data + 36)),
                              static_cast<int32_t>(get32(data + 40)), static_cast<int32_t>(get32(data + 44))}};
    uint64_t pixels = uint64_t(uint32_t(h.rect.width)) * uint32_t(h.rect.height) * 4;
    // The test above keeps this subtraction from wrapping. Both missing and surplus pixel bytes
    // make the message malformed.
    if (size - PICTURE_HEADER_BYTES != pixels) return std::nullopt;
    return h;
}

}  // namespace bench::web
