// Engine speed indicator, the same in the engine-1 and engine-2 modules: the dial in
// hundreds of revolutions per minute, and the long needle.
//
// The needle's table fixes where 0, 528, 1500 and 1720 stand; the dial is laid through
// those rows, so every mark up to 1720 lies where the needle drawn for its value points.
// Past the last row the dial runs on evenly, about 45 degrees a numeral, to the 40 beside
// the top mark; the needle holds at the last row there.
#include "engine_dials.h"
#include "pictures.h"

#include <string>

namespace art {
namespace {

constexpr int kDialId = 5376;
constexpr int kNeedleId = 4608;

// Dial points of the needle table, and their values.
constexpr DialMark kRows[] = {{211, 38, 0}, {253, 72, 528}, {233, 239, 1500}, {190, 264, 1720}};

// The top mark, where the even part of the scale ends: the 40, just right of the top.
constexpr BearingMark kTopMark{4000, 364};

constexpr double kGreenFrom = 1500, kGreenTo = 2400;
constexpr double kYellowTo = 2600;                   // ends in a short green mark
constexpr double kRedMark = 2850;                    // between 28 and 29

BearingScale speed_scale() {
    std::vector<BearingMark> marks;
    for (const DialMark& row : kRows) {
        marks.push_back(table_mark(engine_dial::kPivotPixel, {row.x, row.y}, row.value));
    }
    marks.push_back(kTopMark);
    return BearingScale(engine_dial::kPivot, marks,
                        circle_track(engine_dial::kCentre, engine_dial::kScaleRadius));
}

void draw_dial(Canvas& c) {
    using namespace engine_dial;
    cairo_t* cr = c.cr();
    face(c, kDialId);
    const BearingScale scale = speed_scale();
    const Rgb white = colour::kMarking;

    // Colour arcs just outside the tick ring.
    scale.band(cr, kGreenFrom, kGreenTo, 0.0, 5.5, colour::kGreen);
    scale.band(cr, kGreenTo, kYellowTo, 0.0, 5.5, colour::kYellow);
    scale.tick(cr, kYellowTo, -9.0, 5.5, 3.0, colour::kGreen);
    scale.tick(cr, kRedMark, -13.0, 5.5, 4.0, colour::kRed);

    // A tick every 100, long at every 500; the top mark longest.
    for (int v = 100; v < 4000; v += 100) {
        const bool major = v % 500 == 0;
        scale.tick(cr, v, major ? -17.0 : -9.5, 0.6, major ? 3.0 : 1.5, white);
    }
    scale.tick(cr, kTopMark.value, -22.0, 5.5, 3.4, white);

    for (int v = 500; v <= 4000; v += 500) {
        scale.numeral(cr, v, std::to_string(v == 4000 ? 40 : v / 100), -33.0, style::kNumeral);
    }
    text(cr, "RPM", {kCentre.x, 104}, style::kLegend);
    text(cr, "HUNDREDS", {kCentre.x, 198}, style::kSmallLegend);
    boss(cr, kPivot, 11);
}

GaugeArt rpm_art(const char* module) {
    GaugeArt art{module, {}, {}};
    Picture dial = new_picture(kDialId, engine_dial::kSize, engine_dial::kSize);
    draw_dial(*dial.canvas);
    art.pictures.push_back(std::move(dial));

    Picture needle = new_picture(kNeedleId, engine_dial::kNeedleW, engine_dial::kNeedleH);
    engine_dial::long_needle(*needle.canvas);
    art.pictures.push_back(std::move(needle));

    for (int row = 0; row < 4; ++row) {
        art.proofs.push_back({"row" + std::to_string(row),
                              kDialId,
                              {{kNeedleId, engine_dial::kPivotPixel.x, engine_dial::kPivotPixel.y,
                                engine_dial::kNeedlePivotPixel.x, engine_dial::kNeedlePivotPixel.y,
                                kRows[row].x, kRows[row].y, true}},
                              {},
                              {}});
    }
    return art;
}

}  // namespace

GaugeArt rpm1_art() { return rpm_art("QKV_Vardo_RPM1"); }
GaugeArt rpm2_art() { return rpm_art("QKV_Vardo_RPM2"); }

}  // namespace art
