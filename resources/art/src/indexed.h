// Reduction of a drawn picture to the 8-bit palette bitmaps the host loads.
#pragma once

#include "canvas.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace art {

struct PaletteEntry {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const PaletteEntry&) const = default;
};

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<PaletteEntry> palette;          // at most 256 entries
    std::vector<std::uint8_t> pixels;           // row-major, top row first
    std::optional<std::uint8_t> transparent;    // index of the (0,0,0) entry, if used
};

// Quantizes a canvas to at most 256 colours. Pixels that are (nearly) fully
// transparent on the canvas become exact (0,0,0), the host's transparent
// colour; every other pixel is opaque and never maps to (0,0,0).
IndexedImage quantize(const Canvas& canvas);

// Writes an uncompressed bottom-up 8 bpp BMP with a BITMAPINFOHEADER.
void write_bmp(const std::filesystem::path& path, const IndexedImage& image);

// The image as the host would show it: (0,0,0) see-through, all else opaque.
SurfacePtr to_surface(const IndexedImage& image);

// A picture in true colour, as a 24-bit bitmap without a palette holds it.
struct TrueColourImage {
    int width = 0;
    int height = 0;
    std::vector<PaletteEntry> pixels;  // row-major, top row first
};

// A canvas in true colour: (nearly) fully transparent pixels become exact (0,0,0),
// every other pixel is opaque and never (0,0,0), as quantize() holds them.
TrueColourImage true_colour(const Canvas& canvas);

// A palette image's colours, pixel for pixel.
TrueColourImage expand(const IndexedImage& image);

// Writes an uncompressed bottom-up 24 bpp BMP with a BITMAPINFOHEADER and no palette.
void write_bmp(const std::filesystem::path& path, const TrueColourImage& image);

SurfacePtr to_surface(const TrueColourImage& image);

}  // namespace art
