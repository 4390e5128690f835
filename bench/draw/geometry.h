// Where each element of a gauge stands after an update cycle, computed once for every
// way the bench shows a gauge: the renderer paints these layers with Cairo (render.h), and
// the live socket sends them to the page, which paints them on its canvases. Nothing here
// draws: no drawing library, so the bench's web room builds where Cairo is not.
//
// Each element becomes a layer: a bitmap with a placement driven by the element's value
// (a needle's turn, a slider's displacement, an icon's frame), or a line of text in a box;
// an element that draws nothing for its value has no layer (and one warning, once).
#pragma once

#include "bench/core/extent.h"
#include "bench/core/instance.h"
#include "bench/draw/render_bitmap.h"

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bench {

struct render_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bitmaps of one gauge module, by resource id.
class bitmap_set {
public:
    // The language-1033 bitmaps of a built module file (<Gauge>.gau). Throws render_error.
    static bitmap_set from_module_file(const std::filesystem::path& file);

    explicit bitmap_set(std::string where) : where_(std::move(where)) {}
    void add(int32_t id, rgb_image image) { images_[id] = std::move(image); }
    const rgb_image* find(int32_t id) const;
    const std::string& where() const { return where_; }
    const std::map<int32_t, rgb_image>& all() const { return images_; }

private:
    std::map<int32_t, rgb_image> images_;
    std::string where_;
};

// The gauge is as large as its background, the first element's bitmap.
extent size_of_gauge(const gauge_header& gauge, const bitmap_set& bitmaps);

// ---- Needles ----

// The direction of `to` seen from `from`, in degrees clockwise from straight up, in [0, 360).
double bearing_of(pixel_point from, pixel_point to);
// Where a needle points for a value, by its nonlinearity table; none for a value that is
// not a number or a needle without a table.
std::optional<double> needle_bearing(const needle_element& needle, double value);

// Maps bitmap coordinates (pixel corners) onto gauge coordinates:
// x' = xx·x + xy·y + x0, y' = yx·x + yy·y + y0.
struct placement {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
    static placement at(double x, double y) { return {.x0 = x, .y0 = y}; }
};
// The needle bitmap turned about its pivot offset, which lies on the element's position.
placement needle_placement(const needle_element& needle, double bearing);

// ---- Layers ----

enum class view { day, night };
// How much of an element's colour a view keeps: 1 by day; at night 1 for luminous
// elements, NIGHT_LIGHT_BRIGHT for those marked bright, NIGHT_LIGHT_PLAIN for the rest.
inline constexpr double NIGHT_LIGHT_BRIGHT = 0.3;
inline constexpr double NIGHT_LIGHT_PLAIN = 0.15;
double light_of(uint32_t image_flags, view v);
// A window with no bitmap and no colour is the panel grey, these shares of full; at night
// a window's background keeps NIGHT_LIGHT_BACKGROUND of its light.
inline constexpr double PANEL_GREY[3] = {0.16, 0.17, 0.18};
inline constexpr double NIGHT_LIGHT_BACKGROUND = 0.35;
// The installed face that stands in for a face a gauge names.
std::string font_family_for(std::string_view face);

// A string's character cell is as high as its box; a face whose digits fill their whole
// cell (no leading: the seven-segment face) is drawn with its digits TEXT_FACE_DIGIT_SHARE
// of the box high, centred in it, as high as a text face's digits stand in their cell.
inline constexpr double TEXT_FACE_DIGIT_SHARE = 0.64;
inline constexpr double FULL_CELL_DIGITS = 0.9;  // digits this share of the cell or more: no leading

struct image_layer {
    std::size_t element = 0;  // its place in the chain
    int32_t bitmap_id = 0;
    placement at = {};
    bool transparent = false;  // pure black shows what lies below
    bool bilinear = false;
    double light = 1.0;
    // What placed it: a needle's bearing, a slider's displacement in whole pixels, an
    // icon's frame (bitmap_id is the element's bitmap plus the frame).
    double bearing = 0;
    pixel_point offset = {};
    int32_t frame = 0;
};

struct text_layer {
    std::size_t element = 0;
    std::string text = {};  // UTF-8
    std::string family = {};
    int weight = 400;
    rgb colour = {};
    std::optional<rgb> back = {};  // filled behind the text, when not the transparent colour
    pixel_box box = {};
    double light = 1.0;
};

using layer = std::variant<image_layer, text_layer>;

// Gauge text is in the host's 8-bit character set; Latin-1 is its printable part.
std::string latin1_to_utf8(std::string_view text);

// The layers of one gauge module's elements; warnings (one line per element, once each)
// go to `warnings`.
class gauge_geometry {
public:
    explicit gauge_geometry(std::ostream& warnings) : warnings_(warnings) {}
    std::vector<layer> layers(std::span<const element_state> elements, view v);

private:
    void warn_once(const element_header* element, std::size_t index, const std::string& message);

    std::ostream& warnings_;
    std::set<const element_header*> warned_;
};

}  // namespace bench
