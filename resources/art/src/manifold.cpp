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

constexpr double kPi = std::numbers::pi;

constexpr int kDialId = 5120;
constexpr int kNeedleId = 4608;
constexpr int kSubNeedleId = 4864;

// Dial points of the main needle's table: the dial's 10, 30 and 50 marks, and the needle
// values that stand there.
constexpr DialMark kRows[] = {{225, 60, 0}, {237, 230, 30}, {64, 232, 50}};
constexpr double kDialReading[] = {10, 30, 50};  // what the dial reads at each row
constexpr double kDialTop = 70;

constexpr double kGreenFrom = 30, kGreenTo = 48;
constexpr double kRedBars[] = {57, 59};

// The sub-dial: its needle's position and table, and its short needle's bitmap.
constexpr Point kSubPivotPixel{150, 72};
constexpr Point kSubPivot{150.5, 72.5};
constexpr DialMark kSubRows[] = {{150, 27, 0}, {145, 24, 1370}};
constexpr int kSubTicks = 10;  // evenly round the sub-dial, numbered every second one
constexpr double kSubRadius = 44;
constexpr int kSubNeedleW = 50, kSubNeedleH = 12;
constexpr Point kSubNeedlePivotPixel{7, 4};

// The main scale in the dial's own reading, 10 to 70.
BearingScale pressure_scale() {
    std::vector<BearingMark> marks;
    for (int i = 0; i < 3; ++i) {
        marks.push_back(
            table_mark(engine_dial::kPivotPixel, {kRows[i].x, kRows[i].y}, kDialReading[i]));
    }
    const double per_inch = (marks[2].bearing - marks[1].bearing) / (kDialReading[2] - kDialReading[1]);
    marks.push_back({kDialTop, marks[2].bearing + (kDialTop - kDialReading[2]) * per_inch});
    return BearingScale(engine_dial::kPivot, marks,
                        circle_track(engine_dial::kCentre, engine_dial::kScaleRadius));
}

BearingScale subdial_scale(double radius) {
    return BearingScale(kSubPivot,
                        {table_mark(kSubPivotPixel, {kSubRows[0].x, kSubRows[0].y}, kSubRows[0].value),
                         table_mark(kSubPivotPixel, {kSubRows[1].x, kSubRows[1].y}, kSubRows[1].value)},
                        circle_track(kSubPivot, radius));
}

// The value that turns the sub-dial's needle to its k-th tick, a tenth of a turn each.
double subdial_tick_value(const BearingScale& scale, int k) {
    const double per_turn = kSubRows[1].value * 360.0 / scale.bearing(kSubRows[1].value);
    return per_turn * k / kSubTicks;
}

void draw_subdial(cairo_t* cr) {
    const Rgb white = colour::kMarking;
    {
        // A shallow recess in the face.
        Saved s(cr);
        cairo_arc(cr, kSubPivot.x, kSubPivot.y, kSubRadius + 3.5, 0, 2 * kPi);
        set_colour(cr, rgb8(33, 34, 37));
        cairo_fill_preserve(cr);
        cairo_pattern_t* lip = cairo_pattern_create_linear(kSubPivot.x - 30, kSubPivot.y - 40,
                                                           kSubPivot.x + 30, kSubPivot.y + 40);
        cairo_pattern_add_color_stop_rgba(lip, 0, 0, 0, 0, 0.7);
        cairo_pattern_add_color_stop_rgba(lip, 1, 1, 1, 1, 0.25);
        cairo_set_source(cr, lip);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        cairo_pattern_destroy(lip);
    }
    const BearingScale scale = subdial_scale(kSubRadius);
    {
        // The white circle.
        Saved s(cr);
        cairo_arc(cr, kSubPivot.x, kSubPivot.y, kSubRadius, 0, 2 * kPi);
        cairo_set_line_width(cr, 1.4);
        set_colour(cr, white);
        cairo_stroke(cr);
    }
    for (int k = 0; k < kSubTicks; ++k) {
        const double v = subdial_tick_value(scale, k);
        scale.tick(cr, v, k % 2 == 0 ? -7.5 : -5.0, 0, k % 2 == 0 ? 2.2 : 1.5, white);
        if (k % 2 == 0) {
            scale.numeral(cr, v, std::to_string(k), -15.5, {.size = 12.5, .bold = true});
        }
    }
}

void draw_dial(Canvas& c) {
    using namespace engine_dial;
    cairo_t* cr = c.cr();
    face(c, kDialId);
    const BearingScale scale = pressure_scale();
    const Rgb white = colour::kMarking;

    scale.band(cr, kGreenFrom, kGreenTo, 0.0, 5.5, colour::kGreen);

    // A tick every inch, longer every five, longest at the numerals.
    for (int v = 10; v <= kDialTop; ++v) {
        const bool major = v % 10 == 0, half = v % 5 == 0;
        scale.tick(cr, v, major ? -17.0 : half ? -12.5 : -8.0, 0.6, major ? 3.0 : half ? 2.0 : 1.3,
                   white);
    }
    for (double v : kRedBars) scale.tick(cr, v, -12.0, 5.5, 3.4, colour::kRed);
    for (int v = 10; v <= kDialTop; v += 10) {
        scale.numeral(cr, v, std::to_string(v), -33.0, style::kNumeral);
    }
    text(cr, "MAN", {kCentre.x, 196}, style::kLegend);
    text(cr, "IN HG", {kCentre.x, 216}, style::kSmallLegend);
    draw_subdial(cr);
    boss(cr, kPivot, 11);
    boss(cr, kSubPivot, 5);
}

void short_needle(Canvas& c) {
    cairo_t* cr = c.cr();
    const Point p{kSubNeedlePivotPixel.x + 0.5, kSubNeedlePivotPixel.y + 0.5};
    needle(cr, kSubNeedleW, p, {.root_width = 2.6, .tip_width = 1.2, .colour = rgb8(246, 246, 240)});
    {
        Saved s(cr);
        rounded_rect(cr, {0.5, p.y - 1.6, p.x, 3.2}, 1.5);
        set_colour(cr, rgb8(196, 196, 190));
        cairo_fill(cr);
    }
    engine_dial::hub(cr, p, 4.3, rgb8(128, 130, 134));
}

GaugeArt manifold_art(const char* module) {
    GaugeArt art{module, {}, {}};
    Picture dial = new_picture(kDialId, engine_dial::kSize, engine_dial::kSize);
    draw_dial(*dial.canvas);
    art.pictures.push_back(std::move(dial));

    Picture needle = new_picture(kNeedleId, engine_dial::kNeedleW, engine_dial::kNeedleH);
    engine_dial::long_needle(*needle.canvas);
    art.pictures.push_back(std::move(needle));

    Picture sub = new_picture(kSubNeedleId, kSubNeedleW, kSubNeedleH);
    short_needle(*sub.canvas);
    art.pictures.push_back(std::move(sub));

    const int sub_row[] = {0, 1, 1};
    for (int row = 0; row < 3; ++row) {
        art.proofs.push_back({"row" + std::to_string(row),
                              kDialId,
                              {{kNeedleId, engine_dial::kPivotPixel.x, engine_dial::kPivotPixel.y,
                                engine_dial::kNeedlePivotPixel.x, engine_dial::kNeedlePivotPixel.y,
                                kRows[row].x, kRows[row].y, true},
                               {kSubNeedleId, kSubPivotPixel.x, kSubPivotPixel.y,
                                kSubNeedlePivotPixel.x, kSubNeedlePivotPixel.y,
                                kSubRows[sub_row[row]].x, kSubRows[sub_row[row]].y, true}},
                              {},
                              {}});
    }
    return art;
}

}  // namespace

GaugeArt manifold1_art() { return manifold_art("QK_Pell_map1"); }
GaugeArt manifold2_art() { return manifold_art("QK_Pell_map2"); }

}  // namespace art
