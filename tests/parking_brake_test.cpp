// The parking brake handle: its declaration as the bench reads it, the handle shown as
// the host's variable stands, and its one click area, which sends the same event in
// either position and leaves a margin round the gauge that sends nothing.
#include "bench/core/instance.h"
#include "declaration_check.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using bench::key_event;
using test_env::running_gauge;

constexpr const char* PARKING_BRAKE = "QK_VardoPrk";
// Index into both the element chain and elements(): the static image is 0, the icon that draws the
// handle is 1.
constexpr std::size_t HANDLE = 1;
constexpr uint32_t PARKING_BRAKE_TOKEN = 323;
constexpr uint32_t PARKING_BRAKE_EVENT = 65752;

class ParkingBrake : public testing::Test {
protected:
    // Built anew for each test, since the framework constructs a fixture per test, so no variable,
    // flag or sent event carries over.
    running_gauge g{test_env::gauge_dir(), PARKING_BRAKE};

    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    // Needs start() first. The element's value is read only after an update cycle, because that is
    // when the gauge takes up the variable just set.
    double shows(double source) {
        g.host.variables().set_number(PARKING_BRAKE_TOKEN, source);
        g.gauge.update_cycle();
        return g.gauge.elements()[HANDLE].value;
    }
};

TEST_F(ParkingBrake, DeclarationReadsAsDeclared) {
    using namespace declaration_check;
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, PARKING_BRAKE);
    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, 256, {0, 0}, {0, 0}, 0x4083},
        {ELEMENT_ICON, 4352, {0, 0}, {0, 0}, 0x4083},
    };
    const icon_row icons[] = {{PARKING_BRAKE_TOKEN, 2}};
    const area_row areas[] = {
        {MOUSE_PARENT, {0, 0, 0, 0}, -1, 0},          {MOUSE_TOOLTIP, {0, 0, 0, 0}, -1, 0},
        {MOUSE_CHILD, {5, 2, 74, 76}, 5, 0x20000000}, {MOUSE_END_OF_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_END_OF_LIST, {0, 0, 0, 0}, -1, 0},
    };
    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_icons(chain, HANDLE, icons);
    expect_mouse_areas(header, areas, "Parking Brake");
}

TEST_F(ParkingBrake, HandleShowsTheVariableAsItStands) {
    start();
    EXPECT_EQ(shows(0), 0.0) << "pushed in: released";
    EXPECT_EQ(shows(1), 1.0) << "pulled out: set";
    // Fractions, negatives and values past the two positions must come through exactly, neither
    // rounded nor clamped.
    for (double value : {0.25, 2.0, -1.0, std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(shows(value), value) << "passed on unchanged";
    }
    // NaN is unequal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(shows(std::numeric_limits<double>::quiet_NaN())));
    // Read after the updates above: the static image keeps its declared flags, while the handle
    // gains bit 0x4 (0x4083 | 0x4 = 0x4087).
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    EXPECT_EQ(chain[0]->image_flags, 0x4083u);
    EXPECT_EQ(chain[HANDLE]->image_flags, 0x4087u) << "the update adds bright";
}

// The area leaves 5 columns on the left, 1 on the right and 2 rows above and below.
TEST_F(ParkingBrake, ClicksInsideTheAreaSendTheEventAndTheMarginNothing) {
    struct row {
        pixel_point point;
        bool sends;
    };
    const row rows[] = {
        {{40, 40}, true},  {{5, 2}, true},    {{78, 77}, true},  {{5, 77}, true},   {{78, 2}, true},
        {{0, 40}, false},  {{4, 40}, false},  {{79, 40}, false}, {{40, 0}, false},  {{40, 1}, false},
        {{40, 78}, false}, {{40, 79}, false}, {{0, 0}, false},   {{79, 79}, false},
    };
    start();
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.point.x << "," << r.point.y);
        g.host.clear_key_events();
        bench::mouse_report hit = g.gauge.click(r.point);
        EXPECT_EQ(hit.calls, r.sends ? 1 : 0);
        const std::vector<key_event> sent =
            r.sends ? std::vector<key_event>{{PARKING_BRAKE_EVENT, 0}} : std::vector<key_event>{};
        EXPECT_EQ(g.host.key_events(), sent);
    }
}

// Released or set, a click sends the one event; the handle moves only with the variable.
TEST_F(ParkingBrake, SameEventInEitherPositionAndTheHandleWaitsForTheHost) {
    start();
    for (double position : {0.0, 1.0}) {
        SCOPED_TRACE(position);
        // The position is set and drawn before the events are cleared, so what is compared below
        // comes from the click and the cycle after it.
        g.host.variables().set_number(PARKING_BRAKE_TOKEN, position);
        g.gauge.update_cycle();
        g.host.clear_key_events();
        g.gauge.click({40, 40});
        // This cycle gives a handle moved by the click the chance to show it; the value must still
        // equal the position the host set.
        g.gauge.update_cycle();
        EXPECT_EQ(g.host.key_events(), (std::vector<key_event>{{PARKING_BRAKE_EVENT, 0}}));
        EXPECT_EQ(g.gauge.elements()[HANDLE].value, position);
    }
}

}  // namespace
