// The COM and NAV frequency panels, one design: each declaration as the bench reads it,
// the frequency text built from four packed digits, and the eight step areas, whose inner
// pairs the two modules list in opposite orders.
#include "bench/core/instance.h"
#include "click_check.h"
#include "declaration_check.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using bench::key_event;
using bench::trace_kind;
using test_env::running_gauge;

struct step_area {
    pixel_box box;
    int32_t cursor;  // 1 up, 2 down
    uint32_t event;
};

struct radio {
    uint32_t token;
    pixel_point position;
    int32_t box_width;
};

// What differs between the two modules; the areas in their list order.
struct vhf_module {
    const char* name;
    std::array<radio, 2> radios;
    std::array<step_area, 8> areas;
};

const vhf_module COM = {
    "QK_Tarn_COM_Pnl",
    {{{23, {75, 40}, 274}, {870, {209, 40}, 140}}},
    {{
        {{141, 79, 28, 69}, 1, 65637},   // radio 1 outer up
        {{30, 77, 38, 67}, 2, 65636},    // outer down, over the legend
        {{108, 77, 21, 79}, 1, 65639},   // inner up, listed before inner down
        {{80, 76, 18, 77}, 2, 65638},    // inner down
        {{280, 61, 34, 90}, 1, 66437},   // radio 2 outer up, over the legend
        {{180, 61, 34, 90}, 2, 66436},   // outer down
        {{254, 61, 23, 95}, 1, 66440},   // inner up: 66440, not 66439
        {{226, 60, 22, 102}, 2, 66438},  // inner down
    }},
};

const vhf_module NAV = {
    "QK_Tarn_NavFreq_Pnl",
    {{{24, {78, 40}, 271}, {27, {213, 40}, 136}}},
    {{
        {{138, 83, 25, 58}, 1, 65641},  // radio 1 outer up
        {{49, 77, 24, 62}, 2, 65640},   // outer down
        {{77, 83, 19, 52}, 2, 65642},   // inner down, listed before inner up
        {{104, 82, 23, 55}, 1, 65643},  // inner up
        {{280, 79, 25, 64}, 1, 65645},  // radio 2 outer up, over the legend
        {{190, 76, 27, 67}, 2, 65644},  // outer down
        {{222, 82, 23, 54}, 2, 65646},  // inner down
        {{249, 80, 24, 63}, 1, 65647},  // inner up
    }},
};

constexpr std::size_t FIRST_WINDOW = 1;  // radio 1's window is element #2, radio 2's #3

void PrintTo(const vhf_module& m, std::ostream* out) { *out << m.name; }

class VhfRadio : public testing::TestWithParam<vhf_module> {
protected:
    const vhf_module& m = GetParam();
    running_gauge g{test_env::gauge_dir(), m.name};

    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    // Both windows after one cycle with both radios' variables set.
    std::array<std::string, 2> show(uint32_t radio1, uint32_t radio2) {
        g.host.variables().set_word(m.radios[0].token, radio1);
        g.host.variables().set_word(m.radios[1].token, radio2);
        g.gauge.update_cycle();
        return windows();
    }
    std::array<std::string, 2> windows() const {
        return {g.gauge.elements()[FIRST_WINDOW].text, g.gauge.elements()[FIRST_WINDOW + 1].text};
    }
};

// ---- Declaration ----

TEST_P(VhfRadio, DeclarationReadsAsDeclared) {
    using namespace declaration_check;
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, m.name);

    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, 256, {0, 0}, {0, 0}, 0x83},
        {ELEMENT_STRING, -1, m.radios[0].position, {0, 0}, 0x83},
        {ELEMENT_STRING, -1, m.radios[1].position, {0, 0}, 0x83},
    };
    const string_row strings[] = {
        {m.radios[0].token, m.radios[0].box_width, 32, 0xD6D6D6, 0x000000, 0x000000, "Arial", 400},
        {m.radios[1].token, m.radios[1].box_width, 32, 0xD6D6D6, 0x000000, 0x000000, "Arial", 400},
    };
    std::vector<area_row> areas = {{MOUSE_PARENT, {0, 0, 0, 0}, -1, 0}};
    for (const step_area& a : m.areas) areas.push_back({MOUSE_CHILD, a.box, a.cursor, 0x20200000});
    areas.push_back({MOUSE_END_OF_PARENT, {0, 0, 0, 0}, -1, 0});
    areas.push_back({MOUSE_END_OF_LIST, {0, 0, 0, 0}, -1, 0});

    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_strings(chain, FIRST_WINDOW, strings);
    expect_mouse_areas(header, areas, std::nullopt);
    expect_boxes_end_at(chain, FIRST_WINDOW, 349);
}

// No two areas of one gauge overlap, so every click reaches the area it was aimed at.
TEST_P(VhfRadio, AreasDoNotOverlap) {
    for (std::size_t i = 0; i < m.areas.size(); ++i) {
        for (std::size_t j = i + 1; j < m.areas.size(); ++j) {
            const pixel_box& a = m.areas[i].box;
            const pixel_box& b = m.areas[j].box;
            const bool apart =
                a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << "areas " << i + 1 << " and " << j + 1;
        }
    }
}

// ---- The frequency text ----

struct frequency_row {
    uint32_t word;
    const char* digits;  // the text the digit groups make, before it is read back
    const char* shows;
};

// The leading 1, the four nibbles as decimal numbers around the point, read back as a
// number held in single precision and printed with two decimals.
TEST_P(VhfRadio, FrequencyText) {
    const frequency_row rows[] = {
        {0x1800, "118.00", "118.00"},  // both trailing zeros
        {0x0000, "100.00", "100.00"},  // the leading 1 is always there
        {0x3697, "136.97", "136.97"},
        {0x0810, "108.10", "108.10"},
        {0x2345, "123.45", "123.45"},  // as a float just below 123.45
        {0x1795, "117.95", "117.95"},
        {0x2280, "122.80", "122.80"},
        {0x9999, "199.99", "199.99"},
        // Bits 16 and above change nothing.
        {0x00011800, "118.00", "118.00"},
        {0xFFFF2345, "123.45", "123.45"},
        {0x80000000, "100.00", "100.00"},
        // A nibble above 9 is written as two decimal digits. Before the point it lengthens
        // the number; in one of the last two places the fraction, which the print rounds
        // back to two decimals as the float lies.
        {0x2A45, "1210.45", "1210.45"},
        {0xA000, "1100.00", "1100.00"},
        {0x234C, "123.412", "123.41"},
        {0x23A0, "123.100", "123.10"},
        {0x23A5, "123.105", "123.11"},  // as a float 123.1050033569336
        {0x23F5, "123.155", "123.15"},  // as a float 123.1549987792969; as a double above the half
        {0x003F, "100.315", "100.32"},  // as a float 100.3150024414062; as a double below the half
        {0x23FF, "123.1515", "123.15"},
        // Every nibble 15: the longest text there is, and it fits the gauge's local text.
        {0xFFFF, "11515.1515", "11515.15"},  // as a float 11515.1513671875
    };
    start();
    for (const frequency_row& r : rows) {
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << r.word << ", text " << r.digits);
        EXPECT_EQ(show(r.word, r.word), (std::array<std::string, 2>{r.shows, r.shows}));
    }
}

// The float of x.yz5 with an exact binary value lies exactly on the half: it is printed as
// the simulator's runtime prints it, away from zero.
TEST_P(VhfRadio, AnExactTieRoundsAwayFromZero) {
    const frequency_row rows[] = {
        {0x23C5, "123.125", "123.13"},
        {0x18C5, "118.125", "118.13"},
        {0x00C5, "100.125", "100.13"},
    };
    start();
    for (const frequency_row& r : rows) {
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << r.word << ", text " << r.digits);
        EXPECT_EQ(show(r.word, r.word), (std::array<std::string, 2>{r.shows, r.shows}));
    }
}

// Words of four decimal digits show them back, 100.00 to 199.99, though the float lies
// beside the number: the rounding to two decimals gives back the digits. Every 97th
// frequency, so each digit comes in each place; radio 2 counts down as radio 1 counts up.
TEST_P(VhfRadio, DecimalFrequenciesShowTheirDigits) {
    auto word_of = [](int n) {
        return static_cast<uint32_t>(n / 1000 << 12 | n / 100 % 10 << 8 | n / 10 % 10 << 4 | n % 10);
    };
    auto text_of = [](int n) {
        std::string digits = std::to_string(10000 + n);  // "1" and the four digits
        return digits.substr(0, 3) + "." + digits.substr(3);
    };
    start();
    for (int n = 0; n < 10000; n += 97) {
        const int other = 9999 - n;
        ASSERT_EQ(show(word_of(n), word_of(other)), (std::array<std::string, 2>{text_of(n), text_of(other)}))
            << std::hex << "0x" << word_of(n) << " and 0x" << word_of(other);
    }
}

TEST_P(VhfRadio, EachWindowShowsItsOwnRadio) {
    start();
    EXPECT_EQ(show(0x1800, 0x3697), (std::array<std::string, 2>{"118.00", "136.97"}));
    g.host.variables().set_word(m.radios[0].token, 0x2280);
    g.gauge.update_cycle();
    EXPECT_EQ(windows(), (std::array<std::string, 2>{"122.80", "136.97"}));
    g.host.variables().set_word(m.radios[1].token, 0x1910);
    g.gauge.update_cycle();
    EXPECT_EQ(windows(), (std::array<std::string, 2>{"122.80", "119.10"}));
}

TEST_P(VhfRadio, WindowsAreBrightAndTheCallbacksReturnZero) {
    start();
    show(0x1800, 0x3697);
    declaration_check::expect_windows_bright(g.gauge, FIRST_WINDOW);
}

// No hooks of its own: the frame's service handler looks no variable up for it.
TEST_P(VhfRadio, NothingIsLookedUp) {
    g.gauge.initialize();
    g.gauge.update_cycle();
    g.gauge.update_cycle();
    g.gauge.kill();
    const auto& trace = g.host.trace();
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                            [](const bench::trace_entry& e) { return e.kind == trace_kind::lookup_var; }),
              0);
}

// ---- The step areas ----

TEST_P(VhfRadio, EachAreaSendsItsOneEventWithValueZero) {
    start();
    for (std::size_t i = 0; i < m.areas.size(); ++i) {
        click_check::expect_area_sends(g.gauge, g.host, static_cast<int>(i) + 1, m.areas[i].event);
    }
}

TEST_P(VhfRadio, HoldingTheButtonRepeatsTheStep) {
    start();
    const step_area& outer_up = m.areas[0];
    bench::mouse_report hit = g.gauge.hold({outer_up.box.x + 5, outer_up.box.y + 20}, 3);
    EXPECT_EQ(hit.calls, 4);
    EXPECT_EQ(g.host.key_events(), std::vector<key_event>(4, key_event{outer_up.event, 0}));
}

TEST_P(VhfRadio, ClicksOutsideTheStepAreasDoNothing) {
    start();
    const pixel_point points[] = {
        {110, 55},   // radio 1's window
        {255, 55},   // radio 2's window
        {10, 10},    // a screw
        {173, 110},  // between the two radios
        {173, 165},  // the bottom edge
        {340, 160},  // the bottom right corner
    };
    for (pixel_point p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(g.gauge.click(p).calls, 0);
    }
    EXPECT_TRUE(g.host.key_events().empty());
}

// The gauge keeps no frequency of its own: a step only asks the simulation.
TEST_P(VhfRadio, TextChangesOnlyWithTheHostsVariables) {
    start();
    show(0x1800, 0x3697);
    for (const step_area& a : m.areas) g.gauge.click({a.box.x + 1, a.box.y + 1});
    g.gauge.update_cycle();
    EXPECT_EQ(windows(), (std::array<std::string, 2>{"118.00", "136.97"}));
    EXPECT_EQ(g.host.key_events().size(), m.areas.size());
    g.host.variables().set_word(m.radios[0].token, 0x1805);  // the simulation took the inner step
    g.gauge.update_cycle();
    EXPECT_EQ(windows(), (std::array<std::string, 2>{"118.05", "136.97"}));
}

INSTANTIATE_TEST_SUITE_P(BothPanels, VhfRadio, testing::Values(COM, NAV),
                         [](const testing::TestParamInfo<vhf_module>& info) { return std::string(info.param.name); });

}  // namespace
