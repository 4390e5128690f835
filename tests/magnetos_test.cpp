// The magneto switch panel: its declaration as the bench reads it, and the two switches
// that show the last position clicked on the gauge itself.
#include "bench/core/instance.h"
#include "declaration_check.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bench::key_event;
using test_env::running_gauge;

constexpr const char* MAGNETOS = "QK_Tarn_Magnetos2";
// Element 0 is the background image, so the knobs start at 1. The same numbers index the gauge's
// elements, the declared chain and the array of expected positions used further down.
constexpr std::size_t KNOB1 = 1;  // element indices of the two knobs in the chain
constexpr std::size_t KNOB2 = 2;
// The values are the numbers a knob element holds after an update, so they compare directly with
// knob(): LF clicked on switch 1 reads back as 2.0.
enum position { OFF = 0, RT = 1, LF = 2, BOTH = 3 };

class Magnetos : public testing::Test {
protected:
    running_gauge g{test_env::gauge_dir(), MAGNETOS};
    double knob(std::size_t element) const { return g.gauge.elements()[element].value; }
    // Two cycles are needed: the updates of the first run before its pre-draw has set the switches
    // to BOTH, so the knobs still hold 0. After the second both hold 3, the state the tests start
    // from.
    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
        g.gauge.update_cycle();
    }
};

// ---- Declaration ----

TEST_F(Magnetos, Elements) {
    using declaration_check::element_row;
    const element_row rows[] = {
        {ELEMENT_STATIC_IMAGE, 5376, {0, 0}, {0, 0}, 0x83},
        {ELEMENT_ICON, 4352, {38, 10}, {0, 0}, 0x83},
        {ELEMENT_ICON, 4608, {183, 10}, {0, 0}, 0x83},
    };
    const declaration_check::icon_row icons[] = {
        {0, 4},  // source 0: driven by the update callback alone
        {0, 4},
    };
    std::vector<element_header*> chain = declaration_check::expect_elements(g.gauge.gauge(), rows);
    declaration_check::expect_icons(chain, KNOB1, icons);
}

TEST_F(Magnetos, MouseAreas) {
    using declaration_check::area_row;
    // A box is left, top, width, height: {3, 52, 43, 38} has its middle at about (24, 71), the
    // point clicked for the first label below. The eight children run OFF, RT, LF, BOTH for switch
    // 1, then the same for switch 2.
    const area_row rows[] = {
        {MOUSE_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_TOOLTIP, {0, 0, 0, 0}, -1, 0},
        {MOUSE_CHILD, {3, 52, 43, 38}, 5, 0x20000000},
        {MOUSE_CHILD, {28, 1, 38, 30}, 5, 0x20000000},
        {MOUSE_CHILD, {78, 0, 39, 30}, 5, 0x20000000},
        {MOUSE_CHILD, {125, 1, 46, 29}, 5, 0x20000000},
        {MOUSE_CHILD, {155, 56, 33, 53}, 5, 0x20000000},
        {MOUSE_CHILD, {186, 0, 29, 32}, 5, 0x20000000},
        {MOUSE_CHILD, {226, 0, 34, 32}, 5, 0x20000000},
        {MOUSE_CHILD, {267, 1, 50, 34}, 5, 0x20000000},
        {MOUSE_END_OF_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_END_OF_LIST, {0, 0, 0, 0}, -1, 0},
    };
    declaration_check::expect_mouse_areas(g.gauge.gauge(), rows, "Magnetos");
}

// ---- Behaviour ----

TEST_F(Magnetos, BothFromTheFirstPreDrawOnWithNothingSent) {
    // start() is not used here because it would run past the first cycle, whose zeros are part of
    // what is checked.
    g.gauge.initialize();
    g.gauge.update_cycle();
    EXPECT_EQ(knob(KNOB1), 0.0) << "the first updates come before the first pre-draw";
    EXPECT_EQ(knob(KNOB2), 0.0);
    g.gauge.update_cycle();
    EXPECT_EQ(knob(KNOB1), 3.0);
    EXPECT_EQ(knob(KNOB2), 3.0);
    EXPECT_TRUE(g.host.key_events().empty());
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    // The background keeps its declared flags, while the knobs go from 0x83 to 0x87, which is bit
    // 0x04 added.
    EXPECT_EQ(chain[0]->image_flags, 0x83u);
    EXPECT_EQ(chain[KNOB1]->image_flags, 0x87u) << "the update adds bright";
    EXPECT_EQ(chain[KNOB2]->image_flags, 0x87u);
}

// In this order every click moves its switch away from where it stood.
TEST_F(Magnetos, EachLabelSendsItsEventAndTurnsItsKnob) {
    struct label_row {
        pixel_point point;  // the middle of the label's area
        uint32_t event;
        std::size_t knob;
        position shows;
    };
    const label_row rows[] = {
        {{24, 71}, 65927, KNOB1, OFF},   {{47, 16}, 65928, KNOB1, RT},    {{97, 15}, 65929, KNOB1, LF},
        {{148, 15}, 65930, KNOB1, BOTH}, {{171, 82}, 65933, KNOB2, OFF},  {{200, 16}, 65934, KNOB2, RT},
        {{243, 16}, 65935, KNOB2, LF},   {{292, 18}, 65936, KNOB2, BOTH},
    };
    start();
    // Indexed by element, so entry 0 is a filler. It carries both expected positions from row to
    // row, so a click that also moved the other knob would fail.
    double shown[3] = {0, 3.0, 3.0};
    for (const label_row& r : rows) {
        SCOPED_TRACE("event " + std::to_string(r.event));
        // Emptied before the click so that the comparison below demands exactly one event, not the
        // sum of the rows so far.
        g.host.clear_key_events();
        EXPECT_EQ(g.gauge.click(r.point).calls, 1);
        EXPECT_EQ(g.host.key_events(), (std::vector<key_event>{{r.event, 0}}));
        g.gauge.update_cycle();
        shown[r.knob] = r.shows;
        EXPECT_EQ(knob(KNOB1), shown[KNOB1]);
        EXPECT_EQ(knob(KNOB2), shown[KNOB2]);
    }
}

TEST_F(Magnetos, SwitchOneOffSendsItsEventAndShowsFrameZero) {
    start();
    // This is the top left corner of the first area, so the test also shows that the left and top
    // edges belong to it.
    g.gauge.click({3, 52});
    EXPECT_EQ(g.host.key_events(), (std::vector<key_event>{{65927, 0}}));
    g.gauge.update_cycle();
    EXPECT_EQ(knob(KNOB1), 0.0);
    EXPECT_EQ(knob(KNOB2), 3.0);
}

TEST_F(Magnetos, SameLabelTwiceSendsTwice) {
    start();
    g.gauge.click({97, 15});
    g.gauge.update_cycle();
    // The switch already stands at LF, yet the click must send its event again: an unchanged
    // position does not suppress it.
    g.gauge.click({97, 15});
    g.gauge.update_cycle();
    EXPECT_EQ(g.host.key_events(), (std::vector<key_event>{{65929, 0}, {65929, 0}}));
    EXPECT_EQ(knob(KNOB1), 2.0);
}

TEST_F(Magnetos, GapBetweenLabelsSendsNothing) {
    start();
    // RT's area ends at x = 28 + 38 = 66 and LF's begins at 78, so x = 70 falls between them at a
    // height both cover.
    EXPECT_EQ(g.gauge.click({70, 10}).area, nullptr);
    g.gauge.update_cycle();
    EXPECT_TRUE(g.host.key_events().empty());
    EXPECT_EQ(knob(KNOB1), 3.0);
    EXPECT_EQ(knob(KNOB2), 3.0);
}

TEST_F(Magnetos, BelowSwitchTwosOffLabelStillCountsAsOff) {
    start();
    // The area runs from y = 56 to 56 + 53 = 109, so y = 100 is still inside, well below its
    // middle at 82.
    g.gauge.click({170, 100});
    EXPECT_EQ(g.host.key_events(), (std::vector<key_event>{{65933, 0}}));
    g.gauge.update_cycle();
    EXPECT_EQ(knob(KNOB2), 0.0);
    EXPECT_EQ(knob(KNOB1), 3.0);
}

// A click before the first pre-draw is shown by the first cycle's updates and then
// replaced by BOTH; a click after it stays through every later pre-draw.
TEST_F(Magnetos, FirstPreDrawReplacesOnlyEarlierClicks) {
    g.gauge.initialize();
    g.gauge.click({97, 15});  // switch 1 LF
    g.gauge.update_cycle();
    EXPECT_EQ(knob(KNOB1), 2.0);
    g.gauge.update_cycle();
    EXPECT_EQ(knob(KNOB1), 3.0);
    g.gauge.click({243, 16});  // switch 2 LF
    // Several cycles, because a pre-draw that set BOTH again each time would undo the click only
    // after a further update.
    for (int i = 0; i < 3; ++i) g.gauge.update_cycle();
    EXPECT_EQ(knob(KNOB2), 2.0);
    EXPECT_EQ(knob(KNOB1), 3.0);
}

TEST_F(Magnetos, InstancesShowTheSamePositions) {
    // Built from the same module and host as g, so whatever the module keeps outside its instances
    // is common to both.
    bench::gauge_instance second(*g.module, g.host);
    start();
    second.initialize();
    second.update_cycle();
    // A lone gauge shows 0 after its first cycle; 3 here means the position set through g is
    // already in force.
    EXPECT_EQ(second.elements()[KNOB1].value, 3.0);
    second.click({47, 16});  // switch 1 RT on the second instance
    // g gets a cycle but no click, so the 1.0 it then shows can only come from the click on the
    // second instance.
    g.gauge.update_cycle();
    EXPECT_EQ(knob(KNOB1), 1.0);
}

}  // namespace
