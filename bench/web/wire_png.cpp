/*
 * Turns a Cairo picture into a complete PNG in memory. The pixels are first rewritten as PNG
 * scanlines, then wrapped by zlib in one call, and finally framed as chunks behind the PNG
 * signature. The order of the chunks is part of the format: header, data, end.
 */
#include "bench/web/wire_png.h"

#include <cairo.h>
#include <zlib.h>

#include <array>
#include <cstring>

namespace bench::web {
namespace {

// Stored, not compressed: deflating a panel's pictures at even the fastest level takes
// most of a cycle; loopback carries the bytes in a fraction of a millisecond.
constexpr int WIRE_LEVEL = Z_NO_COMPRESSION;

// PNG numbers have the high byte first, the reverse of the live socket's messages.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers the type and the data, so start is
// taken after the length is written. Only four characters of type are copied, leaving out its NUL.
// An empty chunk takes 12 bytes.
void chunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, std::size_t length) {
    put32(out, static_cast<uint32_t>(length));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::vector<uint8_t> wire_png(const bench::picture& picture) {
    cairo_surface_t* surface = picture.surface();
    // Cairo may hold drawing back; flushing brings it into the image memory before that is read.
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    uint32_t width = static_cast<uint32_t>(picture.width()), height = static_cast<uint32_t>(picture.height());

    // Rows of filter byte 0 and RGBA, alpha undone as the PNG writer of the renderer undoes it.
    std::vector<uint8_t> raw((4 * static_cast<std::size_t>(width) + 1) * height);
    // Each row takes one byte more than its pixels: a 2 by 3 picture needs (8 + 1) * 3 = 27 bytes.
    uint8_t* to = raw.data();
    for (uint32_t y = 0; y < height; ++y) {
        *to++ = 0;
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (uint32_t x = 0; x < width; ++x, to += 4) {
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            if (a == 255) {
                to[0] = static_cast<uint8_t>(p >> 16);
                to[1] = static_cast<uint8_t>(p >> 8);
                to[2] = static_cast<uint8_t>(p);
                to[3] = 255;
            } else if (a == 0) {
                // A fully transparent pixel has no colour to recover, and its alpha would be a
                // zero divisor below.
                std::memset(to, 0, 4);
            } else {
                // Rounds to nearest: colour 50 at alpha 100 gives (12750 + 50) / 100 = 128.
                auto undo = [a](uint32_t c) { return static_cast<uint8_t>((c * 255 + a / 2) / a); };
                to[0] = undo(p >> 16 & 0xFF);
                to[1] = undo(p >> 8 & 0xFF);
                to[2] = undo(p & 0xFF);
                to[3] = static_cast<uint8_t>(a);
            }
        }
    }
    // Even stored data grows by its block headers and zlib wrapper, so the buffer must be larger
    // than the input for a single Z_FINISH call to complete.
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(raw.size())));
    z_stream z{};
    // A positive window size of 15 asks for the zlib header and trailer that a PNG's data must
    // have.
    deflateInit2(&z, WIRE_LEVEL, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case; only the bytes written belong in the chunk.
    packed.resize(z.total_out);
    deflateEnd(&z);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The last three bytes stay zero: standard compression, standard filtering, no interlacing.
    std::array<uint8_t, 13> header{};
    for (int i = 0; i < 4; ++i) {
        // High byte first: a width of 300 (0x12C) is stored as 0, 0, 1, 0x2C.
        header[i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        header[4 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    header[8] = 8;  // bits a sample
    header[9] = 6;  // RGBA
    chunk(out, "IHDR", header.data(), header.size());
    chunk(out, "IDAT", packed.data(), packed.size());
    chunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace bench::web
