// Manifold pressure indicator, the same in the engine-1 and engine-2 modules: the dial in
// inches of mercury with its sub-dial, the long needle and the sub-dial's short needle.
//
// The main needle's table puts 0 at the 10 mark, 30 at the 30 mark and 50 at the 50
// mark: the dial is laid through those rows. From the 10 mark to the 30 mark it is evenly
// divided, as the table spreads the values 0 to 30 over that span; from 30 on every mark
// lies where the needle drawn for its value points, and past 50 the dial runs on at the
// same rate to 70. The sub-dial's table is linear, a little short of a full turn for
// 1370, so its ten even ticks each stand where the needle points for their value.
#include "engine_dials.h"
#include "pictures.h"

#include <cmath>
#include <numbers>
#include <string>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;

constexpr int DIAL_ID = 5120;
constexpr int NEEDLE_ID = 4608;
constexpr int SUB_NEEDLE_ID = 4864;

// Dial points of the main needle's table: the dial's 10, 30 and 50 marks, and the needle
// values that stand there.
constexpr dial_mark ROWS[] = {{225, 60, 0}, {237, 230, 30}, {64, 232, 50}};
constexpr double DIAL_READING[] = {10, 30, 50};  // what the dial reads at each row
constexpr double DIAL_TOP = 70;

constexpr double GREEN_FROM = 30, GREEN_TO = 48;
constexpr double RED_BARS[] = {57, 59};

// The sub-dial: its needle's position and table, and its short needle's bitmap.
constexpr point SUB_PIVOT_PIXEL{150, 72};
constexpr point SUB_PIVOT{150.5, 72.5};
constexpr dial_mark SUB_ROWS[] = {{150, 27, 0}, {145, 24, 1370}};
constexpr int SUB_TICKS = 10;  // evenly round the sub-dial, numbered every second one
constexpr double SUB_RADIUS = 44;
constexpr int SUB_NEEDLE_W = 50, SUB_NEEDLE_H = 12;
constexpr point SUB_NEEDLE_PIVOT_PIXEL{7, 4};

// The main scale in the dial's own reading, 10 to 70.
bearing_scale pressure_scale() {
    std::vector<bearing_mark> marks;
    for (int i = 0; i < 3; ++i) {
        marks.push_back(table_mark(engine_dial::PIVOT_PIXEL, {ROWS[i].x, ROWS[i].y}, DIAL_READING[i]));
    }
    const double per_inch = (marks[2].bearing - marks[1].bearing) / (DIAL_READING[2] - DIAL_READING[1]);
    marks.push_back({DIAL_TOP, marks[2].bearing + (DIAL_TOP - DIAL_READING[2]) * per_inch});
    return bearing_scale(engine_dial::PIVOT, marks, circle_track(engine_dial::CENTRE, engine_dial::SCALE_RADIUS));
}

bearing_scale subdial_scale(double radius) {
    return bearing_scale(SUB_PIVOT,
                         {table_mark(SUB_PIVOT_PIXEL, {SUB_ROWS[0].x, SUB_ROWS[0].y}, SUB_ROWS[0].value),
                          table_mark(SUB_PIVOT_PIXEL, {SUB_ROWS[1].x, SUB_ROWS[1].y}, SUB_ROWS[1].value)},
                         circle_track(SUB_PIVOT, radius));
}

// The value that turns the sub-dial's needle to its k-th tick, a tenth of a turn each.
double subdial_tick_value(const bearing_scale& scale, int k) {
    const double per_turn = SUB_ROWS[1].value * 360.0 / scale.bearing(SUB_ROWS[1].value);
    return per_turn * k / SUB_TICKS;
}

void draw_subdial(cairo_t* cr) {
    const rgb white = colour::MARKING;
    {
        // A shallow recess in the face.
        saved s(cr);
        cairo_arc(cr, SUB_PIVOT.x, SUB_PIVOT.y, SUB_RADIUS + 3.5, 0, 2 * PI);
        set_colour(cr, rgb8(33, 34, 37));
        cairo_fill_preserve(cr);
        cairo_pattern_t* lip =
            cairo_pattern_create_linear(SUB_PIVOT.x - 30, SUB_PIVOT.y - 40, SUB_PIVOT.x + 30, SUB_PIVOT.y + 40);
        cairo_pattern_add_color_stop_rgba(lip, 0, 0, 0, 0, 0.7);
        cairo_pattern_add_color_stop_rgba(lip, 1, 1, 1, 1, 0.25);
        cairo_set_source(cr, lip);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        cairo_pattern_destroy(lip);
    }
    const bearing_scale scale = subdial_scale(SUB_RADIUS);
    {
        // The white circle.
        saved s(cr);
        cairo_arc(cr, SUB_PIVOT.x, SUB_PIVOT.y, SUB_RADIUS, 0, 2 * PI);
        cairo_set_line_width(cr, 1.4);
        set_colour(cr, white);
        cairo_stroke(cr);
    }
    for (int k = 0; k < SUB_TICKS; ++k) {
        const double v = subdial_tick_value(scale, k);
        scale.tick(cr, v, k % 2 == 0 ? -7.5 : -5.0, 0, k % 2 == 0 ? 2.2 : 1.5, white);
        if (k % 2 == 0) {
            scale.numeral(cr, v, std::to_string(k), -15.5, {.size = 12.5, .bold = true});
        }
    }
}

void draw_dial(cairo_canvas& c) {
    using namespace engine_dial;
    cairo_t* cr = c.cr();
    face(c, DIAL_ID);
    const bearing_scale scale = pressure_scale();
    const rgb white = colour::MARKING;

    scale.band(cr, GREEN_FROM, GREEN_TO, 0.0, 5.5, colour::GREEN);

    // A tick every inch, longer every five, longest at the numerals.
    for (int v = 10; v <= DIAL_TOP; ++v) {
        const bool major = v % 10 == 0, half = v % 5 == 0;
        scale.tick(cr, v, major ? -17.0 : half ? -12.5 : -8.0, 0.6, major ? 3.0 : half ? 2.0 : 1.3, white);
    }
    for (double v : RED_BARS) scale.tick(cr, v, -12.0, 5.5, 3.4, colour::RED);
    for (int v = 10; v <= DIAL_TOP; v += 10) {
        scale.numeral(cr, v, std::to_string(v), -33.0, style::NUMERAL);
    }
    text(cr, "MAN", {CENTRE.x, 196}, style::LEGEND);
    text(cr, "IN HG", {CENTRE.x, 216}, style::SMALL_LEGEND);
    draw_subdial(cr);
    boss(cr, PIVOT, 11);
    boss(cr, SUB_PIVOT, 5);
}

void short_needle(cairo_canvas& c) {
    cairo_t* cr = c.cr();
    const point p{SUB_NEEDLE_PIVOT_PIXEL.x + 0.5, SUB_NEEDLE_PIVOT_PIXEL.y + 0.5};
    needle(cr, SUB_NEEDLE_W, p, {.root_width = 2.6, .tip_width = 1.2, .colour = rgb8(246, 246, 240)});
    {
        saved s(cr);
        rounded_rect(cr, {0.5, p.y - 1.6, p.x, 3.2}, 1.5);
        set_colour(cr, rgb8(196, 196, 190));
        cairo_fill(cr);
    }
    engine_dial::hub(cr, p, 4.3, rgb8(128, 130, 134));
}

gauge_art manifold_art(const char* module) {
    gauge_art art{module, {}, {}};
    picture dial = new_picture(DIAL_ID, engine_dial::SIZE, engine_dial::SIZE);
    draw_dial(*dial.canvas);
    art.pictures.push_back(std::move(dial));

    picture needle = new_picture(NEEDLE_ID, engine_dial::NEEDLE_W, engine_dial::NEEDLE_H);
    engine_dial::long_needle(*needle.canvas);
    art.pictures.push_back(std::move(needle));

    picture sub = new_picture(SUB_NEEDLE_ID, SUB_NEEDLE_W, SUB_NEEDLE_H);
    short_needle(*sub.canvas);
    art.pictures.push_back(std::move(sub));

    const int sub_row[] = {0, 1, 1};
    for (int row = 0; row < 3; ++row) {
        art.proofs.push_back(
            {"row" + std::to_string(row),
             DIAL_ID,
             {{NEEDLE_ID, engine_dial::PIVOT_PIXEL.x, engine_dial::PIVOT_PIXEL.y, engine_dial::NEEDLE_PIVOT_PIXEL.x,
               engine_dial::NEEDLE_PIVOT_PIXEL.y, ROWS[row].x, ROWS[row].y, true},
              {SUB_NEEDLE_ID, SUB_PIVOT_PIXEL.x, SUB_PIVOT_PIXEL.y, SUB_NEEDLE_PIVOT_PIXEL.x, SUB_NEEDLE_PIVOT_PIXEL.y,
               SUB_ROWS[sub_row[row]].x, SUB_ROWS[sub_row[row]].y, true}},
             {},
             {}});
    }
    return art;
}

}  // namespace

gauge_art manifold1_art() { return manifold_art("QK_Pell_map1"); }
gauge_art manifold2_art() { return manifold_art("QK_Pell_map2"); }

}  // namespace art
