// A gauge's picture as the live socket carries it: one binary message, a fixed header and
// then the pixels of one rectangle of the picture, RGBA, 8 bits each, not premultiplied,
// rows top to bottom, as a canvas takes them. All numbers little-endian:
//
//   offset  size  field
//        0     4  message kind: 1, a picture
//        4     4  gauge id
//        8     8  version of the picture this message makes
//       16     8  base: the version it changes (only the rectangle differs from it);
//                 0: the rectangle is the whole picture
//       24     4  picture width       28  4  picture height
//       32     4  rectangle x         36  4  rectangle y
//       40     4  rectangle width     44  4  rectangle height
//       48        width x height x 4 bytes of pixels
//
// Raw pixels need no decoding in the page and cost the server a copy, where a PNG cost a
// checksum of every byte twice; a changed rectangle keeps a needle's turn to a few rows.
#pragma once

#include "bench/draw/render.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace bench::web {

inline constexpr uint32_t PICTURE_MESSAGE = 1;
inline constexpr std::size_t PICTURE_HEADER_BYTES = 48;

struct picture_rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const picture_rect&) const = default;
};

// The smallest rectangle outside which two pictures of one size are equal, pixel for
// pixel; empty when they are equal; the whole of `after` when their sizes differ.
picture_rect changed_rect(const picture& before, const picture& after);

struct picture_header {
    uint32_t gauge = 0;
    uint64_t version = 0;
    uint64_t base = 0;
    int32_t width = 0, height = 0;
    picture_rect rect = {};
};

// The message for `rect` of `p` (the whole picture when base is 0). The picture's pixels
// must be flushed (drawing done) and no longer drawn on.
std::vector<uint8_t> picture_message(const picture& p, const picture_header& header);
// Reads a message's header; none when it is not a well-formed picture message.
std::optional<picture_header> read_picture_header(const uint8_t* data, std::size_t size);

}  // namespace bench::web
