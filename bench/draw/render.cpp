#include "bench/draw/render.h"

#include "bench/pe/pe_resources.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {
namespace {

constexpr double NIGHT_LIGHT_BRIGHT = 0.3;
constexpr double NIGHT_LIGHT_PLAIN = 0.15;
constexpr uint32_t MAX_TABLE_ROWS = 64;
constexpr double MAX_DISPLACEMENT = 1e6;  // pixels; anything further is off every gauge anyway

template <typename Record>
const Record& as(const element_header* header) {
    return *reinterpret_cast<const Record*>(header);
}

std::string describe(const element_header* e, std::size_t index) {
    static const char* const kinds[] = {"static image", "needle", "string", "slider", "icon"};
    std::string kind = e->kind <= ELEMENT_ICON ? kinds[e->kind] : "element";
    std::string name = e->gauge && e->gauge->name ? e->gauge->name : "gauge";
    return name + " element #" + std::to_string(index + 1) + " (" + kind +
           (e->kind == ELEMENT_STRING ? "" : " " + std::to_string(e->bitmap_id)) + ")";
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Gauge text is in the host's 8-bit character set; Latin-1 is its printable part.
std::string latin1_to_utf8(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

rgb colour_of(uint32_t colorref) {
    return {.r = static_cast<uint8_t>(colorref & 0xFF), .g = static_cast<uint8_t>(colorref >> 8 & 0xFF),
            .b = static_cast<uint8_t>(colorref >> 16 & 0xFF)};
}

void set_matrix(cairo_matrix_t& m, const placement& p) { cairo_matrix_init(&m, p.xx, p.yx, p.xy, p.yy, p.x0, p.y0); }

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

// A seven-segment face has no leading: its digits fill its whole cell, where the digits
// of a Windows text face stand in about 64 % of theirs. Such a face is drawn with its
// digits that high, centred in the box, so its figures take the room a gauge gives them.
constexpr double TEXT_FACE_DIGIT_SHARE = 0.64;
constexpr double FULL_CELL_DIGITS = 0.9;  // digits this share of the cell or more: no leading

// The font for a text line whose character cell (ascent plus descent) is as high as its
// box, or, for a face without leading, whose digits are as high as a text face's. Returns
// where the layout's top stands below the box's top. Leaves the layout's text changed.
double set_font(PangoLayout* layout, const text_layer& t) {
    PangoContext* context = pango_layout_get_context(layout);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, t.family.c_str());
    pango_font_description_set_weight(font, static_cast<PangoWeight>(std::clamp(t.weight, 100, 1000)));
    constexpr double reference = 100.0;
    pango_font_description_set_absolute_size(font, reference * PANGO_SCALE);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
    double cell = (pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
                  double(PANGO_SCALE);
    pango_font_metrics_unref(metrics);
    double size = cell > 0 ? reference * t.box.height / cell : t.box.height;

    double top = 0;
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "8", -1);
    PangoRectangle digit;
    pango_layout_get_extents(layout, &digit, nullptr);
    double digit_top = digit.y / double(PANGO_SCALE), digit_height = digit.height / double(PANGO_SCALE);
    if (cell > 0 && digit_height >= FULL_CELL_DIGITS * cell) {
        double scale = TEXT_FACE_DIGIT_SHARE * t.box.height / digit_height;
        size = reference * scale;
        top = (t.box.height - digit_height * scale) / 2 - digit_top * scale;
    }
    pango_font_description_set_absolute_size(font, std::max(size, 1.0) * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    return top;
}

PangoLayout* new_layout(cairo_t* cr) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    return layout;
}

void paint_text(cairo_t* cr, const text_layer& t, PangoLayout* layout, double top) {
    cairo_save(cr);
    cairo_rectangle(cr, t.box.x, t.box.y, t.box.width, t.box.height);
    cairo_clip(cr);
    if (t.back) {
        cairo_set_source_rgb(cr, t.back->r / 255.0 * t.light, t.back->g / 255.0 * t.light, t.back->b / 255.0 * t.light);
        cairo_paint(cr);
    }
    cairo_set_source_rgb(cr, t.colour.r / 255.0 * t.light, t.colour.g / 255.0 * t.light,
                         t.colour.b / 255.0 * t.light);
    cairo_move_to(cr, t.box.x, t.box.y + top);  // the text from the box's left edge
    pango_cairo_update_layout(cr, layout);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

// ---- PNG ----

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, std::size_t length) {
    put_be32(out, static_cast<uint32_t>(length));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    put_be32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// An 8-bit PNG of a cairo ARGB32 surface, its alpha undone as cairo's own writer undoes
// it: RGB where every pixel is opaque, else RGBA. Each row is filtered by its difference to
// the row above and deflated as it is made, at `level` (zlib's fastest is several times
// faster to write than the default, and about as small for pictures of flat panels).
std::vector<uint8_t> encode_png(const unsigned char* data, int width, int height, int stride, int level) {
    bool opaque = true;
    for (int y = 0; y < height && opaque; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width && opaque; ++x) opaque = (row[x] >> 24) == 0xFF;
    }
    const std::size_t channels = opaque ? 3 : 4;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * channels;

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t header[13];
    for (int i = 0; i < 4; ++i) header[i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (24 - 8 * i));
    header[8] = 8;                  // bits per sample
    header[9] = opaque ? 2 : 6;     // RGB or RGBA
    header[10] = header[11] = 0;    // deflate, filters chosen per row
    header[12] = 0;                 // not interlaced
    put_chunk(out, "IHDR", header, sizeof header);

    // The IDAT chunk: its length and type first, the deflated rows after, then the CRC.
    const std::size_t idat = out.size();
    out.insert(out.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw render_error("cannot encode a picture as PNG: out of memory");
    }
    std::vector<uint8_t> previous(row_bytes, 0), current(row_bytes), filtered(row_bytes + 1);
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
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            uint8_t* o = &current[static_cast<std::size_t>(x) * channels];
            if (a == 255) {
                o[0] = static_cast<uint8_t>(p >> 16);
                o[1] = static_cast<uint8_t>(p >> 8);
                o[2] = static_cast<uint8_t>(p);
            } else if (a == 0) {
                o[0] = o[1] = o[2] = 0;
            } else {
                o[0] = static_cast<uint8_t>(((p >> 16 & 0xFF) * 255 + a / 2) / a);
                o[1] = static_cast<uint8_t>(((p >> 8 & 0xFF) * 255 + a / 2) / a);
                o[2] = static_cast<uint8_t>(((p & 0xFF) * 255 + a / 2) / a);
            }
            if (channels == 4) o[3] = static_cast<uint8_t>(a);
        }
        filtered[0] = 2;  // "Up": the difference to the row above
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

}  // namespace

// ---- Bitmaps ----

bitmap_set bitmap_set::from_module_file(const std::filesystem::path& file) {
    try {
        pe_resources resources = pe_resources::read_file(file);
        bitmap_set set(file.string());
        for (const resource_entry* e : resources.of_type(RESOURCE_TYPE_BITMAP)) {
            if (e->language != LANGUAGE_ENGLISH_US || !e->name.empty()) continue;
            set.add(static_cast<int32_t>(e->id),
                    decode_dib(e->data, file.string() + " bitmap " + std::to_string(e->id)));
        }
        return set;
    } catch (const pe_error& e) {
        throw render_error(e.what());
    } catch (const bitmap_error& e) {
        throw render_error(e.what());
    }
}

const rgb_image* bitmap_set::find(int32_t id) const {
    auto found = images_.find(id);
    return found == images_.end() ? nullptr : &found->second;
}

extent size_of_gauge(const gauge_header& gauge, const bitmap_set& bitmaps) {
    std::vector<element_header*> chain = element_chain(gauge);
    if (chain.empty()) throw render_error(std::string(gauge.name) + " declares no elements, so it has no size");
    const rgb_image* background = bitmaps.find(chain.front()->bitmap_id);
    if (!background) {
        throw render_error(bitmaps.where() + " has no bitmap " + std::to_string(chain.front()->bitmap_id) +
                           " (language 1033) for the background of " + gauge.name +
                           ": rebuild the module with its bitmaps");
    }
    return {background->width, background->height};
}

// ---- Needles ----

double bearing_of(pixel_point from, pixel_point to) {
    double degrees = std::atan2(double(to.x - from.x), -double(to.y - from.y)) * 180.0 / std::numbers::pi;
    degrees = std::fmod(degrees + 360.0, 360.0);
    return degrees >= 360.0 ? 0.0 : degrees;
}

std::optional<double> needle_bearing(const needle_element& needle, double value) {
    if (!needle.table || needle.table_rows == 0 || needle.table_rows > MAX_TABLE_ROWS || std::isnan(value)) {
        return std::nullopt;
    }
    std::span<const nonlinearity_row> rows(needle.table, needle.table_rows);
    pixel_point from = needle.header.position;
    auto bearing = [&](std::size_t i) { return bearing_of(from, rows[i].point); };
    // Beyond the table the needle holds at the row with the nearest extreme value.
    std::size_t lowest = 0, highest = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].value < rows[lowest].value) lowest = i;
        if (rows[i].value > rows[highest].value) highest = i;
    }
    if (value <= rows[lowest].value) return bearing(lowest);
    if (value >= rows[highest].value) return bearing(highest);
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        double a = rows[i].value, b = rows[i + 1].value;
        if (value < std::min(a, b) || value > std::max(a, b)) continue;
        if (a == b) return bearing(i);
        // From each row to the next the needle turns clockwise.
        double span = std::fmod(bearing(i + 1) - bearing(i) + 360.0, 360.0);
        double turned = bearing(i) + (value - a) / (b - a) * span;
        return std::fmod(turned, 360.0);
    }
    return bearing(0);  // not reached: the rows' values cover every value between their extremes
}

placement needle_placement(const needle_element& needle, double bearing) {
    // Drawn pointing right (+x); a bearing of 90 degrees leaves it so.
    double turn = (bearing - 90.0) * std::numbers::pi / 180.0;
    double c = std::cos(turn), s = std::sin(turn);
    // Pixel centres: the pivot pixel's centre lands on the position pixel's centre.
    double px = needle.header.pivot.x + 0.5, py = needle.header.pivot.y + 0.5;
    double x = needle.header.position.x + 0.5, y = needle.header.position.y + 0.5;
    return {.xx = c, .yx = s, .xy = -s, .yy = c, .x0 = x - (c * px - s * py), .y0 = y - (s * px + c * py)};
}

// ---- Layers ----

double light_of(uint32_t image_flags, view v) {
    if (v == view::day || (image_flags & IMAGE_LUMINOUS)) return 1.0;
    return (image_flags & IMAGE_BRIGHT) ? NIGHT_LIGHT_BRIGHT : NIGHT_LIGHT_PLAIN;
}

std::string font_family_for(std::string_view face) {
    if (face == "Arial") return "Liberation Sans";
    if (face == "Times New Roman") return "Liberation Serif";
    if (face == "Quartz") return "DSEG7 Classic";
    return std::string(face);
}

renderer::renderer(const bitmap_set& bitmaps, std::ostream& warnings) : bitmaps_(bitmaps), warnings_(warnings) {}
renderer::~renderer() = default;

void renderer::release::operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
void picture::release::operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }

void renderer::warn_once(const element_header* element, std::size_t index, const std::string& message) {
    if (!warned_.insert(element).second) return;
    warnings_ << "bench: warning: " << describe(element, index) << ": " << message << "\n";
}

std::vector<layer> renderer::layers(std::span<const element_state> elements, view v) {
    std::vector<layer> out;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const element_state& state = elements[i];
        const element_header* e = state.element;
        image_layer image{.element = i,
                          .bitmap_id = e->bitmap_id,
                          .at = placement::at(e->position.x, e->position.y),
                          .transparent = (e->image_flags & IMAGE_TRANSPARENT) != 0,
                          .bilinear = (e->image_flags & IMAGE_BILINEAR_COLOR) != 0,
                          .light = light_of(e->image_flags, v)};
        switch (e->kind) {
        case ELEMENT_STATIC_IMAGE: out.push_back(image); break;
        case ELEMENT_NEEDLE: {
            const auto& needle = as<needle_element>(e);
            std::optional<double> bearing = needle_bearing(needle, state.value);
            if (!bearing) {
                warn_once(e, i, std::isnan(state.value) ? "value is not a number; needle not drawn"
                                                        : "no usable nonlinearity table; needle not drawn");
                break;
            }
            image.at = needle_placement(needle, *bearing);
            out.push_back(image);
            break;
        }
        case ELEMENT_ICON: {
            const auto& icon = as<icon_element>(e);
            double frame = std::trunc(state.value);
            if (std::isnan(frame) || frame < 0 || frame >= double(icon.frame_count)) {
                warn_once(e, i, "frame " + number(state.value) + " is outside 0 to " +
                                    std::to_string(int64_t{icon.frame_count} - 1) + "; no frame drawn");
                break;
            }
            image.bitmap_id = e->bitmap_id + static_cast<int32_t>(frame);
            out.push_back(image);
            break;
        }
        case ELEMENT_SLIDER: {
            const auto& slider = as<slider_element>(e);
            double dx = state.x_value * slider.x_scale, dy = state.y_value * slider.y_scale;
            if (!std::isfinite(dx) || !std::isfinite(dy)) {
                warn_once(e, i, "displacement " + number(dx) + ", " + number(dy) + " is not finite; slider not drawn");
                break;
            }
            dx = std::round(std::clamp(dx, -MAX_DISPLACEMENT, MAX_DISPLACEMENT));
            dy = std::round(std::clamp(dy, -MAX_DISPLACEMENT, MAX_DISPLACEMENT));
            image.at = placement::at(e->position.x + dx, e->position.y + dy);
            out.push_back(image);
            break;
        }
        case ELEMENT_STRING: {
            const auto& string = as<string_element>(e);
            std::string_view face(string.font_face, strnlen(string.font_face, sizeof string.font_face));
            bool back_is_transparent = image.transparent && string.back_color == 0;
            out.push_back(text_layer{
                .element = i,
                .text = latin1_to_utf8(state.text),
                .family = font_family_for(face),
                .weight = string.font_weight == 0 ? 400 : static_cast<int>(std::min<uint32_t>(string.font_weight, 1000)),
                .colour = colour_of(string.fore_color),
                .back = back_is_transparent ? std::nullopt : std::optional<rgb>(colour_of(string.back_color)),
                .box = {e->position.x, e->position.y, string.box_width, string.box_height},
                .light = image.light,
            });
            break;
        }
        default: warn_once(e, i, "unknown element kind " + std::to_string(e->kind) + "; not drawn"); break;
        }
    }
    return out;
}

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
            if (l.transparent && c == rgb{}) {
                row[x] = 0;  // pure black is the transparent colour
                continue;
            }
            auto lit = [&](uint8_t v) { return static_cast<uint32_t>(std::lround(v * l.light)); };
            row[x] = 0xFF000000u | lit(c.r) << 16 | lit(c.g) << 8 | lit(c.b);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surfaces_.emplace(key, surface).first->second.get();
}

// One layout per string element, kept from picture to picture: it is laid out again only
// when the element's text or font changes.
const renderer::kept_text& renderer::layout_for(const text_layer& t, cairo_t* cr) const {
    kept_text& kept = texts_[t.element];
    if (!kept.layout) {
        kept.layout.reset(new_layout(cr));
        kept.font = {};
        kept.font.box.height = -1;
    }
    if (!same_font(kept.font, t)) {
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
            cairo_transform(cr, &m);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), image.bilinear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
            cairo_paint(cr);  // beyond the bitmap the pattern is clear: no path to blur its edges
            cairo_restore(cr);
        }
    } catch (...) {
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

// ---- Pictures ----

picture::picture(int32_t width, int32_t height)
    : width_(width), height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1))) {
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
        throw render_error("cannot make a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    }
}

picture::rgba picture::pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    cairo_surface_flush(surface_.get());
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    int stride = cairo_image_surface_get_stride(surface_.get());
    uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
    uint8_t a = p >> 24;
    auto undo = [&](uint32_t v) { return static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (v * 255 + a / 2) / a)); };
    return {.r = undo(p >> 16 & 0xFF), .g = undo(p >> 8 & 0xFF), .b = undo(p & 0xFF), .a = a};
}

void check_picture_path(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    if (file.empty()) throw render_error("no picture file named: give one with -o FILE.png");
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension != ".png") {
        throw render_error("picture file " + file.string() + " must end in .png: the picture is written as PNG");
    }
    std::error_code error;
    fs::path directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
    auto directory_status = fs::status(directory, error);
    if (!fs::exists(directory_status)) {
        throw render_error("cannot write " + file.string() + ": directory " + directory.string() +
                           " does not exist; create it first");
    }
    if (!fs::is_directory(directory_status)) {
        throw render_error("cannot write " + file.string() + ": " + directory.string() +
                           " is a file, not a directory");
    }
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        throw render_error("cannot write " + file.string() + ": directory " + directory.string() +
                           " is not writable (" + std::strerror(errno) + ")");
    }
    auto status = fs::symlink_status(file, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        throw render_error("cannot write " + file.string() + ": it exists and is not a regular file");
    }
    // A picture that is there already and write-protected is kept, as cp and the shell keep it.
    bool write_protected = (static_cast<unsigned>(status.permissions()) & 0222) == 0;
    if (fs::exists(status) && (write_protected || ::access(file.c_str(), W_OK) != 0)) {
        throw render_error("cannot write " + file.string() + ": it is read-only; make it writable or name another file");
    }
}

std::vector<uint8_t> picture::png(compression how) const {
    cairo_surface_flush(surface_.get());
    return encode_png(cairo_image_surface_get_data(surface_.get()), std::max(width_, 1), std::max(height_, 1),
                      cairo_image_surface_get_stride(surface_.get()),
                      how == compression::stored ? Z_NO_COMPRESSION : Z_BEST_SPEED);
}

void picture::write_png(const std::filesystem::path& file) const {
    check_picture_path(file);
    std::vector<uint8_t> bytes = png();
    std::string temporary = file.string() + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
        throw render_error("cannot write " + file.string() + ": no file can be made in directory " +
                           directory.string() + " (" + std::strerror(errno) + ")");
    }
    bool written = write_all(fd, bytes.data(), bytes.size());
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
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        throw render_error("cannot write " + file.string() + ": " + std::strerror(error));
    }
}

}  // namespace bench
