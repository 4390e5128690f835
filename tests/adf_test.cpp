// The ADF panel: its declaration as the bench reads it, the frequency text put together
// from token variables 16 and 18, the lookup of 18 at every pre-update (and nowhere else),
// and the six step areas around the tune knob.
#include "bench/core/instance.h"
#include "click_check.h"
#include "declaration_check.h"
#include "sound_search.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using bench::key_event;
using bench::trace_entry;
using bench::trace_kind;
using test_env::running_gauge;

constexpr const char* ADF = "QK_Tarn_AdfPnl";
constexpr uint32_t MIDDLE_DIGITS_VAR = 16;  // the window's own source
constexpr uint32_t OUTER_DIGITS_VAR = 18;   // looked up by the service handler
constexpr std::size_t WINDOW = 1;           // element #2

class Adf : public testing::Test {
protected:
    running_gauge g{test_env::gauge_dir(), ADF};

    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    void set(uint32_t middle, uint32_t outer) {
        g.host.variables().set_word(MIDDLE_DIGITS_VAR, middle);
        g.host.variables().set_word(OUTER_DIGITS_VAR, outer);
    }
    // The window after one cycle with both variables set.
    std::string show(uint32_t middle, uint32_t outer) {
        set(middle, outer);
        g.gauge.update_cycle();
        return window();
    }
    std::string window() const { return g.gauge.elements()[WINDOW].text; }
};

// ---- Declaration ----

TEST_F(Adf, DeclarationReadsAsDeclared) {
    using namespace declaration_check;
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, ADF);

    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, 256, {0, 0}, {0, 0}, 0x83},
        {ELEMENT_STRING, -1, {142, 67}, {0, 0}, 0x83},
    };
    const string_row strings[] = {
        {MIDDLE_DIGITS_VAR, 190, 35, 0xD6D6D6, 0x000000, 0x000000, "Arial", 400},
    };
    const area_row areas[] = {
        {MOUSE_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_CHILD, {295, 78, 33, 35}, 1, 0x20200000},
        {MOUSE_CHILD, {267, 79, 27, 36}, 1, 0x20200000},
        {MOUSE_CHILD, {237, 119, 26, 34}, 2, 0x20200000},
        {MOUSE_CHILD, {197, 113, 31, 39}, 2, 0x20200000},
        {MOUSE_CHILD, {227, 79, 33, 38}, 1, 0x20200000},
        {MOUSE_CHILD, {291, 115, 36, 38}, 2, 0x20200000},
        {MOUSE_END_OF_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_END_OF_LIST, {0, 0, 0, 0}, -1, 0},
    };
    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_strings(chain, WINDOW, strings);
    expect_mouse_areas(header, areas, std::nullopt);
    const auto& s = as<string_element>(chain[WINDOW]);
    EXPECT_EQ(s.header.position.x + s.box_width, 332) << "the box reaches past the face's right edge";
}

// ---- The frequency text ----

struct frequency_row {
    uint32_t middle;     // token variable 16
    uint32_t outer;      // token variable 18
    const char* digits;  // the text the digit groups make, before it is read back
    const char* shows;
};

void PrintTo(const frequency_row& r, std::ostream* out) {
    *out << std::hex << "16 = 0x" << r.middle << ", 18 = 0x" << r.outer << " (" << r.digits << ")";
}

// Thousands and tenths from 18, hundreds, tens and units from 16, read back as a number held
// in single precision and printed with one decimal.
TEST_F(Adf, FrequencyTextFromBothVariables) {
    const frequency_row rows[] = {
        {0x0415, 0x0003, "0415.3", "415.3"},   // below 1000 kHz: no leading zero
        {0x0750, 0x0100, "1750.0", "1750.0"},  // the tenths always shown, also when zero
        {0x0350, 0x0100, "1350.0", "1350.0"}, {0x0190, 0x0005, "0190.5", "190.5"},
        {0x0000, 0x0000, "0000.0", "0.0"},    {0x0009, 0x0000, "0009.0", "9.0"},
        {0x0999, 0x0909, "9999.9", "9999.9"}, {0x0100, 0x0101, "1100.1", "1100.1"},
    };
    start();
    for (const frequency_row& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r));
        EXPECT_EQ(show(r.middle, r.outer), r.shows);
    }
}

// Only bits 8 to 11 and 0 to 3 of 18, and bits 0 to 11 of 16, take part.
TEST_F(Adf, OtherBitsChangeNothing) {
    const frequency_row rows[] = {
        {0x0415, 0x00F3, "0415.3", "415.3"},      // bits 4 to 7 of 18
        {0x0415, 0xF003, "0415.3", "415.3"},      // bits 12 to 15 of 18
        {0x0415, 0xFFFF00F3, "0415.3", "415.3"},  // and everything above
        {0xF415, 0x0003, "0415.3", "415.3"},      // bits 12 to 15 of 16
        {0xFFFFF415, 0x0003, "0415.3", "415.3"},  // and everything above
        {0x80000750, 0x80000100, "1750.0", "1750.0"},
    };
    start();
    for (const frequency_row& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r));
        EXPECT_EQ(show(r.middle, r.outer), r.shows);
    }
}

// A nibble above 9 is written as two decimal digits: before the point it moves the digits to
// its left one place up; as the tenths it lengthens the fraction, and the print rounds it back
// to one decimal. The number is held in single precision, so x.15 rounds as its float value
// lies, above or below the half.
TEST_F(Adf, ANibbleAboveNineWritesTwoDigits) {
    const frequency_row rows[] = {
        {0x0A15, 0x0000, "01015.0", "1015.0"},
        {0x0000, 0x0A00, "10000.0", "10000.0"},
        {0x0F00, 0x0100, "11500.0", "11500.0"},
        {0x0415, 0x000C, "0415.12", "415.1"},
        {0x0415, 0x000F, "0415.15", "415.1"},   // as a float 415.149993896484375
        {0x0000, 0x000F, "0000.15", "0.2"},     // as a float 0.1500000059604645; as a double below the half
        {0x0000, 0x010F, "1000.15", "1000.2"},  // as a float 1000.150024414062; as a double below the half
        {0x0750, 0x010F, "1750.15", "1750.2"},  // as a float 1750.150024414062
        // Every nibble 15: the longest text there is, and it fits the gauge's local text.
        // As a float 15151515.0 exactly: the fraction is lost.
        {0xFFFF, 0xFFFF, "15151515.15", "15151515.0"},
    };
    start();
    for (const frequency_row& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r));
        EXPECT_EQ(show(r.middle, r.outer), r.shows);
    }
}

// Frequencies of decimal digits, 0.0 to 1799.9 kHz, show the number their digits stand for:
// a single-precision number prints back to its one decimal. Every 97th tenth of a kilohertz,
// so each digit comes in each place.
TEST_F(Adf, DecimalFrequenciesShowTheirDigits) {
    start();
    for (int tenths_of_khz = 0; tenths_of_khz < 18000; tenths_of_khz += 97) {
        const int n = tenths_of_khz;
        const uint32_t middle = static_cast<uint32_t>(n / 1000 % 10 << 8 | n / 100 % 10 << 4 | n / 10 % 10);
        const uint32_t outer = static_cast<uint32_t>(n / 10000 << 8 | n % 10);
        const std::string expected = std::to_string(n / 10) + "." + std::to_string(n % 10);
        ASSERT_EQ(show(middle, outer), expected) << std::hex << "16 = 0x" << middle << ", 18 = 0x" << outer;
    }
}

TEST_F(Adf, WindowIsBrightAndTheCallbackReturnsZero) {
    start();
    show(0x0415, 0x0003);
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    EXPECT_EQ(chain[0]->image_flags, 0x83u) << "the face has no callback";
    EXPECT_EQ(chain[WINDOW]->image_flags, 0x87u);
    EXPECT_EQ(g.gauge.elements()[WINDOW].value, 0.0);
}

// ---- The step areas ----

TEST_F(Adf, EachAreaSendsItsOneEventWithValueZero) {
    struct step_row {
        int area;  // its place in the mouse-area list
        uint32_t event;
    };
    const step_row rows[] = {
        {1, 65650}, {2, 65649}, {3, 65667}, {4, 65666}, {5, 65648}, {6, 65668},
    };
    start();
    for (const step_row& r : rows) click_check::expect_area_sends(g.gauge, g.host, r.area, r.event);
}

// Up along the upper half, left to right 65648 to 65650; each down event 18 above its up event.
TEST_F(Adf, ColumnsStepUpAboveAndDownBelow) {
    struct column_row {
        pixel_point up;
        pixel_point down;
    };
    const column_row columns[] = {
        {{240, 95}, {210, 130}},  // left
        {{280, 95}, {250, 135}},  // middle
        {{310, 95}, {310, 135}},  // right
    };
    start();
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        SCOPED_TRACE(testing::Message() << "column " << i);
        g.host.clear_key_events();
        g.gauge.click(columns[i].up);
        g.gauge.click(columns[i].down);
        const uint32_t up = 65648 + static_cast<uint32_t>(i);
        EXPECT_EQ(g.host.key_events(), (std::vector<key_event>{{up, 0}, {up + 18, 0}}));
    }
}

TEST_F(Adf, HoldingTheButtonRepeatsTheStep) {
    start();
    bench::mouse_report hit = g.gauge.hold({310, 130}, 3);  // lower right
    EXPECT_EQ(hit.calls, 4);
    EXPECT_EQ(g.host.key_events(), std::vector<key_event>(4, key_event{65668, 0}));
}

TEST_F(Adf, ClicksOutsideTheStepAreasDoNothing) {
    start();
    const pixel_point points[] = {
        {55, 100},   // the mode and gain knob
        {110, 32},   // the loop switch
        {160, 32},   // the frequency oscillator switch
        {260, 30},   // the signal meter
        {180, 80},   // the frequency window
        {264, 117},  // between the up and down areas of the middle column
        {329, 156},  // the bottom right corner
    };
    for (pixel_point p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(g.gauge.click(p).calls, 0);
    }
    EXPECT_TRUE(g.host.key_events().empty());
}

// The gauge keeps no frequency of its own: a step only asks the simulation.
TEST_F(Adf, TextChangesOnlyWithTheHostsVariables) {
    start();
    EXPECT_EQ(show(0x0415, 0x0003), "415.3");
    g.gauge.click({240, 95});
    g.gauge.click({310, 135});
    g.gauge.update_cycle();
    EXPECT_EQ(window(), "415.3");
    g.host.variables().set_word(MIDDLE_DIGITS_VAR, 0x0515);  // the simulation took the hundreds step
    g.gauge.update_cycle();
    EXPECT_EQ(window(), "515.3");
    g.host.variables().set_word(OUTER_DIGITS_VAR, 0x0107);
    g.gauge.update_cycle();
    EXPECT_EQ(window(), "1515.7");
}

// ---- The lookup of token variable 18: once in every pre-update, never anywhere else ----

class AdfLookup : public sound_search::SoundTest {
protected:
    static long lookups(const std::vector<trace_entry>& trace) {
        return std::count(trace.begin(), trace.end(), trace_entry{trace_kind::lookup_var, OUTER_DIGITS_VAR});
    }

    // Three cycles with 18 changed before each: each looks it up once, inside the pre-update
    // (before the host refreshes the elements), and the window shows that cycle's value.
    // Set-up, the other services and the clicks between the cycles look up nothing.
    static void expect_one_lookup_per_pre_update(running_gauge& g) {
        g.host.clear_trace();
        g.gauge.initialize();
        EXPECT_EQ(lookups(g.host.trace()), 0) << "at pre-initialise";
        g.host.variables().set_word(MIDDLE_DIGITS_VAR, 0x0415);
        const std::pair<uint32_t, const char*> cycles[] = {{0x0003, "415.3"}, {0x0107, "1415.7"}, {0x0000, "415.0"}};
        for (const auto& [outer, shows] : cycles) {
            SCOPED_TRACE(testing::Message() << "18 = 0x" << std::hex << outer);
            g.host.variables().set_word(OUTER_DIGITS_VAR, outer);
            g.host.clear_trace();
            g.gauge.update_cycle();
            const std::vector<trace_entry>& trace = g.host.trace();
            EXPECT_EQ(lookups(trace), 1);
            auto at = [&](auto found) { return std::distance(trace.begin(), found); };
            auto pre_update =
                at(std::find(trace.begin(), trace.end(), trace_entry{trace_kind::service, SERVICE_PRE_UPDATE}));
            auto looked_up =
                at(std::find(trace.begin(), trace.end(), trace_entry{trace_kind::lookup_var, OUTER_DIGITS_VAR}));
            auto first_refresh = at(std::find_if(trace.begin(), trace.end(),
                                                 [](const trace_entry& e) { return e.kind == trace_kind::refresh; }));
            EXPECT_LT(pre_update, looked_up);
            EXPECT_LT(looked_up, first_refresh) << "looked up within the pre-update";
            EXPECT_EQ(g.gauge.elements()[WINDOW].text, shows);

            g.host.clear_trace();
            g.gauge.click({280, 95});
            g.gauge.hold({310, 135}, 2);
            g.gauge.service(SERVICE_PRE_DRAW);
            g.gauge.service(13);
            EXPECT_EQ(lookups(g.host.trace()), 0) << "between the cycles";
        }
        g.host.clear_trace();
        g.gauge.kill();
        EXPECT_EQ(lookups(g.host.trace()), 0) << "at pre-kill";
    }
};

TEST_F(AdfLookup, WithoutTheSoundModule) {
    running_gauge g(test_env::gauge_dir(), ADF);
    expect_one_lookup_per_pre_update(g);
    EXPECT_FALSE(sound_search::loaded());
}

TEST_F(AdfLookup, WithTheSoundModule) {
    sound_search::make_findable(test_env::sound_dir());
    running_gauge g(test_env::gauge_dir(), ADF);
    expect_one_lookup_per_pre_update(g);
    EXPECT_EQ(sound_search::counter(sound_search::TERMINATE), 1);
}

}  // namespace
