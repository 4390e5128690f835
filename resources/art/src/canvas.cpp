/*
 * Pairs an ARGB image surface with its drawing context, or throws if Cairo can make neither
 * usable.
 */
#include "canvas.h"

#include <stdexcept>
#include <string>

namespace art {

// Relies on surface_ being declared before cr_: the context needs the surface first.
cairo_canvas::cairo_canvas(int width, int height)
    : width_(width), height_(height), surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_.get())) {
    // Cairo reports failure, such as a negative size, through an object's status, not a null
    // pointer.
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_status(cr_.get()) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot create a " + std::to_string(width) + "x" + std::to_string(height) +
                                 " drawing surface");
    }
    cairo_set_antialias(cr_.get(), CAIRO_ANTIALIAS_GOOD);
}

}  // namespace art
