// The transponder panel: its declaration as the bench reads it, the four digit
// windows drawn from the packed code in token variable 38, and the eight step areas.
#include "bench/core/instance.h"
#include "click_check.h"
#include "declaration_check.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using bench::key_event;
using test_env::running_gauge;

constexpr const char* TRANSPONDER = "QK_Quill_Transponder";
constexpr uint32_t CODE_VAR = 38;
constexpr std::size_t FIRST_WINDOW = 1;  // the thousands window; units is element #5

class Transponder : public testing::Test {
protected:
    running_gauge g{test_env::gauge_dir(), TRANSPONDER};

    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    // The four windows after one cycle with the code word set, thousands first.
    std::array<std::string, 4> show(uint32_t code_word) {
        g.host.variables().set_word(CODE_VAR, code_word);
        g.gauge.update_cycle();
        return windows();
    }
    std::array<std::string, 4> windows() const {
        std::array<std::string, 4> texts;
        for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = g.gauge.elements()[FIRST_WINDOW + i].text;
        return texts;
    }
};

// ---- Declaration ----

TEST_F(Transponder, DeclarationAsPublished) {
    using namespace declaration_check;
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, TRANSPONDER);

    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, 256, {0, 0}, {0, 0}, 0x83}, {ELEMENT_STRING, -1, {194, 50}, {0, 0}, 0x83},
        {ELEMENT_STRING, -1, {271, 50}, {0, 0}, 0x83},     {ELEMENT_STRING, -1, {350, 50}, {0, 0}, 0x83},
        {ELEMENT_STRING, -1, {427, 50}, {0, 0}, 0x83},
    };
    const string_row strings[] = {
        {CODE_VAR, 306, 34, 0xFFFFFF, 0x000000, 0x000000, "Times New Roman", 500},
        {CODE_VAR, 229, 34, 0xFFFFFF, 0x000000, 0x000000, "Times New Roman", 400},
        {CODE_VAR, 150, 34, 0xFFFFFF, 0x000000, 0x000000, "Times New Roman", 400},
        {CODE_VAR, 73, 34, 0xFFFFFF, 0x000000, 0x000000, "Times New Roman", 400},
    };
    const area_row areas[] = {
        {MOUSE_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_CHILD, {358, 77, 23, 45}, 1, 0x20200000},
        {MOUSE_CHILD, {327, 75, 25, 48}, 2, 0x20200000},
        {MOUSE_CHILD, {199, 76, 24, 48}, 1, 0x20200000},
        {MOUSE_CHILD, {163, 75, 30, 50}, 2, 0x20200000},
        {MOUSE_CHILD, {278, 71, 26, 49}, 1, 0x20200000},
        {MOUSE_CHILD, {246, 70, 28, 54}, 2, 0x20200000},
        {MOUSE_CHILD, {438, 74, 25, 45}, 1, 0x20200000},
        {MOUSE_CHILD, {406, 73, 26, 51}, 2, 0x20200000},
        {MOUSE_END_OF_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_END_OF_LIST, {0, 0, 0, 0}, -1, 0},
    };
    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_strings(chain, FIRST_WINDOW, strings);
    expect_mouse_areas(header, areas, std::nullopt);
    expect_boxes_end_at(chain, FIRST_WINDOW, 500);
}

// ---- The windows ----

TEST_F(Transponder, EachWindowShowsTheDigitOfItsPlace) {
    struct code_row {
        uint32_t word;
        std::array<std::string, 4> shows;
    };
    const code_row rows[] = {
        {0x0000, {"0", "0", "0", "0"}},
        {0x1257, {"1", "2", "5", "7"}},
        {0x7777, {"7", "7", "7", "7"}},
        {0x9999, {"9", "9", "9", "9"}},
        {0x1200, {"1", "2", "0", "0"}},
        {0x0009, {"0", "0", "0", "9"}},  // each window its own digit, whatever lies to its right
        {0x1999, {"1", "9", "9", "9"}},
        {0x9001, {"9", "0", "0", "1"}},
    };
    start();
    for (const code_row& r : rows) {
        SCOPED_TRACE(testing::Message() << "code word 0x" << std::hex << r.word);
        EXPECT_EQ(show(r.word), r.shows);
    }
}

TEST_F(Transponder, BitsAboveTheLowSixteenChangeNothing) {
    start();
    EXPECT_EQ(show(0x00011200), (std::array<std::string, 4>{"1", "2", "0", "0"}));
    EXPECT_EQ(show(0x1200), (std::array<std::string, 4>{"1", "2", "0", "0"}));
    EXPECT_EQ(show(0xFFFF1257), (std::array<std::string, 4>{"1", "2", "5", "7"}));
    EXPECT_EQ(show(0x80000000), (std::array<std::string, 4>{"0", "0", "0", "0"}));
}

// A nibble above 9 is written as two decimal digits: the text grows, and the windows show
// the four lowest decimal places of the longer number.
TEST_F(Transponder, ANibbleAboveNineShowsTheLowPlacesOfTheLongerNumber) {
    struct code_row {
        uint32_t word;
        const char* text;  // what the digit groups make
        std::array<std::string, 4> shows;
    };
    const code_row rows[] = {
        {0x0A00, "01000", {"1", "0", "0", "0"}}, {0xA000, "10000", {"0", "0", "0", "0"}},
        {0x000A, "00010", {"0", "0", "1", "0"}}, {0x0A0A, "010010", {"0", "0", "1", "0"}},
        {0x12F7, "12157", {"2", "1", "5", "7"}}, {0xFFFF, "15151515", {"1", "5", "1", "5"}},
    };
    start();
    for (const code_row& r : rows) {
        SCOPED_TRACE(testing::Message() << "code word 0x" << std::hex << r.word << ", text " << r.text);
        EXPECT_EQ(show(r.word), r.shows);
    }
}

TEST_F(Transponder, WindowsAreBrightAndTheCallbacksReturnZero) {
    start();
    show(0x1257);
    declaration_check::expect_windows_bright(g.gauge, FIRST_WINDOW);
}

// ---- The step areas ----

TEST_F(Transponder, EachAreaSendsItsOneEventWithValueZero) {
    struct step_row {
        int area;  // its place in the mouse-area list
        uint32_t event;
    };
    const step_row rows[] = {
        {1, 65653}, {2, 66457}, {3, 65651}, {4, 66455}, {5, 65652}, {6, 66456}, {7, 65654}, {8, 66458},
    };
    start();
    for (const step_row& r : rows) click_check::expect_area_sends(g.gauge, g.host, r.area, r.event);
}

TEST_F(Transponder, HoldingTheButtonRepeatsTheStep) {
    start();
    bench::mouse_report hit = g.gauge.hold({369, 99}, 4);  // tens up
    EXPECT_EQ(hit.calls, 5);
    EXPECT_EQ(g.host.key_events(), std::vector<key_event>(5, key_event{65653, 0}));
}

TEST_F(Transponder, ClicksOutsideTheStepAreasDoNothing) {
    start();
    const pixel_point points[] = {
        {60, 70},    // the mode selector
        {130, 95},   // the identification button
        {200, 60},   // the thousands window
        {440, 60},   // the units window
        {195, 100},  // between the two halves of the thousands knob
        {354, 99},   // between the two halves of the tens knob
        {497, 139},  // the bottom right corner
    };
    for (pixel_point p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(g.gauge.click(p).calls, 0);
    }
    EXPECT_TRUE(g.host.key_events().empty());
}

// The gauge keeps no code of its own: a step only asks the simulation.
TEST_F(Transponder, WindowsChangeOnlyWithTheHostsVariable) {
    start();
    show(0x1257);
    g.gauge.click({369, 99});
    g.gauge.click({339, 99});
    g.gauge.update_cycle();
    EXPECT_EQ(windows(), (std::array<std::string, 4>{"1", "2", "5", "7"}));
    g.host.variables().set_word(CODE_VAR, 0x1267);  // the simulation took the tens step
    g.gauge.update_cycle();
    EXPECT_EQ(windows(), (std::array<std::string, 4>{"1", "2", "6", "7"}));
}

}  // namespace
