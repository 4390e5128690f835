// The autopilot panel: its declaration as the bench reads it, the six mode lights that
// show their variables as they stand, the three setting windows printed from single
// precision, and the twelve control areas, two of which the HDG HOLD area overlaps.
#include "bench/core/instance.h"
#include "click_check.h"
#include "declaration_check.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include "bench/draw/render.h"
#include "resource_files.h"

#include <sstream>
#endif

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using bench::key_event;
using test_env::running_gauge;

constexpr const char* AUTOPILOT = "QK_Tarn_AP_Pnl";
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// The lights: element index in the chain, and the variable that is its frame.
struct light_row {
    const char* name;
    std::size_t element;
    uint32_t token;
};
constexpr light_row LIGHTS[] = {
    {"A/P", 1, 103}, {"ALT", 2, 108}, {"NAV", 3, 105}, {"APP", 4, 112}, {"VS HOLD", 5, 119}, {"HDG HOLD", 6, 106},
};

// The windows, in chain order.
constexpr std::size_t ALT_WINDOW = 7, VS_WINDOW = 8, HDG_WINDOW = 9;
constexpr uint32_t ALT_SETTING = 109, VS_SETTING = 120, HDG_SETTING = 107;

// The control areas: place in the mouse-area list, and the event each sends.
struct control_row {
    const char* control;
    int area;
    uint32_t event;
    bool repeats;  // a stepping area, repeating while held
};
constexpr control_row CONTROLS[] = {
    {"A/P button", 2, 65580, false}, {"ALT button", 3, 65799, false}, {"NAV button", 4, 65729, false},
    {"APP button", 5, 65724, false}, {"ALT SET +", 6, 65892, true},   {"HDG +", 7, 65879, true},
    {"HDG -", 8, 65880, true},       {"HDG HOLD", 9, 65725, false},   {"ALT SET -", 10, 65893, true},
    {"wheel DN", 11, 65895, true},   {"wheel UP", 12, 65894, true},   {"VS HOLD", 13, 65890, false},
};
constexpr int HDG_UP_AREA = 7, HDG_DOWN_AREA = 8, HDG_HOLD_AREA = 9;

class Autopilot : public testing::Test {
protected:
    running_gauge g{test_env::gauge_dir(), AUTOPILOT};

    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    double frame(std::size_t element) const { return g.gauge.elements()[element].value; }
    std::string text(std::size_t element) const { return g.gauge.elements()[element].text; }
    const mouse_area& area(int index) const { return bench::mouse_list(g.gauge.gauge())[index]; }
    // The three windows after one cycle with every setting at `value`: ALT, VS, HDG.
    std::array<std::string, 3> windows_for(double value) {
        for (uint32_t token : {ALT_SETTING, VS_SETTING, HDG_SETTING}) g.host.variables().set_number(token, value);
        g.gauge.update_cycle();
        return {text(ALT_WINDOW), text(VS_WINDOW), text(HDG_WINDOW)};
    }
};

// ---- Declaration ----

TEST_F(Autopilot, DeclarationReadsAsDeclared) {
    using namespace declaration_check;
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, AUTOPILOT);

    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, 6144, {0, 0}, {0, 0}, 0x83}, {ELEMENT_ICON, 4352, {181, 68}, {0, 0}, 0x83},
        {ELEMENT_ICON, 4608, {208, 68}, {0, 0}, 0x83},      {ELEMENT_ICON, 4864, {181, 88}, {0, 0}, 0x83},
        {ELEMENT_ICON, 5120, {208, 88}, {0, 0}, 0x83},      {ELEMENT_ICON, 5632, {63, 81}, {0, 0}, 0x83},
        {ELEMENT_ICON, 5888, {249, 84}, {0, 0}, 0x83},      {ELEMENT_STRING, -1, {114, 61}, {0, 0}, 0x83},
        {ELEMENT_STRING, -1, {60, 61}, {0, 0}, 0x83},       {ELEMENT_STRING, -1, {250, 66}, {0, 0}, 0x83},
    };
    const icon_row icons[] = {{103, 2}, {108, 2}, {105, 2}, {112, 2}, {119, 2}, {106, 2}};
    const string_row strings[] = {
        {109, 188, 24, 0x0080FF, 0x000000, 0x000000, "Quartz", 100},
        {120, 242, 24, 0x0080FF, 0x000000, 0x000000, "Quartz", 100},
        {107, 52, 24, 0x0080FF, 0x000000, 0x000000, "Quartz", 100},
    };
    const area_row areas[] = {
        {MOUSE_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_TOOLTIP, {0, 0, 0, 0}, -1, 0},
        {MOUSE_CHILD, {182, 58, 23, 26}, 5, 0x20000000},
        {MOUSE_CHILD, {209, 58, 25, 29}, 5, 0x20000000},
        {MOUSE_CHILD, {182, 89, 22, 32}, 5, 0x20000000},
        {MOUSE_CHILD, {211, 88, 19, 33}, 5, 0x20000000},
        {MOUSE_CHILD, {136, 75, 17, 56}, 1, 0x20200000},
        {MOUSE_CHILD, {266, 79, 22, 43}, 1, 0x20200000},
        {MOUSE_CHILD, {242, 77, 20, 53}, 2, 0x20200000},
        {MOUSE_CHILD, {258, 85, 14, 53}, 5, 0x20000000},
        {MOUSE_CHILD, {111, 64, 21, 55}, 2, 0x20200000},
        {MOUSE_CHILD, {24, 37, 21, 43}, 2, 0x20200000},
        {MOUSE_CHILD, {21, 81, 24, 39}, 1, 0x20200000},
        {MOUSE_CHILD, {64, 81, 24, 23}, 5, 0x20000000},
        {MOUSE_END_OF_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_END_OF_LIST, {0, 0, 0, 0}, -1, 0},
    };
    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_icons(chain, 1, icons);
    expect_strings(chain, ALT_WINDOW, strings);
    expect_mouse_areas(header, areas, "Autopilot ");
    expect_boxes_end_at(chain, ALT_WINDOW, 302);
}

// ---- The lights ----

TEST_F(Autopilot, EachLightShowsItsOwnVariable) {
    start();
    for (const light_row& lit : LIGHTS) {
        SCOPED_TRACE(lit.name);
        for (const light_row& l : LIGHTS) g.host.variables().set_number(l.token, l.token == lit.token ? 1.0 : 0.0);
        g.gauge.update_cycle();
        for (const light_row& l : LIGHTS) {
            EXPECT_EQ(frame(l.element), l.token == lit.token ? 1.0 : 0.0) << l.name << " light";
        }
    }
}

// The frame is the variable as it stands: whatever the host holds goes back unchanged.
TEST_F(Autopilot, LightsReturnTheirVariableUnchanged) {
    start();
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    for (double v : {0.0, 1.0, 0.5, 2.0, -1.0, -0.0, 1e9, INF}) {
        SCOPED_TRACE(v);
        for (const light_row& l : LIGHTS) g.host.variables().set_number(l.token, v);
        g.gauge.update_cycle();
        for (const light_row& l : LIGHTS) {
            EXPECT_EQ(frame(l.element), v) << l.name;
            EXPECT_EQ(std::signbit(frame(l.element)), std::signbit(v)) << l.name;
            EXPECT_EQ(chain[l.element]->image_flags, 0x87u) << l.name << ": the update adds bright";
        }
    }
    for (const light_row& l : LIGHTS) g.host.variables().set_number(l.token, NaN);
    g.gauge.update_cycle();
    for (const light_row& l : LIGHTS) EXPECT_TRUE(std::isnan(frame(l.element))) << l.name;
}

// ---- The windows ----

struct window_row {
    double value;
    std::array<std::string, 3> shows;  // ALT "%05.0f", VS "%04.0f", HDG "%03.0f"
};

TEST_F(Autopilot, WindowsShowTheSettingsPaddedAndRounded) {
    const window_row rows[] = {
        {5000, {"05000", "5000", "5000"}},
        {12500, {"12500", "12500", "12500"}},
        {100000, {"100000", "100000", "100000"}},  // the width is a minimum
        {700, {"00700", "0700", "700"}},
        {90, {"00090", "0090", "090"}},
        {5, {"00005", "0005", "005"}},
        {0, {"00000", "0000", "000"}},
        {-500, {"-0500", "-500", "-500"}},  // a minus sign counts toward the width
        {-50, {"-0050", "-050", "-50"}},
        {-1500, {"-1500", "-1500", "-1500"}},
        {359.6, {"00360", "0360", "360"}},  // the formats round
        {359.4, {"00359", "0359", "359"}},
        {99.7, {"00100", "0100", "100"}},
        {-0.4, {"-0000", "-000", "-00"}},
        {-0.0, {"-0000", "-000", "-00"}},
        {1e-30, {"00000", "0000", "000"}},
        // Held in single precision first: 16777217 is 16777216 there.
        {16777217, {"16777216", "16777216", "16777216"}},
        {33554435, {"33554436", "33554436", "33554436"}},
        {1e10, {"10000000000", "10000000000", "10000000000"}},
    };
    start();
    for (const window_row& r : rows) {
        SCOPED_TRACE(testing::Message() << "setting " << r.value);
        EXPECT_EQ(windows_for(r.value), r.shows);
    }
}

// The runtime's own rules: an exact tie rounds away from zero, and a value that is not a
// finite number is printed in the runtime's form ("1.#QNAN", "1.#INF", "-1.#IND"), whose
// first figure is what a whole-number format keeps.
TEST_F(Autopilot, WindowsPrintTiesAndNonFiniteValuesAsTheRuntimeDoes) {
    const window_row rows[] = {
        {0.5, {"00001", "0001", "001"}},    {1.5, {"00002", "0002", "002"}},
        {2.5, {"00003", "0003", "003"}},    {-0.5, {"-0001", "-001", "-01"}},
        {-2.5, {"-0003", "-003", "-03"}},   {99999.5, {"100000", "100000", "100000"}},
        {NaN, {"00001", "0001", "001"}},    {-NaN, {"-0001", "-001", "-01"}},
        {INF, {"00001", "0001", "001"}},    {-INF, {"-0001", "-001", "-01"}},
        {1e300, {"00001", "0001", "001"}},  // beyond single precision: infinite there
        {-1e300, {"-0001", "-001", "-01"}},
    };
    start();
    for (const window_row& r : rows) {
        SCOPED_TRACE(testing::Message() << "setting " << r.value << (std::signbit(r.value) ? " (sign set)" : ""));
        EXPECT_EQ(windows_for(r.value), r.shows);
    }
}

// The longest text a single-precision value makes is the largest finite one's 39 figures
// and a sign; the element declares room for 16960 characters.
TEST_F(Autopilot, NoValueWritesPastTheBuffer) {
    start();
    const gauge_header& header = g.gauge.gauge();
    std::vector<element_header*> chain = bench::element_chain(header);
    for (double v : {double(FLT_MAX), -double(FLT_MAX), 1e300, -1e300, DBL_MAX, -DBL_MAX, 1e-320, NaN}) {
        SCOPED_TRACE(v);
        std::array<std::string, 3> texts = windows_for(v);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto& s = *reinterpret_cast<const string_element*>(chain[ALT_WINDOW + i]);
            EXPECT_LE(texts[i].size(), 40u);
            EXPECT_LT(texts[i].size(), bench::text_capacity(s));
        }
    }
    std::array<std::string, 3> largest = windows_for(FLT_MAX);
    for (const std::string& t : largest) {
        EXPECT_EQ(t.size(), 39u);
        EXPECT_EQ(t.substr(0, 16), "3402823466385288") << t;
    }
    EXPECT_EQ(windows_for(-FLT_MAX)[0].substr(0, 17), "-3402823466385288");
}

TEST_F(Autopilot, WindowsAreBrightAndReturnZero) {
    start();
    windows_for(1234);
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    EXPECT_EQ(chain[0]->image_flags, 0x83u) << "the face has no callback";
    for (std::size_t i : {ALT_WINDOW, VS_WINDOW, HDG_WINDOW}) {
        SCOPED_TRACE(testing::Message() << "element #" << i + 1);
        EXPECT_EQ(chain[i]->image_flags, 0x87u);
        EXPECT_EQ(g.gauge.elements()[i].value, 0.0);
    }
    EXPECT_EQ(text(ALT_WINDOW), "01234");
    EXPECT_EQ(text(VS_WINDOW), "1234");
    EXPECT_EQ(text(HDG_WINDOW), "1234");
}

// ---- The control areas ----

TEST_F(Autopilot, EachAreaSendsExactlyItsEventWithValueZero) {
    start();
    for (const control_row& c : CONTROLS) {
        SCOPED_TRACE(c.control);
        // Where the HDG HOLD area overlaps its neighbours the earlier area takes the click.
        click_check::expect_area_sends(g.gauge, g.host, c.area, c.event, click_check::overlaps::earlier_area_wins);
    }
}

TEST_F(Autopilot, SteppingAreasRepeatWhileHeldButtonsDoNot) {
    start();
    for (const control_row& c : CONTROLS) {
        SCOPED_TRACE(c.control);
        const pixel_box& box = area(c.area).box;
        const pixel_point middle{box.x + box.width / 2, box.y + box.height / 2};
        g.host.clear_key_events();
        bench::mouse_report hit = g.gauge.hold(middle, 3);
        int calls = c.repeats ? 4 : 1;
        EXPECT_EQ(hit.calls, calls);
        EXPECT_EQ(g.host.key_events(), std::vector<key_event>(static_cast<std::size_t>(calls), key_event{c.event, 0}));
    }
}

// The HDG HOLD area overlaps the HDG - area in x 258 to 261 and the HDG + area in x 266
// to 271; the bench, as the host, gives a click to the first area in list order that
// holds it, so those strips step the heading and only x 262 to 265, and the rows below
// the - and + areas, reach HOLD.
TEST_F(Autopilot, OverlapStripsGoToTheEarlierArea) {
    start();
    struct strip_row {
        const char* strip;
        int32_t x0, x1, y0, y1;  // inclusive
        int area;
    };
    const strip_row strips[] = {
        {"over HDG -", 258, 261, 85, 129, HDG_DOWN_AREA},
        {"over HDG +", 266, 271, 85, 121, HDG_UP_AREA},
        {"HOLD alone, between", 262, 265, 85, 137, HDG_HOLD_AREA},
        {"HOLD alone, below HDG -", 258, 261, 130, 137, HDG_HOLD_AREA},
        {"HOLD alone, below HDG +", 266, 271, 122, 137, HDG_HOLD_AREA},
    };
    for (const strip_row& s : strips) {
        SCOPED_TRACE(s.strip);
        for (int32_t y = s.y0; y <= s.y1; ++y) {
            for (int32_t x = s.x0; x <= s.x1; ++x) {
                ASSERT_EQ(g.gauge.area_at({x, y}).index, s.area) << x << "," << y;
            }
        }
        g.host.clear_key_events();
        g.gauge.click({(s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2});
        const uint32_t sends = s.area == HDG_DOWN_AREA ? 65880 : s.area == HDG_UP_AREA ? 65879 : 65725;
        EXPECT_EQ(g.host.key_events(), (std::vector<key_event>{{sends, 0}}));
    }

    // Those are the only overlaps in the list: every other pair of child areas is apart.
    std::span<mouse_area> list = bench::mouse_list(g.gauge.gauge());
    std::vector<std::pair<int, int>> overlapping;
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            if (list[i].type != MOUSE_CHILD || list[j].type != MOUSE_CHILD) continue;
            const pixel_box &a = list[i].box, &b = list[j].box;
            if (a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height) {
                overlapping.emplace_back(static_cast<int>(i), static_cast<int>(j));
            }
        }
    }
    EXPECT_EQ(overlapping,
              (std::vector<std::pair<int, int>>{{HDG_UP_AREA, HDG_HOLD_AREA}, {HDG_DOWN_AREA, HDG_HOLD_AREA}}));
}

TEST_F(Autopilot, ClicksOutsideTheAreasDoNothing) {
    start();
    const pixel_point points[] = {
        {150, 10},   // the black band
        {85, 70},    // the VS window
        {160, 70},   // the ALT window
        {270, 75},   // the HDG window, above the knob's areas
        {244, 44},   // the AUTOPILOT legend
        {10, 130},   // the lower left corner
        {206, 100},  // between the NAV and APP buttons
        {299, 136},  // the lower right corner
    };
    for (pixel_point p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(g.gauge.click(p).calls, 0);
    }
    EXPECT_TRUE(g.host.key_events().empty());
}

// All state is the host's: a click only asks the simulation, and the lights and windows
// change when the host's variables do.
TEST_F(Autopilot, ClicksChangeNothingThemselves) {
    start();
    g.host.variables().set_number(103, 1);
    g.host.variables().set_number(ALT_SETTING, 6500);
    g.host.variables().set_number(VS_SETTING, 500);
    g.host.variables().set_number(HDG_SETTING, 270);
    g.gauge.update_cycle();
    const std::vector<bench::element_state> before = g.gauge.elements();
    for (const control_row& c : CONTROLS) {
        const pixel_box& box = area(c.area).box;
        g.gauge.hold({box.x + box.width / 2, box.y + box.height / 2}, 2);
        g.gauge.update_cycle();
    }
    EXPECT_EQ(g.host.key_events().size(), 6u * 3 + 6u) << "six stepping areas held for two repeats, six push areas";
    const std::vector<bench::element_state>& after = g.gauge.elements();
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "element #" << i + 1);
        EXPECT_EQ(after[i].value, before[i].value);
        EXPECT_EQ(after[i].text, before[i].text);
    }
    EXPECT_EQ(g.host.variables().number(ALT_SETTING), 6500.0);
    g.host.variables().set_number(ALT_SETTING, 6600);  // the simulation took the step
    g.gauge.update_cycle();
    EXPECT_EQ(text(ALT_WINDOW), "06600");
}

#if !defined(_WIN32)
// ---- As the bench draws it ----

class AutopilotDrawn : public Autopilot {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(resource_files::shipped_file(AUTOPILOT))) {
            GTEST_SKIP() << "no " << AUTOPILOT << ".gau in " << resource_files::shipped_dir() << ": run make first";
        }
        bitmaps.emplace(bench::bitmap_set::from_module_file(resource_files::shipped_file(AUTOPILOT)));
        start();
    }
    bench::picture drawn() {
        std::ostringstream warnings;
        bench::renderer renderer(*bitmaps, warnings);
        bench::picture p = renderer.draw(g.gauge, bench::view::day);
        EXPECT_TRUE(warnings.str().empty()) << warnings.str();
        return p;
    }
    // The first `count` elements drawn: the face alone, or the face and the six lights.
    bench::picture first_elements(std::size_t count) {
        std::ostringstream warnings;
        bench::renderer renderer(*bitmaps, warnings);
        std::vector<bench::layer> layers = renderer.layers(g.gauge.elements(), bench::view::day);
        layers.resize(count);
        return renderer.paint(layers, {300, 137});
    }
    std::optional<bench::bitmap_set> bitmaps;
};

struct ink_box {
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// The settings' orange (0x0080FF as the host reads a colour: red 255, green 128, blue 0)
// where it is drawn at full strength within `area`.
ink_box orange_in(const bench::picture& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ink_box box;
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            bench::picture::rgba c = p.pixel(x, y);
            if (c.r < 200 || c.b > 60 || std::abs(c.g - c.r / 2) > 30) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// Each setting stands in orange inside its own window, short of the next control: the
// windows lie where the string boxes put the digits.
TEST_F(AutopilotDrawn, SettingsStandOrangeInsideTheirWindows) {
    struct window_row {
        const char* window;
        uint32_t token;
        double value;
        int32_t left, top, right, bottom;  // the window's glass, inclusive
    };
    const window_row rows[] = {
        {"VS", VS_SETTING, 700, 58, 63, 110, 82},
        {"VS, negative", VS_SETTING, -500, 58, 63, 110, 82},
        {"ALT", ALT_SETTING, 35000, 114, 63, 177, 82},
        {"HDG", HDG_SETTING, 360, 248, 68, 288, 87},
    };
    for (const window_row& r : rows) {
        SCOPED_TRACE(r.window);
        for (uint32_t token : {ALT_SETTING, VS_SETTING, HDG_SETTING}) g.host.variables().set_number(token, 0);
        g.host.variables().set_number(r.token, r.value);
        g.gauge.update_cycle();
        bench::picture p = drawn();
        ink_box ink = orange_in(p, 0, 0, 300, 137);
        ASSERT_FALSE(ink.empty());
        // All three windows show figures; find this one's within its glass and nothing beyond.
        ink_box own = orange_in(p, r.left, r.top, r.right + 1, r.bottom + 1);
        ASSERT_FALSE(own.empty());
        ink_box around = orange_in(p, r.left - 3, r.top - 3, r.right + 4, r.bottom + 4);
        EXPECT_EQ(around.left, own.left);
        EXPECT_EQ(around.right, own.right);
        EXPECT_EQ(around.top, own.top);
        EXPECT_EQ(around.bottom, own.bottom);
        EXPECT_GE(own.bottom - own.top + 1, 13) << "the figures stand about 64 % of the 24-pixel box";
        EXPECT_LE(own.bottom - own.top + 1, 17);
    }
}

// With every light off the icons show their controls as the face has them; lit, the
// button or knob centre glows green.
TEST_F(AutopilotDrawn, LightsCoverTheirControlsAndLightGreen) {
    for (const light_row& l : LIGHTS) g.host.variables().set_number(l.token, 0);
    g.gauge.update_cycle();
    const bench::picture face = first_elements(1), unlit = first_elements(1 + std::size(LIGHTS));
    long total = 0;
    int far_off = 0;
    for (int32_t y = 0; y < 137; ++y) {
        for (int32_t x = 0; x < 300; ++x) {
            const bench::picture::rgba a = face.pixel(x, y), b = unlit.pixel(x, y);
            const int d = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            total += d;
            far_off += d > 30 ? 1 : 0;
        }
    }
    EXPECT_EQ(far_off, 0) << "pixels where an unlit icon shows its control otherwise than the face";
    EXPECT_LT(double(total) / (300 * 137), 0.5) << "the mean difference, face against unlit icons";

    struct centre_row {
        const char* light;
        pixel_point centre;
    };
    const centre_row centres[] = {
        {"A/P", {194, 77}}, {"ALT", {221, 77}},    {"NAV", {194, 97}},
        {"APP", {221, 97}}, {"VS HOLD", {75, 93}}, {"HDG HOLD", {265, 101}},
    };
    for (std::size_t i = 0; i < std::size(LIGHTS); ++i) {
        SCOPED_TRACE(LIGHTS[i].name);
        for (const light_row& l : LIGHTS) g.host.variables().set_number(l.token, l.token == LIGHTS[i].token ? 1 : 0);
        g.gauge.update_cycle();
        bench::picture p = drawn();
        // Beside a button's legend, or on a knob's cap.
        pixel_point at = centres[i].centre;
        if (i < 4) at.x -= 9;
        const bench::picture::rgba lit = p.pixel(at.x, at.y), off = unlit.pixel(at.x, at.y);
        EXPECT_GT(lit.g, 170);
        EXPECT_GT(lit.g, lit.r + 50);
        EXPECT_GT(lit.g, lit.b + 50);
        EXPECT_LT(std::abs(off.g - off.r), 20) << "unlit, it is grey";
    }
}
#endif

}  // namespace
