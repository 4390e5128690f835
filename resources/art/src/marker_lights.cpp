// Marker beacon lights: a black face with the O, M and I lamps in chrome rings, all
// dark (the background, and the icon's first frame again in 24 bits), O lit and M lit.
// Each frame covers the whole gauge.
#include "pictures.h"
#include "toolkit.h"

#include <cmath>
#include <numbers>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;

constexpr int FACE_ID = 256;
constexpr int FRAMES_ID = 4352;  // 4352 all dark (24 bits), 4353 O lit, 4354 M lit
constexpr int FACE_W = 250, FACE_H = 104;

struct lamp {
    const char* letter;
    point centre;
    rgb dark;  // the lens unlit
    rgb lit;   // the lens lit
    rgb glow;  // the lit lens's bright middle
};

constexpr lamp LAMPS[] = {
    {"O", {45, 52}, rgb8(16, 30, 82), rgb8(40, 110, 255), rgb8(190, 220, 255)},
    {"M", {125, 52}, rgb8(84, 54, 10), rgb8(255, 170, 20), rgb8(255, 236, 170)},
    {"I", {205, 52}, rgb8(74, 75, 78), rgb8(240, 240, 240), rgb8(255, 255, 255)},
};
enum lamp_index { OUTER = 0, MIDDLE = 1, NONE = -1 };

constexpr double RING_OUTER = 34;
constexpr double RING_INNER = 26;
constexpr double LENS = 25;

// A polished ring: bright where it faces the light (upper left), dark below, with a
// thin shadowed groove at its inner edge.
void chrome_ring(cairo_t* cr, point c) {
    saved s(cr);
    cairo_arc(cr, c.x + 1.2, c.y + 1.8, RING_OUTER + 0.6, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, RING_OUTER, 0, 2 * PI);
    cairo_arc_negative(cr, c.x, c.y, RING_INNER, 2 * PI, 0);
    cairo_pattern_t* metal =
        cairo_pattern_create_linear(c.x - RING_OUTER, c.y - RING_OUTER, c.x + RING_OUTER, c.y + RING_OUTER);
    cairo_pattern_add_color_stop_rgb(metal, 0.00, 0.95, 0.96, 0.97);
    cairo_pattern_add_color_stop_rgb(metal, 0.30, 0.70, 0.72, 0.75);
    cairo_pattern_add_color_stop_rgb(metal, 0.50, 0.38, 0.39, 0.42);
    cairo_pattern_add_color_stop_rgb(metal, 0.68, 0.80, 0.81, 0.83);
    cairo_pattern_add_color_stop_rgb(metal, 1.00, 0.30, 0.31, 0.33);
    cairo_set_source(cr, metal);
    cairo_fill(cr);
    cairo_pattern_destroy(metal);
    // A turned edge: a fine dark line on the outside and a bright one just inside it.
    cairo_set_line_width(cr, 0.8);
    cairo_arc(cr, c.x, c.y, RING_OUTER - 0.4, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0.05, 0.05, 0.06, 0.8);
    cairo_stroke(cr);
    cairo_arc(cr, c.x, c.y, RING_OUTER - 3.2, 0, 2 * PI);
    cairo_pattern_t* bead =
        cairo_pattern_create_linear(c.x - RING_OUTER, c.y - RING_OUTER, c.x + RING_OUTER, c.y + RING_OUTER);
    cairo_pattern_add_color_stop_rgba(bead, 0, 1, 1, 1, 0.7);
    cairo_pattern_add_color_stop_rgba(bead, 1, 0, 0, 0, 0.5);
    cairo_set_source(cr, bead);
    cairo_stroke(cr);
    cairo_pattern_destroy(bead);
    cairo_set_line_width(cr, 1.4);
    cairo_arc(cr, c.x, c.y, RING_INNER + 0.4, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0.04, 0.04, 0.05, 0.9);
    cairo_stroke(cr);
}

// A domed lens with its letter; lit, it glows from the middle and lights its ring's groove.
void lens(cairo_t* cr, const lamp& lamp, bool lit) {
    saved s(cr);
    const point c = lamp.centre;
    cairo_arc(cr, c.x, c.y, LENS, 0, 2 * PI);
    cairo_pattern_t* body = cairo_pattern_create_radial(c.x, c.y, 1, c.x, c.y, LENS);
    if (lit) {
        cairo_pattern_add_color_stop_rgb(body, 0.0, lamp.glow.r, lamp.glow.g, lamp.glow.b);
        cairo_pattern_add_color_stop_rgb(body, 0.45, lamp.lit.r, lamp.lit.g, lamp.lit.b);
        const rgb rim = scaled(lamp.lit, 0.62);
        cairo_pattern_add_color_stop_rgb(body, 1.0, rim.r, rim.g, rim.b);
    } else {
        const rgb middle = mix(lamp.dark, rgb8(255, 255, 255), 0.10);
        const rgb rim = scaled(lamp.dark, 0.45);
        cairo_pattern_add_color_stop_rgb(body, 0.0, middle.r, middle.g, middle.b);
        cairo_pattern_add_color_stop_rgb(body, 0.6, lamp.dark.r, lamp.dark.g, lamp.dark.b);
        cairo_pattern_add_color_stop_rgb(body, 1.0, rim.r, rim.g, rim.b);
    }
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);

    // Fresnel rings moulded into the glass.
    cairo_set_line_width(cr, 0.7);
    for (double r = 6; r < LENS - 1; r += 4) {
        cairo_arc(cr, c.x, c.y, r, 0, 2 * PI);
        cairo_set_source_rgba(cr, 1, 1, 1, lit ? 0.10 : 0.05);
        cairo_stroke(cr);
    }
    const rgb ink = lit ? scaled(lamp.lit, 0.30) : scaled(lamp.dark, 0.40);
    text(cr, lamp.letter, {c.x, c.y + 0.5}, {.size = 26, .bold = true, .colour = ink});

    // The dome's reflection of the light above, and a faint one below.
    {
        saved clip(cr);
        cairo_arc(cr, c.x, c.y, LENS - 1, 0, 2 * PI);
        cairo_clip(cr);
        cairo_save(cr);
        cairo_translate(cr, c.x - 5, c.y - 11);
        cairo_scale(cr, 1.0, 0.55);
        cairo_arc(cr, 0, 0, 13, 0, 2 * PI);
        cairo_restore(cr);  // the path stays; only the squash is undone
        cairo_pattern_t* shine = cairo_pattern_create_linear(c.x, c.y - 18, c.x, c.y - 4);
        cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, lit ? 0.55 : 0.32);
        cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0.0);
        cairo_set_source(cr, shine);
        cairo_fill(cr);
        cairo_pattern_destroy(shine);
    }
    cairo_set_line_width(cr, 1.0);
    cairo_arc(cr, c.x, c.y, LENS - 2.5, PI * 0.2, PI * 0.8);
    cairo_set_source_rgba(cr, 1, 1, 1, lit ? 0.25 : 0.10);
    cairo_stroke(cr);
    if (lit) {
        // The lamp's light on the inner face of its ring.
        cairo_new_path(cr);
        cairo_arc(cr, c.x, c.y, RING_INNER + 3.5, 0, 2 * PI);
        cairo_arc_negative(cr, c.x, c.y, RING_INNER, 2 * PI, 0);
        cairo_pattern_t* spill = cairo_pattern_create_radial(c.x, c.y, RING_INNER, c.x, c.y, RING_INNER + 3.5);
        cairo_pattern_add_color_stop_rgba(spill, 0, lamp.lit.r, lamp.lit.g, lamp.lit.b, 0.55);
        cairo_pattern_add_color_stop_rgba(spill, 1, lamp.lit.r, lamp.lit.g, lamp.lit.b, 0.0);
        cairo_set_source(cr, spill);
        cairo_fill(cr);
        cairo_pattern_destroy(spill);
    }
}

void draw_face(cairo_canvas& c, int lit) {
    cairo_t* cr = c.cr();
    plate(cr, {0, 0, FACE_W, FACE_H}, 5, rgb8(17, 17, 19), 4352);
    for (point p : {point{9, 9}, point{FACE_W - 9.0, 9}, point{9, FACE_H - 9.0}, point{FACE_W - 9.0, FACE_H - 9.0}}) {
        screw(cr, p, 3.6, p.x < 100 ? 35 : -55);
    }
    for (int i = 0; i < static_cast<int>(std::size(LAMPS)); ++i) {
        chrome_ring(cr, LAMPS[i].centre);
        lens(cr, LAMPS[i], i == lit);
    }
}

picture face_with(int id, int lit) {
    picture p = new_picture(id, FACE_W, FACE_H);
    draw_face(*p.canvas, lit);
    return p;
}

}  // namespace

gauge_art marker_lights_art() {
    gauge_art art{"QK_Tarn_OMI", {}, {}};
    art.pictures.push_back(face_with(FACE_ID, NONE));
    art.pictures.push_back(true_colour_copy(FRAMES_ID, FACE_ID));  // frame 0: the face itself
    art.pictures.push_back(face_with(FRAMES_ID + 1, OUTER));
    art.pictures.push_back(face_with(FRAMES_ID + 2, MIDDLE));
    for (int frame = 0; frame < 3; ++frame) {
        const char* names[] = {"dark", "outer", "middle"};
        art.proofs.push_back({names[frame], FACE_ID, {{FRAMES_ID + frame, 0, 0}}, {}, {}});
    }
    return art;
}

}  // namespace art
