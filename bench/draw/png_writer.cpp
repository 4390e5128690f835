/*
 * Builds a whole PNG in memory. encode_png asks its callback for one row at a time, filters and
 * deflates it straight into the output, then goes back to fill in the chunk length that only the
 * finished stream can tell. png_of feeds it the rows of an rgb_image. Rows must come from top to
 * bottom, since each is stored as its difference to the one before.
 */
#include "bench/draw/png_writer.h"

#include <zlib.h>

#include <algorithm>

namespace bench {
namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone while the CRC covers type and data, so start is noted after the
// length is written. Null data goes with a length of 0, as for IEND.
void put_chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, std::size_t length) {
    put_be32(out, static_cast<uint32_t>(length));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    put_be32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

int zlib_level(png_level level) {
    switch (level) {
    case png_level::stored: return Z_NO_COMPRESSION;
    case png_level::small: return Z_DEFAULT_COMPRESSION;
    case png_level::fast: break;
    }
    return Z_BEST_SPEED;
}

}  // namespace

std::vector<uint8_t> encode_png(int32_t width, int32_t height, int channels,
                                const std::function<void(int32_t, uint8_t*)>& row, png_level level) {
    const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t header[13];
    for (int i = 0; i < 4; ++i) header[i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (24 - 8 * i));
    header[8] = 8;                      // bits per sample
    header[9] = channels == 4 ? 6 : 2;  // RGBA or RGB
    header[10] = header[11] = 0;        // deflate, filters chosen per row
    header[12] = 0;                     // not interlaced
    put_chunk(out, "IHDR", header, sizeof header);

    // The IDAT chunk: its length and type first, the deflated rows after, then the CRC.
    const std::size_t idat = out.size();
    // Four zero bytes hold the length's place until the rows are deflated. idat is an index
    // because the vector may move as it grows.
    out.insert(out.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
    z_stream z{};
    if (deflateInit2(&z, zlib_level(level), Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw png_error("cannot encode a picture as PNG: out of memory");
    }
    // PNG filters the first row against zeros, so previous starts as zeros.
    std::vector<uint8_t> previous(row_bytes, 0), current(row_bytes), filtered(row_bytes + 1);
    // Deflates until room is left in the output, the sign that all input is taken or, with
    // Z_FINISH, that the stream has ended. Growing the vector may move it, so next_out is set
    // afresh.
    auto pump = [&](int flush) {
        do {
            if (z.avail_out == 0) {  // all written: room for more
                std::size_t used = out.size();
                out.resize(used + std::max<std::size_t>(65536, row_bytes));
                z.next_out = out.data() + used;
                z.avail_out = static_cast<uInt>(out.size() - used);
            }
            deflate(&z, flush);
        } while (z.avail_out == 0);
    };
    out.resize(out.size() + std::max<std::size_t>(65536, row_bytes));
    z.next_out = out.data() + idat + 8;
    z.avail_out = static_cast<uInt>(out.size() - (idat + 8));
    for (int32_t y = 0; y < height; ++y) {
        row(y, current.data());
        filtered[0] = 2;  // "Up": the difference to the row above
        // The difference wraps at 256 and so does a reader's sum: 5 below 250 is stored as 11, and
        // 250 + 11 = 261 gives 5 again.
        for (std::size_t i = 0; i < row_bytes; ++i) filtered[i + 1] = static_cast<uint8_t>(current[i] - previous[i]);
        previous.swap(current);
        z.next_in = filtered.data();
        z.avail_in = static_cast<uInt>(filtered.size());
        pump(Z_NO_FLUSH);
    }
    pump(Z_FINISH);
    std::size_t end = out.size() - z.avail_out;
    deflateEnd(&z);
    out.resize(end);
    const uint32_t length = static_cast<uint32_t>(end - (idat + 8));
    for (int i = 0; i < 4; ++i) out[idat + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    put_be32(out, static_cast<uint32_t>(crc32(0, out.data() + idat + 4, static_cast<uInt>(length + 4))));
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

std::vector<uint8_t> png_of(const rgb_image& image, bool black_transparent, png_level level) {
    const int channels = black_transparent ? 4 : 3;
    // PNG allows no side of 0, so an empty image is written one pixel wide or high, its bytes
    // zeroed by the callback because the row buffer may hold older data.
    return encode_png(
        std::max(image.width, 1), std::max(image.height, 1), channels,
        [&](int32_t y, uint8_t* out) {
            for (int32_t x = 0; x < image.width && y < image.height; ++x) {
                const rgb& c = image.at(x, y);
                uint8_t* o = out + static_cast<std::size_t>(x) * channels;
                o[0] = c.r;
                o[1] = c.g;
                o[2] = c.b;
                if (channels == 4) o[3] = c == rgb{} ? 0 : 255;
            }
            if (image.width == 0 || y >= image.height) std::fill(out, out + channels * std::max(image.width, 1), 0);
        },
        level);
}

}  // namespace bench
