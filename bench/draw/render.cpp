/*
 * Paints lists of layers into Cairo image surfaces and turns the result into PNG bytes or a PNG
 * file. renderer::draw gets the layers and size of a gauge and hands them to paint, which takes a
 * prepared surface for each bitmap and a Pango layout for each text. Both are kept in the renderer
 * between pictures, so painting changes its caches even though it is const. The finished picture
 * owns its surface and no longer needs the renderer. Pixels are premultiplied on the surface, and
 * the alpha is divided out again when they are read or encoded.
 */
#include "bench/draw/render.h"

#include "bench/core/text_file.h"
#include "bench/draw/png_writer.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {
namespace {

// Cairo takes the matrix column by column: x' = xx * x + xy * y + x0 and y' = yx * x + yy * y +
// y0.
void set_matrix(cairo_matrix_t& m, const placement& p) { cairo_matrix_init(&m, p.xx, p.yx, p.xy, p.yy, p.x0, p.y0); }

// A write may take only part of the data, so it goes on from where the last one stopped, and one
// interrupted by a signal is tried again. On false, errno still tells the caller why.
bool write_all(int fd, const uint8_t* data, std::size_t length) {
    while (length > 0) {
        ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// The face, weight and cell height a text is laid out in.
bool same_font(const text_layer& a, const text_layer& b) {
    return a.family == b.family && a.weight == b.weight && a.box.height == b.box.height;
}

// The font for a text line whose character cell (ascent plus descent) is as high as its
// box, or, for a face without leading, whose digits are as high as a text face's. Returns
// where the layout's top stands below the box's top. Leaves the layout's text changed.
double set_font(PangoLayout* layout, const text_layer& t) {
    PangoContext* context = pango_layout_get_context(layout);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, t.family.c_str());
    pango_font_description_set_weight(font, static_cast<PangoWeight>(std::clamp(t.weight, 100, 1000)));
    constexpr double reference = 100.0;
    // The face is measured at a size of 100 and scaled from there: an ascent of 93 and a descent
    // of 24 make a cell of 117, so a box 23.4 high gets a size of 20.
    pango_font_description_set_absolute_size(font, reference * PANGO_SCALE);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
    double cell =
        (pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) / double(PANGO_SCALE);
    pango_font_metrics_unref(metrics);
    double size = cell > 0 ? reference * t.box.height / cell : t.box.height;

    double top = 0;
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "8", -1);
    PangoRectangle digit;
    // The ink rectangle is asked for, not the logical one: it holds the drawn digit itself,
    // without the space the face keeps around it.
    pango_layout_get_extents(layout, &digit, nullptr);
    double digit_top = digit.y / double(PANGO_SCALE), digit_height = digit.height / double(PANGO_SCALE);
    // Digits that fill nearly their whole cell would come out too large by the cell rule, so here
    // their own height sets the size. The offset then centres them: digits 14 high whose ink
    // starts 2 below the layout's top, in a box of 20, give (20 - 14) / 2 - 2 = 1.
    if (cell > 0 && digit_height >= FULL_CELL_DIGITS * cell) {
        double scale = TEXT_FACE_DIGIT_SHARE * t.box.height / digit_height;
        size = reference * scale;
        top = (t.box.height - digit_height * scale) / 2 - digit_top * scale;
    }
    pango_font_description_set_absolute_size(font, std::max(size, 1.0) * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // The layout has its own copy of the description, so this one can be freed.
    pango_font_description_free(font);
    return top;
}

PangoLayout* new_layout(cairo_t* cr) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    // Without hinting, glyph shapes and advances are not rounded to whole pixels, so a text keeps
    // its proportions at the fractional sizes set_font works out.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    return layout;
}

// Text longer than its box is cut at the edges by the clip, which also keeps the back colour
// inside the box. The save and restore around it keep the clip from reaching the next layer.
void paint_text(cairo_t* cr, const text_layer& t, PangoLayout* layout, double top) {
    cairo_save(cr);
    cairo_rectangle(cr, t.box.x, t.box.y, t.box.width, t.box.height);
    cairo_clip(cr);
    if (t.back) {
        cairo_set_source_rgb(cr, t.back->r / 255.0 * t.light, t.back->g / 255.0 * t.light, t.back->b / 255.0 * t.light);
        cairo_paint(cr);
    }
    cairo_set_source_rgb(cr, t.colour.r / 255.0 * t.light, t.colour.g / 255.0 * t.light, t.colour.b / 255.0 * t.light);
    cairo_move_to(cr, t.box.x, t.box.y + top);  // the text from the box's left edge
    // The layout may date from an earlier picture, so its Pango context is brought in line with
    // this cairo context before it is shown.
    pango_cairo_update_layout(cr, layout);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

// An 8-bit PNG of a cairo ARGB32 surface, its alpha undone as cairo's own writer undoes
// it: RGB where every pixel is opaque, else RGBA (zlib's fastest is several times faster
// to write than the default, and about as small for pictures of flat panels).
std::vector<uint8_t> encode_surface(const unsigned char* data, int width, int height, int stride, png_level level) {
    // One pixel that is not opaque settles the matter and ends both loops.
    bool opaque = true;
    for (int y = 0; y < height && opaque; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width && opaque; ++x) opaque = (row[x] >> 24) == 0xFF;
    }
    const int channels = opaque ? 3 : 4;
    try {
        return encode_png(
            width, height, channels,
            [&](int32_t y, uint8_t* out) {
                const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
                for (int x = 0; x < width; ++x) {
                    uint32_t p = row[x];
                    uint32_t a = p >> 24;
                    uint8_t* o = out + static_cast<std::size_t>(x) * channels;
                    if (a == 255) {
                        o[0] = static_cast<uint8_t>(p >> 16);
                        o[1] = static_cast<uint8_t>(p >> 8);
                        o[2] = static_cast<uint8_t>(p);
                    } else if (a == 0) {
                        o[0] = o[1] = o[2] = 0;
                    } else {
                        // Half of the alpha is added so that the division rounds: a stored 64 at
                        // alpha 128 gives (64 * 255 + 64) / 128 = 128.
                        o[0] = static_cast<uint8_t>(((p >> 16 & 0xFF) * 255 + a / 2) / a);
                        o[1] = static_cast<uint8_t>(((p >> 8 & 0xFF) * 255 + a / 2) / a);
                        o[2] = static_cast<uint8_t>(((p & 0xFF) * 255 + a / 2) / a);
                    }
                    if (channels == 4) o[3] = static_cast<uint8_t>(a);
                }
            },
            level);
    } catch (const png_error& e) {
        throw render_error(e.what());
    }
}

}  // namespace

// The bitmaps are held by reference and must outlive the renderer.
renderer::renderer(const bitmap_set& bitmaps, std::ostream& warnings) : bitmaps_(bitmaps), geometry_(warnings) {}
renderer::~renderer() = default;

void renderer::release::operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
void picture::release::operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }

// Returns the bitmap as a surface, made on first use and kept under its id, transparency and
// light, since the last two are worked into the pixels. The map owns the surface; callers only
// borrow it.
cairo_surface_t* renderer::surface_for(const image_layer& l) const {
    surface_key key{l.bitmap_id, l.transparent, l.light};
    if (auto found = surfaces_.find(key); found != surfaces_.end()) return found->second.get();
    const rgb_image* image = bitmaps_.find(l.bitmap_id);
    if (!image) {
        throw render_error(bitmaps_.where() + " has no bitmap " + std::to_string(l.bitmap_id) +
                           " (language 1033) that element #" + std::to_string(l.element + 1) +
                           " draws: rebuild the module with its bitmaps");
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image->width, image->height);
    // Cairo reports failure through a surface in an error state, not through null. That surface is
    // not in the map yet, so it is released here.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw render_error("out of memory for bitmap " + std::to_string(l.bitmap_id));
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < image->height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int32_t x = 0; x < image->width; ++x) {
            rgb c = image->at(x, y);
            // The test is on the bitmap's own colour, before the light: a pixel of 1, 1, 1 at a
            // light of 0.3 rounds to black but stays opaque.
            if (l.transparent && c == rgb{}) {
                row[x] = 0;  // pure black is the transparent colour
                continue;
            }
            auto lit = [&](uint8_t v) { return static_cast<uint32_t>(std::lround(v * l.light)); };
            // Each product has to stay within 0 to 255 or it would run into the next channel. At
            // full alpha, premultiplied and plain colours are the same.
            row[x] = 0xFF000000u | lit(c.r) << 16 | lit(c.g) << 8 | lit(c.b);
        }
    }
    // Cairo must be told that the pixels were changed behind its back, as it had to be flushed
    // before they were touched.
    cairo_surface_mark_dirty(surface);
    return surfaces_.emplace(key, surface).first->second.get();
}

// One layout per string element, kept from picture to picture: it is laid out again only
// when the element's text or font changes.
const renderer::kept_text& renderer::layout_for(const text_layer& t, cairo_t* cr) const {
    // The key is the element's number alone. Layers of another gauge may meet an entry that is not
    // theirs, and the comparisons of font and text below then bring it up to date.
    kept_text& kept = texts_[t.element];
    if (!kept.layout) {
        kept.layout.reset(new_layout(cr));
        kept.font = {};
        // No box has this height, so a new entry goes through set_font first.
        kept.font.box.height = -1;
    }
    if (!same_font(kept.font, t)) {
        // set_font leaves its measuring digit in the layout, so the text has to be set again after
        // it, even when it has not changed.
        kept.top = set_font(kept.layout.get(), t);
        kept.font = t;
        kept.font.text.clear();
        pango_layout_set_text(kept.layout.get(), t.text.c_str(), -1);
    } else if (pango_layout_get_text(kept.layout.get()) != t.text) {
        pango_layout_set_text(kept.layout.get(), t.text.c_str(), -1);
    }
    return kept;
}

void renderer::release_layout::operator()(PangoLayout* layout) const { g_object_unref(layout); }

// Layers are painted in the order given, later ones over earlier ones, onto a surface that starts
// fully transparent. With no layers the picture stays clear.
picture renderer::paint(std::span<const layer> layers, extent size) const {
    picture out(size.width, size.height);
    cairo_t* cr = cairo_create(out.surface());
    try {
        for (const layer& l : layers) {
            if (const auto* text = std::get_if<text_layer>(&l)) {
                const kept_text& kept = layout_for(*text, cr);
                paint_text(cr, *text, kept.layout.get(), kept.top);
                continue;
            }
            const auto& image = std::get<image_layer>(l);
            cairo_surface_t* surface = surface_for(image);
            cairo_save(cr);
            cairo_matrix_t m;
            set_matrix(m, image.at);
            // The transform comes before the source is set, because Cairo ties a source to the
            // coordinates in force at that moment. The filter comes after, since it belongs to the
            // pattern that setting the source creates.
            cairo_transform(cr, &m);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr),
                                     image.bilinear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
            cairo_paint(cr);  // beyond the bitmap the pattern is clear: no path to blur its edges
            cairo_restore(cr);
        }
    } catch (...) {
        // A missing bitmap throws out of the loop, and the cairo context has no owner that would
        // release it.
        cairo_destroy(cr);
        throw;
    }
    cairo_destroy(cr);
    return out;
}

picture renderer::draw(const gauge_instance& gauge, view v) {
    extent size = size_of_gauge(gauge.gauge(), bitmaps_);
    std::vector<layer> drawn = layers(gauge.elements(), v);
    return paint(drawn, size);
}

std::vector<uint8_t> layers_png(const bitmap_set& bitmaps, std::span<const layer> layers, extent size) {
    std::ostringstream unheard;  // layers warn as they are made, not as they are painted
    // The renderer lives until the end of this statement, so nothing is cached from one call to
    // the next.
    return renderer(bitmaps, unheard).paint(layers, size).png();
}

// ---- Pictures ----

picture::picture(int32_t width, int32_t height)
    : width_(width), height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1))) {
    // A side of 0 still gets a surface of one pixel, while width_ and height_ keep the size asked
    // for. surface_ already owns the surface, so throwing here releases it.
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
        throw render_error("cannot make a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels");
    }
}

picture::rgba picture::pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    cairo_surface_flush(surface_.get());
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    int stride = cairo_image_surface_get_stride(surface_.get());
    uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
    uint8_t a = p >> 24;
    // Rounds as it divides: a stored 50 at alpha 200 gives (50 * 255 + 100) / 200 = 64. At alpha 0
    // no colour is left to recover, and the division is skipped.
    auto undo = [&](uint32_t v) {
        return static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (v * 255 + a / 2) / a));
    };
    return {.r = undo(p >> 16 & 0xFF), .g = undo(p >> 8 & 0xFF), .b = undo(p & 0xFF), .a = a};
}

void check_picture_path(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    if (file.empty()) throw render_error("no picture file named: give one with -o FILE.png");
    std::string extension = lower_ascii(file.extension().string());
    if (extension != ".png") {
        throw render_error("picture file " + file.string() + " must end in .png: the picture is written as PNG");
    }
    std::error_code error;
    // A bare name such as gauge.png has no parent path and stands for the current directory.
    fs::path directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
    auto directory_status = fs::status(directory, error);
    if (!fs::exists(directory_status)) {
        throw render_error("cannot write " + file.string() + ": directory " + directory.string() +
                           " does not exist; create it first");
    }
    if (!fs::is_directory(directory_status)) {
        throw render_error("cannot write " + file.string() + ": " + directory.string() + " is a file, not a directory");
    }
    // Making or renaming an entry in a directory takes both write and search permission on it.
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        throw render_error("cannot write " + file.string() + ": directory " + directory.string() +
                           " is not writable (" + std::strerror(errno) + ")");
    }
    // The link itself is looked at, not its target, so a symbolic link is refused even when it
    // leads to a regular file.
    auto status = fs::symlink_status(file, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        throw render_error("cannot write " + file.string() + ": it exists and is not a regular file");
    }
    // A picture that is there already and write-protected is kept, as cp and the shell keep it.
    bool write_protected = (static_cast<unsigned>(status.permissions()) & 0222) == 0;
    // Renaming over a file needs permission on the directory only, so a read-only picture would be
    // replaced without this test. The mode bits are checked as well because access() lets root
    // write to a file of mode 0444.
    if (fs::exists(status) && (write_protected || ::access(file.c_str(), W_OK) != 0)) {
        throw render_error("cannot write " + file.string() +
                           ": it is read-only; make it writable or name another file");
    }
}

std::vector<uint8_t> picture::png(compression how) const {
    cairo_surface_flush(surface_.get());
    // The sides are raised to 1 just as the constructor does, to match the surface.
    return encode_surface(cairo_image_surface_get_data(surface_.get()), std::max(width_, 1), std::max(height_, 1),
                          cairo_image_surface_get_stride(surface_.get()),
                          how == compression::stored ? png_level::stored : png_level::fast);
}

void picture::write_png(const std::filesystem::path& file) const {
    check_picture_path(file);
    // Encoding comes before the temporary file is made, so a failure there leaves nothing to clean
    // up.
    std::vector<uint8_t> bytes = png();
    // The temporary file lies in the same directory so that the rename stays within one file
    // system and swaps the picture in at one stroke.
    std::string temporary = file.string() + ".XXXXXX";
    // mkstemp writes the name it chose over the X's, and the calls below use that name.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
        throw render_error("cannot write " + file.string() + ": no file can be made in directory " +
                           directory.string() + " (" + std::strerror(errno) + ")");
    }
    bool written = write_all(fd, bytes.data(), bytes.size());
    // errno is saved before close can change it. A failed close counts as a failed write, but does
    // not hide an earlier error.
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        throw render_error("cannot write " + file.string() + ": " + std::strerror(error));
    }
    ::chmod(temporary.c_str(), 0644);  // mkstemp's 0600 would keep the picture from others
    // Until this succeeds, a picture already at that path is untouched.
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        throw render_error("cannot write " + file.string() + ": " + std::strerror(error));
    }
}

}  // namespace bench
