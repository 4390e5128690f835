// The systems model of the piston twin: each family of key events the gauges send, the
// radios' carries and band wraps, the levers and their limits, flaps and gear in travel,
// engines answering levers and magnetos through lags that settle, the stall warning and
// the approach past the marker beacons. Native only: the model is part of the preview.
#if !defined(_WIN32)

#include "all_gauges.h"
#include "bench/core/instance.h"
#include "bench/sim/model.h"
#include "bench/sim/tokens.h"
#include "bench/web/live_panel.h"
#include "click_check.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

using bench::variable_store;
using bench::sim::piston_twin;
namespace token = bench::sim::token;
namespace event = bench::sim::event;

// The store is declared before the model because the model is built on a reference to it and
// members are constructed in order of declaration. Each test gets a fixture of its own, so no
// lever, reading or mode carries over from one test to the next.
struct PistonTwin : testing::Test {
    variable_store store;
    piston_twin model{store};

    // Runs whole cycles only: a duration that is no multiple of the cycle is overrun by part of
    // one. The 1e-9 absorbs rounding in the summed time: two seconds at 1/18 must give 36 steps,
    // and a sum just under 2 would otherwise add a 37th. The cycle must be above zero or the loop
    // does not end.
    void run_for(double seconds, double cycle = 1.0 / 18) {
        for (double t = 0; t < seconds - 1e-9; t += cycle) model.step(cycle);
    }
    // The levers and outside air of cruise, as resources/panel/cruise.txt sets them.
    void cruise_levers() {
        // The throttles are stored on a scale of 0 to 16384, so 12000 is about 0.73 of full, while
        // propeller and mixture are stored as fractions from 0 to 1. Mixing up the two scales
        // would put a lever at its stop or near zero.
        for (uint32_t t : {token::THROTTLE1, token::THROTTLE2}) store.set_number(t, 12000);
        for (uint32_t t : {token::PROPELLER1, token::PROPELLER2}) store.set_number(t, 0.8);
        for (uint32_t t : {token::MIXTURE1, token::MIXTURE2}) store.set_number(t, 0.7);
        store.set_number(token::OUTSIDE_AIR_TEMPERATURE, 10);
    }
};

// ---- Tables ----

// What the twenty loaded modules read and send: the variables their elements name and the
// records they look up themselves, over their cycles and clicks; the key events their mouse
// areas send when used as the host uses them (a click at the middle and the corners, the
// button held where an area repeats, a drag where it drags).
struct gauge_traffic {
    std::map<uint32_t, std::string> read;  // each token, with the first gauge that reads it
    std::map<uint32_t, std::string> sent;  // each event, with the first gauge that sends it
};

// Gathers traffic in two ways: it walks each gauge's element chain for the variables named there,
// then runs the gauge and harvests the host's trace and key events. A gauge that is not built is
// reported with ADD_FAILURE, since the ASSERT macros cannot be used in a function that returns a
// value. The result is then partial, so table rows used by that gauge alone will be reported as
// unused too.
gauge_traffic traffic_of_the_twenty() {
    gauge_traffic traffic;
    for (const char* name : all_gauges::NAMES) {
        if (!all_gauges::is_built(test_env::gauge_dir(), name)) {
            ADD_FAILURE() << all_gauges::not_built_message(test_env::gauge_dir(), name);
            continue;
        }
        test_env::running_gauge g(test_env::gauge_dir(), name);
        for (element_header* e : bench::element_chain(g.gauge.gauge())) {
            // Elements can have several sources, and each is visited. A token id of 0 is left out,
            // so it never has to appear in the model's table.
            bench::for_each_source(*e, [&](const module_var& v) {
                if (v.token_id != 0) traffic.read.emplace(v.token_id, name);
            });
        }
        // Lookups traced before this point are dropped, so those counted below come from
        // initializing, the cycles and the mouse. This has to stand before initialize(), or
        // lookups made there would be lost.
        g.host.clear_trace();
        g.gauge.initialize();
        g.gauge.update_cycle();
        for (const mouse_area& area : bench::mouse_list(g.gauge.gauge())) {
            if (area.type != MOUSE_CHILD) continue;
            // A cycle follows each click, so a gauge that reacts to a click only in its next
            // update still shows its lookups and events in the trace.
            for (pixel_point p : click_check::points_of(area.box)) {
                g.gauge.click(p);
                g.gauge.update_cycle();
            }
            // Relies on points_of() listing the middle second. If that order changes, the hold and
            // the start of the drag below move to another point without any error here.
            const pixel_point middle = click_check::points_of(area.box)[1];
            if (area.flags & MOUSE_DOWN_REPEAT) g.gauge.hold(middle, 3);
            if (area.flags & MOUSE_LEFT_DRAG) {
                // The drag goes from the middle to the top row and then to the bottom row, so both
                // ends of a lever's strip are reached. The last row is y + height - 1: a box at y
                // 10 with height 20 covers rows 10 to 29.
                const pixel_point path[] = {
                    middle, {middle.x, area.box.y}, {middle.x, area.box.y + area.box.height - 1}};
                g.gauge.drag(path);
            }
            g.gauge.update_cycle();
        }
        // Lookups a gauge makes itself do not show in its element chain, so they are taken from
        // the trace. emplace() leaves an existing entry alone, which is why the name kept is that
        // of the first gauge.
        for (const bench::trace_entry& t : g.host.trace()) {
            if (t.kind == bench::trace_kind::lookup_var) traffic.read.emplace(static_cast<uint32_t>(t.number), name);
        }
        for (const bench::key_event& e : g.host.key_events()) traffic.sent.emplace(e.id, name);
    }
    return traffic;
}

// insert() returns false in its second member for a value already in the set, so a token or event
// listed twice fails with its number. The key events must also lie strictly above 65536, a number
// the last test of the model sends as an unknown event.
TEST(ModelTables, EveryTokenAndEventOnceWithAMeaning) {
    std::set<uint32_t> tokens, events;
    for (const auto& v : bench::sim::variables()) {
        EXPECT_TRUE(tokens.insert(v.token).second) << v.token;
        EXPECT_FALSE(v.meaning.empty()) << v.token;
        EXPECT_FALSE(v.unit.empty()) << v.token;
    }
    for (const auto& e : bench::sim::key_events()) {
        EXPECT_TRUE(events.insert(e.id).second) << e.id;
        EXPECT_GT(e.id, 65536u);
    }
    // These variables hold decimal digits packed four bits each, so they must be marked as such:
    // the cruise test below uses the mark to choose between comparing whole words and comparing
    // numbers with a tolerance.
    for (uint32_t packed : {16u, 18u, 23u, 24u, 27u, 38u, 870u}) {
        EXPECT_EQ(bench::sim::find_variable(packed)->read_as, bench::sim::reading::packed_digits) << packed;
    }
    EXPECT_FALSE(bench::sim::find_key_event(66439));  // COM 2's fraction up is 66440
    EXPECT_EQ(bench::sim::find_key_event(66440)->name, "COM 2 kHz up");
}

// The model's tables name exactly what the twenty gauges read and send: a variable a gauge
// reads that the model lacks stays 0 in the preview, an event it lacks does nothing there.
TEST(ModelTables, HoldWhatTheLoadedGaugesReadAndSend) {
    // The comparison runs in both directions. The first loop of each pair finds what a gauge uses
    // and the table lacks, the second finds rows no gauge uses any more. Adding or removing a
    // gauge's variable or event therefore means changing the table with it.
    const gauge_traffic traffic = traffic_of_the_twenty();
    std::set<uint32_t> tokens, events;
    for (const auto& v : bench::sim::variables()) tokens.insert(v.token);
    for (const auto& e : bench::sim::key_events()) events.insert(e.id);
    for (const auto& [token, gauge] : traffic.read) {
        EXPECT_TRUE(tokens.contains(token))
            << gauge << " reads variable " << token << ", which the model's table lacks";
    }
    for (uint32_t token : tokens) {
        EXPECT_TRUE(traffic.read.contains(token))
            << "the model's table holds variable " << token << ", which no gauge reads";
    }
    for (const auto& [event, gauge] : traffic.sent) {
        EXPECT_TRUE(events.contains(event))
            << gauge << " sends key event " << event << ", which the model's table lacks";
    }
    for (uint32_t event : events) {
        EXPECT_TRUE(traffic.sent.contains(event))
            << "the model's table holds key event " << event << ", which no gauge sends";
    }
}

// ---- Transponder ----

TEST_F(PistonTwin, TransponderDigitsStepAndWrapWithinZeroToSeven) {
    struct row {
        uint32_t event, before, after;
    };
    // Each digit has four bits of its own, thousands highest, so a step may change one hex digit
    // and leave the others. In the first row the tens of 0x1200 go from 0 to 1, which gives
    // 0x1210.
    const row rows[] = {
        {event::TRANSPONDER_TENS_UP, 0x1200, 0x1210},
        {event::TRANSPONDER_UNITS_UP, 0x1277, 0x1270},  // 7 wraps to 0 and carries nothing
        {event::TRANSPONDER_THOUSANDS_UP, 0x7000, 0x0000},
        {event::TRANSPONDER_HUNDREDS_UP, 0x0630, 0x0730},
        {event::TRANSPONDER_THOUSANDS_DOWN, 0x0000, 0x7000},  // 0 wraps to 7
        {event::TRANSPONDER_HUNDREDS_DOWN, 0x1200, 0x1100},
        {event::TRANSPONDER_TENS_DOWN, 0x7707, 0x7777},
        {event::TRANSPONDER_UNITS_DOWN, 0x1201, 0x1200},
        {event::TRANSPONDER_UNITS_UP, 0x0009, 0x0000},  // a digit past 7, typed in, starts over
        {event::TRANSPONDER_UNITS_DOWN, 0x0009, 0x0007},
        {event::TRANSPONDER_HUNDREDS_UP, 0x31200, 0x31300},  // bits the gauge does not read are kept
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.event << " from 0x" << std::hex << r.before);
        // Each row writes its own starting code, so rows do not depend on the result of the one
        // before and can be reordered or extended freely.
        store.set_word(token::TRANSPONDER_CODE, r.before);
        model.key_event(r.event, 0);
        EXPECT_EQ(store.word(token::TRANSPONDER_CODE), r.after);
    }
}

// ---- Radios ----

TEST_F(PistonTwin, AdfStepsCarryAndWrapWithinTheBand) {
    struct row {
        uint32_t event;
        uint32_t middle, outer;  // before: tokens 16 and 18
        uint32_t middle_after, outer_after;
    };
    // The frequency is spread over two words: the middle one holds hundreds, tens and units, the
    // outer one the thousands in 0x0100 and the tenths in its lowest digit. The band runs from
    // 190.0 to 1799.9, and a step past one end comes in at the other by the width of 1610: 1850 -
    // 1610 = 240, and 150 + 1610 = 1760. A frequency under the band is first raised to 190, hence
    // 191 from nothing.
    const row rows[] = {
        {event::ADF_UNITS_UP, 0x0415, 0x0003, 0x0416, 0x0003},       // 415.3 -> 416.3
        {event::ADF_UNITS_UP, 0x0419, 0x0003, 0x0420, 0x0003},       // 419.3 -> 420.3: the units carry
        {event::ADF_TENS_UP, 0x0995, 0x0000, 0x0005, 0x0100},        // 995.0 -> 1005.0: into the thousands
        {event::ADF_HUNDREDS_UP, 0x0750, 0x0100, 0x0240, 0x0000},    // 1750 + 100 = 1850, 50 past the top: 240
        {event::ADF_UNITS_DOWN, 0x0190, 0x0000, 0x0799, 0x0100},     // 190.0 - 1 = 189: wraps to 1799.0
        {event::ADF_TENS_DOWN, 0x0989, 0x0005, 0x0979, 0x0005},      // 989.5 -> 979.5, the tenths kept
        {event::ADF_HUNDREDS_DOWN, 0x0250, 0x0000, 0x0760, 0x0100},  // 250 - 100 = 150: 40 under, 1760
        {event::ADF_UNITS_UP, 0x0799, 0x0109, 0x0190, 0x0009},       // 1799.9 + 1 = 1800.9: 190.9
        {event::ADF_UNITS_UP, 0xF415, 0x00F3, 0xF416, 0x00F3},       // bits the gauge does not read are kept
        {event::ADF_UNITS_UP, 0x0000, 0x0000, 0x0191, 0x0000},       // nothing set: from the band's bottom
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.event << " from 0x" << std::hex << r.middle << "/0x" << r.outer);
        // Both words are set and both are checked, because a single step can change the two
        // together: 995.0 plus ten clears the hundreds in the middle word and sets the thousands
        // in the outer one.
        store.set_word(token::ADF_MIDDLE_DIGITS, r.middle);
        store.set_word(token::ADF_OUTER_DIGITS, r.outer);
        model.key_event(r.event, 0);
        EXPECT_EQ(store.word(token::ADF_MIDDLE_DIGITS), r.middle_after);
        EXPECT_EQ(store.word(token::ADF_OUTER_DIGITS), r.outer_after);
    }
}

TEST_F(PistonTwin, ComAndNavStepCarryAndWrapWithinTheirBands) {
    struct row {
        uint32_t event, token, before, after;
    };
    // A word holds four digits: the leading 1 of the frequency and the third decimal are not in
    // it, so 118.025 is 0x1802. COM steps by 25 kHz in a band 19 MHz wide: 136.50 + 1 = 137.50,
    // less 19 is 118.50. NAV steps by 50 kHz in a band 10 MHz wide: 108.50 - 1 = 107.50, plus 10
    // is 117.50.
    const row rows[] = {
        {event::COM1_FRACTION_UP, token::COM1_FREQUENCY, 0x1800, 0x1802},    // 118.000 -> 118.025, shown 118.02
        {event::COM1_FRACTION_UP, token::COM1_FREQUENCY, 0x1807, 0x1810},    // 118.075 -> 118.100: carry
        {event::COM1_FRACTION_UP, token::COM1_FREQUENCY, 0x2997, 0x3000},    // 129.975 -> 130.000: into the MHz
        {event::COM1_FRACTION_UP, token::COM1_FREQUENCY, 0x3697, 0x1800},    // 136.975 is the top: 118.000
        {event::COM1_FRACTION_DOWN, token::COM1_FREQUENCY, 0x1800, 0x3697},  // and back
        {event::COM1_WHOLE_UP, token::COM1_FREQUENCY, 0x3650, 0x1850},       // 136.50 + 1 MHz: 118.50
        {event::COM1_WHOLE_DOWN, token::COM1_FREQUENCY, 0x1850, 0x3650},
        {event::COM1_WHOLE_UP, token::COM1_FREQUENCY, 0x2212, 0x2312},       // 122.125 + 1 MHz keeps its .125
        {event::COM2_FRACTION_UP, token::COM2_FREQUENCY, 0x2000, 0x2002},    // COM 2 up is 66440
        {event::COM2_FRACTION_DOWN, token::COM2_FREQUENCY, 0x2000, 0x1997},  // 120.000 -> 119.975
        {event::COM2_WHOLE_UP, token::COM2_FREQUENCY, 0x2000, 0x2100},
        {event::COM2_WHOLE_DOWN, token::COM2_FREQUENCY, 0x2000, 0x1900},
        {event::NAV1_FRACTION_UP, token::NAV1_FREQUENCY, 0x1795, 0x0800},  // 117.95 is the top: 108.00
        {event::NAV1_FRACTION_DOWN, token::NAV1_FREQUENCY, 0x0800, 0x1795},
        {event::NAV1_FRACTION_UP, token::NAV1_FREQUENCY, 0x1095, 0x1100},  // 110.95 -> 111.00
        {event::NAV1_WHOLE_UP, token::NAV1_FREQUENCY, 0x1310, 0x1410},
        {event::NAV1_WHOLE_DOWN, token::NAV1_FREQUENCY, 0x0850, 0x1750},  // 108.50 - 1 MHz: 117.50
        {event::NAV2_FRACTION_DOWN, token::NAV2_FREQUENCY, 0x0850, 0x0845},
        {event::NAV2_FRACTION_UP, token::NAV2_FREQUENCY, 0x0845, 0x0850},
        {event::NAV2_WHOLE_UP, token::NAV2_FREQUENCY, 0x1700, 0x0800},  // 117.00 + 1 MHz: 108.00
        {event::NAV2_WHOLE_DOWN, token::NAV2_FREQUENCY, 0x1200, 0x1100},
        {event::NAV1_WHOLE_UP, token::NAV1_FREQUENCY, 0x71310, 0x71410},  // bits the gauge does not read are kept
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.event << " from 0x" << std::hex << r.before);
        store.set_word(r.token, r.before);
        model.key_event(r.event, 0);
        EXPECT_EQ(store.word(r.token), r.after);
    }
}

TEST_F(PistonTwin, ComKeepsTheDigitItDoesNotShow) {
    store.set_word(token::COM1_FREQUENCY, 0x1800);
    // Adding 25 kHz to the two shown decimals alone would drift: .02 + .025 = .045 would show 04
    // where 05 is due. The hidden 5 has to be counted in whenever the shown decimals end in 2 or
    // 7.
    const uint32_t shown[] = {0x1802, 0x1805, 0x1807, 0x1810, 0x1812};  // 118.025, .050, .075, .100, .125
    for (uint32_t word : shown) {
        model.key_event(event::COM1_FRACTION_UP, 0);
        EXPECT_EQ(store.word(token::COM1_FREQUENCY), word);
    }
    // Five steps down must undo the five up exactly, which shows that nothing is lost to the
    // missing digit on the way back either.
    for (int i = 0; i < 5; ++i) model.key_event(event::COM1_FRACTION_DOWN, 0);
    EXPECT_EQ(store.word(token::COM1_FREQUENCY), 0x1800u);
    // A word typed in between is taken as it shows.
    store.set_word(token::COM1_FREQUENCY, 0x2550);
    model.key_event(event::COM1_FRACTION_UP, 0);
    EXPECT_EQ(store.word(token::COM1_FREQUENCY), 0x2552u);
}

// ---- Autopilot ----

TEST_F(PistonTwin, AutopilotButtonsToggleTheirModes) {
    const std::pair<uint32_t, uint32_t> buttons[] = {
        {event::AUTOPILOT_MASTER, token::AUTOPILOT_MASTER},
        {event::AUTOPILOT_ALTITUDE_HOLD, token::AUTOPILOT_ALTITUDE_HOLD},
        {event::AUTOPILOT_NAV, token::AUTOPILOT_NAV},
        {event::AUTOPILOT_APPROACH, token::AUTOPILOT_APPROACH},
        {event::AUTOPILOT_VERTICAL_SPEED_HOLD, token::AUTOPILOT_VERTICAL_SPEED_HOLD},
        {event::AUTOPILOT_HEADING_HOLD, token::AUTOPILOT_HEADING_HOLD},
    };
    // Each mode is switched on, checked and switched off again. The second press is also what lets
    // the inner loop expect 0 from the other modes in the next round.
    for (auto [id, mode] : buttons) {
        SCOPED_TRACE(id);
        model.key_event(id, 0);
        EXPECT_EQ(store.number(mode), 1.0);
        for (auto [other_id, other] : buttons) {
            if (other != mode) {
                EXPECT_EQ(store.number(other), 0.0) << "only its own mode";
            }
        }
        model.key_event(id, 0);
        EXPECT_EQ(store.number(mode), 0.0);
    }
}

TEST_F(PistonTwin, AutopilotKnobsStepTheSettings) {
    struct row {
        uint32_t event, token;
        double before, after;
    };
    // Altitude and vertical speed move by 100 and stop at their limits, 0 to 99900 and -9900 to
    // 9900. Heading moves by one degree and goes round instead, within 0 to 359, so 360 is never
    // stored. These are whole numbers that a double holds exactly, so the check can be for
    // equality.
    const row rows[] = {
        {event::AUTOPILOT_ALTITUDE_UP, token::AUTOPILOT_ALTITUDE, 5000, 5100},
        {event::AUTOPILOT_ALTITUDE_DOWN, token::AUTOPILOT_ALTITUDE, 5000, 4900},
        {event::AUTOPILOT_ALTITUDE_DOWN, token::AUTOPILOT_ALTITUDE, 0, 0},
        {event::AUTOPILOT_ALTITUDE_UP, token::AUTOPILOT_ALTITUDE, 99900, 99900},
        {event::AUTOPILOT_VERTICAL_SPEED_UP, token::AUTOPILOT_VERTICAL_SPEED, 700, 800},
        {event::AUTOPILOT_VERTICAL_SPEED_DOWN, token::AUTOPILOT_VERTICAL_SPEED, 0, -100},
        {event::AUTOPILOT_VERTICAL_SPEED_DOWN, token::AUTOPILOT_VERTICAL_SPEED, -9900, -9900},
        {event::AUTOPILOT_VERTICAL_SPEED_UP, token::AUTOPILOT_VERTICAL_SPEED, 9900, 9900},
        {event::AUTOPILOT_HEADING_UP, token::AUTOPILOT_HEADING, 90, 91},
        {event::AUTOPILOT_HEADING_UP, token::AUTOPILOT_HEADING, 359, 0},
        {event::AUTOPILOT_HEADING_DOWN, token::AUTOPILOT_HEADING, 0, 359},
        {event::AUTOPILOT_HEADING_DOWN, token::AUTOPILOT_HEADING, 180, 179},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.event << " from " << r.before);
        store.set_number(r.token, r.before);
        model.key_event(r.event, 0);
        EXPECT_EQ(store.number(r.token), r.after);
    }
}

// ---- Levers, flaps, gear, brake ----

TEST_F(PistonTwin, QuadrantEventsSetTheirLeversWithinTheirTravel) {
    struct row {
        uint32_t event, token;
        int32_t value;
        double lever;
    };
    // The events carry a position on the scale to 16384 for all three levers. The throttle is
    // stored on that scale, propeller and mixture are divided by it, so 4096 becomes a mixture of
    // 0.25. Values past either end are held at the end.
    const row rows[] = {
        {event::THROTTLE1_SET, token::THROTTLE1, 139, 139},
        {event::THROTTLE1_SET, token::THROTTLE1, 16402, 16384},  // the top row of its strip reaches past full
        {event::THROTTLE2_SET, token::THROTTLE2, 8192, 8192},
        {event::PROPELLER1_SET, token::PROPELLER1, 10000, 10000.0 / 16384},
        {event::PROPELLER2_SET, token::PROPELLER2, 15129, 15129.0 / 16384},
        {event::MIXTURE1_SET, token::MIXTURE1, -298, 0},  // the lowest row of its strip
        {event::MIXTURE2_SET, token::MIXTURE2, 16416, 1},
        {event::MIXTURE2_SET, token::MIXTURE2, 4096, 0.25},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.event << " with " << r.value);
        // The event's parameter is unsigned, so -298 travels as 4294966998. The model has to read
        // it back as signed; taken as unsigned it would count as far past the top and give full
        // mixture instead of 0.
        model.key_event(r.event, static_cast<uint32_t>(r.value));
        EXPECT_DOUBLE_EQ(store.number(r.token), r.lever);
    }
}

TEST_F(PistonTwin, FlapLeverStepsThroughFiveDetentsAndTheFlapsFollowAtTheirRate) {
    // Five detents lie 4096 apart, counting 0, so four presses reach 16384 and the fifth must
    // leave the lever there.
    const double down[] = {4096, 8192, 12288, 16384, 16384};
    for (double detent : down) {
        model.key_event(event::FLAPS_DOWN_ONE, 0);
        EXPECT_EQ(store.number(token::FLAP_LEVER), detent);
    }
    EXPECT_EQ(store.number(token::FLAP_POSITION), 0.0) << "the flaps take time";
    // Full travel takes eight seconds: half of it in four.
    run_for(4, 0.5);
    // The rate is 16384 / 8 = 2048 a second, which makes 8192 after four seconds. The half-second
    // cycle is exact in binary, so the summed time brings in no rounding.
    EXPECT_DOUBLE_EQ(store.number(token::FLAP_POSITION), 8192);
    // Only four more seconds are needed. The two to spare show that the flaps stop at the lever's
    // position and do not run past it.
    run_for(6, 0.5);
    EXPECT_DOUBLE_EQ(store.number(token::FLAP_POSITION), 16384);
    model.key_event(event::FLAPS_UP_ONE, 0);
    EXPECT_EQ(store.number(token::FLAP_LEVER), 12288);
    run_for(1, 0.5);
    EXPECT_DOUBLE_EQ(store.number(token::FLAP_POSITION), 16384 - 2048);
    run_for(5, 0.5);
    EXPECT_DOUBLE_EQ(store.number(token::FLAP_POSITION), 12288) << "and stop at the lever";
    // A lever between detents goes to the next detent either way.
    store.set_number(token::FLAP_LEVER, 5000);
    // 5000 lies between the detents at 4096 and 8192. Going down must give 8192, not 5000 + 4096,
    // and going up must give 4096.
    model.key_event(event::FLAPS_DOWN_ONE, 0);
    EXPECT_EQ(store.number(token::FLAP_LEVER), 8192);
    store.set_number(token::FLAP_LEVER, 5000);
    model.key_event(event::FLAPS_UP_ONE, 0);
    EXPECT_EQ(store.number(token::FLAP_LEVER), 4096);
    store.set_number(token::FLAP_LEVER, 0);
    model.key_event(event::FLAPS_UP_ONE, 0);
    EXPECT_EQ(store.number(token::FLAP_LEVER), 0);
}

TEST_F(PistonTwin, GearTogglesAndTravelsParkingBrakeToggles) {
    model.key_event(event::GEAR_TOGGLE, 0);
    EXPECT_EQ(store.number(token::GEAR_LEVER), 1.0);
    // The event moves the lever at once, but the gear itself moves only in step(). Its position is
    // asked of the model, where 0 is one end of the travel and 1 the other.
    EXPECT_EQ(model.gear_position(), 0.0);
    run_for(3, 0.5);
    // One half-second step is a twelfth of the way, which binary cannot hold exactly, so positions
    // on the way are compared with a tolerance. The ends are reached exactly and are compared for
    // equality.
    EXPECT_NEAR(model.gear_position(), 0.5, 1e-12) << "six seconds for the whole way";
    run_for(4, 0.5);
    EXPECT_EQ(model.gear_position(), 1.0);
    model.key_event(event::GEAR_TOGGLE, 0);
    EXPECT_EQ(store.number(token::GEAR_LEVER), 0.0);
    run_for(1.5, 0.5);
    EXPECT_NEAR(model.gear_position(), 0.75, 1e-12);

    model.key_event(event::PARKING_BRAKE, 0);
    EXPECT_EQ(store.number(token::PARKING_BRAKE), 1.0);
    model.key_event(event::PARKING_BRAKE, 0);
    EXPECT_EQ(store.number(token::PARKING_BRAKE), 0.0);
}

// ---- Engines ----

TEST_F(PistonTwin, MagnetoEventsSetEachEnginesMagnetos) {
    using bench::sim::magnetos;
    struct row {
        uint32_t event;
        int engine;
        magnetos now;
    };
    const row rows[] = {
        {event::MAGNETOS1_OFF, 0, magnetos::off},   {event::MAGNETOS1_RIGHT, 0, magnetos::right},
        {event::MAGNETOS1_LEFT, 0, magnetos::left}, {event::MAGNETOS1_BOTH, 0, magnetos::both},
        {event::MAGNETOS2_OFF, 1, magnetos::off},   {event::MAGNETOS2_RIGHT, 1, magnetos::right},
        {event::MAGNETOS2_LEFT, 1, magnetos::left}, {event::MAGNETOS2_BOTH, 1, magnetos::both},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.event);
        model.key_event(r.event, 0);
        EXPECT_EQ(model.ignition(r.engine), r.now);
        EXPECT_EQ(model.ignition(1 - r.engine), magnetos::both) << "the other engine's stay";
        // Puts the engine back on both magnetos, since the rows for engine 2 expect engine 1 to be
        // there, and the check of the other engine would otherwise fail.
        model.key_event(r.engine == 0 ? event::MAGNETOS1_BOTH : event::MAGNETOS2_BOTH, 0);
    }
}

TEST_F(PistonTwin, AnEngineWithItsMagnetosOffWindsDownTheOtherRunsOn) {
    cruise_levers();
    // Five minutes let the readings settle completely. The equality checks on engine 2 further
    // down depend on it, because a reading still creeping towards its target would differ from the
    // value kept here.
    run_for(300);
    double rpm2 = store.number(token::ENGINE2_RPM);
    EXPECT_GT(store.number(token::ENGINE1_RPM), 2000);
    model.key_event(event::MAGNETOS1_OFF, 0);
    run_for(2);
    double winding = store.number(token::ENGINE1_RPM);
    EXPECT_GT(winding, 0) << "it winds down, it does not stop at once";
    EXPECT_LT(winding, rpm2);
    run_for(4);
    EXPECT_EQ(store.number(token::ENGINE1_RPM), 0.0) << "stopped in six seconds";
    run_for(60);
    EXPECT_EQ(store.number(token::ENGINE1_OIL_PRESSURE), 0.0);
    EXPECT_EQ(store.number(token::ENGINE1_FUEL_PRESSURE), 0.0);
    // The store holds manifold pressure as inches of mercury times 70.726, so the outside pressure
    // is scaled the same way before comparing.
    EXPECT_NEAR(store.number(token::ENGINE1_MANIFOLD_PRESSURE), piston_twin::CRUISE_OUTSIDE_PRESSURE * 70.726, 1e-9)
        << "a stopped engine's manifold holds the outside pressure";
    EXPECT_EQ(store.number(token::ENGINE2_RPM), rpm2);
    // Both magnetos back on: it starts and comes back to where it was.
    model.key_event(event::MAGNETOS1_BOTH, 0);
    run_for(60);
    // Equality is possible because a lagged reading takes on its target exactly once it is close
    // enough. The restarted engine therefore ends on the very value the other one holds.
    EXPECT_EQ(store.number(token::ENGINE1_RPM), rpm2);
}

TEST(ModelEngine, AnswersLeversMagnetosAndCarburettorHeat) {
    using bench::sim::engine_inputs;
    using bench::sim::engine_settles_at;
    using bench::sim::magnetos;
    const engine_inputs cruise{.throttle = 12000.0 / 16384,
                               .propeller = 0.8,
                               .mixture = 0.7,
                               .ignition = magnetos::both,
                               .carb_heat = false,
                               .outside_temperature = 10,
                               .outside_pressure = 24.9};
    // Works on a fresh copy of the cruise inputs each time, so every result differs from the base
    // by one changed input and the changes do not add up.
    auto with = [&](auto change) {
        engine_inputs in = cruise;
        change(in);
        return engine_settles_at(in, 75);
    };
    auto base = engine_settles_at(cruise, 75);
    EXPECT_TRUE(base.running);
    // At cruise power the propeller governs: 1800 rpm lever back, 2400 lever forward.
    EXPECT_DOUBLE_EQ(base.rpm, 1800 + 600 * 0.8);
    EXPECT_DOUBLE_EQ(with([](engine_inputs& i) { i.propeller = 1; }).rpm, 2400);
    // One magneto: a drop of 3 %; both off, or the mixture at idle cut-off: the engine stops.
    EXPECT_DOUBLE_EQ(with([](engine_inputs& i) { i.ignition = magnetos::left; }).rpm, base.rpm * 0.97);
    EXPECT_DOUBLE_EQ(with([](engine_inputs& i) { i.ignition = magnetos::right; }).rpm, base.rpm * 0.97);
    // The plus turns each lambda into a plain function pointer. Two lambdas have two different
    // types and could not stand in one braced list without it.
    for (auto stop :
         {+[](engine_inputs& i) { i.ignition = magnetos::off; }, +[](engine_inputs& i) { i.mixture = 0.05; }}) {
        auto stopped = with(stop);
        EXPECT_FALSE(stopped.running);
        EXPECT_EQ(stopped.rpm, 0);
        EXPECT_EQ(stopped.fuel_flow, 0);
        EXPECT_EQ(stopped.manifold_pressure, 24.9);
    }
    // Manifold pressure: idle 12 inHg at closed throttle, outside pressure at full; carb heat takes 1 inHg.
    EXPECT_DOUBLE_EQ(with([](engine_inputs& i) { i.throttle = 0; }).manifold_pressure, 12);
    // Manifold pressure rises in a straight line with the throttle, 12 + (24.9 - 12) * throttle.
    // At cruise that is 12 + 12.9 * 0.732, about 21.45, and carburettor heat brings it to about
    // 20.45.
    EXPECT_DOUBLE_EQ(with([](engine_inputs& i) { i.throttle = 1; }).manifold_pressure, 24.9);
    EXPECT_DOUBLE_EQ(with([](engine_inputs& i) { i.carb_heat = true; }).manifold_pressure, base.manifold_pressure - 1);
    // Below the governor the throttle sets the speed: more throttle, more of everything.
    auto idle = with([](engine_inputs& i) { i.throttle = 0; });
    EXPECT_LT(idle.rpm, 1000);
    EXPECT_LT(idle.fuel_flow, base.fuel_flow);
    EXPECT_LT(idle.oil_pressure, base.oil_pressure);
    EXPECT_LT(idle.cylinder_head_temperature, base.cylinder_head_temperature);
}

TEST(ModelLag, MovesByTheFirstOrderLawAndArrives) {
    using bench::sim::lag;
    // After one time constant 1 - 1/e of the way; within the snap it is there.
    EXPECT_NEAR(lag(0, 1000, 2.0, 2.0, 0.01), 1000 * (1 - std::exp(-1.0)), 1e-9);
    // What is left of the way shrinks by exp(-time / constant): four seconds at a constant of two
    // leave exp(-2) of 1000, about 135.3.
    EXPECT_NEAR(lag(1000, 0, 2.0, 4.0, 0.01), 1000 * std::exp(-2.0), 1e-9);
    // Only 0.005 is left, less than the snap of 0.01, so the target itself is returned. Without
    // this a reading would approach its target for ever and equality checks on settled values
    // could fail.
    EXPECT_EQ(lag(999.995, 1000, 2.0, 0.05, 0.01), 1000);
    EXPECT_EQ(lag(std::nan(""), 7, 2.0, 0.05, 0.01), 7) << "a reading that is not a number starts at its target";
    // In eighteen steps a second it takes the same path as in one step of a second.
    double stepped = 0;
    // Each step leaves exp(-1/27), and eighteen of them exp(-18/27), the same as exp(-1/1.5) for
    // one whole second. The speed of a reading thus does not depend on the cycle rate. The tiny
    // snap keeps the jump to the target out of the comparison.
    for (int i = 0; i < 18; ++i) stepped = lag(stepped, 100, 1.5, 1.0 / 18, 1e-12);
    EXPECT_NEAR(stepped, lag(0, 100, 1.5, 1.0, 1e-12), 1e-9);
}

TEST_F(PistonTwin, ReadingsSettleAndStopChanging) {
    cruise_levers();
    run_for(600);
    std::map<uint32_t, double> settled;
    for (const auto& t : bench::sim::ENGINE_TOKENS) {
        for (uint32_t id : {t.rpm, t.manifold_pressure, t.fuel_pressure, t.oil_pressure, t.oil_temperature,
                            t.cylinder_head_temperature}) {
            settled[id] = store.number(id);
        }
    }
    settled[token::FUEL_FLOW_TOTAL] = store.number(token::FUEL_FLOW_TOTAL);
    // One more cycle must leave each reading bit for bit the same, so the comparison below is for
    // equality and allows no slow creep.
    model.step(1.0 / 18);
    for (auto [id, value] : settled) EXPECT_EQ(store.number(id), value) << "token " << id << " still moves";
    EXPECT_DOUBLE_EQ(store.number(token::ENGINE1_RPM), 2280);
    EXPECT_DOUBLE_EQ(store.number(token::ENGINE1_MANIFOLD_PRESSURE), (12 + (24.9 - 12) * 12000.0 / 16384) * 70.726);
}

TEST_F(PistonTwin, CruiseValuesAreWhereTheModelSettles) {
    for (const auto& v : bench::read_values_file(SOURCE_DIR "/resources/panel/cruise.txt"))
        bench::store_value(store, v);
    // A copy taken before the model runs keeps what the file set. The store itself is changed by
    // the steps that follow, so comparing it with itself would prove nothing.
    variable_store file = store;
    run_for(900);
    for (const auto& [id, value] : file.all()) {
        // The marker lights follow the model's approach, not its cruise: cruise.txt lights
        // the outer marker for the panel's picture.
        if (id == token::MARKER_BEACON) continue;
        auto info = bench::sim::find_variable(id);
        // ASSERT and not EXPECT, because the next line reads through the result and must not be
        // reached when the token is unknown.
        ASSERT_TRUE(info) << "cruise.txt sets token " << id << ", which no gauge reads";
        if (info->read_as == bench::sim::reading::packed_digits) {
            EXPECT_EQ(store.word(id), value.word) << "token " << id;
        } else {
            // The tolerance is half a percent of the value but at least 0.01: 2280 may be off by
            // 11.4, while a value of 0 still has 0.01 to spare. The fixed part takes over below 2.
            EXPECT_NEAR(store.number(id), value.number, std::max(0.005 * std::fabs(value.number), 0.01))
                << "token " << id;
        }
    }
}

// ---- Stall warning and approach ----

TEST_F(PistonTwin, StallWarningBelowTheStallWarningSpeedWhichTheFlapsLower) {
    struct row {
        double airspeed, flaps;
        double warning;
    };
    // The rows close in on the warning speed from both sides: between 69 and 71 without flaps,
    // between 64 and 65 at half flaps, between 59 and 65 at full. At 65 knots the warning is off
    // with either flap setting, though it would sound without flaps.
    const row rows[] = {{150, 0, 0},    {71, 0, 0},    {69, 0, 1},    {65, 16384, 0},
                        {59, 16384, 1}, {65, 8192, 0}, {64, 8192, 1}, {0, 0, 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.airspeed << " kt, flaps " << r.flaps);
        ASSERT_TRUE(model.set("airspeed", r.airspeed));
        store.set_number(token::FLAP_LEVER, r.flaps);
        // Lever and position are set alike, so the flaps have no way to travel during the step and
        // the warning is judged at exactly the setting of the row.
        store.set_number(token::FLAP_POSITION, r.flaps);
        model.step(1.0 / 18);
        EXPECT_EQ(store.number(token::STALL_WARNING), r.warning);
    }
    EXPECT_FALSE(model.set("magnetos1", 0)) << "read only";
    EXPECT_FALSE(model.set("airspeed", std::nan("")));
}

TEST_F(PistonTwin, ApproachPassesTheMarkersInTurn) {
    model.start_approach();
    struct row {
        double at;
        double beacon;
    };
    const row rows[] = {{3, 0}, {7, 1}, {13, 1}, {20, 0}, {31, 2}, {37, 0}, {43, 3}, {46, 0}};
    double now = 0;
    for (const row& r : rows) {
        // The times in the rows count from the start of the approach, so only the difference is
        // run: from 13 to 20 that is 7 seconds, or 28 steps of 0.25.
        run_for(r.at - now, 0.25);
        now = r.at;
        EXPECT_EQ(store.number(token::MARKER_BEACON), r.beacon) << "at " << r.at << " s";
    }
    EXPECT_FALSE(model.approach_time()) << "over";
}

TEST_F(PistonTwin, UnknownEventsChangeNothing) {
    cruise_levers();
    variable_store before = store;
    // Tries zero, the number just below the allowed range, the gap before COM 2's fraction up, and
    // a number beyond. The parameter is not zero, so an event wrongly taken for a lever would
    // leave a trace.
    for (uint32_t id : {0u, 65536u, 66439u, 70000u}) model.key_event(id, 12345);
    // The loop below looks only at variables that were there before. Comparing the sizes is what
    // catches an unknown event that adds a new one.
    EXPECT_EQ(store.all().size(), before.all().size());
    for (const auto& [id, value] : before.all()) EXPECT_EQ(store.word(id), value.word);
}

}  // namespace

#endif
