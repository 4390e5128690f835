// Magneto switch panel: the face with its position labels, and the two
// bat-handle knobs in their four positions each.
#include "pictures.h"
#include "toolkit.h"

#include <cmath>
#include <numbers>
#include <string>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;

constexpr int FACE_ID = 5376;
constexpr int FACE_W = 354, FACE_H = 143;
constexpr int KNOB1_ID = 4352;  // frames 4352..4355
constexpr int KNOB2_ID = 4608;  // frames 4608..4611
constexpr int KNOB_SIZE = 120;
constexpr int FRAMES = 4;

struct rotary_switch {
    const char* number;
    point icon;                   // where the knob bitmap stands on the face
    rect off, right, left, both;  // click boxes that carry the labels
};

// Icon positions and label click boxes of the two switches.
constexpr rotary_switch SWITCHES[] = {
    {"1", {38, 10}, {3, 52, 43, 38}, {28, 1, 38, 30}, {78, 0, 39, 30}, {125, 1, 46, 29}},
    {"2", {183, 10}, {155, 56, 33, 53}, {186, 0, 29, 32}, {226, 0, 34, 32}, {267, 1, 50, 34}},
};

// Knob direction per frame, in degrees clockwise from straight up:
// OFF points left, RT up and left, LF straight up, BOTH up and right.
constexpr double FRAME_BEARING[FRAMES] = {270, 315, 0, 45};

constexpr double BASE_RADIUS = 31;   // the knob's round base, opaque in its bitmap
constexpr double MOUNT_RADIUS = 35;  // the ring on the face around the base
constexpr double HANDLE_TIP = 42;
constexpr double HANDLE_TAIL = 20;

point knob_centre(const rotary_switch& s) { return {s.icon.x + KNOB_SIZE / 2.0, s.icon.y + KNOB_SIZE / 2.0}; }

point bearing_point(point c, double bearing_deg, double r) {
    const double a = bearing_deg * PI / 180.0;
    return {c.x + r * std::sin(a), c.y - r * std::cos(a)};
}

const text_style LABEL{.size = 12.5, .bold = true};

void draw_face(cairo_canvas& c) {
    cairo_t* cr = c.cr();
    plate(cr, {0, 0, FACE_W, FACE_H}, 5, colour::PLATE, 5376);
    // An engraved border line.
    {
        saved s(cr);
        rounded_rect(cr, {5.5, 5.5, FACE_W - 11.0, FACE_H - 11.0}, 3);
        cairo_set_line_width(cr, 0.8);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
        cairo_stroke(cr);
    }
    for (point p :
         {point{10, 10}, point{FACE_W - 10.0, 10}, point{10, FACE_H - 10.0}, point{FACE_W - 10.0, FACE_H - 10.0}}) {
        screw(cr, p, 4.2, p.x < 100 ? 30 : -60);
    }
    for (const rotary_switch& sw : SWITCHES) {
        const point c0 = knob_centre(sw);
        // Mounting ring; the knob's base covers everything inside it.
        {
            saved s(cr);
            cairo_arc(cr, c0.x, c0.y, MOUNT_RADIUS, 0, 2 * PI);
            cairo_pattern_t* ring = cairo_pattern_create_linear(c0.x, c0.y - MOUNT_RADIUS, c0.x, c0.y + MOUNT_RADIUS);
            cairo_pattern_add_color_stop_rgb(ring, 0, 0.06, 0.06, 0.065);
            cairo_pattern_add_color_stop_rgb(ring, 1, 0.20, 0.20, 0.22);
            cairo_set_source(cr, ring);
            cairo_fill(cr);
            cairo_pattern_destroy(ring);
            cairo_arc(cr, c0.x, c0.y, MOUNT_RADIUS - 1.5, 0, 2 * PI);
            set_colour(cr, rgb8(16, 16, 18));
            cairo_fill(cr);
        }
        // Index marks at the four positions.
        for (double b : FRAME_BEARING) {
            saved s(cr);
            const point a = bearing_point(c0, b, MOUNT_RADIUS + 2.5);
            const point e = bearing_point(c0, b, MOUNT_RADIUS + 7.5);
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, e.x, e.y);
            cairo_set_line_width(cr, 2.0);
            set_colour(cr, colour::MARKING);
            cairo_stroke(cr);
        }
        auto centre_of = [](rect r) { return point{r.x + r.w / 2, r.y + r.h / 2}; };
        // OFF stands level with the knob.
        text(cr, "OFF", {centre_of(sw.off).x, c0.y + 1}, LABEL);
        text(cr, "RT", centre_of(sw.right), LABEL);
        text(cr, "LF", centre_of(sw.left), LABEL);
        text(cr, "BOTH", centre_of(sw.both), LABEL);
        text(cr, sw.number, {c0.x, 124}, {.size = 14, .bold = true});
    }
    const double mid = (knob_centre(SWITCHES[0]).x + knob_centre(SWITCHES[1]).x) / 2;
    text(cr, "MAGNETOS", {mid, 124}, {.size = 11.5, .bold = true, .letter_spacing = 1.6});
}

void draw_knob(cairo_canvas& c, double bearing_deg) {
    cairo_t* cr = c.cr();
    const point c0{KNOB_SIZE / 2.0, KNOB_SIZE / 2.0};
    // Round base: knurled steel skirt with a black centre.
    {
        saved s(cr);
        cairo_arc(cr, c0.x, c0.y, BASE_RADIUS, 0, 2 * PI);
        cairo_pattern_t* skirt =
            cairo_pattern_create_linear(c0.x - BASE_RADIUS, c0.y - BASE_RADIUS, c0.x + BASE_RADIUS, c0.y + BASE_RADIUS);
        cairo_pattern_add_color_stop_rgb(skirt, 0, 0.72, 0.73, 0.75);
        cairo_pattern_add_color_stop_rgb(skirt, 0.5, 0.38, 0.39, 0.41);
        cairo_pattern_add_color_stop_rgb(skirt, 1, 0.16, 0.16, 0.17);
        cairo_set_source(cr, skirt);
        cairo_fill(cr);
        cairo_pattern_destroy(skirt);
        cairo_set_line_width(cr, 0.9);
        for (int k = 0; k < 72; ++k) {
            const double a = 2 * PI * k / 72;
            cairo_move_to(cr, c0.x + std::cos(a) * (BASE_RADIUS - 4.5), c0.y + std::sin(a) * (BASE_RADIUS - 4.5));
            cairo_line_to(cr, c0.x + std::cos(a) * (BASE_RADIUS - 0.5), c0.y + std::sin(a) * (BASE_RADIUS - 0.5));
        }
        cairo_set_source_rgba(cr, 0.05, 0.05, 0.05, 0.5);
        cairo_stroke(cr);
        cairo_arc(cr, c0.x, c0.y, BASE_RADIUS - 5, 0, 2 * PI);
        cairo_pattern_t* top = cairo_pattern_create_radial(c0.x - 8, c0.y - 10, 2, c0.x, c0.y, BASE_RADIUS - 5);
        cairo_pattern_add_color_stop_rgb(top, 0, 0.22, 0.22, 0.24);
        cairo_pattern_add_color_stop_rgb(top, 1, 0.07, 0.07, 0.08);
        cairo_set_source(cr, top);
        cairo_fill(cr);
        cairo_pattern_destroy(top);
    }
    // Bat handle: a paddle along the bearing, wider toward the tip.
    const double a = (bearing_deg - 90) * PI / 180.0;  // screen angle of the tip
    saved s(cr);
    cairo_translate(cr, c0.x, c0.y);
    cairo_rotate(cr, a);
    auto handle_path = [&](double grow) {
        cairo_new_path(cr);
        cairo_move_to(cr, -HANDLE_TAIL - grow, -4.5 - grow);
        cairo_line_to(cr, HANDLE_TIP - 7, -7.5 - grow);
        cairo_arc(cr, HANDLE_TIP - 7, 0, 7.5 + grow, -PI / 2, PI / 2);
        cairo_line_to(cr, -HANDLE_TAIL - grow, 4.5 + grow);
        cairo_arc(cr, -HANDLE_TAIL - grow, 0, 4.5 + grow, PI / 2, 3 * PI / 2);
        cairo_close_path(cr);
    };
    // Shadow on the base only (outside it the bitmap stays clear).
    {
        saved sh(cr);
        cairo_rotate(cr, -a);
        cairo_arc(cr, 0, 0, BASE_RADIUS - 0.5, 0, 2 * PI);
        cairo_clip(cr);
        cairo_translate(cr, 2.2, 2.8);
        cairo_rotate(cr, a);
        handle_path(1.0);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
        cairo_fill(cr);
    }
    handle_path(0);
    cairo_pattern_t* across = cairo_pattern_create_linear(0, -7.5, 0, 7.5);
    cairo_pattern_add_color_stop_rgb(across, 0, 0.34, 0.34, 0.36);
    cairo_pattern_add_color_stop_rgb(across, 0.35, 0.16, 0.16, 0.17);
    cairo_pattern_add_color_stop_rgb(across, 1, 0.06, 0.06, 0.065);
    cairo_set_source(cr, across);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(across);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);
    // Ridge along the middle and the white pointer line on the tip half.
    cairo_move_to(cr, -HANDLE_TAIL + 2, 0);
    cairo_line_to(cr, HANDLE_TIP - 3, 0);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
    cairo_set_line_width(cr, 3.0);
    cairo_stroke(cr);
    cairo_move_to(cr, 8, 0);
    cairo_line_to(cr, HANDLE_TIP - 3.5, 0);
    set_colour(cr, colour::MARKING);
    cairo_set_line_width(cr, 2.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

}  // namespace

gauge_art magneto_art() {
    gauge_art art{"QK_Tarn_Magnetos2", {}, {}};
    picture face = new_picture(FACE_ID, FACE_W, FACE_H);
    draw_face(*face.canvas);
    art.pictures.push_back(std::move(face));
    for (int base : {KNOB1_ID, KNOB2_ID}) {
        for (int frame = 0; frame < FRAMES; ++frame) {
            picture knob = new_picture(base + frame, KNOB_SIZE, KNOB_SIZE);
            draw_knob(*knob.canvas, FRAME_BEARING[frame]);
            art.pictures.push_back(std::move(knob));
        }
    }
    const char* names[FRAMES] = {"off", "right", "left", "both"};
    for (int frame = 0; frame < FRAMES; ++frame) {
        art.proofs.push_back({names[frame],
                              FACE_ID,
                              {{KNOB1_ID + frame, SWITCHES[0].icon.x, SWITCHES[0].icon.y},
                               {KNOB2_ID + (FRAMES - 1 - frame), SWITCHES[1].icon.x, SWITCHES[1].icon.y}},
                              {},
                              {}});
        for (const rotary_switch& sw : SWITCHES) {
            for (rect r : {sw.off, sw.right, sw.left, sw.both}) art.proofs.back().boxes.push_back(r);
        }
    }
    return art;
}

}  // namespace art
