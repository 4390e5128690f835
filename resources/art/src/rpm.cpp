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

constexpr int DIAL_ID = 5376;
constexpr int NEEDLE_ID = 4608;

// Dial points of the needle table, and their values.
constexpr dial_mark ROWS[] = {{211, 38, 0}, {253, 72, 528}, {233, 239, 1500}, {190, 264, 1720}};

// The top mark, where the even part of the scale ends: the 40, just right of the top.
constexpr bearing_mark TOP_MARK{4000, 364};

constexpr double GREEN_FROM = 1500, GREEN_TO = 2400;
constexpr double YELLOW_TO = 2600;  // ends in a short green mark
constexpr double RED_MARK = 2850;   // between 28 and 29

bearing_scale speed_scale() {
    std::vector<bearing_mark> marks;
    for (const dial_mark& row : ROWS) {
        marks.push_back(table_mark(engine_dial::PIVOT_PIXEL, {row.x, row.y}, row.value));
    }
    marks.push_back(TOP_MARK);
    return bearing_scale(engine_dial::PIVOT, marks, circle_track(engine_dial::CENTRE, engine_dial::SCALE_RADIUS));
}

void draw_dial(cairo_canvas& c) {
    using namespace engine_dial;
    cairo_t* cr = c.cr();
    face(c, DIAL_ID);
    const bearing_scale scale = speed_scale();
    const rgb white = colour::MARKING;

    // Colour arcs just outside the tick ring.
    scale.band(cr, GREEN_FROM, GREEN_TO, 0.0, 5.5, colour::GREEN);
    scale.band(cr, GREEN_TO, YELLOW_TO, 0.0, 5.5, colour::YELLOW);
    scale.tick(cr, YELLOW_TO, -9.0, 5.5, 3.0, colour::GREEN);
    scale.tick(cr, RED_MARK, -13.0, 5.5, 4.0, colour::RED);

    // A tick every 100, long at every 500; the top mark longest.
    for (int v = 100; v < 4000; v += 100) {
        const bool major = v % 500 == 0;
        scale.tick(cr, v, major ? -17.0 : -9.5, 0.6, major ? 3.0 : 1.5, white);
    }
    scale.tick(cr, TOP_MARK.value, -22.0, 5.5, 3.4, white);

    for (int v = 500; v <= 4000; v += 500) {
        scale.numeral(cr, v, std::to_string(v == 4000 ? 40 : v / 100), -33.0, style::NUMERAL);
    }
    text(cr, "RPM", {CENTRE.x, 104}, style::LEGEND);
    text(cr, "HUNDREDS", {CENTRE.x, 198}, style::SMALL_LEGEND);
    boss(cr, PIVOT, 11);
}

gauge_art rpm_art(const char* module) {
    gauge_art art{module, {}, {}};
    picture dial = new_picture(DIAL_ID, engine_dial::SIZE, engine_dial::SIZE);
    draw_dial(*dial.canvas);
    art.pictures.push_back(std::move(dial));

    picture needle = new_picture(NEEDLE_ID, engine_dial::NEEDLE_W, engine_dial::NEEDLE_H);
    engine_dial::long_needle(*needle.canvas);
    art.pictures.push_back(std::move(needle));

    for (int row = 0; row < 4; ++row) {
        art.proofs.push_back(
            {"row" + std::to_string(row),
             DIAL_ID,
             {{NEEDLE_ID, engine_dial::PIVOT_PIXEL.x, engine_dial::PIVOT_PIXEL.y, engine_dial::NEEDLE_PIVOT_PIXEL.x,
               engine_dial::NEEDLE_PIVOT_PIXEL.y, ROWS[row].x, ROWS[row].y, true}},
             {},
             {}});
    }
    return art;
}

}  // namespace

gauge_art rpm1_art() { return rpm_art("QKV_Vardo_RPM1"); }
gauge_art rpm2_art() { return rpm_art("QKV_Vardo_RPM2"); }

}  // namespace art
