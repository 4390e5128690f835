#include "engine_dials.h"

#include <cmath>
#include <numbers>

namespace art::engine_dial {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double BEZEL_OUTER = 150;

void ring(cairo_t* cr, point c, double outer, double inner) {
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, outer, 0, 2 * PI);
    cairo_arc_negative(cr, c.x, c.y, inner, 2 * PI, 0);
}

// A linear gradient across the circle from its upper left to its lower right.
cairo_pattern_t* diagonal(point c, double r) {
    return cairo_pattern_create_linear(c.x - r * 0.7, c.y - r * 0.7, c.x + r * 0.7, c.y + r * 0.7);
}

// A painted grey bezel ring: a rounded outer rim lit from the upper left, a flat top with
// a fine groove, and a chamfer falling into the face.
void grey_bezel(cairo_t* cr, point c, double outer, double inner) {
    saved s(cr);
    ring(cr, c, outer, inner);
    cairo_pattern_t* body = diagonal(c, outer);
    cairo_pattern_add_color_stop_rgb(body, 0.0, 0.70, 0.71, 0.72);
    cairo_pattern_add_color_stop_rgb(body, 0.5, 0.47, 0.48, 0.50);
    cairo_pattern_add_color_stop_rgb(body, 1.0, 0.25, 0.25, 0.27);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);

    // The rounded rim: bright on the lit side, and a dark edge against the panel.
    cairo_set_line_width(cr, 2.4);
    cairo_arc(cr, c.x, c.y, outer - 1.6, 0, 2 * PI);
    cairo_pattern_t* rim = diagonal(c, outer);
    cairo_pattern_add_color_stop_rgba(rim, 0.0, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(rim, 0.5, 1, 1, 1, 0.05);
    cairo_pattern_add_color_stop_rgba(rim, 1.0, 0, 0, 0, 0.35);
    cairo_set_source(cr, rim);
    cairo_stroke(cr);
    cairo_pattern_destroy(rim);
    cairo_set_line_width(cr, 0.9);
    cairo_arc(cr, c.x, c.y, outer - 0.45, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0.06, 0.06, 0.07, 0.9);
    cairo_stroke(cr);

    // A fine groove round the flat top.
    const double groove = (outer + inner) / 2 + 1.5;
    cairo_set_line_width(cr, 0.9);
    cairo_arc(cr, c.x, c.y, groove, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0.08, 0.08, 0.09, 0.55);
    cairo_stroke(cr);
    cairo_arc(cr, c.x, c.y, groove + 0.9, 0, 2 * PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
    cairo_stroke(cr);

    // The chamfer into the face: shaded where the rim above it is lit.
    ring(cr, c, inner + 3.0, inner);
    cairo_pattern_t* chamfer = diagonal(c, inner);
    cairo_pattern_add_color_stop_rgb(chamfer, 0.0, 0.16, 0.16, 0.17);
    cairo_pattern_add_color_stop_rgb(chamfer, 0.55, 0.30, 0.30, 0.32);
    cairo_pattern_add_color_stop_rgb(chamfer, 1.0, 0.62, 0.63, 0.64);
    cairo_set_source(cr, chamfer);
    cairo_fill(cr);
    cairo_pattern_destroy(chamfer);
}

}  // namespace

void face(cairo_canvas& c, std::uint32_t seed) {
    cairo_t* cr = c.cr();
    grey_bezel(cr, CENTRE, BEZEL_OUTER, FACE_RADIUS);
    {
        saved s(cr);
        cairo_arc(cr, CENTRE.x, CENTRE.y, FACE_RADIUS, 0, 2 * PI);
        set_colour(cr, rgb8(42, 43, 46));
        cairo_fill_preserve(cr);
        cairo_clip(cr);
        crinkle(cr, SIZE, SIZE, seed, 0.09);
        // The bezel's shadow falls on the face from the upper left.
        cairo_pattern_t* shadow = cairo_pattern_create_radial(CENTRE.x + 3, CENTRE.y + 4, FACE_RADIUS * 0.80,
                                                              CENTRE.x + 3, CENTRE.y + 4, FACE_RADIUS + 4);
        cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0.55);
        cairo_set_source(cr, shadow);
        cairo_paint(cr);
        cairo_pattern_destroy(shadow);
    }
}

void boss(cairo_t* cr, point at, double radius) {
    saved s(cr);
    cairo_arc(cr, at.x + 0.8, at.y + 1.2, radius + 0.6, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
    cairo_arc(cr, at.x, at.y, radius, 0, 2 * PI);
    cairo_pattern_t* dome =
        cairo_pattern_create_radial(at.x - radius * 0.4, at.y - radius * 0.45, radius * 0.1, at.x, at.y, radius);
    cairo_pattern_add_color_stop_rgb(dome, 0, 0.34, 0.34, 0.36);
    cairo_pattern_add_color_stop_rgb(dome, 1, 0.10, 0.10, 0.11);
    cairo_set_source(cr, dome);
    cairo_fill(cr);
}

void hub(cairo_t* cr, point p, double radius, rgb colour) {
    saved s(cr);
    cairo_arc(cr, p.x, p.y, radius, 0, 2 * PI);
    cairo_pattern_t* dome = cairo_pattern_create_radial(p.x - radius * 0.4, p.y - radius * 0.4, 0.2, p.x, p.y, radius);
    const rgb light = mix(colour, rgb8(255, 255, 255), 0.45), dark = scaled(colour, 0.55);
    cairo_pattern_add_color_stop_rgb(dome, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(dome, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, dome);
    cairo_fill(cr);
}

void long_needle(cairo_canvas& c) {
    cairo_t* cr = c.cr();
    const point p{NEEDLE_PIVOT_PIXEL.x + 0.5, NEEDLE_PIVOT_PIXEL.y + 0.5};
    needle(cr, NEEDLE_W, p, {.root_width = 5.0, .tip_width = 2.0, .colour = rgb8(246, 246, 240)});
    {
        // Counterweight behind the hub.
        saved s(cr);
        rounded_rect(cr, {0.5, p.y - 3.0, p.x, 6.0}, 2.5);
        set_colour(cr, rgb8(196, 196, 190));
        cairo_fill(cr);
    }
    hub(cr, p, 8.6, rgb8(128, 130, 134));
    {
        // The hub's cap screw.
        saved s(cr);
        cairo_arc(cr, p.x, p.y, 2.6, 0, 2 * PI);
        set_colour(cr, rgb8(70, 71, 74));
        cairo_fill(cr);
    }
}

}  // namespace art::engine_dial
