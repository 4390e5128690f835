/*
 * Turns a drawn cairo canvas into a bitmap in which pure black is the transparent key, writes it
 * as a BMP, and converts it back to a cairo surface. Two routes share one first step, flatten,
 * which makes each pixel fully clear or fully opaque and keeps opaque ones off black. quantize
 * then reduces the result to a palette through libimagequant and restores the black rule
 * afterwards, while true_colour keeps the pixels as they are. The surface conversions rely on that
 * rule: they read black as clear and consult no separate mask.
 */
#include "indexed.h"

#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace art {
namespace {

// Below this coverage an edge pixel is left to the panel behind it.
constexpr int OPAQUE_FROM = 64;
// No opaque pixel may come closer to the transparent key than this.
constexpr int DARKEST = 6;

// These deleters let unique_ptr free the libimagequant objects on each way out of quantize, the
// throws included.
struct liq_attr_release {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct liq_image_release {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct liq_result_release {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};

// quantize hands an array of these to libimagequant as raw RGBA bytes, so the order and size of
// the four fields must stay as they are.
struct rgba_pixel {
    std::uint8_t r, g, b, a;
};

// Turns the premultiplied canvas into straight RGBA with only two alpha
// levels. Partly covered edge pixels keep their colour, darkened a little the
// less they were covered, so anti-aliased edges settle toward the black that
// surrounds them.
std::vector<rgba_pixel> flatten(const cairo_canvas& canvas) {
    // Drawing still pending in cairo must reach memory before the pixels are read directly.
    cairo_surface_flush(canvas.surface());
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface());
    const int stride = cairo_image_surface_get_stride(canvas.surface());
    std::vector<rgba_pixel> out(static_cast<std::size_t>(canvas.width()) * canvas.height());
    for (int y = 0; y < canvas.height(); ++y) {
        // Pixels are read as whole 32-bit words with alpha in the top byte, so the shifts below
        // hold on either byte order. Rows are stepped by stride, which may be wider than the
        // pixels need.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < canvas.width(); ++x) {
            const std::uint32_t p = row[x];
            const int a = static_cast<int>(p >> 24);
            rgba_pixel& o = out[static_cast<std::size_t>(y) * canvas.width() + x];
            // This test also keeps zero coverage away from the division below.
            if (a < OPAQUE_FROM) {
                o = {0, 0, 0, 0};
                continue;
            }
            const double coverage = a / 255.0;
            // At full coverage the factor is 1. White at alpha 128 is stored as 128; coverage is
            // about 0.502 and keep about 1.347, so it comes out as 172 instead of 255.
            const double keep = (0.35 + 0.65 * coverage) / coverage;  // un-premultiply, then darken
            auto channel = [&](int shift) {
                const double v = static_cast<double>((p >> shift) & 0xFF) * keep;
                return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
            };
            int r = channel(16), g = channel(8), b = channel(0);
            // Adding the same amount to all three channels keeps their differences: (2, 4, 1) has
            // a lift of 2 and becomes (4, 6, 3).
            const int lift = DARKEST - std::max({r, g, b});
            if (lift > 0) {
                r += lift;
                g += lift;
                b += lift;
            }
            o = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 255};
        }
    }
    return out;
}

// Squared distance in RGB, alpha ignored. It is only compared with other distances, so no root is
// needed.
int distance(const liq_color& c, const rgba_pixel& p) {
    const int dr = c.r - p.r, dg = c.g - p.g, db = c.b - p.b;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

// Flattens, lets libimagequant choose and apply a palette, then repairs palette and indices so
// that clear pixels use a black entry and opaque pixels never do. The rgba buffer is declared
// before the image that refers to it, so it is destroyed after it; keep that order, as
// libimagequant does not copy the pixels. Throws if any library step fails.
indexed_image quantize(const cairo_canvas& canvas) {
    std::vector<rgba_pixel> rgba = flatten(canvas);
    const bool has_transparent = std::any_of(rgba.begin(), rgba.end(), [](const rgba_pixel& p) { return p.a == 0; });

    std::unique_ptr<liq_attr, liq_attr_release> attr(liq_attr_create());
    if (!attr) throw std::runtime_error("libimagequant: out of memory");
    // 256 is the most a one-byte index can address.
    liq_set_max_colors(attr.get(), 256);
    // Speed 1 is libimagequant's slowest and most careful setting.
    liq_set_speed(attr.get(), 1);
    std::unique_ptr<liq_image, liq_image_release> image(
        liq_image_create_rgba(attr.get(), rgba.data(), canvas.width(), canvas.height(), 0));
    if (!image) throw std::runtime_error("libimagequant: cannot take the picture");
    // Reserves a fully clear palette entry, which the pixel loop below needs for each clear pixel.
    if (has_transparent) liq_image_add_fixed_color(image.get(), liq_color{0, 0, 0, 0});
    liq_result* raw = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK) {
        throw std::runtime_error("libimagequant: quantization failed");
    }
    std::unique_ptr<liq_result, liq_result_release> result(raw);
    // Dithering acts during remapping, so the level has to be set before that call.
    liq_set_dithering_level(result.get(), 0.6f);

    indexed_image out;
    out.width = canvas.width();
    out.height = canvas.height();
    out.pixels.resize(rgba.size());
    if (liq_write_remapped_image(result.get(), image.get(), out.pixels.data(), out.pixels.size()) != LIQ_OK) {
        throw std::runtime_error("libimagequant: remapping failed");
    }
    // Fetched after remapping, because that step can still refine the palette. The result object
    // owns it.
    const liq_palette* pal = liq_get_palette(result.get());

    // The see-through entry becomes exact black; an opaque entry may never be.
    std::optional<std::uint8_t> clear;
    // Entries keep their positions, so the indices already written stay valid. Further see-through
    // entries turn black too, but only the first is remembered as the clear one. An opaque (3, 5,
    // 2) becomes (6, 6, 6).
    for (unsigned i = 0; i < pal->count; ++i) {
        const liq_color& c = pal->entries[i];
        palette_entry e{c.r, c.g, c.b};
        if (c.a < 128) {
            e = {0, 0, 0};
            if (!clear) clear = static_cast<std::uint8_t>(i);
        } else if (std::max({e.r, e.g, e.b}) < DARKEST) {
            e = {DARKEST, DARKEST, DARKEST};
        }
        out.palette.push_back(e);
    }

    // Hold every pixel to its side of the key, whatever the dithering did.
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        std::uint8_t& index = out.pixels[i];
        const bool see_through_entry = pal->entries[index].a < 128;
        if (rgba[i].a == 0) {
            if (!clear) throw std::logic_error("no transparent palette entry");
            index = *clear;
        } else if (see_through_entry) {
            // An opaque pixel landed on a see-through entry: search the opaque entries for the
            // nearest colour. On a tie the lower index wins.
            int best = -1, best_d = 0;
            for (unsigned k = 0; k < pal->count; ++k) {
                if (pal->entries[k].a < 128) continue;
                const int d = distance(pal->entries[k], rgba[i]);
                if (best < 0 || d < best_d) best = static_cast<int>(k), best_d = d;
            }
            index = static_cast<std::uint8_t>(best);
        }
    }
    // Stays unset for a fully opaque picture, even if the palette holds a see-through entry.
    if (has_transparent) out.transparent = clear;
    return out;
}

namespace {

// Shifts write the low byte first, as BMP requires, whatever the host's byte order.
void put16(std::ofstream& f, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    f.write(b, 2);
}
void put32(std::ofstream& f, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    f.write(b, 4);
}

// Shared by both write_bmp overloads. The pixel data starts after the headers and four bytes per
// palette colour: 54 + 4 * 256 = 1078 for a full palette, 54 for 24-bit pictures, which pass zero
// colours. row_bytes must already include the padding.
void put_file_and_info_header(std::ofstream& f, int width, int height, std::uint16_t bits, std::uint32_t colours,
                              std::uint32_t row_bytes) {
    constexpr std::uint32_t FILE_HEADER = 14, INFO_HEADER = 40;
    const std::uint32_t pixel_bytes = row_bytes * static_cast<std::uint32_t>(height);
    const std::uint32_t offset = FILE_HEADER + INFO_HEADER + 4 * colours;
    f.write("BM", 2);
    put32(f, offset + pixel_bytes);
    put32(f, 0);  // reserved
    put32(f, offset);
    put32(f, INFO_HEADER);
    put32(f, static_cast<std::uint32_t>(width));
    put32(f, static_cast<std::uint32_t>(height));  // positive: bottom-up rows
    put16(f, 1);                                   // planes
    put16(f, bits);                                // bits per pixel
    put32(f, 0);                                   // BI_RGB, uncompressed
    put32(f, pixel_bytes);
    put32(f, 2835);  // 72 dpi
    put32(f, 2835);
    put32(f, colours);
    put32(f, 0);  // all colours important
}

}  // namespace

void write_bmp(const std::filesystem::path& path, const indexed_image& image) {
    const auto colours = static_cast<std::uint32_t>(image.palette.size());
    // BMP rows are padded to a multiple of four bytes: a width of 61 gives 64.
    const auto row_bytes = static_cast<std::uint32_t>((image.width + 3) & ~3);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + path.string());
    put_file_and_info_header(f, image.width, image.height, 8, colours, row_bytes);
    for (const palette_entry& e : image.palette) {
        // Palette entries are stored blue, green, red and a zero byte.
        const char quad[4] = {static_cast<char>(e.b), static_cast<char>(e.g), static_cast<char>(e.r), 0};
        f.write(quad, 4);
    }
    // One buffer serves all rows. Only the first width bytes are overwritten, so the padding stays
    // zero.
    std::vector<char> row(row_bytes, 0);
    // The last row goes first, to match the positive height in the header.
    for (int y = image.height - 1; y >= 0; --y) {
        const auto* src = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        std::copy(src, src + image.width, row.begin());
        f.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    if (!f) throw std::runtime_error("error while writing " + path.string());
}

// Clear is decided by colour, not by image.transparent, so any black palette entry shows as
// see-through. Other pixels get full alpha, where premultiplied and straight values are equal.
surface_ptr to_surface(const indexed_image& image) {
    surface_ptr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < image.width; ++x) {
            const palette_entry& e = image.palette[image.pixels[static_cast<std::size_t>(y) * image.width + x]];
            const bool clear = e == palette_entry{0, 0, 0};
            row[x] = clear ? 0u : (0xFF000000u | (std::uint32_t{e.r} << 16) | (std::uint32_t{e.g} << 8) | e.b);
        }
    }
    // Tells cairo that the pixels were changed behind its back.
    cairo_surface_mark_dirty(s.get());
    return s;
}

// ---- True colour ----

true_colour_image true_colour(const cairo_canvas& canvas) {
    const std::vector<rgba_pixel> rgba = flatten(canvas);
    true_colour_image out{canvas.width(), canvas.height(), {}};
    out.pixels.reserve(rgba.size());
    // The default entry marks a clear pixel; to_surface tests for the same value.
    for (const rgba_pixel& p : rgba) out.pixels.push_back(p.a == 0 ? palette_entry{} : palette_entry{p.r, p.g, p.b});
    return out;
}

// Replaces each index by its colour. Clear pixels from quantize arrive as black, so the key
// survives without an index. at() throws on an index outside the palette.
true_colour_image expand(const indexed_image& image) {
    true_colour_image out{image.width, image.height, {}};
    out.pixels.reserve(image.pixels.size());
    for (std::uint8_t index : image.pixels) out.pixels.push_back(image.palette.at(index));
    return out;
}

void write_bmp(const std::filesystem::path& path, const true_colour_image& image) {
    // Three bytes per pixel, then padding: a width of 61 needs 183 bytes and gets 184.
    const auto row_bytes = static_cast<std::uint32_t>((image.width * 3 + 3) & ~3);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + path.string());
    put_file_and_info_header(f, image.width, image.height, 24, 0, row_bytes);
    std::vector<char> row(row_bytes, 0);
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const palette_entry& e = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            row[3 * x] = static_cast<char>(e.b);  // blue, green, red
            row[3 * x + 1] = static_cast<char>(e.g);
            row[3 * x + 2] = static_cast<char>(e.r);
        }
        f.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    if (!f) throw std::runtime_error("error while writing " + path.string());
}

// Same rule as the indexed overload, but the colour is read straight from the pixel.
surface_ptr to_surface(const true_colour_image& image) {
    surface_ptr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < image.width; ++x) {
            const palette_entry& e = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            row[x] = e == palette_entry{}
                         ? 0u
                         : (0xFF000000u | (std::uint32_t{e.r} << 16) | (std::uint32_t{e.g} << 8) | e.b);
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

}  // namespace art
