/*
 * Turns PNG bytes in memory into a vector of RGBA pixels through stb_image, with failures reported
 * as text in the result.
 */
#include "png_decoding.h"

#include <climits>

// Static: the decoder stays private to this file, beside any other copy a test compiles in.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace png_decoding {

decoded_png decode(std::span<const uint8_t> png) {
    decoded_png d;
    // The decoder takes its length as an int, so a larger size would be changed by the cast below.
    if (png.size() > INT_MAX) {
        d.error = "larger than the decoder takes";
        return d;
    }
    // The last argument forces four bytes a pixel, while channels still receives the file's own
    // count, 3 for an RGB picture.
    stbi_uc* pixels =
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &d.width, &d.height, &d.channels, 4);
    if (!pixels) {
        d.error = stbi_failure_reason();
        d.width = d.height = d.channels = 0;
        return d;
    }
    // Widening first keeps the product out of int arithmetic; 2 by 3 pixels copy 24 bytes, before
    // the buffer is freed.
    d.rgba.assign(pixels, pixels + static_cast<std::size_t>(d.width) * d.height * 4);
    stbi_image_free(pixels);
    return d;
}

}  // namespace png_decoding
