// The power quadrant: its declaration as the bench reads it, the eight levers
// drawn from their host variables, and the six strips that send a lever value for the
// height of each click and of each point of a drag.
#include "bench/core/instance.h"
#include "declaration_check.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using bench::key_event;
using test_env::running_gauge;

constexpr const char* QUADRANT = "QK_Vardo_PwrQuadr";
constexpr std::size_t H_LEVER1 = 7;                   // element #8, the one that never turns bright
constexpr double THROTTLE_SCALE = -0.00250244140625;  // -41/16384

// A strip: its place in the mouse-area list, and what its callback sends.
struct strip_row {
    const char* lever;
    int area;
    uint32_t event;
    int32_t k;
    int32_t base;
    int32_t height;
    int32_t top_value;  // the value sent at y = 0
};
const strip_row STRIPS[] = {
    {"throttle 1", 2, 65820, 139, 118, 118, 16402},  {"throttle 2", 3, 65821, 147, 111, 111, 16317},
    {"propeller 1", 4, 65923, 100, 100, 100, 10000}, {"propeller 2", 5, 65924, 123, 123, 123, 15129},
    {"mixture 1", 6, 65919, 298, 55, 57, 16390},     {"mixture 2", 7, 65920, 288, 57, 57, 16416},
};

key_event sent(uint32_t event, int32_t value) { return {event, static_cast<uint32_t>(value)}; }

class PowerQuadrant : public testing::Test {
protected:
    running_gauge g{test_env::gauge_dir(), QUADRANT};

    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    const mouse_area& area(int index) const { return bench::mouse_list(g.gauge.gauge())[index]; }
    // A point of the strip, y rows down from its top edge, in its middle column.
    pixel_point in_strip(const strip_row& s, int32_t y) const {
        const pixel_box& box = area(s.area).box;
        return {box.x + box.width / 2, box.y + y};
    }
    // Where the host draws a slider's top edge: its position plus value times scale.
    double drawn_top(std::size_t element) const {
        const auto& slider = declaration_check::as<slider_element>(g.gauge.elements()[element].element);
        return slider.header.position.y + g.gauge.elements()[element].y_value * slider.y_scale;
    }
};

// ---- Declaration ----

TEST_F(PowerQuadrant, DeclarationAsPublished) {
    using namespace declaration_check;
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, QUADRANT);

    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, 256, {0, 0}, {0, 0}, 0x4083}, {ELEMENT_SLIDER, 4352, {60, 47}, {0, 0}, 0x4083},
        {ELEMENT_SLIDER, 4608, {75, 47}, {0, 0}, 0x4083},    {ELEMENT_SLIDER, 4864, {20, 78}, {0, 0}, 0x4083},
        {ELEMENT_SLIDER, 5120, {40, 76}, {0, 0}, 0x4083},    {ELEMENT_SLIDER, 5376, {52, 143}, {0, 0}, 0x4083},
        {ELEMENT_SLIDER, 5632, {84, 143}, {0, 0}, 0x4083},   {ELEMENT_SLIDER, 5888, {103, 176}, {0, 0}, 0x4083},
        {ELEMENT_SLIDER, 6144, {112, 177}, {0, 0}, 0x4083},
    };
    const slider_row sliders[] = {
        {128, THROTTLE_SCALE}, {163, THROTTLE_SCALE}, {559, -42.0}, {569, -42.0},
        {560, -40.0},          {570, -40.0},          {396, 15.0},  {435, 15.0},
    };
    const area_row areas[] = {
        {MOUSE_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_TOOLTIP, {0, 0, 0, 0}, -1, 0},
        {MOUSE_CHILD, {66, 49, 11, 118}, 5, 0x20800000},
        {MOUSE_CHILD, {84, 54, 7, 111}, 5, 0x20800000},
        {MOUSE_CHILD, {27, 41, 12, 100}, 5, 0x20800000},
        {MOUSE_CHILD, {45, 43, 11, 123}, 5, 0x20800000},
        {MOUSE_CHILD, {59, 128, 7, 57}, 5, 0x20800000},
        {MOUSE_CHILD, {91, 129, 9, 57}, 5, 0x20800000},
        {MOUSE_END_OF_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_END_OF_LIST, {0, 0, 0, 0}, -1, 0},
    };
    EXPECT_EQ(THROTTLE_SCALE, -41.0 / 16384);
    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_sliders(chain, 1, sliders);
    expect_mouse_areas(header, areas, "Power Quadrant");
}

// ---- The levers ----

TEST_F(PowerQuadrant, EachLeverShowsItsVariableUnchanged) {
    struct lever_row {
        uint32_t token;
        double value;
    };
    const lever_row levers[] = {
        {128, 16384}, {163, 8192.5}, {559, 0.25}, {569, 1.0}, {560, -0.5}, {570, 0.75}, {396, 1.0}, {435, 0.125},
    };
    start();
    for (const lever_row& l : levers) g.host.variables().set_number(l.token, l.value);
    g.gauge.update_cycle();
    for (std::size_t i = 0; i < std::size(levers); ++i) {
        SCOPED_TRACE(testing::Message() << "element #" << i + 2);
        EXPECT_EQ(g.gauge.elements()[i + 1].y_value, levers[i].value);
        EXPECT_EQ(g.gauge.elements()[i + 1].x_value, 0.0) << "no horizontal source";
    }
    for (const lever_row& l : levers) {
        g.host.variables().set_number(l.token, std::numeric_limits<double>::quiet_NaN());
    }
    g.gauge.update_cycle();
    for (std::size_t i = 0; i < std::size(levers); ++i) {
        EXPECT_TRUE(std::isnan(g.gauge.elements()[i + 1].y_value)) << "element #" << i + 2;
    }
}

TEST_F(PowerQuadrant, LeversAreDrawnFromTheirVariables) {
    start();
    for (std::size_t i = 1; i < g.gauge.elements().size(); ++i) {
        EXPECT_EQ(drawn_top(i), g.gauge.elements()[i].element->position.y)
            << "every variable 0: each lever at its declared position";
    }
    g.host.variables().set_number(128, 16384);
    g.host.variables().set_number(396, 1.0);
    g.gauge.update_cycle();
    EXPECT_EQ(drawn_top(1), 6.0) << "throttle 1, 41 pixels up";
    EXPECT_EQ(drawn_top(H_LEVER1), 191.0) << "H lever of engine 1, 15 pixels down";
}

// Engine 1's H lever leaves its image flags alone; every other lever turns bright.
TEST_F(PowerQuadrant, AllButEngineOnesHLeverAreBright) {
    start();
    g.gauge.update_cycle();
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    EXPECT_EQ(chain[0]->image_flags, 0x4083u) << "the quadrant has no callback";
    for (std::size_t i = 1; i < chain.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "element #" << i + 1);
        EXPECT_EQ(chain[i]->image_flags, i == H_LEVER1 ? 0x4083u : 0x4087u);
    }
}

// Each of the sixteen callbacks, called alone, returns its own source record's value as the
// host left it, bit for bit, and never the other axis's: the horizontal ones too, whose
// source is none, so the host never refreshes their record. All but engine 1's H lever
// turn their element bright.
TEST_F(PowerQuadrant, EachCallbackReturnsItsOwnRecordUnchanged) {
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             -3.25,
                             16402,
                             1e300,
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::quiet_NaN()};
    auto bits = [](double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    start();
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    for (std::size_t i = 1; i < chain.size(); ++i) {
        auto* slider = reinterpret_cast<slider_element*>(chain[i]);
        for (bool horizontal : {true, false}) {
            SCOPED_TRACE(testing::Message() << "element #" << i + 1 << (horizontal ? ", x" : ", y"));
            for (double v : values) {
                slider->x_source.value.number = horizontal ? v : 777.0;
                slider->y_source.value.number = horizontal ? 777.0 : v;
                slider->header.image_flags = 0x4083;
                double returned = (horizontal ? slider->x_update : slider->y_update)(slider);
                EXPECT_EQ(bits(returned), bits(v)) << v;
                EXPECT_EQ(slider->header.image_flags, i == H_LEVER1 ? 0x4083u : 0x4087u);
            }
        }
    }
}

// ---- The strips ----

TEST_F(PowerQuadrant, EveryRowOfEveryStripSendsItsLeverValue) {
    start();
    for (const strip_row& s : STRIPS) {
        SCOPED_TRACE(s.lever);
        ASSERT_EQ(area(s.area).box.height, s.height);
        EXPECT_EQ(s.k * s.base, s.top_value);
        for (int32_t y = 0; y < s.height; ++y) {
            g.host.clear_key_events();
            bench::mouse_report hit = g.gauge.click(in_strip(s, y));
            ASSERT_EQ(hit.index, s.area) << "y = " << y;
            EXPECT_EQ(hit.calls, 1);
            EXPECT_EQ(g.host.key_events(), (std::vector<key_event>{sent(s.event, s.k * (s.base - y))})) << "y = " << y;
        }
    }
}

TEST_F(PowerQuadrant, LeverValuesAtChosenRows) {
    start();
    const strip_row& throttle1 = STRIPS[0];
    const strip_row& propeller1 = STRIPS[2];
    const strip_row& propeller2 = STRIPS[3];
    const strip_row& mixture1 = STRIPS[4];
    const struct {
        const strip_row& strip;
        int32_t y;
        int32_t value;
    } clicks[] = {
        {throttle1, 0, 16402},  {throttle1, 1, 16263}, {throttle1, 117, 139}, {propeller1, 0, 10000},
        {propeller2, 0, 15129}, {mixture1, 55, 0},     {mixture1, 56, -298},  // the strip is 57 rows high, its base 55
    };
    for (const auto& c : clicks) {
        g.host.clear_key_events();
        g.gauge.click(in_strip(c.strip, c.y));
        EXPECT_EQ(g.host.key_events(), (std::vector<key_event>{sent(c.strip.event, c.value)}))
            << c.strip.lever << ", y = " << c.y;
    }
}

// The host reports each point of a drag to the strip the button went down in, relative to
// it, also once the pointer has left it: one event per point, the value not clamped.
TEST_F(PowerQuadrant, ADragSendsOneEventPerPoint) {
    start();
    const pixel_point points[] = {
        {70, 49},       // button down on the top row of throttle 1's strip: y 0
        {70, 50},       // y 1
        {72, 166},      // the lowest row: y 117
        {70, 167},      // just below the strip: y 118
        {70, 220},      // y 171, over the quadrant box
        {70, 10},       // above the strip: y -39
        {87, 100},      // over throttle 2's strip: still throttle 1, y 51
        {-5, -30},      // outside the gauge: y -79
        {70, 1000049},  // far below: y 1000000
    };
    bench::mouse_report hit = g.gauge.drag(points);
    EXPECT_EQ(hit.index, 2);
    EXPECT_EQ(hit.calls, static_cast<int>(std::size(points)));
    std::vector<key_event> expected;
    for (int32_t y : {0, 1, 117, 118, 171, -39, 51, -79, 1000000}) expected.push_back(sent(65820, 139 * (118 - y)));
    EXPECT_EQ(g.host.key_events(), expected);
    EXPECT_EQ(static_cast<int32_t>(g.host.key_events()[4].value), -7367);
}

// Far above or below a strip k × (H − y) leaves the 32-bit range: the value wraps as 32-bit
// two's complement arithmetic does, it is not clamped.
TEST_F(PowerQuadrant, FarFromItsStripTheLeverValueWraps) {
    const int32_t far_rows[] = {30000000, 2000000000, -30000000, -2000000000};
    auto by_the_rule = [](const strip_row& s, int32_t y) {
        int64_t exact = int64_t{s.k} * (int64_t{s.base} - y);
        EXPECT_NE(exact, static_cast<int32_t>(exact)) << "y = " << y << " does not leave the range";
        return static_cast<uint32_t>(static_cast<uint64_t>(exact));  // the low 32 bits
    };
    start();
    for (const strip_row& s : STRIPS) {
        SCOPED_TRACE(s.lever);
        g.host.clear_key_events();
        std::vector<pixel_point> points = {in_strip(s, 0)};
        std::vector<key_event> expected = {sent(s.event, s.top_value)};
        for (int32_t y : far_rows) {
            points.push_back(in_strip(s, y));
            expected.push_back({s.event, by_the_rule(s, y)});
        }
        bench::mouse_report hit = g.gauge.drag(points);
        EXPECT_EQ(hit.index, s.area);
        EXPECT_EQ(g.host.key_events(), expected);
    }
}

TEST_F(PowerQuadrant, ClicksOffTheStripsSendNothing) {
    start();
    const pixel_point points[] = {
        {110, 200},  // the H lever of engine 1
        {119, 200},  // the H lever of engine 2
        {80, 150},   // between the throttle strips
        {5, 5},      // the black top
        {45, 200},   // below propeller 2's strip
        {136, 224},  // the bottom right corner
    };
    for (pixel_point p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(g.gauge.click(p).calls, 0);
    }
    EXPECT_TRUE(g.host.key_events().empty());
}

// The gauge does not move the lever: it follows when the simulation changes the variable.
TEST_F(PowerQuadrant, AfterAClickTheLeverStaysUntilTheVariableChanges) {
    start();
    g.gauge.click(in_strip(STRIPS[0], 0));
    g.gauge.update_cycle();
    EXPECT_EQ(g.gauge.elements()[1].y_value, 0.0);
    g.host.variables().set_number(128, 16402);
    g.gauge.update_cycle();
    EXPECT_EQ(g.gauge.elements()[1].y_value, 16402.0);
}

}  // namespace
