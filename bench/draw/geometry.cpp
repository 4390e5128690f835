/*
 * Turns the states of a gauge's elements into layers that say which bitmap or text goes where, how
 * it is turned or shifted, and how brightly it shows. The walk in layers() picks a case by element
 * kind, and the needle, light, font and text helpers supply the figures for it. Bitmaps take a
 * separate path: a bitmap_set is filled from a module file, and the gauge's size is then read from
 * it. The state kept between calls is the set of elements already warned about, so one
 * gauge_geometry has to live across update cycles for a warning to stay single.
 */
#include "bench/draw/geometry.h"

#include "bench/core/element_names.h"
#include "bench/pe/pe_resources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace bench {
namespace {

// needle_bearing treats a row count above this as no usable table, which also bounds how far it
// reads through the table pointer.
constexpr uint32_t MAX_TABLE_ROWS = 64;
constexpr double MAX_DISPLACEMENT = 1e6;  // pixels; anything further is off every gauge anyway

// The index counts from zero and is printed from one, so index 0 reads "element #1". A string
// element gets no bitmap id in its description.
std::string describe(const element_header* e, std::size_t index) {
    std::string kind = element_kind_name(e->kind);
    std::string name = e->gauge && e->gauge->name ? e->gauge->name : "gauge";
    return name + " element #" + std::to_string(index + 1) + " (" + kind +
           (e->kind == ELEMENT_STRING ? "" : " " + std::to_string(e->bitmap_id)) + ")";
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Red sits in the lowest byte and the top byte is ignored: 0x000080FF gives r 255, g 128, b 0.
rgb colour_of(uint32_t colorref) {
    return {.r = static_cast<uint8_t>(colorref & 0xFF),
            .g = static_cast<uint8_t>(colorref >> 8 & 0xFF),
            .b = static_cast<uint8_t>(colorref >> 16 & 0xFF)};
}

}  // namespace

// Gauge text is in the host's 8-bit character set; Latin-1 is its printable part.
std::string latin1_to_utf8(std::string_view text) {
    std::string out;
    // The loop variable must be unsigned: as a signed char, a byte of 0x80 or more would be
    // negative and pass for ASCII.
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Latin-1 codes equal their Unicode code points, so two bytes are enough: 0xE9 becomes
            // 0xC3 (0xC0 | 3) and then 0xA9 (0x80 | 0x29).
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---- Bitmaps ----

bitmap_set bitmap_set::from_module_file(const std::filesystem::path& file) {
    try {
        pe_resources resources = pe_resources::read_file(file);
        bitmap_set set(file.string());
        for (const resource_entry* e : resources.of_type(RESOURCE_TYPE_BITMAP)) {
            // Elements refer to bitmaps by number, so a resource identified by a name is passed
            // over, as is one in another language.
            if (e->language != LANGUAGE_ENGLISH_US || !e->name.empty()) continue;
            set.add(static_cast<int32_t>(e->id),
                    decode_dib(e->data, file.string() + " bitmap " + std::to_string(e->id)));
        }
        return set;
    } catch (const pe_error& e) {
        // Both kinds of failure leave as render_error, so a caller has one type to catch. One
        // bitmap that raises an error gives up the whole set; no partial set is returned.
        throw render_error(e.what());
    } catch (const bitmap_error& e) {
        throw render_error(e.what());
    }
}

// The pointer leads into the map, so it stays valid while other ids are added and ends with the
// set. An id that is not there gives null, which callers must check.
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
    // The x difference goes first and the y difference is negated because pixel rows grow
    // downwards: this makes up 0 and clockwise positive. From (10, 10) to (20, 10) gives 90; to
    // (0, 10) gives -90, which the next step turns into 270.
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
    // The rows are not assumed to be sorted, so the extremes are searched for. With equal values
    // the earlier row is kept.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].value < rows[lowest].value) lowest = i;
        if (rows[i].value > rows[highest].value) highest = i;
    }
    if (value <= rows[lowest].value) return bearing(lowest);
    if (value >= rows[highest].value) return bearing(highest);
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        double a = rows[i].value, b = rows[i + 1].value;
        // Values may rise or fall from row to row, hence the min and max. If several pairs enclose
        // the value, the first one decides.
        if (value < std::min(a, b) || value > std::max(a, b)) continue;
        // Two rows with the same value would make the division below one by zero.
        if (a == b) return bearing(i);
        // From each row to the next the needle turns clockwise.
        double span = std::fmod(bearing(i + 1) - bearing(i) + 360.0, 360.0);
        // Rows of 0 at bearing 300 and 100 at bearing 60 give a span of 120; the value 50 turns
        // half of it, to 360, which the final fmod brings back to 0. Where values fall, both
        // differences are negative and the share is still between 0 and 1.
        double turned = bearing(i) + (value - a) / (b - a) * span;
        return std::fmod(turned, 360.0);
    }
    return bearing(0);  // not reached: the rows' values cover every value between their extremes
}

placement needle_placement(const needle_element& needle, double bearing) {
    // Drawn pointing right (+x); a bearing of 90 degrees leaves it so.
    double turn = (bearing - 90.0) * std::numbers::pi / 180.0;
    // With y growing downwards, a positive turn is clockwise on screen: a bearing of 180 gives c =
    // 0 and s = 1, so the bitmap's right end points down.
    double c = std::cos(turn), s = std::sin(turn);
    // Pixel centres: the pivot pixel's centre lands on the position pixel's centre.
    double px = needle.header.pivot.x + 0.5, py = needle.header.pivot.y + 0.5;
    double x = needle.header.position.x + 0.5, y = needle.header.position.y + 0.5;
    // The offsets are whatever is left once the turned pivot is subtracted from the position, so
    // the pivot stays put at every bearing. For bearing 90, pivot (5, 5) and position (100, 50),
    // x0 is 95 and y0 is 45.
    return {.xx = c, .yx = s, .xy = -s, .yy = c, .x0 = x - (c * px - s * py), .y0 = y - (s * px + c * py)};
}

// ---- Layers ----

double light_of(uint32_t image_flags, view v) {
    // Luminous is tested before bright, so an image with both flags keeps its full light at night.
    if (v == view::day || (image_flags & IMAGE_LUMINOUS)) return 1.0;
    return (image_flags & IMAGE_BRIGHT) ? NIGHT_LIGHT_BRIGHT : NIGHT_LIGHT_PLAIN;
}

// Names are compared exactly, including case; a face not listed here goes through unchanged.
std::string font_family_for(std::string_view face) {
    if (face == "Arial") return "Liberation Sans";
    if (face == "Times New Roman") return "Liberation Serif";
    if (face == "Quartz") return "DSEG7 Classic";
    return std::string(face);
}

void gauge_geometry::warn_once(const element_header* element, std::size_t index, const std::string& message) {
    // The element's address is the key, and insert reports whether it is new. A later, different
    // message about the same element is therefore dropped too.
    if (!warned_.insert(element).second) return;
    warnings_ << "bench: warning: " << describe(element, index) << ": " << message << "\n";
}

std::vector<layer> gauge_geometry::layers(std::span<const element_state> elements, view v) {
    std::vector<layer> out;
    // Each layer carries i, its element's index, because skipped elements make a layer's own place
    // in the result fall behind it.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const element_state& state = elements[i];
        const element_header* e = state.element;
        // Filled in before the kind is known: images change what differs, and the string case
        // borrows its transparency and light.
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
                warn_once(e, i,
                          std::isnan(state.value) ? "value is not a number; needle not drawn"
                                                  : "no usable nonlinearity table; needle not drawn");
                break;
            }
            image.at = needle_placement(needle, *bearing);
            image.bearing = *bearing;
            out.push_back(image);
            break;
        }
        case ELEMENT_ICON: {
            const auto& icon = as<icon_element>(e);
            // Truncation goes towards zero, so 2.9 selects frame 2 and -0.5 still selects frame 0.
            double frame = std::trunc(state.value);
            // The range is checked while the frame is still a double, so infinities and huge
            // values are refused before the casts below, which could not hold them.
            if (std::isnan(frame) || frame < 0 || frame >= double(icon.frame_count)) {
                warn_once(e, i,
                          "frame " + number(state.value) + " is outside 0 to " +
                              std::to_string(int64_t{icon.frame_count} - 1) + "; no frame drawn");
                break;
            }
            // The frames of an icon have consecutive bitmap ids: with a first bitmap of 40, frame
            // 2 is bitmap 42.
            image.bitmap_id = e->bitmap_id + static_cast<int32_t>(frame);
            image.frame = static_cast<int32_t>(frame);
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
            // The limit keeps the later cast to int32_t in range. Rounding first makes the
            // placement and the reported offset agree: 2.5 becomes 3 in both.
            dx = std::round(std::clamp(dx, -MAX_DISPLACEMENT, MAX_DISPLACEMENT));
            dy = std::round(std::clamp(dy, -MAX_DISPLACEMENT, MAX_DISPLACEMENT));
            image.at = placement::at(e->position.x + dx, e->position.y + dy);
            image.offset = {static_cast<int32_t>(dx), static_cast<int32_t>(dy)};
            out.push_back(image);
            break;
        }
        case ELEMENT_STRING: {
            const auto& string = as<string_element>(e);
            // strnlen stops at the end of the array, so a face name that fills it without a
            // terminator is still read within bounds.
            std::string_view face(string.font_face, strnlen(string.font_face, sizeof string.font_face));
            // A back colour of zero means no background when the element is flagged transparent;
            // without the flag it is painted as black.
            bool back_is_transparent = image.transparent && string.back_color == 0;
            // A weight of zero stands for the normal 400, and larger weights are capped at 1000
            // before the cast.
            out.push_back(text_layer{
                .element = i,
                .text = latin1_to_utf8(state.text),
                .family = font_family_for(face),
                .weight =
                    string.font_weight == 0 ? 400 : static_cast<int>(std::min<uint32_t>(string.font_weight, 1000)),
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

}  // namespace bench
