// The dual oil instruments, pressure and temperature: one plate, bezel and dark blue face
// with two scales crossing in an X, and the same needle for both engines.
//
// Each needle turns about a point near its own edge of the face; its scale is the stroke
// of the X that starts at the bottom of that side, crosses the middle and rises to the top
// of the other side. A mark stands where the ray from the needle's pivot at the mark's
// bearing meets its stroke, so the needle drawn for a value points at that value's mark.
// The temperature scales are laid through their tables' rows (-50 to 80) and run on to
// 150 at the top of the stroke. The pressure tables name no pound on the dial but 0 at
// the bottom mark; the pounds are spread evenly up the stroke from there to 150.
#include "pictures.h"
#include "toolkit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;

constexpr int FACE_SIZE = 116;
constexpr int NEEDLE_W = 36, NEEDLE_H = 6;
constexpr point NEEDLE_PIVOT_PIXEL{4, 4};

constexpr point DIAL_CENTRE{58, 58};
constexpr double BEZEL_OUTER = 55.5;
constexpr double FACE_RADIUS = 51.5;
constexpr rgb FACE_BLUE = rgb8(24, 34, 66);

// The strokes of the X lean this far from the vertical and cross on the face's centre
// line, midway between the two pivots; each reaches this far from the crossing.
constexpr double STROKE_LEAN = 30;
constexpr double STROKE_REACH = 38;
constexpr double CROSSING_Y = 58;
constexpr double BAND_WIDTH = 4.5;

struct pixel {
    int x, y;
};

struct row {
    pixel point;
    double value;
};

struct side {
    pixel pivot;
    std::vector<row> rows;  // the needle's table, in declared order
};

// What one dual instrument draws: its legends, its two tables and how its scale is
// numbered beyond them.
struct instrument {
    const char* module;
    int face_id, left_needle_id, right_needle_id;
    const char* top_legend;
    const char* unit;
    side left, right;
    bool laid_through_rows;      // temperature: the rows fix the numbered marks
    bool middle_bars;            // pressure: short white bars mark the middle
    double low, high;            // the numbered range of each scale
    double minor, major;         // tick steps
    double green_to, yellow_to;  // the band, from the crossing up: green, yellow, then red
};

const instrument PRESSURE = {
    .module = "QK_Mell_Oil_Press12",
    .face_id = 5376,
    .left_needle_id = 5632,
    .right_needle_id = 5888,
    .top_legend = "PRESS",
    .unit = "PSI",
    .left = {{23, 62}, {{{55, 48}, 16384}, {{55, 54}, 8176}, {{41, 94}, 0}}},
    .right = {{92, 62}, {{{78, 95}, 0}, {{63, 53}, 8176}, {{65, 48}, 16384}}},
    .laid_through_rows = false,
    .middle_bars = true,
    .low = 0,
    .high = 150,
    .minor = 10,
    .major = 50,
    .green_to = 110,
    .yellow_to = 120,
};

const instrument TEMPERATURE = {
    .module = "QK_Mell_Oil_Temp12",
    .face_id = 5120,
    .left_needle_id = 5376,
    .right_needle_id = 5632,
    .top_legend = "TEMP",
    .unit = "C\u00B0",
    .left = {{23, 62}, {{{54, 48}, 80}, {{56, 52}, 50}, {{56, 70}, 20}, {{52, 81}, 0}, {{41, 94}, -50}}},
    .right = {{91, 62}, {{{78, 94}, -50}, {{67, 81}, 0}, {{63, 71}, 20}, {{63, 54}, 50}, {{64, 50}, 80}}},
    .laid_through_rows = true,
    .middle_bars = false,
    .low = -50,
    .high = 150,
    .minor = 10,
    .major = 50,
    .green_to = 90,
    .yellow_to = 105,
};

point centre_of(pixel p) { return {p.x + 0.5, p.y + 0.5}; }

// The crossing of the X: on the centre line, midway between the pivots.
point crossing(const instrument& in) {
    return {(centre_of(in.left.pivot).x + centre_of(in.right.pivot).x) / 2, CROSSING_Y};
}

// Up the stroke of a side, from the crossing: the left needle's stroke rises to the right.
point up_stroke(bool left) {
    const double a = STROKE_LEAN * PI / 180;
    return {left ? std::sin(a) : -std::sin(a), -std::cos(a)};
}

point stroke_point(const instrument& in, bool left, double t) {
    const point c = crossing(in), u = up_stroke(left);
    return {c.x + t * u.x, c.y + t * u.y};
}

// How far up its stroke from the crossing a point on it lies.
double distance_up(const instrument& in, bool left, point p) {
    const point c = crossing(in), u = up_stroke(left);
    return (p.x - c.x) * u.x + (p.y - c.y) * u.y;
}

double along_stroke(const instrument& in, bool left, const bearing_scale& scale, double value) {
    return distance_up(in, left, scale.at(value));
}

// A side's scale in the dial's own numbering, marks in clockwise order.
bearing_scale side_scale(const instrument& in, bool left) {
    const side& side = left ? in.left : in.right;
    const point pivot = centre_of(side.pivot);
    const track track = line_track(stroke_point(in, left, 0), stroke_point(in, left, 1));
    const point pivot_pixel{double(side.pivot.x), double(side.pivot.y)};
    auto bearing_of = [&](point p) { return table_mark(pivot, p, 0).bearing; };
    std::vector<bearing_mark> marks;
    const point top = stroke_point(in, left, STROKE_REACH);
    if (in.laid_through_rows) {
        for (const row& r : side.rows) {
            marks.push_back(table_mark(pivot_pixel, {double(r.point.x), double(r.point.y)}, r.value));
        }
        // On to the top of the stroke, past the highest row.
        const bearing_mark end{in.high, bearing_of(top)};
        if (left) marks.insert(marks.begin(), end);
        else marks.push_back(end);
    } else {
        // Only the bottom mark is the table's; the numbering is even up the stroke from it.
        const row& zero = left ? side.rows.back() : side.rows.front();
        const bearing_scale any(pivot, {{0, 0}, {1, 1}}, track);
        const point bottom =
            any.at_bearing(table_mark(pivot_pixel, {double(zero.point.x), double(zero.point.y)}, 0).bearing);
        const double t0 = distance_up(in, left, bottom);
        for (double v = in.low; v <= in.high; v += in.major) {
            const double t = t0 + (STROKE_REACH - t0) * (v - in.low) / (in.high - in.low);
            marks.push_back({v, bearing_of(stroke_point(in, left, t))});
        }
        if (left) std::reverse(marks.begin(), marks.end());
    }
    return bearing_scale(pivot, marks, track);
}

void needle_boss(cairo_t* cr, point at) {
    saved s(cr);
    cairo_arc(cr, at.x + 0.5, at.y + 0.7, 4.4, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_fill(cr);
    cairo_arc(cr, at.x, at.y, 4.0, 0, 2 * PI);
    cairo_pattern_t* dome = cairo_pattern_create_radial(at.x - 1.4, at.y - 1.6, 0.3, at.x, at.y, 4.0);
    cairo_pattern_add_color_stop_rgb(dome, 0, 0.62, 0.62, 0.60);
    cairo_pattern_add_color_stop_rgb(dome, 1, 0.16, 0.16, 0.18);
    cairo_set_source(cr, dome);
    cairo_fill(cr);
}

// The band along a side's upper stroke, on the V's side of it, by that side's values.
void upper_band(cairo_t* cr, const bearing_scale& scale, double from, double to, rgb colour) {
    scale.band(cr, from, to, -BAND_WIDTH, 0.0, colour);
}

void draw_side(cairo_t* cr, const instrument& in, bool left, const bearing_scale& scale) {
    const rgb white = colour::MARKING;
    const double t_low = along_stroke(in, left, scale, in.low);
    // The stroke from just below its bottom mark to the top.
    {
        saved s(cr);
        const point a = stroke_point(in, left, t_low - 2.5), b = stroke_point(in, left, STROKE_REACH);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        cairo_set_line_width(cr, 0.9);
        set_colour(cr, white);
        cairo_stroke(cr);
    }
    // Ticks and numerals stand beside the stroke away from the V and from the bottom:
    // below the crossing towards the needle's own pivot, above it away from the pivot.
    auto outward = [&](double v) { return along_stroke(in, left, scale, v) < 0 ? -1.0 : 1.0; };
    const int count = static_cast<int>(std::lround((in.high - in.low) / in.minor));
    for (int k = 0; k <= count; ++k) {
        const double v = in.low + k * in.minor;
        const bool major = std::fmod(v - in.low, in.major) == 0;
        scale.tick(cr, v, 0.0, outward(v) * (major ? 3.6 : 2.2), major ? 1.1 : 0.75, white);
    }
    const text_style numeral{.size = 6.4, .bold = true};
    for (double v = in.low; v <= in.high; v += in.major) {
        // Clear of the ticks by the numeral's half width, which its digits set.
        const std::string digits = std::to_string(static_cast<int>(v));
        scale.numeral(cr, v, digits, outward(v) * (4.2 + 1.75 * digits.size()), numeral);
    }
}

void draw_face(cairo_canvas& c, const instrument& in) {
    cairo_t* cr = c.cr();
    plate(cr, {0, 0, FACE_SIZE, FACE_SIZE}, 4, colour::PLATE, in.face_id);
    for (point p : {point{7, 7}, point{109, 7}, point{7, 109}, point{109, 109}}) {
        screw(cr, p, 3.6, (p.x < 50) == (p.y < 50) ? 35 : -30);
    }
    bezel(cr, DIAL_CENTRE, BEZEL_OUTER, FACE_RADIUS);
    {
        saved s(cr);
        cairo_arc(cr, DIAL_CENTRE.x, DIAL_CENTRE.y, FACE_RADIUS, 0, 2 * PI);
        set_colour(cr, FACE_BLUE);
        cairo_fill_preserve(cr);
        cairo_clip(cr);
        crinkle(cr, FACE_SIZE, FACE_SIZE, in.face_id + 1, 0.08);
        cairo_pattern_t* shadow = cairo_pattern_create_radial(DIAL_CENTRE.x, DIAL_CENTRE.y, FACE_RADIUS * 0.8,
                                                              DIAL_CENTRE.x, DIAL_CENTRE.y, FACE_RADIUS);
        cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0.4);
        cairo_set_source(cr, shadow);
        cairo_paint(cr);
        cairo_pattern_destroy(shadow);
    }

    const bearing_scale left = side_scale(in, true), right = side_scale(in, false);
    // The band, each stroke by its own side's values, from the crossing up.
    for (bool is_left : {true, false}) {
        const bearing_scale& scale = is_left ? left : right;
        // It starts where the two strokes' bands meet, a little above the crossing.
        const double meet = BAND_WIDTH / (2 * std::tan(STROKE_LEAN * PI / 180));
        double from = in.low;
        while (from < in.high && along_stroke(in, is_left, scale, from) < meet) from += 0.25;
        upper_band(cr, scale, from, in.green_to, colour::GREEN);
        upper_band(cr, scale, in.green_to, in.yellow_to, colour::YELLOW);
        upper_band(cr, scale, in.yellow_to, in.high, colour::RED);
    }
    draw_side(cr, in, true, left);
    draw_side(cr, in, false, right);

    // Short white bars mark the middle, beside the crossing.
    if (in.middle_bars) {
        saved s(cr);
        const point x = crossing(in);
        cairo_set_line_width(cr, 1.4);
        set_colour(cr, colour::MARKING);
        for (double sign : {-1.0, 1.0}) {
            cairo_move_to(cr, x.x + sign * 3.0, x.y);
            cairo_line_to(cr, x.x + sign * 7.5, x.y);
        }
        cairo_stroke(cr);
    }

    const text_style legend{.size = 6.0, .bold = true, .letter_spacing = 0.4};
    text(cr, "OIL", {crossing(in).x, 12.5}, legend);
    text(cr, in.top_legend, {crossing(in).x, 19.5}, legend);
    text(cr, in.unit, {crossing(in).x, 101.0}, legend);
    needle_boss(cr, centre_of(in.left.pivot));
    needle_boss(cr, centre_of(in.right.pivot));
}

// Cream, broad in its middle part and thin towards its tip; nothing left of the root.
void draw_needle(cairo_canvas& c) {
    cairo_t* cr = c.cr();
    const double y = NEEDLE_PIVOT_PIXEL.y + 0.5;
    saved s(cr);
    cairo_move_to(cr, 7.0, y - 0.8);
    cairo_line_to(cr, 12.0, y - 1.5);
    cairo_line_to(cr, 24.0, y - 1.5);
    cairo_line_to(cr, 35.0, y - 0.45);
    cairo_line_to(cr, 36.0, y);
    cairo_line_to(cr, 35.0, y + 0.45);
    cairo_line_to(cr, 24.0, y + 1.5);
    cairo_line_to(cr, 12.0, y + 1.5);
    cairo_line_to(cr, 7.0, y + 0.8);
    cairo_close_path(cr);
    set_colour(cr, colour::CREAM);
    cairo_fill(cr);
}

gauge_art oil_art(const instrument& in) {
    gauge_art art{in.module, {}, {}};
    picture face = new_picture(in.face_id, FACE_SIZE, FACE_SIZE);
    draw_face(*face.canvas, in);
    art.pictures.push_back(std::move(face));
    for (int id : {in.left_needle_id, in.right_needle_id}) {
        picture needle = new_picture(id, NEEDLE_W, NEEDLE_H);
        draw_needle(*needle.canvas);
        art.pictures.push_back(std::move(needle));
    }
    const std::size_t rows = in.left.rows.size();
    for (std::size_t r = 0; r < rows; ++r) {
        // The left table runs from its highest value down, the right from its lowest up:
        // row r of the left and row rows-1-r of the right show the same value.
        const row& l = in.left.rows[r];
        const row& rr = in.right.rows[rows - 1 - r];
        art.proofs.push_back(
            {"value_" + std::to_string(static_cast<int>(l.value)),
             in.face_id,
             {{in.left_needle_id, double(in.left.pivot.x), double(in.left.pivot.y), NEEDLE_PIVOT_PIXEL.x,
               NEEDLE_PIVOT_PIXEL.y, double(l.point.x), double(l.point.y), true},
              {in.right_needle_id, double(in.right.pivot.x), double(in.right.pivot.y), NEEDLE_PIVOT_PIXEL.x,
               NEEDLE_PIVOT_PIXEL.y, double(rr.point.x), double(rr.point.y), true}},
             {},
             {}});
    }
    return art;
}

}  // namespace

gauge_art oil_pressure_art() { return oil_art(PRESSURE); }
gauge_art oil_temperature_art() { return oil_art(TEMPERATURE); }

}  // namespace art
