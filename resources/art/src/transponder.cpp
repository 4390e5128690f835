// Transponder: the front panel. The code digits are string elements drawn by
// the host over the four windows, so the windows are left empty here.
#include "pictures.h"
#include "toolkit.h"

#include <cmath>
#include <numbers>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;

// Names both the picture and the picture its proof refers to, so transponder_art must use this one
// value for the two.
constexpr int FACE_ID = 256;
constexpr int FACE_W = 498, FACE_H = 140;

// One code digit: its window, the string box the host draws it in, and the
// knob's down (left half) and up (right half) click areas.
struct digit {
    double window_left;
    // Every box ends at x = 500 (194 + 306, 427 + 73), past the 498-wide face; only its x, y and
    // height go into the proof.
    rect text_box;
    rect down, up;
};
// Leftmost digit first: transponder_art pairs these rows by index with the proof's digits.
constexpr digit DIGITS[] = {
    {190, {194, 50, 306, 34}, {163, 75, 30, 50}, {199, 76, 24, 48}},  // thousands
    {270, {271, 50, 229, 34}, {246, 70, 28, 54}, {278, 71, 26, 49}},  // hundreds
    {348, {350, 50, 150, 34}, {327, 75, 25, 48}, {358, 77, 23, 45}},  // tens
    {427, {427, 50, 73, 34}, {406, 73, 26, 51}, {438, 74, 25, 45}},   // units
};
constexpr double WINDOW_TOP = 50;
constexpr double WINDOW_W = 23, WINDOW_H = 30;
constexpr double KNOB_Y = 96;
// The thousands knob is centred at (163 + 30 + 199) / 2 = 196 and covers x 182.5 to 209.5, so it
// laps into both of its click areas.
constexpr double KNOB_RADIUS = 13.5;

constexpr point MODE_KNOB{64, 96};
constexpr double MODE_LABEL_RADIUS = 33;
// In clockwise order from the left; the index sets the angle, and MODE_SHOWN is an index into this
// list.
constexpr const char* MODES[] = {"OFF", "SBY", "ON", "ALT", "TST"};
constexpr double MODE_SPREAD = 38;  // degrees between positions
constexpr int MODE_SHOWN = 3;       // the painted pointer stands at ALT
constexpr point IDENT{130, 98};

// The knob sits between its down and its up area.
double knob_x(const digit& d) { return (d.down.x + d.down.w + d.up.x) / 2; }

void digit_window(cairo_t* cr, double left) {
    saved s(cr);
    const rect r{left, WINDOW_TOP, WINDOW_W, WINDOW_H};
    // Dark surround, then the light-grey window set into it.
    rounded_rect(cr, {r.x - 2, r.y - 2, r.w + 4, r.h + 4}, 3);
    set_colour(cr, rgb8(22, 22, 24));
    cairo_fill(cr);
    rounded_rect(cr, r, 1.5);
    // Gradient points are in face coordinates, not relative to the shape, so they must follow r.
    cairo_pattern_t* glass = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h);
    cairo_pattern_add_color_stop_rgb(glass, 0, 0.56, 0.57, 0.59);
    cairo_pattern_add_color_stop_rgb(glass, 0.25, 0.66, 0.67, 0.69);
    cairo_pattern_add_color_stop_rgb(glass, 1, 0.61, 0.62, 0.64);
    cairo_set_source(cr, glass);
    cairo_fill(cr);
    // Inner shadow along the top and left edges.
    cairo_set_line_width(cr, 1.2);
    // The path runs up the left edge and on along the top as one line, so the corner is joined.
    // The 0.6 inset is half the line width and keeps the stroke inside the window.
    cairo_move_to(cr, r.x + 0.6, r.y + r.h);
    cairo_line_to(cr, r.x + 0.6, r.y + 0.6);
    cairo_line_to(cr, r.x + r.w, r.y + 0.6);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_stroke(cr);
}

void mode_selector(cairo_t* cr) {
    const text_style label{.size = 7.5, .bold = true};
    const int n = static_cast<int>(std::size(MODES));
    for (int i = 0; i < n; ++i) {
        // Angle clockwise from straight up, with the middle of the list at 0: OFF gives (0 - 2) *
        // 38 = -76 degrees, ALT gives +38.
        const double b = (i - (n - 1) / 2.0) * MODE_SPREAD * PI / 180;
        // y grows downward, hence the minus before the cosine. ALT lands near (84.3, 70.0), up and
        // to the right of the knob.
        const point p{MODE_KNOB.x + MODE_LABEL_RADIUS * std::sin(b), MODE_KNOB.y - MODE_LABEL_RADIUS * std::cos(b)};
        text(cr, MODES[i], p, label);
        saved s(cr);
        // The dots' ring, at 21, lies between the knob's radius of 16 and the labels at 33.
        cairo_arc(cr, MODE_KNOB.x + 21 * std::sin(b), MODE_KNOB.y - 21 * std::cos(b), 1.3, 0, 2 * PI);
        set_colour(cr, colour::MARKING);
        cairo_fill(cr);
    }
    // A pointer knob: round body with a raised bar and a white line.
    knurled_knob(cr, MODE_KNOB, 16, 48);
    saved s(cr);
    // The same formula as for the labels, so the bar points at the dot of MODE_SHOWN.
    const double b = (MODE_SHOWN - (n - 1) / 2.0) * MODE_SPREAD * PI / 180;
    // Move first, then rotate: the other way round, the offset itself would be turned about the
    // face's corner. Everything below is drawn about the knob's centre, with the pointing end
    // toward negative y.
    cairo_translate(cr, MODE_KNOB.x, MODE_KNOB.y);
    cairo_rotate(cr, b);
    rounded_rect(cr, {-3.5, -15, 7, 30}, 3);
    cairo_pattern_t* bar = cairo_pattern_create_linear(-3.5, 0, 3.5, 0);
    cairo_pattern_add_color_stop_rgb(bar, 0, 0.30, 0.30, 0.32);
    cairo_pattern_add_color_stop_rgb(bar, 1, 0.08, 0.08, 0.09);
    cairo_set_source(cr, bar);
    cairo_fill(cr);
    cairo_pattern_destroy(bar);
    // The line marks only one half of the symmetrical bar, which is what tells the pointing end
    // from the tail.
    cairo_move_to(cr, 0, -13.5);
    cairo_line_to(cr, 0, -5);
    cairo_set_line_width(cr, 1.6);
    set_colour(cr, colour::MARKING);
    cairo_stroke(cr);
}

void ident_button(cairo_t* cr) {
    text(cr, "IDENT", {IDENT.x, IDENT.y - 22}, {.size = 8.5, .bold = true});
    saved s(cr);
    cairo_arc(cr, IDENT.x, IDENT.y, 12, 0, 2 * PI);
    set_colour(cr, rgb8(20, 20, 22));
    cairo_fill(cr);
    cairo_arc(cr, IDENT.x, IDENT.y, 10, 0, 2 * PI);
    // The small inner circle sits up and to the left, which puts the highlight there. It stays
    // inside the outer circle (5 + 1 < 10), so the gradient covers the whole cap.
    cairo_pattern_t* cap = cairo_pattern_create_radial(IDENT.x - 3, IDENT.y - 4, 1, IDENT.x, IDENT.y, 10);
    cairo_pattern_add_color_stop_rgb(cap, 0, 0.62, 0.63, 0.65);
    cairo_pattern_add_color_stop_rgb(cap, 1, 0.30, 0.31, 0.33);
    cairo_set_source(cr, cap);
    cairo_fill(cr);
    cairo_pattern_destroy(cap);
    text(cr, "ID", IDENT, {.size = 7.5, .bold = true, .colour = rgb8(30, 30, 32)});
}

// Paints from back to front: each step covers what lies beneath it, so the recessed section must
// come before the windows and knobs.
void draw_face(cairo_canvas& c) {
    cairo_t* cr = c.cr();
    plate(cr, {0, 0, FACE_W, FACE_H}, 6, colour::PANEL_GREY, 4256);
    for (point p :
         {point{10, 10}, point{FACE_W - 10.0, 10}, point{10, FACE_H - 10.0}, point{FACE_W - 10.0, FACE_H - 10.0}}) {
        screw(cr, p, 4.5, p.y < 50 ? 20 : -50);
    }
    text(cr, "TRANSPONDER", {84, 26}, {.size = 10, .bold = true, .letter_spacing = 0.8});
    // Recessed code section behind the windows and knobs.
    {
        saved s(cr);
        // Spans x 158 to 468 and y 38 to 126, enough to enclose all windows, knobs and click areas
        // in DIGITS; moving a digit may mean resizing it.
        const rect r{158, 38, 310, 88};
        rounded_rect(cr, r, 5);
        set_colour(cr, rgb8(44, 45, 48));
        cairo_fill(cr);
        cairo_set_line_width(cr, 1.0);
        // Inset by half the line width, so the stroke stays within the filled section.
        rounded_rect(cr, {r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1}, 5);
        cairo_pattern_t* lip = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h);
        cairo_pattern_add_color_stop_rgba(lip, 0, 0, 0, 0, 0.7);
        cairo_pattern_add_color_stop_rgba(lip, 1, 1, 1, 1, 0.25);
        cairo_set_source(cr, lip);
        cairo_stroke(cr);
        cairo_pattern_destroy(lip);
    }
    text(cr, "CODE", {318, 30}, {.size = 8, .bold = true, .letter_spacing = 1.5});
    for (const digit& d : DIGITS) {
        digit_window(cr, d.window_left);
        knurled_knob(cr, {knob_x(d), KNOB_Y}, KNOB_RADIUS, 40);
    }
    mode_selector(cr);
    ident_button(cr);
}

}  // namespace

gauge_art transponder_art() {
    gauge_art art{"QK_Quill_Transponder", {}, {}};
    picture face = new_picture(FACE_ID, FACE_W, FACE_H);
    // Draw before the move below, which hands the picture over to art.
    draw_face(*face.canvas);
    art.pictures.push_back(std::move(face));
    // From here on the name proof means this object, no longer the type.
    proof proof{"code_1257", FACE_ID, {}, {}, {}};
    // Four different digits, so a swapped pair of text boxes would show in the proof.
    const char* digits[] = {"1", "2", "5", "7"};
    for (int i = 0; i < 4; ++i) {
        const digit& d = DIGITS[i];
        proof.texts.push_back({digits[i], d.text_box.x, d.text_box.y, d.text_box.h});
        proof.boxes.push_back(d.down);
        proof.boxes.push_back(d.up);
    }
    art.proofs.push_back(std::move(proof));
    return art;
}

}  // namespace art
