// Reduction of a drawn picture to the 8-bit palette bitmaps the host loads.
#pragma once

#include "canvas.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace art {

struct palette_entry {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const palette_entry&) const = default;
};

struct indexed_image {
    int width = 0;
    int height = 0;
    std::vector<palette_entry> palette;       // at most 256 entries
    std::vector<std::uint8_t> pixels;         // row-major, top row first
    std::optional<std::uint8_t> transparent;  // index of the (0,0,0) entry, if used
};

// Quantizes a canvas to at most 256 colours. Pixels that are (nearly) fully
// transparent on the canvas become exact (0,0,0), the host's transparent
// colour; every other pixel is opaque and never maps to (0,0,0).
indexed_image quantize(const cairo_canvas& canvas);

// Writes an uncompressed bottom-up 8 bpp BMP with a BITMAPINFOHEADER.
void write_bmp(const std::filesystem::path& path, const indexed_image& image);

// The image as the host would show it: (0,0,0) see-through, all else opaque.
surface_ptr to_surface(const indexed_image& image);

// A picture in true colour, as a 24-bit bitmap without a palette holds it.
struct true_colour_image {
    int width = 0;
    int height = 0;
    std::vector<palette_entry> pixels;  // row-major, top row first
};

// A canvas in true colour: (nearly) fully transparent pixels become exact (0,0,0),
// every other pixel is opaque and never (0,0,0), as quantize() holds them.
true_colour_image true_colour(const cairo_canvas& canvas);

// A palette image's colours, pixel for pixel.
true_colour_image expand(const indexed_image& image);

// Writes an uncompressed bottom-up 24 bpp BMP with a BITMAPINFOHEADER and no palette.
void write_bmp(const std::filesystem::path& path, const true_colour_image& image);

surface_ptr to_surface(const true_colour_image& image);

}  // namespace art
