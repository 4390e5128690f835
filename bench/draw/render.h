// The bench's picture of a gauge: what the host draws after an update cycle, element
// by element in chain order, from the bitmaps of the built module file. Each element
// becomes a layer: a bitmap with a placement driven by the element's value (a needle's
// turn, a slider's displacement, an icon's frame), or a line of text in a box.
#pragma once

#include "bench/core/extent.h"
#include "bench/core/instance.h"
#include "bench/draw/render_bitmap.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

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
// elements, less for the others (bright ones a little more than the rest).
double light_of(uint32_t image_flags, view v);
// The installed face that stands in for a face a gauge names.
std::string font_family_for(std::string_view face);

struct image_layer {
    std::size_t element = 0;  // its place in the chain
    int32_t bitmap_id = 0;
    placement at = {};
    bool transparent = false;  // pure black shows what lies below
    bool bilinear = false;
    double light = 1.0;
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

// A drawn picture: 32-bit ARGB with premultiplied alpha.
class picture {
public:
    picture(int32_t width, int32_t height);
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    struct rgba {
        uint8_t r = 0, g = 0, b = 0, a = 0;
        bool operator==(const rgba&) const = default;
    };
    rgba pixel(int32_t x, int32_t y) const;  // alpha undone; all 0 outside the picture
    cairo_surface_t* surface() const { return surface_.get(); }
    // The picture as a PNG file's bytes: deflated at zlib's fastest level, or stored as
    // they are, for a link with bandwidth to spare (loopback) where time is what counts.
    // Throws render_error.
    enum class compression { fast, stored };
    std::vector<uint8_t> png(compression how = compression::fast) const;
    // Written to a temporary file beside `file`, then renamed over it. Throws render_error.
    void write_png(const std::filesystem::path& file) const;

private:
    struct release {
        void operator()(cairo_surface_t* s) const;
    };
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<cairo_surface_t, release> surface_;
};

// Throws render_error when a picture may not be written to `file`: it must be named
// .png, in a directory that exists, and not be anything but a regular file already.
void check_picture_path(const std::filesystem::path& file);

class renderer {
public:
    // Warnings (one line per element, once each) go to `warnings`.
    renderer(const bitmap_set& bitmaps, std::ostream& warnings);
    ~renderer();
    renderer(const renderer&) = delete;
    renderer& operator=(const renderer&) = delete;

    std::vector<layer> layers(std::span<const element_state> elements, view v);
    picture paint(std::span<const layer> layers, extent size) const;
    // The gauge after its latest cycle.
    picture draw(const gauge_instance& gauge, view v);

private:
    void warn_once(const element_header* element, std::size_t index, const std::string& message);
    cairo_surface_t* surface_for(const image_layer& layer) const;

    const bitmap_set& bitmaps_;
    std::ostream& warnings_;
    std::set<const element_header*> warned_;
    struct release {
        void operator()(cairo_surface_t* s) const;
    };
    using surface_key = std::tuple<int32_t, bool, double>;
    mutable std::map<surface_key, std::unique_ptr<cairo_surface_t, release>> surfaces_;
    struct release_layout {
        void operator()(PangoLayout* layout) const;
    };
    struct kept_text {
        std::unique_ptr<PangoLayout, release_layout> layout;
        text_layer font;  // the face, weight and cell height it is laid out in
        double top = 0;   // where the layout's top stands below the box's top
    };
    const kept_text& layout_for(const text_layer& layer, cairo_t* cr) const;
    mutable std::map<std::size_t, kept_text> texts_;  // by element
};

}  // namespace bench
