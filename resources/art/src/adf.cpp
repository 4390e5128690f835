// ADF control unit: the front panel. The frequency is a string element the host draws
// over the window, so the window is left empty here; the knobs, switches and meter are
// painted only, except the tune knob, around which the six step areas lie.
#include "pictures.h"
#include "toolkit.h"

#include <cmath>
#include <numbers>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;
double rad(double degrees) { return degrees * PI / 180; }

constexpr int FACE_ID = 256;
constexpr int FACE_W = 330, FACE_H = 157;

// The string box: its text starts at the box's left edge, with a character cell as
// high as the box; the window holds the widest frequency, four digits and a tenth.
constexpr rect TEXT_BOX{142, 67, 190, 35};
constexpr rect WINDOW{134, 64, 110, 39};

// The six step areas, as the gauge declares them, left to right.
constexpr rect UP_AREAS[] = {{227, 79, 33, 38}, {267, 79, 27, 36}, {295, 78, 33, 35}};
constexpr rect DOWN_AREAS[] = {{197, 113, 31, 39}, {237, 119, 26, 34}, {291, 115, 36, 38}};

// The knob clears the window; the areas around it step hundreds, tens and units.
constexpr point TUNE_KNOB{281, 119};
constexpr double TUNE_RADIUS = 32;
// Band legends above the knob, each range's ends stacked.
struct band_legend {
    const char* from;
    const char* to;
    double x;
};
constexpr band_legend BANDS[] = {{"190", "400", 257}, {"400", "840", 282}, {"840", "1750", 309}};

constexpr point MODE_KNOB{56, 100};
constexpr double MODE_RADIUS = 19;
constexpr const char* MODES[] = {"OFF", "ANT", "ADF", "TEST"};
constexpr double MODE_BEARINGS[] = {-75, -28, 22, 70};  // degrees clockwise from up
constexpr point MODE_LABELS[] = {{22, 87}, {40, 68}, {70, 68}, {91, 87}};
constexpr int MODE_SHOWN = 2;  // the knob stands at ADF
constexpr double GAIN_RADIUS = 10;

constexpr point LOOP_SWITCH{110, 32};
constexpr point BFO_SWITCH{160, 32};
constexpr rect METER{212, 9, 102, 44};

constexpr text_style LEGEND{.size = 7, .bold = true};
constexpr text_style SMALL{.size = 6, .bold = true};

// A bat-handle toggle seen from the front: its nut, and the lever thrown toward
// `throw_x` (-1 left, 0 straight out, 1 right).
void toggle_switch(cairo_t* cr, point c, double throw_x) {
    saved s(cr);
    // Hex nut.
    cairo_new_path(cr);
    for (int k = 0; k < 6; ++k) {
        const double a = rad(30 + 60 * k);
        const point p{c.x + 7.5 * std::cos(a), c.y + 7.5 * std::sin(a)};
        if (k == 0) cairo_move_to(cr, p.x, p.y);
        else cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
    cairo_pattern_t* nut = cairo_pattern_create_linear(c.x - 7, c.y - 7, c.x + 7, c.y + 7);
    cairo_pattern_add_color_stop_rgb(nut, 0, 0.86, 0.86, 0.84);
    cairo_pattern_add_color_stop_rgb(nut, 0.5, 0.55, 0.56, 0.57);
    cairo_pattern_add_color_stop_rgb(nut, 1, 0.28, 0.28, 0.30);
    cairo_set_source(cr, nut);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(nut);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);
    // Bushing.
    cairo_arc(cr, c.x, c.y, 4, 0, 2 * PI);
    cairo_set_source_rgb(cr, 0.16, 0.16, 0.17);
    cairo_fill(cr);
    // Lever: a tapered stem and a ball end, shaded as a cylinder.
    const point tip{c.x + throw_x * 10, c.y + (throw_x == 0 ? 0 : 1.5)};
    if (throw_x != 0) {
        cairo_move_to(cr, c.x, c.y - 2.2);
        cairo_line_to(cr, tip.x, tip.y - 1.4);
        cairo_line_to(cr, tip.x, tip.y + 1.4);
        cairo_line_to(cr, c.x, c.y + 2.2);
        cairo_close_path(cr);
        cairo_pattern_t* stem = cairo_pattern_create_linear(0, c.y - 2.2, 0, c.y + 2.2);
        cairo_pattern_add_color_stop_rgb(stem, 0, 0.92, 0.92, 0.90);
        cairo_pattern_add_color_stop_rgb(stem, 1, 0.40, 0.40, 0.42);
        cairo_set_source(cr, stem);
        cairo_fill(cr);
        cairo_pattern_destroy(stem);
    }
    const double ball = throw_x == 0 ? 3.6 : 2.6;
    cairo_arc(cr, tip.x, tip.y, ball, 0, 2 * PI);
    cairo_pattern_t* end = cairo_pattern_create_radial(tip.x - 1, tip.y - 1.2, 0.3, tip.x, tip.y, ball);
    cairo_pattern_add_color_stop_rgb(end, 0, 1.0, 1.0, 0.98);
    cairo_pattern_add_color_stop_rgb(end, 1, 0.45, 0.45, 0.47);
    cairo_set_source(cr, end);
    cairo_fill(cr);
}

void switches(cairo_t* cr) {
    text(cr, "LOOP", {LOOP_SWITCH.x, LOOP_SWITCH.y - 18}, LEGEND);
    text(cr, "L", {LOOP_SWITCH.x - 16, LOOP_SWITCH.y}, LEGEND);
    text(cr, "R", {LOOP_SWITCH.x + 16, LOOP_SWITCH.y}, LEGEND);
    toggle_switch(cr, LOOP_SWITCH, 0);  // spring-loaded: rests in the middle
    text(cr, "BFO", {BFO_SWITCH.x, BFO_SWITCH.y - 18}, LEGEND);
    text(cr, "OFF", {BFO_SWITCH.x - 20, BFO_SWITCH.y}, SMALL);
    text(cr, "ON", {BFO_SWITCH.x + 18, BFO_SWITCH.y}, SMALL);
    toggle_switch(cr, BFO_SWITCH, -1);
}

void signal_meter(cairo_t* cr) {
    saved s(cr);
    // Black bezel, then the face.
    rounded_rect(cr, METER, 4);
    cairo_pattern_t* frame = cairo_pattern_create_linear(0, METER.y, 0, METER.y + METER.h);
    cairo_pattern_add_color_stop_rgb(frame, 0, 0.05, 0.05, 0.055);
    cairo_pattern_add_color_stop_rgb(frame, 1, 0.22, 0.22, 0.24);
    cairo_set_source(cr, frame);
    cairo_fill(cr);
    cairo_pattern_destroy(frame);
    const rect face{METER.x + 3, METER.y + 3, METER.w - 6, METER.h - 6};
    rounded_rect(cr, face, 2.5);
    set_colour(cr, colour::CRINKLE);
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    crinkle(cr, FACE_W, FACE_H, 1811, 0.06);
    // The scale: an arc about a pivot below the face, 0 to 10.
    const point pivot{face.x + face.w / 2, face.y + face.h + 20};
    const double radius = 48;
    const double from = -34, to = 34;  // degrees clockwise from up
    auto at = [&](double bearing, double r) {
        return point{pivot.x + r * std::sin(rad(bearing)), pivot.y - r * std::cos(rad(bearing))};
    };
    cairo_new_path(cr);
    cairo_arc(cr, pivot.x, pivot.y, radius, rad(from - 90), rad(to - 90));
    set_colour(cr, colour::MARKING);
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
    cairo_arc(cr, pivot.x, pivot.y, radius + 2.5, rad(to - 14 - 90), rad(to - 90));
    set_colour(cr, colour::GREEN);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    for (int k = 0; k <= 10; ++k) {
        const double b = from + (to - from) * k / 10;
        const double len = k % 5 == 0 ? 6 : 3.5;
        const point a = at(b, radius), c = at(b, radius + len);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, c.x, c.y);
    }
    set_colour(cr, colour::MARKING);
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
    text(cr, "0", at(from, radius - 7), SMALL);
    text(cr, "5", at(0, radius - 7), SMALL);
    text(cr, "10", at(to, radius - 8), SMALL);
    text(cr, "SIGNAL", {face.x + face.w - 21, face.y + face.h - 5}, {.size = 5.5, .bold = true, .letter_spacing = 0.6});
    // The needle at rest, a little off its stop.
    const point base = at(from + 9, 20), tip = at(from + 9, radius + 5);
    cairo_move_to(cr, base.x, base.y);
    cairo_line_to(cr, tip.x, tip.y);
    set_colour(cr, colour::CREAM);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
    cairo_reset_clip(cr);
    // Glass sheen, fading out toward the middle.
    rounded_rect(cr, face, 2.5);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, face.y, 0, face.y + face.h);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.08);
    cairo_pattern_add_color_stop_rgba(sheen, 0.5, 1, 1, 1, 0.0);
    cairo_set_source(cr, sheen);
    cairo_fill(cr);
    cairo_pattern_destroy(sheen);
}

// The mode selector with the gain knob on the same shaft: the outer skirt carries the
// pointer, the small inner knob the gain.
void mode_knob(cairo_t* cr) {
    for (int i = 0; i < 4; ++i) {
        const double b = rad(MODE_BEARINGS[i]);
        saved s(cr);
        cairo_arc(cr, MODE_KNOB.x + 23.5 * std::sin(b), MODE_KNOB.y - 23.5 * std::cos(b), 1.2, 0, 2 * PI);
        set_colour(cr, colour::MARKING);
        cairo_fill(cr);
    }
    for (int i = 0; i < 4; ++i) text(cr, MODES[i], MODE_LABELS[i], LEGEND);
    // The gain ramp under the knob: louder to the right.
    {
        saved s(cr);
        const double y = MODE_KNOB.y + 31, x0 = MODE_KNOB.x - 15, x1 = MODE_KNOB.x + 15;
        cairo_move_to(cr, x0, y);
        cairo_line_to(cr, x1, y - 4);
        cairo_line_to(cr, x1, y);
        cairo_close_path(cr);
        set_colour(cr, colour::MARKING);
        cairo_fill(cr);
    }
    text(cr, "GAIN", {MODE_KNOB.x, MODE_KNOB.y + 39}, SMALL);
    knurled_knob(cr, MODE_KNOB, MODE_RADIUS, 48);
    {
        // The skirt's index line, at the mode it stands at.
        saved s(cr);
        cairo_translate(cr, MODE_KNOB.x, MODE_KNOB.y);
        cairo_rotate(cr, rad(MODE_BEARINGS[MODE_SHOWN]));
        cairo_move_to(cr, 0, -MODE_RADIUS + 0.5);
        cairo_line_to(cr, 0, -GAIN_RADIUS - 1.5);
        set_colour(cr, colour::MARKING);
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
    }
    knurled_knob(cr, MODE_KNOB, GAIN_RADIUS, 28);
}

void tune_knob(cairo_t* cr) {
    const text_style band{.size = 6.5, .bold = true};
    for (const band_legend& b : BANDS) {
        text(cr, b.from, {b.x, 64}, band);
        saved s(cr);
        cairo_move_to(cr, b.x - 6, 69.5);
        cairo_line_to(cr, b.x + 6, 69.5);
        set_colour(cr, colour::MARKING, 0.8);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
        text(cr, b.to, {b.x, 75}, band);
    }
    // A ring sunk into the panel under the skirt.
    {
        saved s(cr);
        cairo_arc(cr, TUNE_KNOB.x, TUNE_KNOB.y, TUNE_RADIUS + 2.5, 0, 2 * PI);
        cairo_pattern_t* ring = cairo_pattern_create_linear(0, TUNE_KNOB.y - TUNE_RADIUS, 0, TUNE_KNOB.y + TUNE_RADIUS);
        cairo_pattern_add_color_stop_rgb(ring, 0, 0.10, 0.10, 0.11);
        cairo_pattern_add_color_stop_rgb(ring, 1, 0.36, 0.36, 0.38);
        cairo_set_source(cr, ring);
        cairo_fill(cr);
        cairo_pattern_destroy(ring);
    }
    knurled_knob(cr, TUNE_KNOB, TUNE_RADIUS, 84);
    // A white index line on the cap.
    saved s(cr);
    cairo_translate(cr, TUNE_KNOB.x, TUNE_KNOB.y);
    cairo_rotate(cr, rad(28));
    cairo_move_to(cr, 0, -TUNE_RADIUS * 0.7);
    cairo_line_to(cr, 0, -TUNE_RADIUS * 0.35);
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    set_colour(cr, colour::MARKING);
    cairo_stroke(cr);
}

void draw_face(cairo_canvas& c) {
    cairo_t* cr = c.cr();
    plate(cr, {0, 0, FACE_W, FACE_H}, 6, colour::PANEL_GREY, 3308);
    for (point p : {point{9, 9}, point{FACE_W - 9.0, 9}, point{9, FACE_H - 9.0}, point{FACE_W - 9.0, FACE_H - 9.0}}) {
        screw(cr, p, 3.8, p.x < 100 ? 35 : -20);
    }
    text(cr, "ADF", {40, 24}, {.size = 11, .bold = true, .letter_spacing = 1.2});
    switches(cr);
    signal_meter(cr);
    text(cr, "FREQUENCY  kHz", {WINDOW.x + WINDOW.w / 2, WINDOW.y - 8},
         {.size = 6.5, .bold = true, .letter_spacing = 1.0});
    display_window(cr, WINDOW, 3);
    text(cr, "TUNE", {232, 146}, LEGEND);
    mode_knob(cr);
    tune_knob(cr);
}

}  // namespace

gauge_art adf_art() {
    gauge_art art{"QK_Tarn_AdfPnl", {}, {}};
    picture face = new_picture(FACE_ID, FACE_W, FACE_H);
    draw_face(*face.canvas);
    art.pictures.push_back(std::move(face));
    proof proof{"frequency_1750", FACE_ID, {}, {{"1750.0", TEXT_BOX.x, TEXT_BOX.y, TEXT_BOX.h}}, {}};
    for (const rect& r : UP_AREAS) proof.boxes.push_back(r);
    for (const rect& r : DOWN_AREAS) proof.boxes.push_back(r);
    proof.boxes.push_back(TEXT_BOX);
    art.proofs.push_back(std::move(proof));
    return art;
}

}  // namespace art
