// Flap position indicator: a round dark face in a square bezel, RET at the
// top and EXT at the left, and its needle. The needle bitmap has no black
// surround: its ground, the face's own colour, turns with it, so the face
// inside the needle's reach is one flat colour and carries no marking the
// needle rests on. The legends stand in the quarter the needle never enters,
// between EXT and RET; the fractions stand just clockwise of their ticks, on
// the needle's narrow side, so none is hidden with the needle at its mark.
#include "pictures.h"
#include "toolkit.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;

constexpr int DIAL_ID = 4864;
constexpr int NEEDLE_ID = 4352;
constexpr int DIAL_W = 133, DIAL_H = 134;
constexpr int NEEDLE_W = 61, NEEDLE_H = 9;

// The needle turns about the face's centre pixel; its own pivot pixel lies on it.
constexpr int CENTRE_X = 68, CENTRE_Y = 68;
constexpr int PIVOT_X = 8, PIVOT_Y = 6;

// The table's two rows: 0 at RET, 16384 at EXT.
constexpr dial_mark RET{66, 11, 0};
constexpr dial_mark EXT{11, 65, 16384};

const rgb FACE = rgb8(50, 45, 42);  // the needle's ground too
constexpr double FACE_RADIUS = 60.5;
constexpr double BEZEL_OUTER = 64.0;
// How far the turning needle bitmap reaches from the centre: its far corners.
constexpr double NEEDLE_REACH = 53.0;

point centre() { return {CENTRE_X + 0.5, CENTRE_Y + 0.5}; }

// Bearing in degrees clockwise from straight up, as the host reads a dial point.
double bearing_of(const dial_mark& m) {
    const double b = std::atan2(m.x - CENTRE_X, CENTRE_Y - m.y) * 180 / PI;
    return b < 0 ? b + 360 : b;
}

// From RET the needle turns clockwise to EXT, through the right and the bottom.
double sweep() { return std::fmod(bearing_of(EXT) - bearing_of(RET) + 360, 360); }

double bearing_at(double value) { return bearing_of(RET) + value / EXT.value * sweep(); }

// Marks at each quarter on the needle's path, so the scale follows it the long way round.
std::vector<dial_mark> quarter_marks() {
    const point c = centre();
    const double r0 = std::hypot(RET.x + 0.5 - c.x, RET.y + 0.5 - c.y);
    const double r1 = std::hypot(EXT.x + 0.5 - c.x, EXT.y + 0.5 - c.y);
    std::vector<dial_mark> marks;
    for (int k = 0; k <= 4; ++k) {
        const double v = EXT.value * k / 4;
        const double a = (bearing_at(v) - 90) * PI / 180;
        const double r = r0 + (r1 - r0) * k / 4;
        marks.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), v});
    }
    return marks;
}

point polar(double bearing_deg, double r) {
    const double a = (bearing_deg - 90) * PI / 180;
    return {centre().x + r * std::cos(a), centre().y + r * std::sin(a)};
}

void draw_dial(cairo_canvas& canvas) {
    cairo_t* cr = canvas.cr();
    plate(cr, {0, 0, DIAL_W, DIAL_H}, 5, colour::PLATE, 4864);
    for (point p : {point{9, 9}, point{124, 9}, point{9, 125}, point{124, 125}}) {
        screw(cr, p, 3.8, (p.x < 60) == (p.y < 60) ? 35 : -30);
    }
    const point c = centre();
    bezel(cr, c, BEZEL_OUTER, FACE_RADIUS);
    {
        // A flat matte face; only its rim, beyond the needle's reach, is shaded.
        saved s(cr);
        cairo_arc(cr, c.x, c.y, FACE_RADIUS, 0, 2 * PI);
        set_colour(cr, FACE);
        cairo_fill_preserve(cr);
        cairo_clip(cr);
        cairo_pattern_t* rim = cairo_pattern_create_radial(c.x, c.y, NEEDLE_REACH + 1, c.x, c.y, FACE_RADIUS);
        cairo_pattern_add_color_stop_rgba(rim, 0, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgba(rim, 1, 0, 0, 0, 0.40);
        cairo_set_source(cr, rim);
        cairo_paint(cr);
        cairo_pattern_destroy(rim);
    }

    const scale scale(c, quarter_marks());
    const rgb white = colour::MARKING;
    // The scale: a tick through each dial point and one between; the needle's tip
    // reaches the inner end of the long ones.
    for (int k = 0; k <= 8; ++k) {
        const double v = EXT.value * k / 8;
        if (k % 2 == 0) {
            scale.tick(cr, v, -4.6, 3.0, 2.2, white);
        } else {
            scale.tick(cr, v, -0.8, 3.0, 1.2, white);
        }
    }

    const text_style fraction{.size = 11, .bold = true};
    const text_style end_label{.size = 8.5, .bold = true, .letter_spacing = 0.4};
    const char* fractions[] = {"\u00BC", "\u00BD", "\u00BE"};
    for (int k = 1; k <= 3; ++k) {
        text(cr, fractions[k - 1], polar(bearing_at(EXT.value * k / 4) + 13, 45.5), fraction);
    }
    // RET beside its tick on the left, EXT above its tick; FLAPS between them.
    // The needle's ground reaches 6.5 pixels to the left of it at RET and 2.5 above it at
    // EXT: these three end short of both.
    text(cr, "RET", {50.0, 19.5}, end_label);
    text(cr, "EXT", {23.5, 55.0}, end_label);
    text(cr, "FLAPS", {40.5, 41.5}, {.size = 9.5, .bold = true, .letter_spacing = 1.0});
}

void draw_needle(cairo_canvas& canvas) {
    cairo_t* cr = canvas.cr();
    set_colour(cr, FACE);
    cairo_paint(cr);
    const point pivot{PIVOT_X + 0.5, PIVOT_Y + 0.5};
    const double ring = 2.1;
    // Pointer: from the ring to a sharp tip at the bitmap's right edge.
    cairo_move_to(cr, pivot.x + ring, pivot.y - 1.1);
    cairo_line_to(cr, NEEDLE_W - 5.0, pivot.y - 0.65);
    cairo_line_to(cr, NEEDLE_W - 0.2, pivot.y);
    cairo_line_to(cr, NEEDLE_W - 5.0, pivot.y + 0.65);
    cairo_line_to(cr, pivot.x + ring, pivot.y + 1.1);
    cairo_close_path(cr);
    set_colour(cr, colour::MARKING);
    cairo_fill(cr);
    cairo_arc(cr, pivot.x, pivot.y, ring, 0, 2 * PI);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
}

}  // namespace

gauge_art flap_indicator_art() {
    gauge_art art{"QK_Mell_FlapsInd", {}, {}};
    picture dial = new_picture(DIAL_ID, DIAL_W, DIAL_H);
    draw_dial(*dial.canvas);
    art.pictures.push_back(std::move(dial));
    picture needle = new_picture(NEEDLE_ID, NEEDLE_W, NEEDLE_H);
    draw_needle(*needle.canvas);
    art.pictures.push_back(std::move(needle));

    // The needle at each quarter, pointing where the host turns it for that value.
    const char* names[] = {"ret", "quarter", "half", "three_quarters", "ext"};
    const std::vector<dial_mark> marks = quarter_marks();
    for (int k = 0; k <= 4; ++k) {
        art.proofs.push_back({names[k],
                              DIAL_ID,
                              {{NEEDLE_ID, double(CENTRE_X), double(CENTRE_Y), double(PIVOT_X), double(PIVOT_Y),
                                marks[k].x - 0.5, marks[k].y - 0.5, true}},
                              {},
                              {}});
    }
    return art;
}

}  // namespace art
