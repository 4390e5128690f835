// Autopilot panel: the face (black band, grey panel with the thumb wheel, the VS, ALT
// and HDG windows over their knobs, and the block of four mode buttons), and each mode
// button and hold knob unlit and lit green. The settings are string elements the host
// draws into the windows, so the windows are left dark here.
//
// Every light's two frames are the face itself where the icon stands, drawn again with
// the control unlit or lit, so an icon covers its control on the face without a seam.
#include "pictures.h"
#include "toolkit.h"

#include <cmath>
#include <numbers>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;

constexpr int FACE_ID = 6144;
constexpr int FACE_W = 300, FACE_H = 137;
constexpr double BAND_BOTTOM = 35;  // black above, the grey panel below

// The six lights: icon base id and where the icon stands (its size is the bitmap's).
enum light_id { MASTER, ALT, NAV, APP, VS_HOLD, HDG_HOLD, LIGHT_COUNT, NO_LIGHT = -1 };
struct light_icon {
    int id;
    rect at;  // x, y as the element's position; w, h the bitmap's size
};
constexpr light_icon ICONS[LIGHT_COUNT] = {
    {4352, {181, 68, 27, 19}},  // A/P
    {4608, {208, 68, 27, 19}},  // ALT
    {4864, {181, 88, 27, 19}},  // NAV
    {5120, {208, 88, 27, 19}},  // APP
    {5632, {63, 81, 25, 24}},   // VS HOLD knob
    {5888, {249, 84, 33, 33}},  // HDG HOLD knob
};
constexpr const char* BUTTON_LEGENDS[] = {"A/P", "ALT", "NAV", "APP"};

// The string boxes the host draws the settings in, and the windows round the digits:
// the seven-segment face's digits stand 64 % of the box high (15.4 pixels), centred in
// it, 12.8 pixels apart from just inside the box's left edge, so four VS digits end at
// x = 109, five ALT digits at 176 (short of the A/P button) and three HDG digits at 287.
struct window {
    rect box;
    rect glass;
};
constexpr window VS_WINDOW{{60, 61, 242, 24}, {57.5, 62.5, 54, 21}};
constexpr window ALT_WINDOW{{114, 61, 188, 24}, {113.5, 62.5, 64, 21}};
constexpr window HDG_WINDOW{{250, 66, 52, 24}, {248, 67.5, 41.5, 21}};

constexpr point VS_KNOB{75.5, 93.5};
constexpr double VS_KNOB_RADIUS = 9.5;
constexpr point ALT_KNOB{134, 99.5};
constexpr double ALT_KNOB_RADIUS = 11;
constexpr point HDG_KNOB{265.5, 102};
constexpr double HDG_KNOB_RADIUS = 13;
constexpr rect WHEEL_SLOT{25, 49, 17, 64};

const rgb PANEL = rgb8(84, 86, 90);
const rgb GREEN = rgb8(70, 236, 96);
const rgb GREEN_GLOW = rgb8(214, 255, 206);

const text_style LEGEND{.size = 7.5, .bold = true};
const text_style SMALL{.size = 6.5, .bold = true, .letter_spacing = 0.2};
const text_style SIGN{.size = 10, .bold = true};

void band(cairo_t* cr) {
    saved s(cr);
    cairo_rectangle(cr, 0, 0, FACE_W, BAND_BOTTOM);
    set_colour(cr, rgb8(13, 13, 14));
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    crinkle(cr, FACE_W, static_cast<int>(BAND_BOTTOM), 6145, 0.06);
    // Its lower edge catches a little light.
    cairo_rectangle(cr, 0, BAND_BOTTOM - 1, FACE_W, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
    cairo_fill(cr);
}

void panel(cairo_t* cr) {
    plate(cr, {0, BAND_BOTTOM, FACE_W, FACE_H - BAND_BOTTOM}, 3, PANEL, 6144);
    saved s(cr);
    // The band above throws a shadow onto the panel's top.
    cairo_rectangle(cr, 0, BAND_BOTTOM, FACE_W, 4);
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, BAND_BOTTOM, 0, BAND_BOTTOM + 4);
    cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.55);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.0);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    for (point p : {point{9, 44}, point{FACE_W - 9.0, 44}, point{9, FACE_H - 9.0}, point{FACE_W - 9.0, FACE_H - 9.0}}) {
        screw(cr, p, 3.4, p.x < 100 ? 25 : -40);
    }
}

// A recess in the panel: dark, its top edge in shadow and its lower lip lit.
void recess(cairo_t* cr, rect r, double radius, rgb fill) {
    saved s(cr);
    rounded_rect(cr, r, radius);
    set_colour(cr, fill);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.0);
    rounded_rect(cr, {r.x - 0.5, r.y - 0.5, r.w + 1, r.h + 1}, radius + 0.5);
    cairo_pattern_t* lip = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h);
    cairo_pattern_add_color_stop_rgba(lip, 0, 0, 0, 0, 0.75);
    cairo_pattern_add_color_stop_rgba(lip, 0.5, 0, 0, 0, 0.2);
    cairo_pattern_add_color_stop_rgba(lip, 1, 1, 1, 1, 0.35);
    cairo_set_source(cr, lip);
    cairo_stroke(cr);
    cairo_pattern_destroy(lip);
}

// A dark display window: black glass with a faint reflection across its upper part.
void window_glass(cairo_t* cr, rect g) {
    saved s(cr);
    rounded_rect(cr, g, 1.5);
    set_colour(cr, rgb8(12, 10, 10));
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, g.y, 0, g.y + g.h);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.10);
    cairo_pattern_add_color_stop_rgba(sheen, 0.45, 1, 1, 1, 0.03);
    cairo_pattern_add_color_stop_rgba(sheen, 0.46, 1, 1, 1, 0.0);
    cairo_set_source(cr, sheen);
    cairo_paint(cr);
    cairo_pattern_destroy(sheen);
    // An inner shadow along the top and the left.
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, g.x + 0.6, g.y + g.h);
    cairo_line_to(cr, g.x + 0.6, g.y + 0.6);
    cairo_line_to(cr, g.x + g.w, g.y + 0.6);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
    cairo_stroke(cr);
}

void windows(cairo_t* cr) {
    // VS and ALT share one housing; HDG has its own.
    const rect vs = VS_WINDOW.glass, alt = ALT_WINDOW.glass, hdg = HDG_WINDOW.glass;
    const rect housing{vs.x - 2.5, vs.y - 2.5, alt.x + alt.w - vs.x + 5, vs.h + 5};
    recess(cr, housing, 3, rgb8(24, 24, 26));
    recess(cr, {hdg.x - 2.5, hdg.y - 2.5, hdg.w + 5, hdg.h + 5}, 3, rgb8(24, 24, 26));
    for (const window* w : {&VS_WINDOW, &ALT_WINDOW, &HDG_WINDOW}) window_glass(cr, w->glass);
    // A bright rib parts the two windows of the housing, so the figures never read as one.
    {
        saved s(cr);
        const double left = vs.x + vs.w, right = alt.x;
        cairo_rectangle(cr, left, housing.y + 0.5, right - left, housing.h - 1);
        cairo_pattern_t* rib = cairo_pattern_create_linear(left, 0, right, 0);
        cairo_pattern_add_color_stop_rgb(rib, 0, 0.62, 0.63, 0.66);
        cairo_pattern_add_color_stop_rgb(rib, 1, 0.30, 0.31, 0.33);
        cairo_set_source(cr, rib);
        cairo_fill(cr);
        cairo_pattern_destroy(rib);
    }
    text(cr, "VS", {vs.x + vs.w / 2, 54.5}, SMALL);
    text(cr, "ALT", {alt.x + alt.w / 2, 54.5}, SMALL);
    text(cr, "HDG", {hdg.x + hdg.w / 2, 59.5}, SMALL);
}

// The vertical thumb wheel in its slot: a ribbed drum, lit across its middle.
void thumb_wheel(cairo_t* cr) {
    const rect slot = WHEEL_SLOT;
    recess(cr, slot, 3, rgb8(14, 14, 15));
    saved s(cr);
    const rect drum{slot.x + 2, slot.y + 2, slot.w - 4, slot.h - 4};
    rounded_rect(cr, drum, 2);
    cairo_clip(cr);
    cairo_pattern_t* round = cairo_pattern_create_linear(0, drum.y, 0, drum.y + drum.h);
    cairo_pattern_add_color_stop_rgb(round, 0.0, 0.05, 0.05, 0.055);
    cairo_pattern_add_color_stop_rgb(round, 0.35, 0.30, 0.30, 0.32);
    cairo_pattern_add_color_stop_rgb(round, 0.5, 0.36, 0.36, 0.38);
    cairo_pattern_add_color_stop_rgb(round, 0.7, 0.22, 0.22, 0.24);
    cairo_pattern_add_color_stop_rgb(round, 1.0, 0.05, 0.05, 0.055);
    cairo_set_source(cr, round);
    cairo_paint(cr);
    cairo_pattern_destroy(round);
    // Ribs: closer together toward the ends, where the drum turns away.
    const double middle = drum.y + drum.h / 2, half = drum.h / 2;
    for (int k = -11; k <= 11; ++k) {
        const double y = middle + half * std::sin(k / 12.0 * PI / 2);
        const double lit = 1.0 - std::fabs(k) / 12.0;
        cairo_rectangle(cr, drum.x, std::floor(y), drum.w, 1);
        cairo_set_source_rgba(cr, 0.02, 0.02, 0.02, 0.55 + 0.3 * (1 - lit));
        cairo_fill(cr);
        cairo_rectangle(cr, drum.x, std::floor(y) + 1, drum.w, 1);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.22 * lit);
        cairo_fill(cr);
    }
    // The drum's sides fall into the slot.
    cairo_pattern_t* sides = cairo_pattern_create_linear(drum.x, 0, drum.x + drum.w, 0);
    cairo_pattern_add_color_stop_rgba(sides, 0, 0, 0, 0, 0.5);
    cairo_pattern_add_color_stop_rgba(sides, 0.25, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(sides, 0.75, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(sides, 1, 0, 0, 0, 0.55);
    cairo_set_source(cr, sides);
    cairo_paint(cr);
    cairo_pattern_destroy(sides);
}

// A hold knob: a grey knurled skirt round a push cap, the cap glowing green when lit.
void hold_knob(cairo_t* cr, point c, double r, bool lit) {
    saved s(cr);
    cairo_arc(cr, c.x + r * 0.12, c.y + r * 0.18, r + 0.8, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
    cairo_arc(cr, c.x, c.y, r, 0, 2 * PI);
    cairo_pattern_t* skirt = cairo_pattern_create_linear(c.x - r, c.y - r, c.x + r, c.y + r);
    cairo_pattern_add_color_stop_rgb(skirt, 0, 0.78, 0.78, 0.80);
    cairo_pattern_add_color_stop_rgb(skirt, 0.5, 0.50, 0.51, 0.53);
    cairo_pattern_add_color_stop_rgb(skirt, 1, 0.24, 0.24, 0.26);
    cairo_set_source(cr, skirt);
    cairo_fill(cr);
    cairo_pattern_destroy(skirt);
    cairo_set_line_width(cr, 0.7);
    const int grooves = static_cast<int>(r * 3);
    for (int k = 0; k < grooves; ++k) {
        const double a = 2 * PI * k / grooves;
        cairo_move_to(cr, c.x + std::cos(a) * r * 0.74, c.y + std::sin(a) * r * 0.74);
        cairo_line_to(cr, c.x + std::cos(a) * (r - 0.3), c.y + std::sin(a) * (r - 0.3));
    }
    cairo_set_source_rgba(cr, 0.08, 0.08, 0.08, 0.45);
    cairo_stroke(cr);
    // The push cap in its collar.
    const double cap = r * 0.5;
    cairo_arc(cr, c.x, c.y, cap + 1.2, 0, 2 * PI);
    set_colour(cr, rgb8(30, 30, 32));
    cairo_fill(cr);
    cairo_arc(cr, c.x, c.y, cap, 0, 2 * PI);
    cairo_pattern_t* top =
        cairo_pattern_create_radial(c.x - cap * 0.3, c.y - cap * 0.35, cap * 0.1, c.x, c.y, cap * 1.1);
    if (lit) {
        cairo_pattern_add_color_stop_rgb(top, 0, GREEN_GLOW.r, GREEN_GLOW.g, GREEN_GLOW.b);
        cairo_pattern_add_color_stop_rgb(top, 0.55, GREEN.r, GREEN.g, GREEN.b);
        const rgb rim = scaled(GREEN, 0.6);
        cairo_pattern_add_color_stop_rgb(top, 1, rim.r, rim.g, rim.b);
    } else {
        cairo_pattern_add_color_stop_rgb(top, 0, 0.72, 0.72, 0.74);
        cairo_pattern_add_color_stop_rgb(top, 1, 0.36, 0.36, 0.38);
    }
    cairo_set_source(cr, top);
    cairo_fill(cr);
    cairo_pattern_destroy(top);
    // Bright rim on the lit side of the skirt.
    cairo_arc(cr, c.x, c.y, r - 0.4, PI * 0.95, PI * 1.65);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
}

// A square push button: a grey cap in a dark bezel, or the cap lit green from within.
void button(cairo_t* cr, rect at, const char* legend, bool lit) {
    saved s(cr);
    rounded_rect(cr, {at.x + 0.5, at.y + 0.5, at.w - 1, at.h - 1}, 2);
    set_colour(cr, rgb8(18, 18, 20));
    cairo_fill(cr);
    const rect cap{at.x + 2, at.y + 2, at.w - 4, at.h - 4};
    rounded_rect(cr, cap, 1.5);
    cairo_pattern_t* face = cairo_pattern_create_linear(0, cap.y, 0, cap.y + cap.h);
    if (lit) {
        cairo_pattern_add_color_stop_rgb(face, 0, 0.62, 1.0, 0.64);
        cairo_pattern_add_color_stop_rgb(face, 0.5, GREEN.r, GREEN.g, GREEN.b);
        cairo_pattern_add_color_stop_rgb(face, 1, 0.16, 0.66, 0.26);
    } else {
        cairo_pattern_add_color_stop_rgb(face, 0, 0.72, 0.73, 0.75);
        cairo_pattern_add_color_stop_rgb(face, 0.5, 0.58, 0.59, 0.61);
        cairo_pattern_add_color_stop_rgb(face, 1, 0.42, 0.43, 0.45);
    }
    cairo_set_source(cr, face);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(face);
    if (lit) {
        // Light from behind the cap: brightest in the middle.
        cairo_pattern_t* glow = cairo_pattern_create_radial(cap.x + cap.w / 2, cap.y + cap.h / 2, 1, cap.x + cap.w / 2,
                                                            cap.y + cap.h / 2, cap.w / 2);
        cairo_pattern_add_color_stop_rgba(glow, 0, GREEN_GLOW.r, GREEN_GLOW.g, GREEN_GLOW.b, 0.55);
        cairo_pattern_add_color_stop_rgba(glow, 1, GREEN_GLOW.r, GREEN_GLOW.g, GREEN_GLOW.b, 0.0);
        cairo_set_source(cr, glow);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(glow);
    }
    cairo_set_line_width(cr, 0.8);
    cairo_set_source_rgba(cr, 1, 1, 1, lit ? 0.45 : 0.35);
    cairo_stroke(cr);
    text(cr, legend, {cap.x + cap.w / 2, cap.y + cap.h / 2 + 0.5},
         {.size = 7.5, .bold = true, .colour = lit ? rgb8(8, 62, 20) : rgb8(26, 26, 28)});
}

void draw_face(cairo_t* cr, light_id lit) {
    band(cr);
    panel(cr);
    text(cr, "AUTOPILOT", {244, 44.5}, {.size = 8, .bold = true, .letter_spacing = 1.4});

    thumb_wheel(cr);
    text(cr, "DN", {WHEEL_SLOT.x + WHEEL_SLOT.w / 2, 43.5}, SMALL);
    text(cr, "UP", {WHEEL_SLOT.x + WHEEL_SLOT.w / 2, 119.5}, SMALL);

    windows(cr);

    hold_knob(cr, VS_KNOB, VS_KNOB_RADIUS, lit == VS_HOLD);
    text(cr, "HOLD", {VS_KNOB.x, 110.5}, SMALL);

    knurled_knob(cr, ALT_KNOB, ALT_KNOB_RADIUS, 36);
    text(cr, "\u2212", {116, ALT_KNOB.y}, SIGN);
    text(cr, "+", {152, ALT_KNOB.y}, SIGN);
    text(cr, "SET", {ALT_KNOB.x, 119}, SMALL);

    // The button block sits in one recess.
    const rect first = ICONS[MASTER].at, last = ICONS[APP].at;
    recess(cr, {first.x - 1, first.y - 2, last.x + last.w - first.x + 2, last.y + last.h - first.y + 4}, 3,
           rgb8(20, 20, 22));
    for (int b = MASTER; b <= APP; ++b) button(cr, ICONS[b].at, BUTTON_LEGENDS[b], lit == b);

    // The HDG knob turns the heading; its centre pushes for HOLD.
    knurled_knob(cr, HDG_KNOB, HDG_KNOB_RADIUS, 40);
    hold_knob(cr, HDG_KNOB, HDG_KNOB_RADIUS * 0.55, lit == HDG_HOLD);
    text(cr, "\u2212", {245.5, HDG_KNOB.y}, SIGN);
    text(cr, "+", {286, HDG_KNOB.y}, SIGN);
    text(cr, "HOLD", {HDG_KNOB.x, 124.5}, SMALL);
}

// One frame of a light: the face where the icon stands, its control unlit or lit.
picture light_frame(light_id light, bool lit) {
    const light_icon& icon = ICONS[light];
    picture p = new_picture(icon.id + (lit ? 1 : 0), static_cast<int>(icon.at.w), static_cast<int>(icon.at.h));
    cairo_t* cr = p.canvas->cr();
    cairo_translate(cr, -icon.at.x, -icon.at.y);
    draw_face(cr, lit ? light : NO_LIGHT);
    return p;
}

}  // namespace

gauge_art autopilot_art() {
    gauge_art art{"QK_Tarn_AP_Pnl", {}, {}};
    picture face = new_picture(FACE_ID, FACE_W, FACE_H);
    draw_face(face.canvas->cr(), NO_LIGHT);
    art.pictures.push_back(std::move(face));
    for (int light = 0; light < LIGHT_COUNT; ++light) {
        art.pictures.push_back(light_frame(static_cast<light_id>(light), false));
        art.pictures.push_back(light_frame(static_cast<light_id>(light), true));
    }
    proof lit{"all_lit", FACE_ID, {}, {}, {}};
    for (const light_icon& icon : ICONS) lit.placements.push_back({icon.id + 1, icon.at.x, icon.at.y});
    for (const window* w : {&VS_WINDOW, &ALT_WINDOW, &HDG_WINDOW}) lit.boxes.push_back(w->box);
    // The control areas, as the module declares them.
    for (rect r : {rect{182, 58, 23, 26}, rect{209, 58, 25, 29}, rect{182, 89, 22, 32}, rect{211, 88, 19, 33},
                   rect{136, 75, 17, 56}, rect{266, 79, 22, 43}, rect{242, 77, 20, 53}, rect{258, 85, 14, 53},
                   rect{111, 64, 21, 55}, rect{24, 37, 21, 43}, rect{21, 81, 24, 39}, rect{64, 81, 24, 23}}) {
        lit.boxes.push_back(r);
    }
    art.proofs.push_back(std::move(lit));
    return art;
}

}  // namespace art
