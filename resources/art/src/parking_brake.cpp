// Parking brake: the handle's round chrome housing (the background), and the
// housing with the tan T-handle pushed in (frame 0, released) or pulled out
// toward the viewer (frame 1, set), lower and larger than the housing.
#include "pictures.h"
#include "toolkit.h"

#include <cmath>
#include <numbers>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;

constexpr int HOUSING_ID = 256;
constexpr int HANDLE_ID = 4352;  // frames 4352 (in), 4353 (out)
constexpr int SIZE = 80;

constexpr point HOUSING_CENTRE{40, 30};
constexpr double FLANGE_RADIUS = 20.5;  // the chrome flange
constexpr double NUT_RADIUS = 11.5;     // the raised collar in its middle
constexpr double BORE_RADIUS = 5.0;     // where the shaft enters

// The T-handle's grip: its centre and size, pushed in and pulled out.
struct grip {
    point centre;
    double width, height;
    double letter_size;
};
constexpr grip PUSHED_IN{{40, 31}, 38, 13, 7.5};
constexpr grip PULLED_OUT{{40, 55}, 66, 19, 10.5};

const rgb TAN = rgb8(198, 164, 112);

void draw_housing(cairo_t* cr) {
    saved s(cr);
    const point c = HOUSING_CENTRE;
    // Soft shadow on the panel below and right of the flange.
    cairo_arc(cr, c.x + 1.2, c.y + 1.8, FLANGE_RADIUS + 0.8, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
    // Flange: polished chrome, light from the upper left.
    cairo_arc(cr, c.x, c.y, FLANGE_RADIUS, 0, 2 * PI);
    cairo_pattern_t* flange =
        cairo_pattern_create_linear(c.x - FLANGE_RADIUS, c.y - FLANGE_RADIUS, c.x + FLANGE_RADIUS, c.y + FLANGE_RADIUS);
    cairo_pattern_add_color_stop_rgb(flange, 0, 0.93, 0.94, 0.95);
    cairo_pattern_add_color_stop_rgb(flange, 0.35, 0.62, 0.63, 0.66);
    cairo_pattern_add_color_stop_rgb(flange, 0.55, 0.80, 0.81, 0.83);
    cairo_pattern_add_color_stop_rgb(flange, 1, 0.28, 0.29, 0.31);
    cairo_set_source(cr, flange);
    cairo_fill(cr);
    cairo_pattern_destroy(flange);
    cairo_arc(cr, c.x, c.y, FLANGE_RADIUS - 0.5, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.12, 0.7);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    // A turned groove on the flange.
    cairo_arc(cr, c.x, c.y, FLANGE_RADIUS - 4.5, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0.15, 0.15, 0.17, 0.45);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // Collar: lit the other way, so it reads as standing proud of the flange.
    cairo_arc(cr, c.x, c.y, NUT_RADIUS, 0, 2 * PI);
    cairo_pattern_t* collar =
        cairo_pattern_create_linear(c.x - NUT_RADIUS, c.y - NUT_RADIUS, c.x + NUT_RADIUS, c.y + NUT_RADIUS);
    cairo_pattern_add_color_stop_rgb(collar, 0, 0.45, 0.46, 0.49);
    cairo_pattern_add_color_stop_rgb(collar, 0.5, 0.86, 0.87, 0.88);
    cairo_pattern_add_color_stop_rgb(collar, 1, 0.58, 0.59, 0.62);
    cairo_set_source(cr, collar);
    cairo_fill(cr);
    cairo_pattern_destroy(collar);
    cairo_arc(cr, c.x, c.y, NUT_RADIUS, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0.12, 0.12, 0.14, 0.8);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // The bore, dark, with a lit lower lip.
    cairo_arc(cr, c.x, c.y, BORE_RADIUS, 0, 2 * PI);
    cairo_pattern_t* bore = cairo_pattern_create_radial(c.x, c.y - 1.5, 0.5, c.x, c.y, BORE_RADIUS);
    cairo_pattern_add_color_stop_rgb(bore, 0, 0.03, 0.03, 0.035);
    cairo_pattern_add_color_stop_rgb(bore, 0.8, 0.08, 0.08, 0.09);
    cairo_pattern_add_color_stop_rgb(bore, 1, 0.35, 0.35, 0.37);
    cairo_set_source(cr, bore);
    cairo_fill(cr);
    cairo_pattern_destroy(bore);
}

// The grip of the T: a bar with rounded ends, swelling a little where the shaft joins.
void grip_path(cairo_t* cr, const grip& g) {
    const double hw = g.width / 2, hh = g.height / 2;
    const double end = hh * 0.82;  // the ends are a little slimmer than the middle
    const double x0 = g.centre.x - hw, x1 = g.centre.x + hw, y = g.centre.y;
    cairo_new_path(cr);
    cairo_move_to(cr, x0 + end, y - end);
    cairo_curve_to(cr, g.centre.x - hw * 0.4, y - end, g.centre.x - hw * 0.3, y - hh, g.centre.x, y - hh);
    cairo_curve_to(cr, g.centre.x + hw * 0.3, y - hh, g.centre.x + hw * 0.4, y - end, x1 - end, y - end);
    cairo_arc(cr, x1 - end, y, end, -PI / 2, PI / 2);
    cairo_curve_to(cr, g.centre.x + hw * 0.4, y + end, g.centre.x + hw * 0.3, y + hh, g.centre.x, y + hh);
    cairo_curve_to(cr, g.centre.x - hw * 0.3, y + hh, g.centre.x - hw * 0.4, y + end, x0 + end, y + end);
    cairo_arc(cr, x0 + end, y, end, PI / 2, 3 * PI / 2);
    cairo_close_path(cr);
}

void draw_grip(cairo_t* cr, const grip& g, double shadow_offset) {
    saved s(cr);
    // Shadow cast down and right, on the housing or on the panel.
    cairo_translate(cr, shadow_offset * 0.6, shadow_offset);
    grip_path(cr, g);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_fill(cr);
    cairo_translate(cr, -shadow_offset * 0.6, -shadow_offset);
    grip_path(cr, g);
    const double top = g.centre.y - g.height / 2, bottom = g.centre.y + g.height / 2;
    cairo_pattern_t* body = cairo_pattern_create_linear(0, top, 0, bottom);
    const rgb light = mix(TAN, rgb8(255, 250, 235), 0.45);
    const rgb dark = scaled(TAN, 0.45);
    cairo_pattern_add_color_stop_rgb(body, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(body, 0.3, TAN.r, TAN.g, TAN.b);
    cairo_pattern_add_color_stop_rgb(body, 0.75, scaled(TAN, 0.78).r, scaled(TAN, 0.78).g, scaled(TAN, 0.78).b);
    cairo_pattern_add_color_stop_rgb(body, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    // Rounded ends: shade toward both.
    cairo_pattern_t* ends = cairo_pattern_create_linear(g.centre.x - g.width / 2, 0, g.centre.x + g.width / 2, 0);
    cairo_pattern_add_color_stop_rgba(ends, 0, 0, 0, 0, 0.35);
    cairo_pattern_add_color_stop_rgba(ends, 0.18, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(ends, 0.82, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(ends, 1, 0, 0, 0, 0.40);
    cairo_set_source(cr, ends);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(ends);
    set_colour(cr, scaled(TAN, 0.32));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // Moulded legend: dark letters with a lit lower edge.
    const point c{g.centre.x, g.centre.y + 0.3};
    text(cr, "PARK", {c.x, c.y + 0.6},
         {.size = g.letter_size,
          .bold = true,
          .colour = mix(TAN, rgb8(255, 255, 255), 0.5),
          .letter_spacing = g.letter_size * 0.12});
    text(cr, "PARK", c,
         {.size = g.letter_size, .bold = true, .colour = scaled(TAN, 0.35), .letter_spacing = g.letter_size * 0.12});
}

// The shaft from the bore to the pulled-out grip: polished, lit from the left.
void draw_shaft(cairo_t* cr, const grip& g) {
    saved s(cr);
    const double top = HOUSING_CENTRE.y, bottom = g.centre.y;
    const double w_top = 6.0, w_bottom = 7.5;  // nearer the viewer, a little wider
    cairo_move_to(cr, HOUSING_CENTRE.x - w_top / 2, top);
    cairo_line_to(cr, HOUSING_CENTRE.x + w_top / 2, top);
    cairo_line_to(cr, g.centre.x + w_bottom / 2, bottom);
    cairo_line_to(cr, g.centre.x - w_bottom / 2, bottom);
    cairo_close_path(cr);
    cairo_pattern_t* across =
        cairo_pattern_create_linear(HOUSING_CENTRE.x - w_bottom / 2, 0, HOUSING_CENTRE.x + w_bottom / 2, 0);
    cairo_pattern_add_color_stop_rgb(across, 0, 0.40, 0.41, 0.44);
    cairo_pattern_add_color_stop_rgb(across, 0.3, 0.95, 0.95, 0.96);
    cairo_pattern_add_color_stop_rgb(across, 0.6, 0.62, 0.63, 0.66);
    cairo_pattern_add_color_stop_rgb(across, 1, 0.25, 0.26, 0.28);
    cairo_set_source(cr, across);
    cairo_fill(cr);
    cairo_pattern_destroy(across);
    // Darker where it leaves the bore.
    cairo_rectangle(cr, HOUSING_CENTRE.x - w_bottom / 2, top, w_bottom, 6);
    cairo_pattern_t* sink = cairo_pattern_create_linear(0, top, 0, top + 6);
    cairo_pattern_add_color_stop_rgba(sink, 0, 0.02, 0.02, 0.03, 0.8);
    cairo_pattern_add_color_stop_rgba(sink, 1, 0.02, 0.02, 0.03, 0.0);
    cairo_set_source(cr, sink);
    cairo_fill(cr);
    cairo_pattern_destroy(sink);
}

}  // namespace

gauge_art parking_brake_art() {
    gauge_art art{"QK_VardoPrk", {}, {}};
    picture housing = new_picture(HOUSING_ID, SIZE, SIZE);
    draw_housing(housing.canvas->cr());
    art.pictures.push_back(std::move(housing));

    // Each frame is the housing again with the handle, placed exactly over the background.
    picture pushed = new_picture(HANDLE_ID, SIZE, SIZE);
    draw_housing(pushed.canvas->cr());
    draw_grip(pushed.canvas->cr(), PUSHED_IN, 1.6);
    art.pictures.push_back(std::move(pushed));

    picture pulled = new_picture(HANDLE_ID + 1, SIZE, SIZE);
    draw_housing(pulled.canvas->cr());
    draw_shaft(pulled.canvas->cr(), PULLED_OUT);
    draw_grip(pulled.canvas->cr(), PULLED_OUT, 3.0);
    art.pictures.push_back(std::move(pulled));

    const rect area{5, 2, 74, 76};
    art.proofs.push_back({"released", HOUSING_ID, {{HANDLE_ID, 0, 0}}, {}, {area}});
    art.proofs.push_back({"set", HOUSING_ID, {{HANDLE_ID + 1, 0, 0}}, {}, {area}});
    return art;
}

}  // namespace art
