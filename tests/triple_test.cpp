// The triple engine gauges, right and left: the declaration as the bench reads
// it, the three needle expressions with their limits, and the switch variable that the
// service handler looks up at every pre-update, with the sound module absent or present.
#include "bench/core/instance.h"
#include "declaration_check.h"
#include "sound_search.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using bench::trace_entry;
using bench::trace_kind;
using test_env::running_gauge;

// What differs between the two modules.
struct triple_module {
    const char* name;
    uint32_t cht_token;
    uint32_t fuel_pressure_token;
    uint32_t switch_token;
    // Added to the carburettor air reading while the switch variable is exactly 1.0.
    double switch_addition;
    pixel_point carb_air_position;
    uint32_t other_switch_token;  // the other engine's switch: it must change nothing here
};

// The switch tokens cross over: 435 is the right module's own switch and the left one's
// other_switch_token, and 396 the reverse. Change them in pairs, or
// TheOtherEnginesSwitchChangesNothing tests the wrong variable.
const triple_module RIGHT = {"QK_Vardo_TriploR", 454, 464, 435, 17, {50, 74}, 396};
const triple_module LEFT = {"QK_Vardo_TriploL", 415, 899, 396, 16, {48, 74}, 435};

constexpr uint32_t CARB_AIR_TOKEN = 341;
// Places in the element chain, where 0 is the face. The enum is unscoped so that its values index
// the elements directly.
enum needle_index : std::size_t { CHT = 1, FUEL_PRESSURE = 2, CARB_AIR = 3 };
const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Google Test finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// failures then print the module's name instead of raw bytes.
void PrintTo(const triple_module& m, std::ostream* out) { *out << m.name; }

class Triple : public testing::TestWithParam<triple_module> {
protected:
    // Declared before the gauge because members are initialised in order of declaration and the
    // gauge's initialiser reads m.name.
    const triple_module& m = GetParam();
    running_gauge g{test_env::gauge_dir(), m.name};

    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    void set(uint32_t token, double value) { g.host.variables().set_number(token, value); }
    // The needle's value after one cycle with its source set.
    double shows(needle_index needle, double source) {
        // The first two sources differ by module; the carburettor air token is the same for both.
        uint32_t token = needle == CHT ? m.cht_token : needle == FUEL_PRESSURE ? m.fuel_pressure_token : CARB_AIR_TOKEN;
        set(token, source);
        g.gauge.update_cycle();
        return g.gauge.elements()[needle].value;
    }
    // The switch is set first and shows() then runs the only cycle, so one update sees both
    // values.
    double carb_air(double source, double switch_value) {
        set(m.switch_token, switch_value);
        return shows(CARB_AIR, source);
    }
};

// ---- Declaration ----

TEST_P(Triple, DeclarationAsPublished) {
    using namespace declaration_check;
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, m.name);

    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, 256, {0, 0}, {0, 0}, 0x4083},
        {ELEMENT_NEEDLE, 4352, {59, 52}, {-20, 2}, 0x4083},
        {ELEMENT_NEEDLE, 4608, {66, 74}, {5, 6}, 0x4083},
        {ELEMENT_NEEDLE, 4864, m.carb_air_position, {6, 7}, 0x4083},
    };
    // Each table's end values are the limits that the needle tests below expect: 0 and 400, 0 and
    // 2000, -60 and 80. The fuel pressure table runs downwards, from 2000 to 0.
    const needle_row needles[] = {
        {m.cht_token, {{{26, 29}, 0}, {{59, 12}, 200}, {{93, 29}, 400}}},
        {m.fuel_pressure_token, {{{79, 55}, 2000}, {{87, 86}, 1000}, {{67, 103}, 0}}},
        {CARB_AIR_TOKEN, {{{48, 104}, -60}, {{25, 76}, 15}, {{49, 52}, 80}}},
    };
    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_needles(chain, CHT, needles);
    expect_no_mouse_areas(header);
}

// ---- Cylinder head temperature: Rankine to Celsius, limited to 0..400 ----

TEST_P(Triple, TemperatureNeedle) {
    start();
    // Inside the limits, the conversion in double arithmetic to the last bit, in both builds.
    for (double rankine : {900.0, 720.0, 1000.1, 527.4, 1211.3, 491.41}) {
        SCOPED_TRACE(testing::Message() << rankine << " degrees Rankine");
        // Compared exactly, with no tolerance: 900 / 1.8 is 500, less 273 gives 227.
        EXPECT_EQ(shows(CHT, rankine), rankine / 1.8 - 273);
    }
    EXPECT_EQ(shows(CHT, 527.4), 20.0) << "where extended precision gives 19.99999999999998";
    EXPECT_EQ(shows(CHT, 1211.4), 400.0);
    EXPECT_EQ(shows(CHT, 1300), 400.0) << "449.2 after the conversion";
    EXPECT_EQ(shows(CHT, 491.4), 0.0);
    EXPECT_EQ(shows(CHT, 0), 0.0) << "-273 after the conversion";
    EXPECT_TRUE(std::isnan(shows(CHT, NOT_A_NUMBER))) << "fails both limits and passes";
}

// ---- Fuel pressure: hundredths of a psi, limited to 0..2000 ----

TEST_P(Triple, FuelPressureNeedle) {
    start();
    EXPECT_EQ(shows(FUEL_PRESSURE, 1000), 1000.0) << "the 10 mark";
    EXPECT_EQ(shows(FUEL_PRESSURE, 1234.5), 1234.5);
    EXPECT_EQ(shows(FUEL_PRESSURE, 2500), 2000.0);
    EXPECT_EQ(shows(FUEL_PRESSURE, -3), 0.0);
    // Infinity still compares as a number and is limited; NaN, in the next check, fails every
    // comparison and gets through.
    EXPECT_EQ(shows(FUEL_PRESSURE, -std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_TRUE(std::isnan(shows(FUEL_PRESSURE, NOT_A_NUMBER)));
}

// ---- Carburettor air: 15 off, the module's amount on at exactly 1.0, limited to -60..80 ----

TEST_P(Triple, CarbAirNeedleWithTheSwitchAtZero) {
    start();
    EXPECT_EQ(carb_air(20, 0), 5.0);
    EXPECT_EQ(carb_air(100, 0), 80.0) << "85 after the offset";
    EXPECT_EQ(carb_air(-50, 0), -60.0) << "-65 after the offset";
    EXPECT_EQ(carb_air(15, 0), 0.0);
}

TEST_P(Triple, CarbAirNeedleWithTheSwitchAtExactlyOne) {
    start();
    const double a = m.switch_addition;
    EXPECT_EQ(carb_air(20, 1.0), 5 + a) << "22 right, 21 left";
    EXPECT_EQ(carb_air(70, 1.0), 55 + a) << "72 right, 71 left: under the limit";
    EXPECT_EQ(carb_air(65, 1.0), 50 + a) << "67 right, 66 left";
    // 95 less 15 is already 80, and the right module's 17 makes 97, limited to 80. Adding the
    // amount after the limits would show 97.
    EXPECT_EQ(carb_air(95, 1.0), 80.0) << "the amount is added before the limits";
    // -70 less 15 is -85, and the amount lifts it to -68 right or -69 left, both still below -60.
    // Added after the limits it would show -43 or -44.
    EXPECT_EQ(carb_air(-70, 1.0), -60.0);
}

TEST_P(Triple, OnlyExactlyOneRaisesTheReading) {
    start();
    // 1.0000000000000002 is the next double above 1, so a comparison with a tolerance would fail
    // here. NaN equals nothing and leaves the switch off.
    for (double switch_value : {0.0, 0.999, 2.0, 0.5, -1.0, 1.0000000000000002, NOT_A_NUMBER}) {
        SCOPED_TRACE(testing::Message() << "switch " << switch_value);
        EXPECT_EQ(carb_air(20, switch_value), 5.0);
    }
    // Shows that the needle still answers to the switch after the values that left it alone.
    EXPECT_EQ(carb_air(20, 1.0), 5 + m.switch_addition);
}

TEST_P(Triple, CarbAirSourceThatIsNotANumberPasses) {
    start();
    EXPECT_TRUE(std::isnan(carb_air(NOT_A_NUMBER, 0)));
    EXPECT_TRUE(std::isnan(carb_air(NOT_A_NUMBER, 1.0)));
}

TEST_P(Triple, TheOtherEnginesSwitchChangesNothing) {
    start();
    set(m.other_switch_token, 1.0);
    // A module reading the wrong engine's switch would show 22 or 21 here.
    EXPECT_EQ(carb_air(20, 0), 5.0);
}

TEST_P(Triple, NeedlesAreBright) {
    start();
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    EXPECT_EQ(chain[0]->image_flags, 0x4083u) << "the face has no callback";
    // 0x4087 is 0x4083 with bit 0x04 added by the update, so this needs start() first.
    for (std::size_t i : {CHT, FUEL_PRESSURE, CARB_AIR}) EXPECT_EQ(chain[i]->image_flags, 0x4087u);
}

TEST_P(Triple, ClicksDoNothing) {
    start();
    for (pixel_point p : {pixel_point{0, 0}, pixel_point{56, 56}, pixel_point{30, 80}, pixel_point{111, 111}}) {
        EXPECT_EQ(g.gauge.click(p).calls, 0);
    }
    EXPECT_TRUE(g.host.key_events().empty());
}

INSTANTIATE_TEST_SUITE_P(BothEngines, Triple, testing::Values(RIGHT, LEFT),
                         [](const testing::TestParamInfo<triple_module>& info) {
                             // Google Test accepts only letters, digits and underscores in this
                             // suffix, so the module names must keep to them.
                             return std::string(info.param.name);
                         });

// ---- The switch variable's lookup at every pre-update, with and without the sound module ----

class TripleLookup : public sound_search::SoundTest, public testing::WithParamInterface<triple_module> {
protected:
    const triple_module& m = GetParam();

    // Three cycles with the switch flipped before each: every cycle looks it up once, after
    // the pre-update's start and before the host refreshes the elements, and the needle
    // shows that cycle's value.
    static void expect_lookup_every_cycle(running_gauge& g, const triple_module& m) {
        g.host.variables().set_number(CARB_AIR_TOKEN, 20);
        for (double switch_value : {1.0, 0.0, 1.0}) {
            SCOPED_TRACE(testing::Message() << "switch " << switch_value);
            g.host.variables().set_number(m.switch_token, switch_value);
            // Cleared just before the cycle so that the trace holds this cycle alone; otherwise
            // the lookup count would grow to 2 and 3.
            g.host.clear_trace();
            g.gauge.update_cycle();
            const std::vector<trace_entry>& trace = g.host.trace();
            const trace_entry lookup{trace_kind::lookup_var, m.switch_token};
            EXPECT_EQ(std::count(trace.begin(), trace.end(), lookup), 1);
            // Turns an iterator into a position. A search that finds nothing gives the trace's
            // length, so a missing pre-update entry fails the first comparison below.
            auto at = [&](auto found) { return std::distance(trace.begin(), found); };
            auto pre_update =
                at(std::find(trace.begin(), trace.end(), trace_entry{trace_kind::service, SERVICE_PRE_UPDATE}));
            auto looked_up = at(std::find(trace.begin(), trace.end(), lookup));
            auto first_refresh = at(std::find_if(trace.begin(), trace.end(),
                                                 [](const trace_entry& e) { return e.kind == trace_kind::refresh; }));
            EXPECT_LT(pre_update, looked_up);
            EXPECT_LT(looked_up, first_refresh) << "looked up within the pre-update";
            EXPECT_EQ(g.gauge.elements()[CARB_AIR].value, switch_value == 1.0 ? 5 + m.switch_addition : 5.0);
        }
    }
};

TEST_P(TripleLookup, WithoutTheSoundModule) {
    running_gauge g(test_env::gauge_dir(), m.name);
    g.gauge.initialize();
    expect_lookup_every_cycle(g, m);
    // Checked before the kill, since a pre-kill can itself load and release the library.
    EXPECT_FALSE(sound_search::loaded());
    g.gauge.kill();
}

TEST_P(TripleLookup, WithTheSoundModule) {
    // Must come before initialize(), whose pre-initialise call is what loads the library. That is
    // why the gauge is built in the test body and not in the fixture.
    sound_search::make_findable(test_env::sound_dir());
    running_gauge g(test_env::gauge_dir(), m.name);
    g.gauge.initialize();
    // Stops here if the load failed, as the rest would only repeat the test without the library.
    ASSERT_TRUE(sound_search::loaded());
    expect_lookup_every_cycle(g, m);
    g.gauge.kill();
    // The three cycles add no call of their own: the single TerminateSounds belongs to the
    // pre-kill.
    EXPECT_EQ(sound_search::counter(sound_search::TERMINATE), 1);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, TripleLookup, testing::Values(RIGHT, LEFT),
                         [](const testing::TestParamInfo<triple_module>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
