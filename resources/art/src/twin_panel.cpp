// The backgrounds of resources/panel/twin, a light twin's panel folder as a panel builder
// ships it: the main panel (painted metal under a padded glareshield, a cut-out wherever
// panel.cfg puts a gauge, screws and placards), drawn for screens 1024 wide and, smaller,
// for narrower ones; and the radio stack, a rack of four bays, in true colour. Where the
// outside view shows (above the glareshield, past the rack's corners) they are pure black.
// The cut-outs stand where the gauge lines of panel.cfg place their gauges, in its units.
#include "pictures.h"
#include "toolkit.h"

#include <cmath>
#include <numbers>
#include <string>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;

// The main panel's units (size_mm=1024; its height follows from the bitmap's aspect).
constexpr double MAIN_W = 1024, MAIN_H = 460;
constexpr rgb PAINT = rgb8(86, 92, 99);      // the panel's grey-blue paint
constexpr rgb SUB_PANEL = rgb8(62, 66, 72);  // the instrument sub-panels
constexpr rgb RECESS = rgb8(16, 16, 18);     // a cut-out's depth, never the see-through key
constexpr rgb GLARESHIELD = rgb8(34, 33, 35);

enum class cut_shape { round, square };
struct hole {
    rect box;  // the gauge's box on the window, as its line gives it
    cut_shape cut;
    const char* placard;  // under the gauge; empty: none
};

// panel.cfg's [Window00] gauge lines, box for box.
constexpr hole MAIN_HOLES[] = {
    {{28, 64, 160, 67}, cut_shape::square, "MARKER"},      {{206, 76, 56, 35}, cut_shape::square, "STALL"},
    {{24, 140, 150, 150}, cut_shape::round, ""},           {{184, 140, 150, 150}, cut_shape::round, ""},
    {{24, 300, 150, 150}, cut_shape::round, ""},           {{184, 300, 150, 150}, cut_shape::round, ""},
    {{350, 150, 112, 112}, cut_shape::square, ""},         {{350, 276, 112, 112}, cut_shape::square, ""},
    {{490, 142, 110, 111}, cut_shape::square, "FLAPS"},    {{478, 290, 200, 152}, cut_shape::square, ""},
    {{620, 150, 70, 70}, cut_shape::round, "SUCTION"},     {{704, 322, 300, 121}, cut_shape::square, ""},
    {{720, 200, 80, 80}, cut_shape::square, "PARK BRAKE"}, {{820, 200, 80, 80}, cut_shape::square, "ALT BRAKE"},
    {{920, 200, 80, 80}, cut_shape::round, "CLOCK"},
};

// The glareshield's upper edge: high in the middle, lower toward the sides.
double shield_top(double x) { return 6 + 30 * (1 - std::sin(PI * x / MAIN_W)); }

void screws_around(cairo_t* cr, rect r, double inset, double radius) {
    const point corners[] = {{r.x + inset, r.y + inset},
                             {r.x + r.w - inset, r.y + inset},
                             {r.x + inset, r.y + r.h - inset},
                             {r.x + r.w - inset, r.y + r.h - inset}};
    double slot = 20;
    for (point p : corners) screw(cr, p, radius, slot += 37);
}

void placard(cairo_t* cr, const char* words, point centre, double size) {
    text(cr, words, centre, {.size = size, .bold = true, .colour = rgb8(226, 226, 214), .letter_spacing = 0.8});
}

void recess(cairo_t* cr, const hole& h) {
    saved s(cr);
    const rect b = h.box;
    if (h.cut == cut_shape::round) {
        const point c{b.x + b.w / 2, b.y + b.h / 2};
        const double r = std::min(b.w, b.h) / 2 + 2;
        cairo_arc(cr, c.x, c.y, r + 2.5, 0, 2 * PI);  // the lip, lit below and dark above
        cairo_pattern_t* lip = cairo_pattern_create_linear(0, c.y - r, 0, c.y + r);
        cairo_pattern_add_color_stop_rgb(lip, 0, 0.10, 0.10, 0.11);
        cairo_pattern_add_color_stop_rgb(lip, 1, 0.56, 0.58, 0.62);
        cairo_set_source(cr, lip);
        cairo_fill(cr);
        cairo_pattern_destroy(lip);
        cairo_arc(cr, c.x, c.y, r, 0, 2 * PI);
        set_colour(cr, RECESS);
        cairo_fill(cr);
        for (int k = 0; k < 4; ++k) {  // mounting screws at the diagonals
            const double a = PI / 4 + k * PI / 2;
            screw(cr, {c.x + std::cos(a) * (r + 9), c.y + std::sin(a) * (r + 9)}, 3.2, 30.0 + 50 * k);
        }
    } else {
        rounded_rect(cr, {b.x - 4, b.y - 4, b.w + 8, b.h + 8}, 5);
        cairo_pattern_t* lip = cairo_pattern_create_linear(0, b.y - 4, 0, b.y + b.h + 4);
        cairo_pattern_add_color_stop_rgb(lip, 0, 0.10, 0.10, 0.11);
        cairo_pattern_add_color_stop_rgb(lip, 1, 0.56, 0.58, 0.62);
        cairo_set_source(cr, lip);
        cairo_fill(cr);
        cairo_pattern_destroy(lip);
        rounded_rect(cr, {b.x - 2, b.y - 2, b.w + 4, b.h + 4}, 3);
        set_colour(cr, RECESS);
        cairo_fill(cr);
    }
    if (*h.placard) placard(cr, h.placard, {b.x + b.w / 2, b.y + b.h + (h.cut == cut_shape::round ? 20 : 13)}, 8.5);
}

// In the panel's own units; the caller scales to the bitmap.
void draw_main(cairo_t* cr, int width, int height) {
    // The panel below the glareshield's edge; above it the outside view.
    cairo_move_to(cr, 0, shield_top(0));
    for (int x = 8; x <= MAIN_W; x += 8) cairo_line_to(cr, x, shield_top(x));
    cairo_line_to(cr, MAIN_W, MAIN_H);
    cairo_line_to(cr, 0, MAIN_H);
    cairo_close_path(cr);
    set_colour(cr, PAINT);
    cairo_fill_preserve(cr);
    {
        saved s(cr);
        cairo_clip(cr);
        crinkle(cr, width * 2, height * 2, 4401, 0.09);
        // The paint darkens toward the floor, under the glareshield's shade.
        cairo_pattern_t* shade = cairo_pattern_create_linear(0, 40, 0, MAIN_H);
        cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.35);
        cairo_pattern_add_color_stop_rgba(shade, 0.25, 0, 0, 0, 0.0);
        cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.22);
        cairo_set_source(cr, shade);
        cairo_paint(cr);
        cairo_pattern_destroy(shade);
    }
    // Sub-panels: engine cluster, centre, right.
    const rect subs[] = {{12, 134, 462, 322}, {474, 134, 220, 322}, {694, 180, 322, 276}};
    std::uint32_t seed = 4500;
    for (const rect& r : subs) {
        plate(cr, r, 7, SUB_PANEL, seed++);
        screws_around(cr, r, 9, 4);
    }
    // The glareshield: a padded band with a stitched seam and a lit roll along its lip.
    cairo_move_to(cr, 0, shield_top(0));
    for (int x = 8; x <= MAIN_W; x += 8) cairo_line_to(cr, x, shield_top(x));
    for (int x = static_cast<int>(MAIN_W); x >= 0; x -= 8) cairo_line_to(cr, x, shield_top(x) + 34);
    cairo_close_path(cr);
    cairo_pattern_t* pad = cairo_pattern_create_linear(0, 6, 0, 70);
    cairo_pattern_add_color_stop_rgb(pad, 0, 0.19, 0.19, 0.20);
    cairo_pattern_add_color_stop_rgb(pad, 0.6, GLARESHIELD.r, GLARESHIELD.g, GLARESHIELD.b);
    cairo_pattern_add_color_stop_rgb(pad, 1, 0.07, 0.07, 0.08);
    cairo_set_source(cr, pad);
    cairo_fill(cr);
    cairo_pattern_destroy(pad);
    const double stitch[] = {5, 3};
    cairo_set_dash(cr, stitch, 2, 0);
    cairo_set_line_width(cr, 0.8);
    cairo_move_to(cr, 0, shield_top(0) + 8);
    for (int x = 8; x <= MAIN_W; x += 8) cairo_line_to(cr, x, shield_top(x) + 8);
    cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 0.5);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_move_to(cr, 0, shield_top(0) + 34);
    for (int x = 8; x <= MAIN_W; x += 8) cairo_line_to(cr, x, shield_top(x) + 34);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
    cairo_stroke(cr);

    for (const hole& h : MAIN_HOLES) recess(cr, h);
    placard(cr, "ENGINES", {406, 404}, 8);
    placard(cr, "L      R", {406, 416}, 8);
    // Under the radio stack where it overlaps the panel: its rack's shadow, and a placard.
    saved s(cr);
    rounded_rect(cr, {712, 64, 290, 40}, 4);
    set_colour(cr, SUB_PANEL);
    cairo_fill(cr);
    placard(cr, "AVIONICS MASTER  -  ON BEFORE FLIGHT", {857, 84}, 8);
    screws_around(cr, {712, 64, 290, 40}, 6, 3);
}

picture main_panel(const std::string& file, int width) {
    const int height = static_cast<int>(std::lround(MAIN_H * width / MAIN_W));
    picture p = named_picture(file, width, height, 8);
    cairo_t* cr = p.canvas->cr();
    cairo_scale(cr, width / MAIN_W, height / MAIN_H);
    draw_main(cr, width, height);
    return p;
}

// The radio stack: a rack of four bays in its own units (size_mm=330,560).
constexpr int STACK_W = 330, STACK_H = 560;
constexpr rect BAYS[] = {{15, 8, 300, 137}, {5, 150, 320, 158}, {5, 312, 320, 158}, {10, 471, 310, 87}};

picture radio_stack() {
    picture p = named_picture("twin_radios.bmp", STACK_W, STACK_H, 24);
    cairo_t* cr = p.canvas->cr();
    // The rack, its top corners rounded off: past them the outside view.
    plate(cr, {0, 0, STACK_W, STACK_H}, 16, rgb8(78, 82, 88), 4610);
    // Side rails with their rows of screws.
    for (double x : {2.0, STACK_W - 8.0}) {
        saved s(cr);
        cairo_rectangle(cr, x, 18, 6, STACK_H - 30);
        set_colour(cr, rgb8(70, 73, 78));
        cairo_fill(cr);
        for (double y = 40; y < STACK_H - 20; y += 64) screw(cr, {x + 3, y}, 2.6, y);
    }
    for (const rect& b : BAYS) {
        saved s(cr);
        rounded_rect(cr, {b.x - 3, b.y - 2, b.w + 6, b.h + 4}, 3);
        cairo_pattern_t* depth = cairo_pattern_create_linear(0, b.y, 0, b.y + b.h);
        cairo_pattern_add_color_stop_rgb(depth, 0, 0.05, 0.05, 0.055);
        cairo_pattern_add_color_stop_rgb(depth, 1, 0.14, 0.14, 0.15);
        cairo_set_source(cr, depth);
        cairo_fill(cr);
        cairo_pattern_destroy(depth);
        // The bay's tray: two slide rails, seen where a radio does not fill it.
        cairo_set_line_width(cr, 1.2);
        set_colour(cr, rgb8(96, 98, 104), 0.8);
        cairo_move_to(cr, b.x + 4, b.y + b.h * 0.3);
        cairo_line_to(cr, b.x + b.w - 4, b.y + b.h * 0.3);
        cairo_move_to(cr, b.x + 4, b.y + b.h * 0.7);
        cairo_line_to(cr, b.x + b.w - 4, b.y + b.h * 0.7);
        cairo_stroke(cr);
    }
    return p;
}

}  // namespace

gauge_art twin_panel_art() {
    gauge_art art{.module = "panel/twin", .pictures = {}, .proofs = {}};
    art.pictures.push_back(main_panel("twin_main_1024.bmp", 1024));
    art.pictures.push_back(main_panel("twin_main.bmp", 800));
    art.pictures.push_back(radio_stack());
    return art;
}

}  // namespace art
