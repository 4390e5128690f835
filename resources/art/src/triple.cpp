// Triple engine gauge (cylinder head temperature, carburettor air, fuel
// pressure): the face and its three needles, the same in the right-engine and
// left-engine modules.
#include "pictures.h"
#include "toolkit.h"

#include <cmath>
#include <numbers>

namespace art {
namespace {

constexpr int FACE_ID = 256;
constexpr int CHT_NEEDLE_ID = 4352;
constexpr int FUEL_NEEDLE_ID = 4608;
constexpr int CARB_NEEDLE_ID = 4864;

constexpr int FACE_SIZE = 112;
constexpr int CHT_NEEDLE_W = 25, CHT_NEEDLE_H = 3;
constexpr int HUB_NEEDLE_W = 29, HUB_NEEDLE_H = 10;

// Needle positions on the face (centres of rotation) and pivot offsets in the
// needle bitmaps.
struct pixel {
    int x, y;
};
constexpr pixel CHT_PIVOT{59, 52};
constexpr pixel FUEL_PIVOT{66, 74};
constexpr pixel CARB_PIVOT_RIGHT{50, 74};
constexpr pixel CARB_PIVOT_LEFT{48, 74};
constexpr pixel CHT_NEEDLE_OFFSET{-20, 2};
constexpr pixel FUEL_NEEDLE_OFFSET{5, 6};
constexpr pixel CARB_NEEDLE_OFFSET{6, 7};

// Dial points of the needle tables: the marks the needles point at.
constexpr dial_mark CHT_MARKS[] = {{26, 29, 0}, {59, 12, 200}, {93, 29, 400}};
constexpr dial_mark FUEL_MARKS[] = {{79, 55, 2000}, {87, 86, 1000}, {67, 103, 0}};
constexpr dial_mark CARB_MARKS[] = {{48, 104, -60}, {25, 76, 15}, {49, 52, 80}};

constexpr double CHT_REDLINE = 260;  // degrees Celsius
constexpr double CARB_ICING = 0;     // the yellow mark

// The face serves both modules, whose carburettor-air pivots lie two pixels
// apart; its scale is laid around the point between them.
constexpr pixel CARB_SCALE_CENTRE{49, 74};

// Pixel (x, y) covers [x, x+1) × [y, y+1): marks and pivots sit on centres.
point centre_of(pixel p) { return {p.x + 0.5, p.y + 0.5}; }

template <std::size_t N>
std::vector<dial_mark> on_centres(const dial_mark (&marks)[N]) {
    std::vector<dial_mark> out;
    for (const dial_mark& m : marks) out.push_back({m.x + 0.5, m.y + 0.5, m.value});
    return out;
}

constexpr point DIAL_CENTRE{56, 56};
constexpr double BEZEL_OUTER = 55.5;
constexpr double DIAL_RADIUS = 51.5;

const text_style NUMERAL{.size = 7.5, .bold = true};
const text_style SMALL_NUMERAL{.size = 6.5, .bold = true};
const text_style LEGEND{.size = 6.0, .bold = true, .letter_spacing = 0.3};

void draw_face(cairo_canvas& c) {
    cairo_t* cr = c.cr();
    plate(cr, {0, 0, FACE_SIZE, FACE_SIZE}, 4, colour::PLATE, 256);
    for (point p : {point{7, 7}, point{105, 7}, point{7, 105}, point{105, 105}}) {
        screw(cr, p, 3.6, (p.x < 50) == (p.y < 50) ? 40 : -25);
    }
    bezel(cr, DIAL_CENTRE, BEZEL_OUTER, DIAL_RADIUS);
    dial_face(cr, FACE_SIZE, FACE_SIZE, DIAL_CENTRE, DIAL_RADIUS, 1256);

    const rgb white = colour::MARKING;

    // Cylinder head temperature, along the top; ticks stand outward from the
    // line so that the needle tip, 45 px out, runs over them.
    const scale cht(centre_of(CHT_PIVOT), on_centres(CHT_MARKS));
    cht.line(cr, 0, 400, 0, 0.9, white);
    for (int v = 0; v <= 400; v += 50) {
        const bool major = v % 100 == 0;
        cht.tick(cr, v, -0.45, major ? 5.0 : 3.2, major ? 1.4 : 0.9, white);
    }
    cht.tick(cr, CHT_REDLINE, -0.45, 5.0, 1.8, colour::RED);
    cht.numeral(cr, 0, "0", -6.5, NUMERAL);
    cht.numeral(cr, 200, "200", -6.5, NUMERAL);
    cht.numeral(cr, 400, "400", -6.5, NUMERAL);
    text(cr, "CHT", {CHT_PIVOT.x + 0.5, 38.5}, LEGEND);

    // Side scales run close to the rim: their ticks stand inward.
    const scale fuel(centre_of(FUEL_PIVOT), on_centres(FUEL_MARKS));
    fuel.line(cr, 0, 2000, 0, 0.9, white);
    for (int v = 0; v <= 2000; v += 250) {
        const bool major = v % 1000 == 0;
        const bool half = v % 500 == 0;
        fuel.tick(cr, v, major ? -4.5 : half ? -3.2 : -2.0, 0.45, major ? 1.3 : 0.8, white);
    }
    fuel.numeral(cr, 0, "0", -8.0, SMALL_NUMERAL);
    fuel.numeral(cr, 1000, "10", -8.5, SMALL_NUMERAL);
    fuel.numeral(cr, 2000, "20", -7.5, SMALL_NUMERAL);
    text(cr, "FUEL", {95.5, 51.5}, LEGEND);
    text(cr, "PSI", {95.5, 59.5}, LEGEND);

    const scale carb(centre_of(CARB_SCALE_CENTRE), on_centres(CARB_MARKS));
    carb.line(cr, -60, 80, 0, 0.9, white);
    for (int v : {-60, -45, -30, -15, 30, 50, 65, 80}) {
        const bool major = v == -60 || v == 80 || v == 50;
        carb.tick(cr, v, major ? -4.0 : -2.5, 0.45, major ? 1.3 : 0.8, white);
    }
    carb.tick(cr, 15, -6.0, 0.45, 1.3, white);  // the long tick, level with the pivot
    carb.tick(cr, CARB_ICING, -4.0, 0.45, 1.8, colour::YELLOW);
    carb.numeral(cr, -60, "-60", -8.5, SMALL_NUMERAL);
    carb.numeral(cr, 0, "0", -8.0, SMALL_NUMERAL);
    carb.numeral(cr, 50, "50", -9.0, SMALL_NUMERAL);
    text(cr, "100", {40.0, 46.5}, SMALL_NUMERAL);
    text(cr, "C.AIR", {19.5, 50.5}, LEGEND);
    text(cr, "C\u00B0", {19.5, 58.5}, LEGEND);

    // Needle bosses.
    for (pixel p : {FUEL_PIVOT, CARB_SCALE_CENTRE}) {
        saved s(cr);
        const point q = centre_of(p);
        cairo_arc(cr, q.x, q.y, 5.0, 0, 2 * std::numbers::pi);
        set_colour(cr, rgb8(40, 40, 43));
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.15);
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
    }
    {
        saved s(cr);
        const point q = centre_of(CHT_PIVOT);
        cairo_arc(cr, q.x, q.y, 2.2, 0, 2 * std::numbers::pi);
        set_colour(cr, rgb8(70, 70, 74));
        cairo_fill(cr);
    }
}

point bitmap_pivot(pixel offset) { return {offset.x + 0.5, offset.y + 0.5}; }

gauge_art triple_art(const char* module, pixel carb_pivot) {
    gauge_art art{module, {}, {}};

    picture face = new_picture(FACE_ID, FACE_SIZE, FACE_SIZE);
    draw_face(*face.canvas);
    art.pictures.push_back(std::move(face));

    // A thin bar that starts 20 px out from its pivot: no hub.
    picture cht = new_picture(CHT_NEEDLE_ID, CHT_NEEDLE_W, CHT_NEEDLE_H);
    needle(cht.canvas->cr(), CHT_NEEDLE_W, bitmap_pivot(CHT_NEEDLE_OFFSET), {.root_width = 1.9, .tip_width = 1.2});
    art.pictures.push_back(std::move(cht));

    // Hub needles: the hub is centred on the pivot pixel; the bitmap's lower
    // edge limits its radius.
    picture fuel = new_picture(FUEL_NEEDLE_ID, HUB_NEEDLE_W, HUB_NEEDLE_H);
    needle(fuel.canvas->cr(), HUB_NEEDLE_W, bitmap_pivot(FUEL_NEEDLE_OFFSET),
           {.root_width = 2.2, .tip_width = 1.2, .hub_radius = 3.4});
    art.pictures.push_back(std::move(fuel));

    picture carb = new_picture(CARB_NEEDLE_ID, HUB_NEEDLE_W, HUB_NEEDLE_H);
    needle(carb.canvas->cr(), HUB_NEEDLE_W, bitmap_pivot(CARB_NEEDLE_OFFSET),
           {.root_width = 2.2, .tip_width = 1.2, .hub_radius = 2.8});
    art.pictures.push_back(std::move(carb));

    const char* names[] = {"row0", "row1", "row2"};
    for (int row = 0; row < 3; ++row) {
        art.proofs.push_back(
            {names[row],
             FACE_ID,
             {{CHT_NEEDLE_ID, double(CHT_PIVOT.x), double(CHT_PIVOT.y), double(CHT_NEEDLE_OFFSET.x),
               double(CHT_NEEDLE_OFFSET.y), CHT_MARKS[row].x, CHT_MARKS[row].y, true},
              {FUEL_NEEDLE_ID, double(FUEL_PIVOT.x), double(FUEL_PIVOT.y), double(FUEL_NEEDLE_OFFSET.x),
               double(FUEL_NEEDLE_OFFSET.y), FUEL_MARKS[row].x, FUEL_MARKS[row].y, true},
              {CARB_NEEDLE_ID, double(carb_pivot.x), double(carb_pivot.y), double(CARB_NEEDLE_OFFSET.x),
               double(CARB_NEEDLE_OFFSET.y), CARB_MARKS[row].x, CARB_MARKS[row].y, true}},
             {},
             {}});
    }
    return art;
}

}  // namespace

gauge_art triple_right_art() { return triple_art("QK_Vardo_TriploR", CARB_PIVOT_RIGHT); }
gauge_art triple_left_art() { return triple_art("QK_Vardo_TriploL", CARB_PIVOT_LEFT); }

}  // namespace art
