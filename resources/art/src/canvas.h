// A drawing surface for one bitmap: an ARGB image that Cairo draws into.
// Pixels left fully transparent become the transparent colour (pure black)
// when the picture is reduced to a palette.
#pragma once

#include <cairo.h>

#include <memory>

namespace art {

struct surface_release {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct context_release {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using surface_ptr = std::unique_ptr<cairo_surface_t, surface_release>;
using context_ptr = std::unique_ptr<cairo_t, context_release>;

class cairo_canvas {
public:
    cairo_canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    cairo_t* cr() const { return cr_.get(); }
    cairo_surface_t* surface() const { return surface_.get(); }

private:
    int width_;
    int height_;
    surface_ptr surface_;
    context_ptr cr_;
};

// Saves the context on construction and restores it when the scope ends.
class saved {
public:
    explicit saved(cairo_t* cr) : cr_(cr) { cairo_save(cr_); }
    ~saved() { cairo_restore(cr_); }
    saved(const saved&) = delete;
    saved& operator=(const saved&) = delete;

private:
    cairo_t* cr_;
};

}  // namespace art
