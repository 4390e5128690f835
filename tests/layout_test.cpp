// The window layout on the simulator's screen: the main window across the screen and its
// scale shared by windows without window_size; window_pos and window_size as fractions of
// the screen; the position anchors; size_mm with one value; the stacking order; and no
// overflow however large the numbers, only a one-line error past MAX_WINDOW_REACH.
#include "bench/core/panel_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using bench::extent;
using bench::window_facts;

constexpr extent SCREEN = {1024, 768};

std::vector<bench::window_place> lay_out(const std::string& text, std::vector<window_facts> facts = {},
                                         extent screen = SCREEN) {
    bench::panel_config c = bench::parse_panel_config(text, "my.cfg");
    facts.resize(c.windows.size());
    return bench::lay_out_windows(c, facts, screen);
}

void expect_rect(const pixel_box& r, int64_t x, int64_t y, int64_t w, int64_t h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

// Rounded as the layout rounds: each edge to the nearest pixel.
int64_t px(double v) { return std::llround(v); }

TEST(Layout, WindowsShareTheMainWindowsScale) {
    struct row {
        const char* what;
        std::string second;  // the second window's keys
        double main_width;   // the main window's size_mm width (height 400)
        double x, y, w, h;   // the second window's rectangle, before rounding
    };
    const double S = 1024;
    const row rows[] = {
        {"the same units: 1:1", "size_mm=330,560\nposition=2\n", 1024, S - 330, 0, 330, 560},
        {"a main window twice as wide: half the scale", "size_mm=330,560\nposition=2\n", 2048, S - 165, 0, 165, 280},
        {"a smaller main window: a larger scale", "size_mm=100,50\nposition=0\n", 512, 0, 0, 200, 100},
        {"its own ratio", "size_mm=330,560\nposition=2\nwindow_size_ratio=0.5\n", 1024, S - 165, 0, 165, 280},
        {"window_size: fractions of the screen, units stretched",
         "size_mm=330,560\nwindow_pos=0.68, 0.00\nwindow_size=0.32, 0.55\n", 1024, 0.68 * S, 0, 0.32 * S, 0.55 * 768},
        {"window_pos prevails over position", "size_mm=100,100\nposition=8\nwindow_pos=0.5,0.25\n", 1024, 512, 192, 100,
         100},
        {"no position: bottom centre", "size_mm=100,100\n", 1024, 462, 668, 100, 100},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto places =
            lay_out("[Window00]\nsize_mm=" + std::to_string(int(r.main_width)) + ",400\n[Window01]\n" + r.second);
        ASSERT_EQ(places.size(), 2u);
        double scale = S / r.main_width;
        expect_rect(places[0].rect, 0, px(768 - 400 * scale), 1024, px(768.0) - px(768 - 400 * scale));
        expect_rect(places[1].rect, px(r.x), px(r.y), px(r.x + r.w) - px(r.x), px(r.y + r.h) - px(r.y));
    }
}

TEST(Layout, PositionsAnchorTheWindowOnTheScreen) {
    const int64_t xs[] = {0, (1024 - 100) / 2, 1024 - 100}, ys[] = {0, (768 - 50) / 2, 768 - 50};
    for (int p = 0; p <= 8; ++p) {
        SCOPED_TRACE(p);
        auto places =
            lay_out("[Window00]\nsize_mm=1024,768\n[Window01]\nsize_mm=100,50\nposition=" + std::to_string(p) + "\n");
        expect_rect(places[1].rect, xs[p % 3], ys[p / 3], 100, 50);
    }
}

TEST(Layout, UnitsFromSizeBackgroundOrReach) {
    struct row {
        const char* what;
        std::string keys;
        window_facts facts;
        extent units;
    };
    // clang-format off
    const row rows[] = {
        {"size_mm with both values", "size_mm=800,300\n", {.bitmap = extent{100, 100}}, {800, 300}},
        {"one value: the height from the background's aspect", "size_mm=1024\n", {.bitmap = extent{800, 359}}, {1024, 460}},
        {"one value, no background: the gauges' reach", "size_mm=1024\n", {.boxes = {{10, 10, 100, 50}, {300, 200, 40, 40}}}, {1024, 240}},
        {"none: the background's size", "", {.bitmap = extent{330, 560}, .boxes = {{0, 0, 900, 900}}}, {330, 560}},
        {"none, no background: the reach", "", {.boxes = {{10, 10, 100, 50}, {300, 200, 40, 40}}}, {340, 240}},
        {"nothing at all", "", {}, {1, 1}},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        bench::panel_config c = bench::parse_panel_config("[Window00]\n" + r.keys, "my.cfg");
        EXPECT_EQ(bench::window_units(c.windows[0], r.facts), r.units);
    }
    // The main window's units across the screen, whatever they came from.
    auto places = lay_out("[Window00]\nsize_mm=1024\n", {{.bitmap = extent{800, 359}}});
    EXPECT_EQ(places[0].units, (extent{1024, 460}));
    expect_rect(places[0].rect, 0, 768 - 460, 1024, 460);
}

TEST(Layout, WindowsStackInNumberOrderZorderFirst) {
    auto places =
        lay_out("[Window03]\nzorder=2\n[Window00]\nsize_mm=10,10\n[Window01]\nzorder=-1\nvisible=0\n[Window02]\n");
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0].number, 0);
    EXPECT_EQ(places[0].order, 1);
    EXPECT_EQ(places[1].order, 0);
    EXPECT_EQ(places[2].order, 2);
    EXPECT_EQ(places[3].order, 3);
    EXPECT_FALSE(places[1].visible);
    EXPECT_TRUE(places[2].visible);
}

// Every number within the reader's limits lays out without overflow; a window reaching past
// MAX_WINDOW_REACH is one line naming it, never a wrapped number.
TEST(Layout, LargeNumbersLayOutOrStopAtTheLimit) {
    auto huge = lay_out("[Window00]\nsize_mm=1000000,1000000\n[Window01]\nsize_mm=1,1\n", {}, {8192, 8192});
    expect_rect(huge[0].rect, 0, 0, 8192, 8192);
    EXPECT_GE(huge[1].rect.width, 1) << "at least one pixel";
    struct row {
        std::string text;
        const char* error;
    };
    // clang-format off
    const row rows[] = {
        {"[Window00]\nsize_mm=100,100\n[Window01]\nsize_mm=100,1000000\n",
         "my.cfg:3: [Window01] reaches 10239232 pixels from the screen's corner, past the limit of 1048576"},  // its top: 768 - 1000000 * 1024 / 100
        {"[Window00]\nsize_mm=1,1\n[Window01]\nsize_mm=1000000,1\nposition=0\n", "[Window01] reaches 1024000000 pixels"},
        {"[Window00]\nwindow_pos=5000,0\n", "my.cfg:1: [Window00] reaches"},
        {"[Window00]\nwindow_size=-1000000,1\n", ""},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        if (!*r.error) {  // a window_size that cannot be read stands as absent
            EXPECT_NO_THROW(lay_out(r.text));
            continue;
        }
        try {
            lay_out(r.text);
            ADD_FAILURE() << "laid out";
        } catch (const bench::panel_config_error& e) {
            EXPECT_NE(std::string(e.what()).find(r.error), std::string::npos) << e.what();
        }
    }
}

TEST(Layout, GaugeBoxesOnTheirWindowAndOnTheScreen) {
    struct row {
        std::optional<int32_t> width, height;
        extent natural;
        pixel_box box;
    };
    const row rows[] = {
        {{}, {}, {302, 302}, {5, 6, 302, 302}},   // the gauge's own size
        {151, {}, {302, 302}, {5, 6, 151, 151}},  // a width alone keeps the aspect
        {249, {}, {498, 140}, {5, 6, 249, 70}},
        {340, {}, {498, 140}, {5, 6, 340, 96}},               // 95.6 rounds to 96
        {{}, 70, {498, 140}, {5, 6, 249, 70}},                // so does a height alone
        {100, 50, {302, 302}, {5, 6, 100, 50}},               // both: stretched
        {1000000, {}, {1, 16384}, {5, 6, 1000000, 1000000}},  // a worked-out side holds at the limit
    };
    for (const row& r : rows) {
        bench::gauge_placement p{.key = "gauge00", .x = 5, .y = 6, .width = r.width, .height = r.height};
        pixel_box b = bench::placed_box(p, r.natural);
        EXPECT_EQ(b.x, r.box.x);
        EXPECT_EQ(b.y, r.box.y);
        EXPECT_EQ(b.width, r.box.width);
        EXPECT_EQ(b.height, r.box.height);
    }
    bench::window_place stretched{.units = {330, 560}, .rect = {696, 0, 328, 422}};
    bench::screen_box s = bench::on_screen(stretched, {5, 150, 320, 158});
    EXPECT_DOUBLE_EQ(s.x, 696 + 5 * 328.0 / 330);
    EXPECT_DOUBLE_EQ(s.y, 150 * 422.0 / 560);
    EXPECT_DOUBLE_EQ(s.width, 320 * 328.0 / 330);
    EXPECT_DOUBLE_EQ(s.height, 158 * 422.0 / 560);
}

TEST(Layout, ScreenSizes) {
    EXPECT_EQ(bench::parse_screen("1024x768"), (extent{1024, 768}));
    EXPECT_EQ(bench::parse_screen("1920X1080"), (extent{1920, 1080}));
    EXPECT_EQ(bench::parse_screen("8192x1"), (extent{8192, 1}));
    for (const char* bad :
         {"", "1024", "1024x", "x768", "0x768", "8193x768", "1024x768x2", "-1x5", "1024 x 768", "1e3x768"}) {
        EXPECT_FALSE(bench::parse_screen(bad)) << bad;
    }
}

}  // namespace
