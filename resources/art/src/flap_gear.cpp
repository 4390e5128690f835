// Flap and gear control panel: the panel with its flap sector, white disc,
// two white buttons and placard; the flap lever in five positions; the gear
// lever, a wheel-shaped knob in a gated slot, up and down.
//
// Everything is laid out in panel pixels. The flap lever pictures share the
// pivot at the stem's right end, so the lever swings about one point from
// frame to frame; the gear pictures repeat the gate plate that the panel
// carries under them, so either frame lies exactly over it.
#include "pictures.h"
#include "toolkit.h"

#include <cmath>
#include <numbers>
#include <string>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;

constexpr int PANEL_ID = 256;
constexpr int PANEL_W = 240, PANEL_H = 182;
constexpr int FLAP_LEVER_ID = 4352;  // frames 4352..4356
constexpr int FLAP_FRAMES = 5;
constexpr int FLAP_W = 129, FLAP_H = 150;
constexpr point FLAP_AT{5, 18};      // the icon's position on the panel
constexpr int GEAR_LEVER_ID = 4608;  // frames 4608 (up), 4609 (down)
constexpr int GEAR_W = 50, GEAR_H = 80;
constexpr point GEAR_AT{170, 50};

// Columns 0 to 63 and rows 0 to 19 stay clear: the levers reach out over them.
constexpr rect PLATE{64, 20, PANEL_W - 64.0, PANEL_H - 20.0};

// The flap lever's pivot, the right end of its stem: (108, 72) in its pictures.
constexpr point PIVOT{FLAP_AT.x + 108.5, FLAP_AT.y + 72.5};
constexpr double SECTOR_RADIUS = 45;
constexpr double KNOB_DISTANCE = 95;  // pivot to the knob's centre
// Lever angle above level, frame by frame: fully raised to fully lowered.
constexpr double FLAP_ANGLE[FLAP_FRAMES] = {40, 22.5, 5, -12.5, -30};

constexpr point DISC{147, 94};
constexpr double DISC_RADIUS = 26;
constexpr point BUTTON_LEFT{133.5, 139.5};
constexpr point BUTTON_RIGHT{189.5, 139.5};
constexpr rect PLACARD{68, 144, 47, 33};

// The gear gate plate and its two detents, where the knob stands.
constexpr rect GATE{GEAR_AT.x + 3, GEAR_AT.y + 1, 44, 71};
constexpr point GEAR_UP{GEAR_AT.x + 14.5, GEAR_AT.y + 16.5};
constexpr point GEAR_DOWN{GEAR_AT.x + 35.5, GEAR_AT.y + 56.5};
constexpr double SLOT_X = GEAR_AT.x + 25;
constexpr double WHEEL_RADIUS = 10.5;

// Click areas, outlined in the proofs.
constexpr rect FLAP_DOWN_AREA{19, 75, 102, 66};
constexpr rect FLAP_UP_AREA{19, 1, 104, 66};
constexpr rect GEAR_AREA{173, 47, 55, 77};

const rgb SECTOR_COLOUR = rgb8(50, 51, 55);
const rgb WHITE = rgb8(232, 229, 218);
const rgb KNOB_RED = rgb8(196, 30, 26);
const rgb WHEEL_GREEN = rgb8(36, 140, 66);

point along(point from, double degrees_above_level, double distance) {
    const double a = degrees_above_level * PI / 180;
    return {from.x - distance * std::cos(a), from.y - distance * std::sin(a)};
}

// ---- The panel ----

void draw_sector(cairo_t* cr) {
    saved s(cr);
    const point c = PIVOT;
    // A raised half disc round the pivot, facing the lever's travel.
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, SECTOR_RADIUS, PI / 2, 3 * PI / 2);
    cairo_line_to(cr, c.x + 4, c.y - SECTOR_RADIUS);
    cairo_line_to(cr, c.x + 4, c.y + SECTOR_RADIUS);
    cairo_close_path(cr);
    cairo_pattern_t* face =
        cairo_pattern_create_linear(c.x - SECTOR_RADIUS, c.y - SECTOR_RADIUS, c.x, c.y + SECTOR_RADIUS);
    const rgb light = mix(SECTOR_COLOUR, rgb8(255, 255, 255), 0.06);
    const rgb dark = scaled(SECTOR_COLOUR, 0.8);
    cairo_pattern_add_color_stop_rgb(face, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(face, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, face);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(face);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    crinkle(cr, PANEL_W, PANEL_H, 4311, 0.08);
    cairo_restore(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_pattern_t* edge =
        cairo_pattern_create_linear(c.x - SECTOR_RADIUS, c.y - SECTOR_RADIUS, c.x, c.y + SECTOR_RADIUS);
    cairo_pattern_add_color_stop_rgba(edge, 0, 1, 1, 1, 0.30);
    cairo_pattern_add_color_stop_rgba(edge, 0.55, 1, 1, 1, 0.04);
    cairo_pattern_add_color_stop_rgba(edge, 1, 0, 0, 0, 0.7);
    cairo_set_source(cr, edge);
    cairo_stroke(cr);
    cairo_pattern_destroy(edge);

    // A fine line inside the rim, and detent ticks at the five lever positions.
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, SECTOR_RADIUS - 3, PI / 2 + 0.05, 3 * PI / 2 - 0.05);
    set_colour(cr, colour::MARKING, 0.55);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (double angle : FLAP_ANGLE) {
        const point a = along(c, angle, SECTOR_RADIUS - 7);
        const point b = along(c, angle, SECTOR_RADIUS - 1.5);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
    }
    set_colour(cr, colour::MARKING);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);

    // FLAPS along the rim, below the lever's lowest position, reading down and round.
    const char* letters = "FLAPS";
    const double first = -46, step = -9.5, radius = SECTOR_RADIUS - 8.5;
    for (int i = 0; letters[i]; ++i) {
        const double angle = first + step * i;
        const point p = along(c, angle, radius);
        saved t(cr);
        cairo_translate(cr, p.x, p.y);
        cairo_rotate(cr, (angle + 90) * PI / 180);  // tops toward the pivot
        text(cr, std::string(1, letters[i]), {0, 0}, {.size = 8, .bold = true});
    }
    // The ends of the travel.
    text(cr, "UP", along(c, 54, SECTOR_RADIUS - 9), {.size = 7, .bold = true});
}

void raised_disc(cairo_t* cr, point c, double r, rgb colour, double dome) {
    saved s(cr);
    // Shadow, then a bezel ring, then the white face with a soft dome.
    cairo_arc(cr, c.x + 0.8, c.y + 1.4, r + 1.2, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_fill(cr);
    cairo_arc(cr, c.x, c.y, r + 1.2, 0, 2 * PI);
    cairo_pattern_t* ring = cairo_pattern_create_linear(c.x - r, c.y - r, c.x + r, c.y + r);
    cairo_pattern_add_color_stop_rgb(ring, 0, 0.55, 0.56, 0.58);
    cairo_pattern_add_color_stop_rgb(ring, 1, 0.12, 0.12, 0.13);
    cairo_set_source(cr, ring);
    cairo_fill(cr);
    cairo_pattern_destroy(ring);
    cairo_arc(cr, c.x, c.y, r - 0.4, 0, 2 * PI);
    cairo_pattern_t* face = cairo_pattern_create_radial(c.x - r * 0.35, c.y - r * 0.4, r * 0.1, c.x, c.y, r * 1.05);
    const rgb light = mix(colour, rgb8(255, 255, 255), 0.6);
    const rgb shade = scaled(colour, 1 - dome);
    cairo_pattern_add_color_stop_rgb(face, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(face, 0.55, colour.r, colour.g, colour.b);
    cairo_pattern_add_color_stop_rgb(face, 1, shade.r, shade.g, shade.b);
    cairo_set_source(cr, face);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
    // A turned ring on the face: shaded above, lit below.
    cairo_arc(cr, c.x, c.y, r * 0.74, 0, 2 * PI);
    cairo_pattern_t* ring_line = cairo_pattern_create_linear(0, c.y - r, 0, c.y + r);
    cairo_pattern_add_color_stop_rgba(ring_line, 0, 0, 0, 0, 0.22);
    cairo_pattern_add_color_stop_rgba(ring_line, 1, 1, 1, 1, 0.35);
    cairo_set_source(cr, ring_line);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_pattern_destroy(ring_line);
}

void draw_placard(cairo_t* cr) {
    saved s(cr);
    rounded_rect(cr, PLACARD, 2);
    cairo_pattern_t* metal =
        cairo_pattern_create_linear(PLACARD.x, PLACARD.y, PLACARD.x + PLACARD.w, PLACARD.y + PLACARD.h);
    cairo_pattern_add_color_stop_rgb(metal, 0, 0.84, 0.83, 0.78);
    cairo_pattern_add_color_stop_rgb(metal, 1, 0.66, 0.65, 0.61);
    cairo_set_source(cr, metal);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(metal);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    for (point p : {point{PLACARD.x + 3, PLACARD.y + 3}, point{PLACARD.x + PLACARD.w - 3, PLACARD.y + 3},
                    point{PLACARD.x + 3, PLACARD.y + PLACARD.h - 3},
                    point{PLACARD.x + PLACARD.w - 3, PLACARD.y + PLACARD.h - 3}}) {
        cairo_arc(cr, p.x, p.y, 1.1, 0, 2 * PI);
        set_colour(cr, rgb8(120, 118, 110));
        cairo_fill(cr);
    }
    const rgb ink = rgb8(28, 26, 24);
    const double mid = PLACARD.x + PLACARD.w / 2;
    text(cr, "MAX SPEED", {mid, PLACARD.y + 8.5}, {.size = 6.5, .bold = true, .colour = ink});
    text(cr, "FLAPS 130 KT", {mid, PLACARD.y + 17}, {.size = 6, .bold = true, .colour = ink});
    text(cr, "GEAR 150 KT", {mid, PLACARD.y + 25}, {.size = 6, .bold = true, .colour = ink});
}

void draw_gate(cairo_t* cr) {
    saved s(cr);
    // The plate, a little proud of the panel.
    cairo_translate(cr, 0.8, 1.4);
    rounded_rect(cr, GATE, 4);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_fill(cr);
    cairo_translate(cr, -0.8, -1.4);
    rounded_rect(cr, GATE, 4);
    const rgb plate = rgb8(58, 60, 64);
    set_colour(cr, plate);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    crinkle(cr, PANEL_W, PANEL_H, 4608, 0.10);
    cairo_restore(cr);
    cairo_pattern_t* edge = cairo_pattern_create_linear(GATE.x, GATE.y, GATE.x + GATE.w, GATE.y + GATE.h);
    cairo_pattern_add_color_stop_rgba(edge, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(edge, 0.5, 1, 1, 1, 0.05);
    cairo_pattern_add_color_stop_rgba(edge, 1, 0, 0, 0, 0.7);
    cairo_set_source(cr, edge);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_pattern_destroy(edge);
    // The gated slot: out of the up detent to the right, down, and into the down detent.
    cairo_new_path(cr);
    cairo_move_to(cr, GEAR_UP.x, GEAR_UP.y);
    cairo_line_to(cr, SLOT_X, GEAR_UP.y);
    cairo_line_to(cr, SLOT_X, GEAR_DOWN.y);
    cairo_line_to(cr, GEAR_DOWN.x, GEAR_DOWN.y);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 6.0);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);  // the lit lower lip
    cairo_save(cr);
    cairo_translate(cr, 0.5, 0.8);
    cairo_stroke_preserve(cr);
    cairo_restore(cr);
    set_colour(cr, rgb8(10, 10, 11));
    cairo_stroke(cr);
    const text_style label{.size = 7, .bold = true};
    text(cr, "UP", {GATE.x + 34, GATE.y + 8.5}, label);
    text(cr, "DN", {GATE.x + 10, GATE.y + 64}, label);
}

void draw_panel(cairo_canvas& canvas) {
    cairo_t* cr = canvas.cr();
    plate(cr, PLATE, 4, colour::PLATE, 256);
    for (point p : {point{70, 26}, point{PANEL_W - 6.0, 26}, point{PANEL_W - 6.0, PANEL_H - 6.0}}) {
        screw(cr, p, 3.4, p.x < 100 ? 30 : -50);
    }
    draw_sector(cr);
    raised_disc(cr, DISC, DISC_RADIUS, WHITE, 0.28);
    raised_disc(cr, BUTTON_LEFT, 15, WHITE, 0.35);
    raised_disc(cr, BUTTON_RIGHT, 13, WHITE, 0.35);
    draw_placard(cr);
    text(cr, "GEAR", {GATE.x + GATE.w / 2, 40}, {.size = 8.5, .bold = true, .letter_spacing = 1.0});
    draw_gate(cr);
}

// ---- The flap lever ----

void lever_shape(cairo_t* cr, double length, double grow) {
    // Drawn pointing left from the pivot at the origin: a tapered stem, then the knob.
    cairo_new_path(cr);
    cairo_move_to(cr, 0, -3.2 - grow);
    cairo_line_to(cr, -length, -2.4 - grow);
    cairo_line_to(cr, -length, 2.4 + grow);
    cairo_line_to(cr, 0, 3.2 + grow);
    cairo_close_path(cr);
}

void knob_shape(cairo_t* cr, double length, double grow) {
    // A grip along the lever's end, rounder toward the hand.
    cairo_new_path(cr);
    const double back = length - 10, front = length + 11;
    cairo_move_to(cr, -back, -5 - grow);
    cairo_curve_to(cr, -back - 6, -8 - grow, -front + 5, -8.5 - grow, -front, -4 - grow);
    cairo_curve_to(cr, -front - 2.5 - grow, 0, -front - 2.5 - grow, 0, -front, 4 + grow);
    cairo_curve_to(cr, -front + 5, 8.5 + grow, -back - 6, 8 + grow, -back, 5 + grow);
    cairo_close_path(cr);
}

void draw_flap_lever(cairo_canvas& canvas, double angle) {
    cairo_t* cr = canvas.cr();
    cairo_translate(cr, -FLAP_AT.x, -FLAP_AT.y);  // panel pixels from here on
    const double rot = angle * PI / 180;          // pointing left, turned up by the angle
    {
        // Shadow, only where the panel lies below the lever.
        saved s(cr);
        rounded_rect(cr, PLATE, 4);
        cairo_clip(cr);
        cairo_translate(cr, PIVOT.x + 1.6, PIVOT.y + 2.6);
        cairo_rotate(cr, rot);
        lever_shape(cr, KNOB_DISTANCE - 8, 0.4);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
        cairo_fill(cr);
        knob_shape(cr, KNOB_DISTANCE, 0.3);
        cairo_fill(cr);
    }
    saved s(cr);
    cairo_translate(cr, PIVOT.x, PIVOT.y);
    cairo_rotate(cr, rot);
    // Stem: brushed steel, lit along its upper edge.
    lever_shape(cr, KNOB_DISTANCE - 8, 0);
    cairo_pattern_t* steel = cairo_pattern_create_linear(0, -3.2, 0, 3.2);
    cairo_pattern_add_color_stop_rgb(steel, 0, 0.92, 0.92, 0.93);
    cairo_pattern_add_color_stop_rgb(steel, 0.4, 0.70, 0.71, 0.73);
    cairo_pattern_add_color_stop_rgb(steel, 1, 0.32, 0.33, 0.35);
    cairo_set_source(cr, steel);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(steel);
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.12, 0.6);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
    // Knob: glossy red.
    knob_shape(cr, KNOB_DISTANCE, 0);
    cairo_pattern_t* red = cairo_pattern_create_linear(0, -8.5, 0, 8.5);
    const rgb light = mix(KNOB_RED, rgb8(255, 255, 255), 0.45);
    const rgb dark = scaled(KNOB_RED, 0.42);
    cairo_pattern_add_color_stop_rgb(red, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(red, 0.35, KNOB_RED.r, KNOB_RED.g, KNOB_RED.b);
    cairo_pattern_add_color_stop_rgb(red, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, red);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(red);
    set_colour(cr, scaled(KNOB_RED, 0.3));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // A highlight along the grip's upper side.
    cairo_move_to(cr, -(KNOB_DISTANCE - 8), -5.2);
    cairo_curve_to(cr, -(KNOB_DISTANCE - 2), -6.8, -(KNOB_DISTANCE + 5), -6.8, -(KNOB_DISTANCE + 8), -4.2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
    cairo_set_line_width(cr, 1.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    // Pivot boss, the same in every frame.
    cairo_rotate(cr, -rot);
    cairo_arc(cr, 0.6, 1.0, 6.8, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_fill(cr);
    cairo_arc(cr, 0, 0, 6.3, 0, 2 * PI);
    cairo_pattern_t* boss = cairo_pattern_create_radial(-2, -2.5, 0.5, 0, 0, 6.6);
    cairo_pattern_add_color_stop_rgb(boss, 0, 0.95, 0.95, 0.95);
    cairo_pattern_add_color_stop_rgb(boss, 0.6, 0.58, 0.59, 0.61);
    cairo_pattern_add_color_stop_rgb(boss, 1, 0.26, 0.26, 0.28);
    cairo_set_source(cr, boss);
    cairo_fill(cr);
    cairo_pattern_destroy(boss);
    cairo_arc(cr, 0, 0, 2.0, 0, 2 * PI);
    set_colour(cr, rgb8(40, 40, 44));
    cairo_fill(cr);
}

// ---- The gear lever ----

void draw_wheel(cairo_t* cr, point c) {
    saved s(cr);
    const double r = WHEEL_RADIUS;
    cairo_arc(cr, c.x + 1.2, c.y + 2.0, r + 0.6, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_fill(cr);
    // Tyre with its tread.
    cairo_arc(cr, c.x, c.y, r, 0, 2 * PI);
    cairo_pattern_t* tyre = cairo_pattern_create_linear(c.x - r, c.y - r, c.x + r, c.y + r);
    const rgb light = mix(WHEEL_GREEN, rgb8(255, 255, 255), 0.35);
    const rgb dark = scaled(WHEEL_GREEN, 0.40);
    cairo_pattern_add_color_stop_rgb(tyre, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(tyre, 0.5, WHEEL_GREEN.r, WHEEL_GREEN.g, WHEEL_GREEN.b);
    cairo_pattern_add_color_stop_rgb(tyre, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, tyre);
    cairo_fill(cr);
    cairo_pattern_destroy(tyre);
    cairo_set_line_width(cr, 1.0);
    for (int k = 0; k < 16; ++k) {
        const double a = 2 * PI * k / 16;
        cairo_move_to(cr, c.x + std::cos(a) * (r - 2.6), c.y + std::sin(a) * (r - 2.6));
        cairo_line_to(cr, c.x + std::cos(a) * (r - 0.2), c.y + std::sin(a) * (r - 0.2));
    }
    set_colour(cr, scaled(WHEEL_GREEN, 0.35), 0.8);
    cairo_stroke(cr);
    cairo_arc(cr, c.x, c.y, r - 0.4, 0, 2 * PI);
    set_colour(cr, scaled(WHEEL_GREEN, 0.3));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // Rim and hub.
    const double rim = r - 3.6;
    cairo_arc(cr, c.x, c.y, rim, 0, 2 * PI);
    cairo_pattern_t* metal = cairo_pattern_create_radial(c.x - 2, c.y - 2.5, 0.5, c.x, c.y, rim);
    cairo_pattern_add_color_stop_rgb(metal, 0, 0.95, 0.96, 0.95);
    cairo_pattern_add_color_stop_rgb(metal, 0.7, 0.66, 0.70, 0.67);
    cairo_pattern_add_color_stop_rgb(metal, 1, 0.36, 0.40, 0.37);
    cairo_set_source(cr, metal);
    cairo_fill(cr);
    cairo_pattern_destroy(metal);
    cairo_arc(cr, c.x, c.y, rim, 0, 2 * PI);
    set_colour(cr, scaled(WHEEL_GREEN, 0.3));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_arc(cr, c.x, c.y, 1.8, 0, 2 * PI);
    set_colour(cr, rgb8(60, 64, 62));
    cairo_fill(cr);
}

void draw_gear_lever(cairo_canvas& canvas, bool down) {
    cairo_t* cr = canvas.cr();
    cairo_translate(cr, -GEAR_AT.x, -GEAR_AT.y);  // panel pixels from here on
    draw_gate(cr);
    draw_wheel(cr, down ? GEAR_DOWN : GEAR_UP);
}

}  // namespace

gauge_art flap_gear_art() {
    gauge_art art{"QK_Vardo_ctrls", {}, {}};
    picture panel = new_picture(PANEL_ID, PANEL_W, PANEL_H);
    draw_panel(*panel.canvas);
    art.pictures.push_back(std::move(panel));
    for (int frame = 0; frame < FLAP_FRAMES; ++frame) {
        picture lever = new_picture(FLAP_LEVER_ID + frame, FLAP_W, FLAP_H);
        draw_flap_lever(*lever.canvas, FLAP_ANGLE[frame]);
        art.pictures.push_back(std::move(lever));
    }
    for (bool down : {false, true}) {
        picture gear = new_picture(GEAR_LEVER_ID + (down ? 1 : 0), GEAR_W, GEAR_H);
        draw_gear_lever(*gear.canvas, down);
        art.pictures.push_back(std::move(gear));
    }
    for (int frame = 0; frame < FLAP_FRAMES; ++frame) {
        const int gear = frame < 3 ? 0 : 1;
        art.proofs.push_back(
            {"flaps" + std::to_string(frame) + (gear ? "_gear_down" : "_gear_up"),
             PANEL_ID,
             {{FLAP_LEVER_ID + frame, FLAP_AT.x, FLAP_AT.y}, {GEAR_LEVER_ID + gear, GEAR_AT.x, GEAR_AT.y}},
             {},
             {FLAP_DOWN_AREA, FLAP_UP_AREA, GEAR_AREA}});
    }
    return art;
}

}  // namespace art
