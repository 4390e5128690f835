// The bench's renderer: where needles point, which icon frame and where a slider is
// drawn, how text sits in its box, transparency, filtering and the night view, the
// panel picture, and the render command's checks. Native only: the renderer is.
#if !defined(_WIN32)

#include "bench/draw/panel.h"
#include "bench/draw/render.h"
#include "resource_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench::image_layer;
using bench::layer;
using bench::picture;
using bench::rgb;
using bench::text_layer;
using bench::view;
using test_env::running_gauge;

// Name of the test module, loaded from the fixture directory; every other gauge module in these
// tests comes from the gauge directory.
constexpr const char* FIXTURE = "QK_Test_Frame";
// Indexes into the vector that elements() returns for the fixture. They count from 0 while the
// renderer's warnings count from 1, so ICON (1) appears as "element #2" and SLIDER (4) as "element
// #5" in the expected messages.
enum fixture_element { FACE, ICON, NEEDLE, STRING, SLIDER };
constexpr uint32_t STRING_TOKEN = 38;
constexpr uint32_t FILL_TEXT_WORD = 0xF111F111;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// The width is widened to size_t before the multiplication, so the pixel count is not computed in
// 32 bits. Pixels are stored row by row: pixel (x, y) is at y * width + x, which the needle
// bitmaps below rely on.
bench::rgb_image solid(int32_t width, int32_t height, rgb colour) {
    return {.width = width, .height = height, .pixels = std::vector<rgb>(std::size_t(width) * height, colour)};
}

// Gives each frame its own colour, so one pixel tells which frame was drawn. Frame 0 is (20, 230,
// 90) and frame 7 is (230, 55, 90). The formula holds for 0 to 7; at 8 the red sum is 260 and no
// longer fits in a byte.
rgb frame_colour(int i) { return {static_cast<uint8_t>(20 + 30 * i), static_cast<uint8_t>(230 - 25 * i), 90}; }
constexpr rgb SLIDER_COLOUR = {200, 120, 40};

// Bitmaps for the fixture module: a grey face, eight coloured icon frames, a needle that is
// a line from its pivot outwards on the pivot's row, and a small slider.
bench::bitmap_set fixture_bitmaps() {
    bench::bitmap_set set("fixture bitmaps");
    set.add(256, solid(120, 60, {64, 64, 64}));
    // Frame n must have the id 4352 + n, since the icon test expects the element's own bitmap id
    // plus the frame number.
    for (int i = 0; i < 8; ++i) set.add(4352 + i, solid(4, 4, frame_colour(i)));
    // The needle starts out pure black, the transparent colour, so that only the white line on row
    // 2 of its five rows leaves ink when it is drawn.
    bench::rgb_image needle = solid(30, 5, {});
    for (int x = 0; x < 30; ++x) needle.pixels[2 * 30 + x] = {255, 255, 255};
    set.add(4608, needle);
    set.add(4864, solid(6, 4, SLIDER_COLOUR));
    return set;
}

// The fixture after its first two cycles (its icon shows frame 7 from the first pre-draw on).
struct fixture_run {
    running_gauge g{test_env::fixture_dir(), FIXTURE};
    fixture_run() {
        // The order matters: the gauge is initialized before its first cycle, and the tests read
        // the element values only after both cycles have run.
        g.gauge.initialize();
        g.gauge.update_cycle();
        g.gauge.update_cycle();
    }
    // Returned by value, so a test can overwrite value, x_value or y_value in its own vector and
    // hand that to the renderer, without driving the gauge to such a state.
    std::vector<bench::element_state> states() const { return g.gauge.elements(); }
};

// Finds the first image layer that came from the given element. The result points into the
// caller's vector, so that vector must outlive it. A null result means the renderer made no image
// layer for the element, which is how the tests recognise an icon or slider that is not drawn.
const image_layer* image_of(const std::vector<layer>& layers, std::size_t element) {
    for (const layer& l : layers) {
        if (const auto* image = std::get_if<image_layer>(&l); image && image->element == element) return image;
    }
    return nullptr;
}

// The counterpart of image_of for text layers, with the same rule: the pointer is good only as
// long as the vector passed in.
const text_layer* text_of(const std::vector<layer>& layers, std::size_t element) {
    for (const layer& l : layers) {
        if (const auto* text = std::get_if<text_layer>(&l); text && text->element == element) return text;
    }
    return nullptr;
}

// The smallest rectangle around the drawn pixels. The edges are inclusive, so a height is bottom -
// top + 1.
struct ink_box {
    // The box starts inside out, so the first inked pixel sets all four edges through min and max.
    // With no ink, right stays at -1, and that is what empty() tests.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    double alpha = 0;  // summed
    bool empty() const { return right < 0; }
};

ink_box ink_of(const picture& p) {
    ink_box box;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            // A pixel counts as ink as soon as its alpha is not zero, so faint blended edges widen
            // the box too.
            uint8_t a = p.pixel(x, y).a;
            if (a == 0) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
            // Summed in units of one fully opaque pixel, so two half-covered pixels weigh as much
            // as one whole one. The weight test compares strokes by this sum, which does not
            // depend on where the edges fall.
            box.alpha += a / 255.0;
        }
    }
    return box;
}

// The shorter way round between two bearings. For 350 and 10 the difference is 340 and the result
// min(340, 20) = 20. Multiples of 360 drop out, so an argument slightly below 0 or above 360 is
// fine.
double angle_between(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// The direction a drawn needle points, seen from its pivot: the alpha-weighted mean of
// the pixels farther out than the hub. A needle on an opaque ground of its own turns
// that ground with it: its pixels are weighted by how far they stand from the ground.
double drawn_bearing(const picture& p, pixel_point pivot, double hub_radius, std::optional<rgb> ground = {}) {
    // Sums of the offsets from the pivot, each weighted by its pixel's alpha. Their direction is
    // the bearing, so the sums need not be divided by the total weight.
    double sx = 0, sy = 0;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            double dx = x - pivot.x, dy = y - pivot.y;
            // Pixels near the pivot say little about direction and may belong to the hub's art, so
            // they are left out of the mean.
            if (std::hypot(dx, dy) < hub_radius) continue;
            picture::rgba px = p.pixel(x, y);
            double a = px.a / 255.0;
            // On an opaque ground, alpha is the same for needle and surround. The largest channel
            // difference from the ground colour is the weight instead, so ground pixels count for
            // nothing and the needle's contrasting pixels for most.
            if (ground) {
                a *= std::max({std::abs(px.r - ground->r), std::abs(px.g - ground->g), std::abs(px.b - ground->b)}) /
                     255.0;
            }
            sx += a * dx;
            sy += a * dy;
        }
    }
    // Screen y grows downwards, so -sy is the upward part, and passing sx first makes the angle
    // run clockwise from straight up. A line to the right gives 90; a line to the left gives -90,
    // which adding 360 and taking the remainder turns into 270.
    return std::fmod(std::atan2(sx, -sy) * 180.0 / M_PI + 360.0, 360.0);
}

// ---- Needles ----

TEST(NeedleRule, BearingIsClockwiseFromStraightUp) {
    struct row {
        pixel_point from, to;
        double bearing;  // as the dials are drawn, to the degree
    };
    // For the first row the offset is 33 to the left and 23 up, an angle of -55.1 degrees, so the
    // bearing is 304.9 and the table says 305. The last two rows pin the axes: right is 90 and
    // down is 180.
    const row rows[] = {
        {{59, 52}, {26, 29}, 305},   {{59, 52}, {59, 12}, 0},      {{59, 52}, {93, 29}, 56}, {{66, 74}, {79, 55}, 34},
        {{66, 74}, {87, 86}, 120},   {{66, 74}, {67, 103}, 178},   {{48, 74}, {49, 52}, 3},  {{50, 74}, {49, 52}, 357},
        {{150, 72}, {145, 24}, 354}, {{150, 152}, {64, 232}, 227}, {{10, 10}, {20, 10}, 90}, {{10, 10}, {10, 20}, 180},
    };
    for (const row& r : rows) {
        double b = bench::bearing_of(r.from, r.to);
        // The expected bearings are whole degrees, hence the half degree of tolerance. The two
        // checks after it hold the result to the range from 0 up to but not including 360.
        EXPECT_LT(angle_between(b, r.bearing), 0.5) << r.to.x << "," << r.to.y << " gives " << b;
        EXPECT_GE(b, 0.0);
        EXPECT_LT(b, 360.0);
    }
}

// Builds just enough of a needle for the bearing functions. The table is not copied: it points
// into the caller's vector, which must outlive the needle and must not be resized meanwhile.
needle_element needle_at(pixel_point position, std::vector<nonlinearity_row>& rows) {
    needle_element n{};
    n.header.kind = ELEMENT_NEEDLE;
    n.header.position = position;
    n.table = rows.data();
    n.table_rows = static_cast<uint32_t>(rows.size());
    return n;
}

TEST(NeedleRule, BetweenRowsLinearAndClockwiseBeyondThemHeld) {
    // The four tables cover different shapes: cht passes through straight up at its middle row,
    // subdial sweeps almost a full turn between two rows, fuel has values that fall from row to
    // row, and carb crosses north inside a span.
    std::vector<nonlinearity_row> cht = {{{26, 29}, 0, 0}, {{59, 12}, 200, 0}, {{93, 29}, 400, 0}};
    std::vector<nonlinearity_row> subdial = {{{150, 27}, 0, 0}, {{145, 24}, 1370, 0}};
    std::vector<nonlinearity_row> fuel = {{{79, 55}, 2000, 0}, {{87, 86}, 1000, 0}, {{67, 103}, 0, 0}};
    std::vector<nonlinearity_row> carb = {{{48, 104}, -60, 0}, {{25, 76}, 15, 0}, {{49, 52}, 80, 0}};
    needle_element n_cht = needle_at({59, 52}, cht), n_sub = needle_at({150, 72}, subdial);
    needle_element n_fuel = needle_at({66, 74}, fuel), n_carb = needle_at({48, 74}, carb);
    // Expected bearings are computed from the table's own points by bearing_of, which the test
    // above checks by itself. What is tested here is the choice of row and the interpolation.
    auto b = [](const needle_element& n, int row) { return bench::bearing_of(n.header.position, n.table[row].point); };
    struct probe {
        const char* what;
        const needle_element& needle;
        double value;
        double bearing;
    };
    // Worked through for cht, whose rows lie at 304.9, 0 and 55.9 degrees: 100 is halfway in the
    // first span, giving 332.4, and 250 is a quarter into the second, giving 14.0. For carb, 47.5
    // is halfway between 15 and 80, so the needle stands midway on the clockwise path from 265.0
    // through north to 2.6, at 313.8.
    const probe probes[] = {
        {"first row", n_cht, 0, b(n_cht, 0)},
        {"middle row", n_cht, 200, b(n_cht, 1)},
        {"halfway, through straight up", n_cht, 100, b(n_cht, 0) + (360 - b(n_cht, 0)) / 2},
        {"a quarter into the second span", n_cht, 250, b(n_cht, 2) / 4},
        {"below the table", n_cht, -50, b(n_cht, 0)},
        {"far above", n_cht, 1e300, b(n_cht, 2)},
        {"infinite", n_cht, INF, b(n_cht, 2)},
        {"minus infinite", n_cht, -INF, b(n_cht, 0)},
        {"a sub-dial's long way round", n_sub, 685, b(n_sub, 1) / 2},
        {"falling values", n_fuel, 1500, (b(n_fuel, 0) + b(n_fuel, 1)) / 2},
        {"falling values, above", n_fuel, 2500, b(n_fuel, 0)},
        {"falling values, below", n_fuel, -1, b(n_fuel, 2)},
        {"across north", n_carb, 47.5, std::fmod(b(n_carb, 1) + (b(n_carb, 2) + 360 - b(n_carb, 1)) / 2, 360)},
    };
    for (const probe& p : probes) {
        std::optional<double> got = bench::needle_bearing(p.needle, p.value);
        ASSERT_TRUE(got) << p.what;
        // Compared as angles, so that 0 and 360 count as equal. The tolerance can be tiny because
        // both sides rest on the same bearing_of values.
        EXPECT_LT(angle_between(*got, p.bearing), 1e-9) << p.what << ": " << *got << " for " << p.bearing;
    }
    // The two rows lie at 0 and about 354 degrees. The clockwise way makes half the value about
    // 177, while the short way back through north would give about 357, so this pair of limits
    // tells the two apart.
    EXPECT_LT(b(n_sub, 1) / 2, 180) << "the sub-dial's half value lies on the right-hand side";
    EXPECT_GT(b(n_sub, 1) / 2, 170);
    // A value that is not a number has no bearing, unlike the infinities above, which are held at
    // the end rows. A needle without a table has none either.
    EXPECT_FALSE(bench::needle_bearing(n_cht, NaN));
    needle_element no_table = needle_at({0, 0}, cht);
    no_table.table = nullptr;
    EXPECT_FALSE(bench::needle_bearing(no_table, 0));
}

// The fixture first, then every built module.
std::vector<std::string> native_modules() {
    std::vector<std::string> names = {FIXTURE};
    for (const auto& entry : std::filesystem::directory_iterator(test_env::gauge_dir())) {
        if (entry.path().extension() == ".so") names.push_back(entry.path().stem().string());
    }
    // A directory iterator promises no order, so the names are sorted to visit the modules in the
    // same order on each run. The fixture's name is sorted along with the rest.
    std::sort(names.begin(), names.end());
    return names;
}

// A needle bitmap for any pivot: a line on the pivot's row from just outside the hub.
bench::rgb_image line_needle(pixel_point pivot) {
    // The height is odd with the pivot's row in the middle. For a pivot at (5, 3) the image is 45
    // by 7, and the line runs along row 3 from x 9 to x 44.
    int32_t width = std::max(pivot.x, 0) + 40, height = 2 * std::max(pivot.y, 0) + 1;
    bench::rgb_image image = solid(width, height, {});
    for (int32_t x = std::max(pivot.x + 4, 0); x < width; ++x)
        image.pixels[std::size_t(pivot.y) * width + x] = {255, 255, 255};
    return image;
}

// At each row's value, every needle of every built module points at that row's dial point,
// as the renderer places it and as the drawn pixels show: with a plain line for a needle,
// and with the module's own needle bitmap where its .gau is at hand.
TEST(NeedleRule, EveryRowOfEveryBuiltModule) {
    int needles = 0;
    for (const std::string& name : native_modules()) {
        SCOPED_TRACE(name);
        running_gauge g(name == FIXTURE ? test_env::fixture_dir() : test_env::gauge_dir(), name);
        g.gauge.initialize();
        g.gauge.update_cycle();
        // Stays empty when the module has no shipped file. The plain-line checks still run for
        // such a module; those with its own needle art are skipped.
        std::optional<bench::bitmap_set> shipped;
        if (std::filesystem::exists(resource_files::shipped_file(name))) {
            shipped.emplace(bench::bitmap_set::from_module_file(resource_files::shipped_file(name)));
        }
        std::vector<bench::element_state> states = g.gauge.elements();
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (states[i].element->kind != ELEMENT_NEEDLE) continue;
            // The cast depends on the element being a needle, so it has to stay below the kind
            // check.
            const auto& needle = *reinterpret_cast<const needle_element*>(states[i].element);
            SCOPED_TRACE("element #" + std::to_string(i + 1));
            ++needles;
            ASSERT_GE(needle.table_rows, 2u);
            const pixel_point at = needle.header.position;
            // Adds up the clockwise steps from row to row, each between 0 and 360. Interpolation
            // runs clockwise in row order, so a table listed the wrong way round shows up here:
            // the cht table above sums to 111 degrees, but the same points reversed sum to about
            // 609.
            double sweep = 0;
            for (uint32_t r = 0; r + 1 < needle.table_rows; ++r) {
                sweep += std::fmod(bench::bearing_of(at, needle.table[r + 1].point) -
                                       bench::bearing_of(at, needle.table[r].point) + 360.0,
                                   360.0);
            }
            EXPECT_LT(sweep, 360.0) << "clockwise in row order, the table winds round the dial more than once";

            bench::bitmap_set lines("line needles");
            // The plain line is filed under the needle's own bitmap id, so the renderer picks it
            // up without any change to the element.
            lines.add(needle.header.bitmap_id, line_needle(needle.header.pivot));
            // Drawn by `bitmaps` at a value, or turned to a bearing.
            auto draw = [&](const bench::bitmap_set& bitmaps, double value, std::optional<double> bearing = {}) {
                // Works on a copy of this one element's state, so the picture holds nothing but
                // the needle and the other rows are not affected.
                std::vector<bench::element_state> one = {states[i]};
                one[0].value = value;
                std::ostringstream warnings;
                bench::renderer renderer(bitmaps, warnings);
                std::vector<layer> layers = renderer.layers(one, view::day);
                // Replaces the placement the renderer chose from the value with one at the given
                // bearing. The value then matters only in that it has to yield a layer; at()
                // throws if there is none.
                if (bearing) std::get<image_layer>(layers.at(0)).at = bench::needle_placement(needle, *bearing);
                return renderer.paint(layers, {400, 400});
            };
            // A needle drawn with shading on one side only leans a little even unturned; the
            // lean is the art's, so it is measured pointing right and taken off.
            double lean = 0;
            std::optional<rgb> ground;  // a needle bitmap without a transparent surround
            // The top left pixel stands for the surround. If it is pure black the surround is
            // transparent and alpha alone separates needle from ground; any other colour is taken
            // as the ground to weigh against.
            if (const bench::rgb_image* own = shipped ? shipped->find(needle.header.bitmap_id) : nullptr;
                own && own->width > 0 && own->height > 0 && own->at(0, 0) != rgb{}) {
                ground = own->at(0, 0);
            }
            if (shipped) {
                // Needle art lies along its pivot's row and points right, so at 90 degrees a
                // symmetrical needle reads 90. If the art reads 90.6, the lean is 0.6 and is taken
                // off each later reading. A lean of 1.5 degrees or more fails, since the art
                // itself is then off the row.
                lean = drawn_bearing(draw(*shipped, 0, 90.0), at, 8, ground) - 90.0;
                EXPECT_LT(std::fabs(lean), 1.5) << "the needle bitmap's line lies off its pivot's row";
            }
            for (uint32_t r = 0; r < needle.table_rows; ++r) {
                SCOPED_TRACE("row " + std::to_string(r));
                double expected = bench::bearing_of(at, needle.table[r].point);
                std::optional<double> placed = bench::needle_bearing(needle, needle.table[r].value);
                ASSERT_TRUE(placed);
                EXPECT_LT(angle_between(*placed, expected), 1e-9);

                // The line begins 4 pixels from the pivot and the hub radius here is 6, so the
                // measured part starts beyond the line's inner end.
                double line = drawn_bearing(draw(lines, needle.table[r].value), at, 6);
                EXPECT_LT(angle_between(line, expected), 0.5)
                    << "drawn line points at " << line << ", row at " << expected;
                if (shipped) {
                    // Taking off the lean can leave a bearing just below 0 for a needle pointing
                    // up; angle_between copes with that.
                    double own = drawn_bearing(draw(*shipped, needle.table[r].value), at, 8, ground) - lean;
                    EXPECT_LT(angle_between(own, expected), 0.5) << "its own needle points at " << own << " (lean "
                                                                 << lean << " taken off), row at " << expected;
                }
            }
        }
    }
    // Guards against a pass in which no needle was found and so nothing was checked.
    EXPECT_GT(needles, 0);
}

// ---- Icons and sliders ----

TEST(RenderIcon, DrawsFrameTruncOfItsValue) {
    fixture_run run;
    bench::bitmap_set bitmaps = fixture_bitmaps();
    std::ostringstream warnings;
    bench::renderer renderer(bitmaps, warnings);
    std::vector<bench::element_state> states = run.states();
    ASSERT_EQ(states[ICON].value, 7.0);

    struct row {
        double value;
        int frame;  // -1: none
    };
    // The value is cut towards zero before the range check, so -0.5 still draws frame 0 while -1
    // draws nothing. 8 is the first value past the last frame, and 1e12 does not fit in a 32-bit
    // integer.
    for (row r : {row{7, 7}, row{0, 0}, row{3.9, 3}, row{7.99, 7}, row{-0.5, 0}, row{8, -1}, row{-1, -1}, row{NaN, -1},
                  row{INF, -1}, row{1e12, -1}}) {
        SCOPED_TRACE(r.value);
        states[ICON].value = r.value;
        const std::vector<layer> layers = renderer.layers(states, view::day);  // kept: icon points into it
        const image_layer* icon = image_of(layers, ICON);
        if (r.frame < 0) {
            EXPECT_EQ(icon, nullptr);
            continue;
        }
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->bitmap_id, 4352 + r.frame);
        picture p = renderer.paint(renderer.layers(states, view::day), {120, 60});
        // The icon's top left corner is at (5, 5): that pixel has the frame's colour, while (4, 4)
        // still shows the grey face.
        EXPECT_EQ(p.pixel(5, 5), (picture::rgba{frame_colour(r.frame).r, frame_colour(r.frame).g, 90, 255}));
        EXPECT_EQ(p.pixel(4, 4), (picture::rgba{64, 64, 64, 255})) << "drawn at its position";
    }
    std::string text = warnings.str();
    // Five of the values above have no frame, yet one line is expected: the renderer warns once
    // for an element, with the wording of the first bad value, 8.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one warning line for the element:\n" << text;
    EXPECT_NE(text.find("QK_Test_Frame element #2 (icon 4352): frame 8 is outside 0 to 7; no frame drawn"),
              std::string::npos)
        << text;
}

TEST(RenderSlider, DisplacedByValueTimesScale) {
    fixture_run run;  // the slider at (90, 50), x scale 1, y scale -2
    bench::bitmap_set bitmaps = fixture_bitmaps();
    std::ostringstream warnings;
    bench::renderer renderer(bitmaps, warnings);
    std::vector<bench::element_state> states = run.states();
    struct row {
        double x, y;
        int32_t left, top;  // -1: not drawn
    };
    // The third row gives 90 - 4 = 86 and 50 + (-2.5 * -2) = 55. The fourth tests fractions: 50 -
    // 0.6 is 49.4 and lands on 49, so the displacement is not cut to a whole number before it is
    // added. One coordinate that is not finite is enough to leave the slider out.
    for (row r : {row{0, 0, 90, 50}, row{3, 5, 93, 40}, row{-4, -2.5, 86, 55}, row{0.4, 0.3, 90, 49},
                  row{NaN, 0, -1, -1}, row{0, INF, -1, -1}}) {
        SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y));
        states[SLIDER].x_value = r.x;
        states[SLIDER].y_value = r.y;
        std::vector<layer> layers = renderer.layers(states, view::day);
        const image_layer* slider = image_of(layers, SLIDER);
        if (r.left < 0) {
            EXPECT_EQ(slider, nullptr);
            continue;
        }
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->at.x0, r.left);
        EXPECT_EQ(slider->at.y0, r.top);
        picture p = renderer.paint(layers, {120, 60});
        EXPECT_EQ(p.pixel(r.left, r.top), (picture::rgba{SLIDER_COLOUR.r, SLIDER_COLOUR.g, SLIDER_COLOUR.b, 255}));
        // The neighbours to the left and above must differ, which makes (left, top) the slider's
        // corner and not merely a pixel inside it.
        EXPECT_NE(p.pixel(r.left - 1, r.top), p.pixel(r.left, r.top));
        EXPECT_NE(p.pixel(r.left, r.top - 1), p.pixel(r.left, r.top));
    }
    EXPECT_NE(warnings.str().find("element #5 (slider 4864): displacement"), std::string::npos) << warnings.str();
}

// The power quadrant's levers, placed by their token variables.
TEST(RenderSlider, PowerQuadrantLevers) {
    const std::string name = "QK_Vardo_PwrQuadr";
    if (!std::filesystem::exists(test_env::gauge_dir() / bench::module_file_name(name))) {
        GTEST_SKIP() << name << " is not built";
    }
    running_gauge g(test_env::gauge_dir(), name);
    // Both variables are set before the gauge is initialized, so initialization and both cycles
    // work with these values.
    g.host.variables().set_number(128, 16384);
    g.host.variables().set_number(396, 1.0);
    g.gauge.initialize();
    g.gauge.update_cycle();
    g.gauge.update_cycle();
    // Indexes from 0 into the gauge's elements; the trace below adds 1 to match the numbering in
    // the renderer's warnings.
    const std::size_t THROTTLE1 = 1, H_LEVER1 = 7;

    bench::bitmap_set plain("plain levers");  // each lever a solid block, so its top edge is its top row
    for (const bench::element_state& s : g.gauge.elements())
        plain.add(s.element->bitmap_id, solid(4, 4, {90, 90, 200}));
    std::ostringstream warnings;
    bench::renderer renderer(plain, warnings);
    std::vector<layer> layers = renderer.layers(g.gauge.elements(), view::day);
    struct lever {
        std::size_t element;
        int32_t left, top;
    };
    for (lever l : {lever{THROTTLE1, 60, 6}, lever{H_LEVER1, 103, 191}}) {
        SCOPED_TRACE(l.element + 1);
        const image_layer* slider = image_of(layers, l.element);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->at.x0, l.left);
        EXPECT_EQ(slider->at.y0, l.top);
        // Painted by itself, because ink_of would otherwise measure the other elements too. The
        // layer's computed corner and the pixels actually drawn are checked separately.
        std::vector<layer> alone = {*slider};
        ink_box ink = ink_of(renderer.paint(alone, {137, 225}));
        EXPECT_EQ(ink.top, l.top) << "top edge";
        EXPECT_EQ(ink.left, l.left);
    }
}

// ---- Text ----

text_layer text(std::string what, std::string family, int32_t height, int weight = 400) {
    // The box stands 10 pixels in and 8 down, and ends at x 310. On the 330 by 60 canvas of
    // paint_alone that leaves room on each side for the heights used here, so text that spilled
    // out of its box would show up in the ink box.
    return {.text = std::move(what),
            .family = std::move(family),
            .weight = weight,
            .colour = {255, 255, 255},
            .box = {10, 8, 300, height}};
}

picture paint_alone(const layer& l, bench::extent size = {330, 60}) {
    // A text layer uses no bitmap, so an empty set is enough.
    bench::bitmap_set none("none");
    std::ostringstream warnings;
    bench::renderer renderer(none, warnings);
    std::vector<layer> layers = {l};
    return renderer.paint(layers, size);
}

std::string installed_family(const std::string& family) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* wanted = pango_font_description_from_string(family.c_str());
    // When a family is missing, Pango may load a substitute instead of failing. The loaded font is
    // therefore asked for its own family, and a name other than the wanted one means the font is
    // not installed.
    PangoFont* font = pango_font_map_load_font(map, context, wanted);
    std::string found;
    if (font) {
        PangoFontDescription* got = pango_font_describe(font);
        // The family string belongs to the description, so it is copied into found before the
        // description is freed. The default font map belongs to Pango and is not released here,
        // unlike the context, the font and the descriptions.
        found = pango_font_description_get_family(got);
        pango_font_description_free(got);
        g_object_unref(font);
    }
    pango_font_description_free(wanted);
    g_object_unref(context);
    return found;
}

TEST(RenderText, FacesStandInThroughInstalledTwins) {
    struct row {
        const char* face;
        const char* family;
    };
    for (row r : {row{"Arial", "Liberation Sans"}, row{"Times New Roman", "Liberation Serif"},
                  row{"Quartz", "DSEG7 Classic"}}) {
        EXPECT_EQ(bench::font_family_for(r.face), r.family);
        EXPECT_EQ(installed_family(r.family), r.family) << "install fonts-liberation and fonts-dseg (tools/setup.sh)";
    }
}

// A character cell as high as the box: the digits fill most of it and stay inside it,
// from the box's left edge, in the fore colour, in every face the gauges name. The
// seven-segment face, which has no leading, stands 64 % of the box high, centred; it is
// tried at the 24 pixels the gauges give it, since at 12 its segments are under a pixel.
TEST(RenderText, DigitsFillTheirCellFromTheLeftEdge) {
    struct face_row {
        const char* face;
        int32_t heights[2];
    };
    for (face_row f :
         {face_row{"Arial", {12, 34}}, face_row{"Times New Roman", {12, 34}}, face_row{"Quartz", {24, 34}}}) {
        const char* face = f.face;
        for (int32_t height : f.heights) {
            SCOPED_TRACE(std::string(face) + " in " + std::to_string(height) + " pixels");
            text_layer t = text("8", bench::font_family_for(face), height);
            // Three different channel values, so that a swap of red and blue in the drawing would
            // be noticed.
            t.colour = {255, 128, 0};
            picture p = paint_alone(t);
            ink_box ink = ink_of(p);
            ASSERT_FALSE(ink.empty());
            EXPECT_GE(ink.top, t.box.y);
            EXPECT_LT(ink.bottom, t.box.y + height);
            EXPECT_GE(ink.bottom - ink.top + 1, height / 2) << "the digit is as tall as half its cell at least";
            if (std::string(face) == "Quartz") {
                // At a height of 24 the digit should be 15.36 pixels tall, so 15 or 16 rows of ink
                // pass.
                EXPECT_NEAR(ink.bottom - ink.top + 1, 0.64 * height, 1.0) << "a text face's digit height";
                // Compares the free rows above the ink with those below it. They may differ by
                // one, since an odd remainder cannot be split evenly.
                EXPECT_NEAR(ink.top - t.box.y, t.box.y + height - 1 - ink.bottom, 1.0) << "centred in the box";
            }
            EXPECT_GE(ink.left, t.box.x);
            // Leaves room for the blank space a digit has on its left: up to 7 pixels at a height
            // of 34.
            EXPECT_LE(ink.left, t.box.x + height / 5 + 1) << "drawn from the box's left edge";
            // The most opaque pixel of the digit. Edge pixels are blended and carry little colour
            // precision, so the fore colour is judged where the coverage is greatest, with 3
            // levels allowed for rounding.
            picture::rgba darkest_ink{};
            for (int y = ink.top; y <= ink.bottom; ++y) {
                for (int x = ink.left; x <= ink.right; ++x) {
                    if (p.pixel(x, y).a > darkest_ink.a) darkest_ink = p.pixel(x, y);
                }
            }
            EXPECT_GE(darkest_ink.a, 200);
            EXPECT_NEAR(darkest_ink.r, 255, 3);
            EXPECT_NEAR(darkest_ink.g, 128, 3);
            EXPECT_NEAR(darkest_ink.b, 0, 3);
        }
    }
}

TEST(RenderText, WeightAndClipping) {
    ink_box regular = ink_of(paint_alone(text("8888", "Liberation Sans", 34, 400)));
    ink_box bold = ink_of(paint_alone(text("8888", "Liberation Sans", 34, 700)));
    // Compares total coverage rather than width, since bold strokes may be heavier without the
    // text reaching much further.
    EXPECT_GT(bold.alpha, regular.alpha * 1.15) << "weight 700 draws heavier strokes than 400";

    // The line is far wider than its box, which covers columns 10 to 59. Ink must end between 55
    // and 59: the lower limit shows that the text is cut at the edge, not dropped or shrunk.
    text_layer long_line = text(std::string(200, 'W'), "Liberation Sans", 20);
    long_line.box.width = 50;
    ink_box clipped = ink_of(paint_alone(long_line));
    EXPECT_LE(clipped.right, long_line.box.x + 49) << "text stays inside its box";
    EXPECT_GE(clipped.right, long_line.box.x + 45);
}

// The fixture's string element: its buffer's text, its box, its colour and face.
TEST(RenderText, StringElementFromItsBuffer) {
    fixture_run run;
    run.g.host.variables().set_word(STRING_TOKEN, 0x88);
    // The string's text follows the token only after a cycle, so the update has to come between
    // setting the word and asking for the layers.
    run.g.gauge.update_cycle();
    bench::bitmap_set bitmaps = fixture_bitmaps();
    std::ostringstream warnings;
    bench::renderer renderer(bitmaps, warnings);
    std::vector<layer> layers = renderer.layers(run.states(), view::day);
    const text_layer* t = text_of(layers, STRING);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, "88");
    EXPECT_EQ(t->family, "Liberation Sans");
    EXPECT_EQ(t->weight, 400);
    EXPECT_EQ(t->colour, (rgb{255, 255, 255}));
    EXPECT_FALSE(t->back) << "black behind transparent text is the transparent colour";
    EXPECT_EQ(t->box.x, 60);
    EXPECT_EQ(t->box.y, 2);
    EXPECT_EQ(t->box.width, 50);
    EXPECT_EQ(t->box.height, 12);

    run.g.host.variables().set_word(STRING_TOKEN, FILL_TEXT_WORD);  // fills the whole buffer with W
    run.g.gauge.update_cycle();
    // The temporary vector of layers lives until the end of this full expression, so the pointer
    // from text_of is still good while paint_alone runs. The box covers columns 60 to 109 and rows
    // 2 to 13, and the canvas is wider so that an overrun would show.
    ink_box ink = ink_of(paint_alone(*text_of(renderer.layers(run.states(), view::day), STRING), {200, 60}));
    EXPECT_GE(ink.left, 60);
    EXPECT_LE(ink.right, 109);
    EXPECT_GE(ink.top, 2);
    EXPECT_LE(ink.bottom, 13);
}

// ---- Transparency, filtering, night ----

TEST(RenderImage, PureBlackIsTransparentUnderFlagOne) {
    bench::bitmap_set bitmaps("two pixels");
    bench::rgb_image image = solid(3, 1, {});
    image.pixels[1] = {255, 255, 255};
    image.pixels[2] = {1, 0, 0};  // near black stays opaque
    bitmaps.add(256, image);
    std::ostringstream warnings;
    bench::renderer renderer(bitmaps, warnings);
    for (bool transparent : {true, false}) {
        // Without the flag the black pixel is drawn as opaque black; the white and the near black
        // pixel come out the same either way.
        SCOPED_TRACE(transparent);
        std::vector<layer> layers = {image_layer{.bitmap_id = 256, .transparent = transparent}};
        picture p = renderer.paint(layers, {3, 1});
        EXPECT_EQ(p.pixel(0, 0), (transparent ? picture::rgba{} : picture::rgba{0, 0, 0, 255}));
        EXPECT_EQ(p.pixel(1, 0), (picture::rgba{255, 255, 255, 255}));
        EXPECT_EQ(p.pixel(2, 0), (picture::rgba{1, 0, 0, 255}));
    }
}

TEST(RenderImage, BilinearOnlyUnderItsFlag) {
    bench::bitmap_set bitmaps("a bar");
    bitmaps.add(4608, solid(24, 3, {255, 255, 255}));
    needle_element needle{};
    needle.header.position = {30, 30};
    needle.header.pivot = {0, 1};
    std::ostringstream warnings;
    bench::renderer renderer(bitmaps, warnings);
    // At 135 degrees the bar lies on a diagonal, so its edges cut through pixels. Blending must
    // then produce partial alpha, while nearest-pixel sampling takes each pixel whole or not at
    // all. About 17 pixels of reach each way from (30, 30) keep the bar on the canvas.
    for (bool bilinear : {false, true}) {
        SCOPED_TRACE(bilinear);
        std::vector<layer> layers = {
            image_layer{.bitmap_id = 4608, .at = bench::needle_placement(needle, 135), .bilinear = bilinear}};
        picture p = renderer.paint(layers, {60, 60});
        int partial = 0;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 60; ++x) partial += p.pixel(x, y).a > 0 && p.pixel(x, y).a < 255;
        }
        if (bilinear) {
            EXPECT_GT(partial, 10) << "edges blend";
        } else {
            EXPECT_EQ(partial, 0) << "nearest pixels only, alpha whole";
        }
    }
}

TEST(RenderNight, OnlyLuminousElementsStayLit) {
    struct row {
        uint32_t flags;
        double day, night;
    };
    // Between the first two rows only the 0x04 bit differs, and it raises the night light from
    // 0.15 to 0.3. With 0x4000 set the light stays at 1 whether or not 0x04 is set. By day the
    // flags make no difference.
    for (row r : {row{0x83, 1, 0.15}, row{0x87, 1, 0.3}, row{0x4083, 1, 1}, row{0x4087, 1, 1}}) {
        SCOPED_TRACE(r.flags);
        EXPECT_EQ(bench::light_of(r.flags, view::day), r.day);
        EXPECT_EQ(bench::light_of(r.flags, view::night), r.night);
    }
    fixture_run run;  // face 0x83; icon, string and slider 0x83 made bright; needle luminous
    bench::bitmap_set bitmaps = fixture_bitmaps();
    std::ostringstream warnings;
    bench::renderer renderer(bitmaps, warnings);
    std::vector<bench::element_state> states = run.states();
    // Pointing left keeps the needle on one row of pixels, clear of the points where the face and
    // the icon are sampled below.
    states[NEEDLE].value = 0;  // points at (10, 40): left, along the row y = 40
    std::vector<layer> night = renderer.layers(states, view::night);
    EXPECT_EQ(image_of(night, FACE)->light, 0.15);
    EXPECT_EQ(image_of(night, ICON)->light, 0.3);
    EXPECT_EQ(image_of(night, NEEDLE)->light, 1.0);
    EXPECT_EQ(text_of(night, STRING)->light, 0.3);
    picture p = renderer.paint(night, {120, 60});
    // 64 * 0.15 is 9.6, which rounds to 10. For the icon's red below it is 230 * 0.3 = 69.
    EXPECT_EQ(p.pixel(100, 5), (picture::rgba{10, 10, 10, 255})) << "the face, darkened";
    EXPECT_EQ(p.pixel(5, 5).r, static_cast<uint8_t>(std::lround(frame_colour(7).r * 0.3)));
    EXPECT_EQ(p.pixel(25, 40), (picture::rgba{255, 255, 255, 255})) << "the luminous needle, lit";
}

// ---- The panel ----

TEST(RenderPanel, GaugesAtOneToOneWithTheirNames) {
    bench::bitmap_set bitmaps("panel test");
    bitmaps.add(256, solid(50, 30, {250, 0, 0}));
    bitmaps.add(257, solid(700, 20, {0, 0, 250}));
    std::ostringstream warnings;
    bench::renderer renderer(bitmaps, warnings);
    std::vector<layer> red = {image_layer{.bitmap_id = 256}}, blue = {image_layer{.bitmap_id = 257}};
    picture a = renderer.paint(red, {50, 30}), b = renderer.paint(blue, {700, 20});
    // The items hold pointers to the pictures, so a and b must live until the panel is composed.
    // The same picture may appear more than once.
    std::vector<bench::panel_item> items = {{"Red", &a}, {"Blue", &b}, {"Red again", &a}};
    picture panel = bench::compose_panel(items, view::day);
    // Exact counts, 3000 red and 14000 blue, show that no gauge was scaled, cut off or covered by
    // another. The light pixels must come from the labels, since both gauge colours have channels
    // at 0.
    int reds = 0, blues = 0, light = 0;
    for (int y = 0; y < panel.height(); ++y) {
        for (int x = 0; x < panel.width(); ++x) {
            picture::rgba c = panel.pixel(x, y);
            reds += c == picture::rgba{250, 0, 0, 255};
            blues += c == picture::rgba{0, 0, 250, 255};
            light += c.r > 150 && c.g > 150 && c.b > 150;
        }
    }
    EXPECT_EQ(reds, 2 * 50 * 30);
    EXPECT_EQ(blues, 700 * 20);
    EXPECT_GT(light, 30) << "labels";
    EXPECT_GT(panel.height(), 2 * 30) << "three gauges do not fit one row of 1100 pixels";
}

// ---- The render command ----

struct command_result {
    // Stays at -1 when the command did not end by a normal exit, for example when a signal killed
    // it; no expected status equals that.
    int status = -1;
    std::string errors;
};

command_result bench_command(const std::string& arguments) {
    // The process id in the name keeps test processes that run at the same time from sharing one
    // file.
    std::filesystem::path errors =
        std::filesystem::temp_directory_path() / ("render_test_errors_" + std::to_string(::getpid()));
    // The directories are quoted for the shell but the arguments are not, so that the shell splits
    // them into words; they must not contain spaces or special characters of their own.
    std::string command = std::string(BENCH_PROGRAM) + " " + arguments + " --dir '" + test_env::gauge_dir().string() +
                          "' --gau '" + resource_files::shipped_dir().string() + "' >/dev/null 2>'" + errors.string() +
                          "'";
    int status = std::system(command.c_str());
    std::ifstream in(errors);
    // std::system returns a wait status, not the exit code, so the code has to be extracted, and
    // only after checking that the program exited normally.
    command_result result{.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                          .errors = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
    std::filesystem::remove(errors);
    return result;
}

TEST(RenderCommand, PointsOnTheGaugeAndPicturePaths) {
    if (!std::filesystem::exists(resource_files::shipped_file("QK_Tarn_Magnetos2"))) {
        GTEST_SKIP() << "no QK_Tarn_Magnetos2.gau in " << resource_files::shipped_dir() << ": run make first";
    }
    bench::bitmap_set bitmaps = bench::bitmap_set::from_module_file(resource_files::shipped_file("QK_Tarn_Magnetos2"));
    {
        running_gauge g(test_env::gauge_dir(), "QK_Tarn_Magnetos2");
        // The size fixes the limits used in the rows below: valid points run from 0,0 to 353,142,
        // so 353,142 is accepted while 354,10 and 10,143 are refused.
        bench::extent size = bench::size_of_gauge(g.module->gauge(), bitmaps);
        EXPECT_EQ(size.width, 354);
        EXPECT_EQ(size.height, 143);
    }
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("render_test_" + std::to_string(::getpid()));
    // Creates the working directory and, inside it, a directory whose name ends in .png. That one
    // passes the check on the ending and so reaches the check for a regular file.
    std::filesystem::create_directories(dir / "taken.png");
    const std::string out = (dir / "magnetos.png").string();
    struct row {
        std::string arguments;
        int status;
        const char* error;
    };
    // Refused commands exit with 2. The accepted one has an empty error text, which find() matches
    // at position 0 in any output, so for that row the status decides.
    const row rows[] = {
        {"render QK_Tarn_Magnetos2 --click 353,142 -o " + out, 0, ""},
        {"render QK_Tarn_Magnetos2 --click 354,10 -o " + out, 2,
         "point 354,10 is outside the gauge: it is 354 x 143 pixels"},
        {"render QK_Tarn_Magnetos2 --click 10,143 -o " + out, 2, "point 10,143 is outside the gauge"},
        {"render QK_Tarn_Magnetos2 --drag -1,5:10,10 -o " + out, 2, "point -1,5 is outside the gauge"},
        {"run QK_Tarn_Magnetos2 --hold 400,5,2", 2, "point 400,5 is outside the gauge"},
        {"render QK_Tarn_Magnetos2 -o " + (dir / "magnetos.txt").string(), 2, "must end in .png"},
        {"render QK_Tarn_Magnetos2 -o " + (dir / "missing" / "m.png").string(), 2, "does not exist; create it first"},
        {"render QK_Tarn_Magnetos2 -o " + (dir / "taken.png").string(), 2, "it exists and is not a regular file"},
        {"render QK_Tarn_Magnetos2", 2, "render needs the picture to write: -o FILE.png"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.arguments);
        command_result result = bench_command(r.arguments);
        EXPECT_EQ(result.status, r.status) << result.errors;
        EXPECT_NE(result.errors.find(r.error), std::string::npos) << result.errors;
        if (r.status != 0) {
            // A refusal is one line: a second message, or usage text after it, would fail here.
            EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
        }
    }
    // The picture is a PNG of the gauge's size; no temporary file is left beside it.
    std::ifstream png(out, std::ios::binary);
    // Zero-filled, so if the picture cannot be read the signature check fails instead of reading
    // undefined bytes.
    std::vector<unsigned char> head(24);
    png.read(reinterpret_cast<char*>(head.data()), 24);
    EXPECT_EQ(std::string(head.begin() + 1, head.begin() + 4), "PNG");
    // PNG numbers are big-endian. The 8-byte signature is followed by the header chunk's length
    // and type, 4 bytes each, so the width starts at byte 16 and the height at byte 20; 24 bytes
    // are enough for both.
    auto be32 = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
    EXPECT_EQ(be32(16), 354);
    EXPECT_EQ(be32(20), 143);
    int files = 0;
    // Counted after all the commands have run, so this also shows that the refused ones left no
    // magnetos.txt and did not create the missing directory.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 2) << "the picture and the directory named taken.png";
    std::filesystem::remove_all(dir);
}

}  // namespace

#endif
