// The bench's picture of a gauge: what the host draws after an update cycle, element
// by element in chain order, from the bitmaps of the built module file: the layers the
// geometry makes (geometry.h), painted with Cairo and Pango. Native only.
#pragma once

#include "bench/core/extent.h"
#include "bench/core/instance.h"
#include "bench/draw/geometry.h"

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

    std::vector<layer> layers(std::span<const element_state> elements, view v) { return geometry_.layers(elements, v); }
    picture paint(std::span<const layer> layers, extent size) const;
    // The gauge after its latest cycle.
    picture draw(const gauge_instance& gauge, view v);

private:
    cairo_surface_t* surface_for(const image_layer& layer) const;

    const bitmap_set& bitmaps_;
    gauge_geometry geometry_;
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

// Layers painted by a renderer of their own, as a PNG file's bytes (deflated at zlib's
// fastest level): for a picture asked for now and then. Throws render_error.
std::vector<uint8_t> layers_png(const bitmap_set& bitmaps, std::span<const layer> layers, extent size);

}  // namespace bench
