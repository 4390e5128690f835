// Hostile inputs, per gauge: a seeded random run of cases, each of which sets every
// variable the gauge reads to a hostile value (NaN of both signs and with payloads, ±inf,
// ±1e308, denormals, ±0, raw 64-bit patterns, 32-bit words 0, 0xFFFFFFFF, 0x80000000,
// values at each limit and threshold), calls a random sequence of service ids, runs an
// update cycle, and calls every mouse callback with random points (negative, huge, on
// every box edge) and flag words, and one click, hold or drag through the bench's dispatch.
// Every value is held against the gauge's rule, written small below as each gauge
// declares it: needle, icon and slider values, every text (NUL-terminated within the
// buffer's capacity), the image flags, and the key events sent.
//
// GAUGE_HOSTILE_CASES sets the number of cases per gauge (default 10^4; the sanitizer run
// takes 10^5), GAUGE_HOSTILE_SEED the seed. A failing case prints its seed, number and input;
// a crash prints them too before the program dies.
//
// Hostile panel configurations too: files of every line end (LF, CRLF, a bare CR, none at
// the end, mixed), blanks and comments, lines that cannot be read, files near each of the
// reader's limits (size, gauge lines, numbers), with random moves, adds and removes. Each
// edit is refused with the text as it was, or its text reads as exactly the layout meant,
// held against a rule of the test's own; the last is saved and read back from the file.
#include "all_gauges.h"
#include "bench/core/instance.h"
#include "bench/core/panel_writer.h"
#include "bench/core/text.h"
#include "bench/core/text_file.h"
#include "runtime_print.h"
#include "sound_search.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#include <sanitizer/common_interface_defs.h>
// Defined only where the compiler knows __has_feature and one of the two sanitizers is on. The
// inner test is nested because a compiler without __has_feature could not parse it in one
// condition. crash_report uses the macro to register its death callback.
#define HOSTILE_WITH_SANITIZER 1
#endif
#endif

namespace {

using test_env::running_gauge;

// ---- Random numbers ----

struct random_source {
    uint64_t state;
    uint64_t next() {  // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    bool coin() { return next() & 1; }
    template <typename T>
    T pick(std::span<const T> from) {
        return from[below(static_cast<uint32_t>(from.size()))];
    }
};

uint64_t bits_of(double v) {
    uint64_t b;
    // The bytes are copied, not converted, so the sign of a zero and the payload of a NaN survive
    // the way through an integer and back.
    std::memcpy(&b, &v, sizeof b);
    return b;
}

double from_bits(uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

var_value value_of_bits(uint64_t b) {
    var_value v{.bytes = {}};
    std::memcpy(v.bytes, &b, sizeof b);
    return v;
}

uint64_t bits_of(const var_value& v) {
    uint64_t b;
    std::memcpy(&b, v.bytes, sizeof b);
    return b;
}

// One hostile 8-byte value for a variable; `edges` are the values where the gauge's rule
// changes (limits, thresholds), tried exactly and a few units in the last place away.
var_value hostile_value(random_source& r, std::span<const double> edges) {
    constexpr uint64_t SIGN = 0x8000000000000000ull;
    uint64_t sign = r.coin() ? SIGN : 0;
    static const uint32_t WORDS[] = {0u, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 1u};
    switch (r.below(16)) {
    case 0: return value_of_bits(0x7FF8000000000000ull | sign);  // the quiet NaN, either sign
    case 1: {                                                    // a NaN with a payload, quiet or signalling
        uint64_t payload = r.next() & 0x000FFFFFFFFFFFFFull;
        if (payload == 0) payload = 1;
        return value_of_bits(0x7FF0000000000000ull | payload | sign);
    }
    case 2: return value_of_bits(0x7FF0000000000000ull | sign);  // ±inf
    case 3: {
        static const double HUGE_ONES[] = {1e308, DBL_MAX, 1e300, 3.5e38, 1e20};
        return value_of_bits(bits_of(r.pick<double>(HUGE_ONES)) | sign);
    }
    case 4: {  // denormals and the smallest normals
        static const uint64_t TINY[] = {1, 0x000FFFFFFFFFFFFFull, 0x0010000000000000ull};
        uint64_t b = r.coin() ? r.pick<uint64_t>(TINY) : (r.next() & 0x000FFFFFFFFFFFFFull) | 1;
        return value_of_bits(b | sign);
    }
    case 5: return value_of_bits(sign);                     // ±0
    case 6: return value_of_bits(r.next());                 // any 64-bit pattern
    case 7: return value_of_bits(r.pick<uint32_t>(WORDS));  // a word, the high half 0
    case 8: return value_of_bits((r.next() & 0xFFFFFFFF00000000ull) | r.pick<uint32_t>(WORDS));
    case 9: {  // packed digits, each 0 to 9 mostly, now and then a nibble above 9
        uint32_t word = 0;
        for (int i = 0; i < 8; ++i) word |= (r.below(8) ? r.below(10) : r.below(16)) << (4 * i);
        return value_of_bits(r.coin() ? word & 0xFFFF : word);
    }
    case 10:
    case 11:
        if (!edges.empty()) {
            double edge = r.pick<double>(edges);
            int steps = static_cast<int>(r.below(5)) - 2;
            for (; steps > 0; --steps) edge = std::nextafter(edge, INFINITY);
            for (; steps < 0; ++steps) edge = std::nextafter(edge, -INFINITY);
            return value_of_bits(bits_of(edge));
        }
        [[fallthrough]];
    case 12: return value_of_bits(bits_of(static_cast<double>(static_cast<int32_t>(r.below(140001)) - 70000)));
    case 13:
        return value_of_bits(bits_of((static_cast<double>(r.next() >> 11) / 9007199254740992.0) * 25000.0 - 5000.0));
    case 14: {
        static const double SMALL[] = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, -1.0, 0.5, 1.5, 2.5, -0.5, 0.999, 1.000001};
        return value_of_bits(bits_of(r.pick<double>(SMALL)));
    }
    default: return value_of_bits(r.next() & 0xFFFFFFFFull);  // a random word
    }
}

// ---- The rules, as each gauge declares them ----

// What the host's record gives a callback: the floating-point view and the low word.
struct record_view {
    // The same eight bytes serve both views. A value set as a packed word, such as 0x1200, is a
    // tiny denormal when read as a number, and both readings must follow the rule.
    var_value value;
    double number() const { return from_bits(bits_of(value)); }
    uint32_t word() const { return static_cast<uint32_t>(bits_of(value)); }
};

struct inputs {
    // Held by reference, so a rule sees the store as it is when the rule runs. An inputs object
    // must not outlive the host or the position array.
    const bench::variable_store& store;
    const int32_t* magneto_position;  // the two switch positions the magneto gauge keeps
    record_view operator()(uint32_t token) const { return {store.value(token)}; }
};

struct expected {
    element_kind kind = ELEMENT_NEEDLE;
    double value = 0;  // needle value, icon frame, a slider's vertical value
    // For a string element the returned number must also be 0, which the default of value
    // supplies.
    std::string text = {};
    bool bright = true;  // the callback adds 4 to the element's image flags
};

using element_rule = std::function<expected(const inputs&)>;

// A child area's callback, in list order: the event it sends, with 0 or, for a lever strip,
// k × (base − y) in 32-bit arithmetic; a magneto area also stores its switch's position.
struct area_rule {
    uint32_t event;
    // A k of 0 marks a plain button, whose event carries 0 whatever the point.
    int32_t k = 0;
    int32_t base = 0;
    int magneto = 0;  // switch 1 or 2, or 0
    int32_t position = 0;
};

struct gauge_rule {
    const char* name;
    std::vector<uint32_t> tokens;        // every variable it reads
    std::vector<double> edges;           // where its rules change
    // The background at chain index 0 has no rule, so rule i belongs to chain element i + 1. The
    // test checks the count before it relies on this.
    std::vector<element_rule> elements;  // chain elements #2 on, in order
    std::vector<area_rule> areas;        // child areas, in list order
    bool magnetos = false;               // keeps the two switch positions
};

double limited(double v, double upper, double lower) {
    // Both comparisons are false for a NaN, which therefore comes through unchanged, as does -0.0
    // against a lower limit of 0.0. same_value tells such results apart, so rewriting this with
    // min and max could change what is expected.
    if (v > upper) v = upper;
    if (lower > v) v = lower;
    return v;
}

double celsius_of_rankine(double v) {
    // Storing the quotient keeps the compiler from holding it in higher precision or merging the
    // two steps. For example, 1211.4 / 1.8 is 673, and less 273 that is 400, the upper limit of
    // the cylinder needle in triple.
    volatile double q = v / 1.8;  // each step rounded to double, as the modules compute in SSE2
    return q - 273.0;
}

// The text rules round to single precision before printing, and this can change the digits:
// 16777217 becomes 16777216.
float single(double v) { return static_cast<float>(v); }

std::string digits(const char* format, int a, int b, int c, int d) {
    // Callers pass nibbles, at most two digits each, so the longest text stays far below 64
    // characters.
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

int nibble(uint32_t word, int shift) { return static_cast<int>((word >> shift) & 0xF); }

expected needle_of(double v) { return {.kind = ELEMENT_NEEDLE, .value = v}; }
expected icon_of(double v) { return {.kind = ELEMENT_ICON, .value = v}; }
expected text_of(std::string text) { return {.kind = ELEMENT_STRING, .value = 0.0, .text = std::move(text)}; }

element_rule unchanged_needle(uint32_t token) {
    // The token is captured by value because the returned function lives on in the rule table
    // after this call has ended.
    return [token](const inputs& in) { return needle_of(in(token).number()); };
}
element_rule unchanged_icon(uint32_t token) {
    return [token](const inputs& in) { return icon_of(in(token).number()); };
}
element_rule limited_needle(uint32_t token, double upper, double lower) {
    return [=](const inputs& in) { return needle_of(limited(in(token).number(), upper, lower)); };
}
element_rule rankine_needle(uint32_t token, double upper, double lower) {
    return [=](const inputs& in) { return needle_of(limited(celsius_of_rankine(in(token).number()), upper, lower)); };
}
element_rule lever(uint32_t token, bool bright = true) {
    return [=](const inputs& in) {
        // Both sides of bright are checked: with false, a callback that adds the bit fails the
        // test just as a missing bit does otherwise.
        return expected{.kind = ELEMENT_SLIDER, .value = in(token).number(), .bright = bright};
    };
}

// The transponder's window for one place: modulus m, divisor d.
element_rule transponder_digit(double m, double d) {
    return [=](const inputs& in) {
        uint32_t code = in(38).word();
        // A code of 0x1200 gives "1200". With a nibble above 9 the text grows: 0xA000 gives
        // "10000", and the thousands window then shows 0, since 10000 modulo 10000 is 0.
        std::string text = digits("%d%d%d%d", nibble(code, 12), nibble(code, 8), nibble(code, 4), nibble(code, 0));
        float number = single(std::strtod(text.c_str(), nullptr));
        // For 1200 the thousands place is 1200 / 1000 = 1.2, shown as 1, and the hundreds place is
        // 200 / 100 = 2. The fraction has to be cut off before printing, because the printing rule
        // rounds: code 0x1700 gives 1.7 and would show 2.
        float place = single(std::fmod(static_cast<double>(number), m) / d);
        return text_of(runtime_print::fixed(std::trunc(static_cast<double>(place)), 0, 0));
    };
}

element_rule radio_frequency(uint32_t token) {
    return [=](const inputs& in) {
        uint32_t f = in(token).word();
        // The leading 1 is not in the word: 0x2345 gives "123.45". The text then goes through a
        // float and is printed again, so nibbles above 9 come out as the number they spell, not as
        // the text itself.
        std::string text = digits("1%d%d.%d%d", nibble(f, 12), nibble(f, 8), nibble(f, 4), nibble(f, 0));
        return text_of(runtime_print::fixed(single(std::strtod(text.c_str(), nullptr)), 0, 2));
    };
}

element_rule autopilot_setting(uint32_t token, int width) {
    // The width counts the sign and is filled with zeros, so 5000 at width 5 gives "05000". A
    // longer number is not cut.
    return [=](const inputs& in) { return text_of(runtime_print::fixed(single(in(token).number()), width, 0)); };
}

element_rule carb_air(uint32_t switch_token, double raised) {
    return [=](const inputs& in) {
        double v = in(341).number() - 15.0;
        // Only a switch value of exactly 1.0 adds the raise, and it is added before the limits are
        // applied. With 0 in the variable and a raise of 17 the needle stands at 0 - 15 + 17 = 2;
        // without the raise, 95 and -45 are where the limits of 80 and -60 begin.
        if (in(switch_token).number() == 1.0) v += raised;
        return needle_of(limited(v, 80.0, -60.0));
    };
}

gauge_rule triple(const char* name, uint32_t cht, uint32_t fuel, uint32_t switch_token, double raised) {
    return {name,
            {cht, fuel, 341, switch_token},
            {1211.4, 491.4, 2000.0, 0.0, 95.0, -45.0, 15.0, 1.0},
            {rankine_needle(cht, 400.0, 0.0), limited_needle(fuel, 2000.0, 0.0), carb_air(switch_token, raised)},
            {}};
}

gauge_rule manifold(const char* name, uint32_t token) {
    element_rule inches = [token](const inputs& in) {
        // The quotient is rounded to double before it is limited. At the edge of 3536.3 it comes
        // to about 50, the upper limit, so steps beside that edge try both sides.
        volatile double v = in(token).number() / 70.726;
        return needle_of(limited(v, 50.0, 0.0));
    };
    return {name, {token, 460}, {3536.3, 0.0, 1370.0}, {inches, unchanged_needle(460)}, {}};
}

std::vector<gauge_rule> all_rules() {
    std::vector<gauge_rule> rules;
    rules.push_back({"QK_Quill_Transponder",
                     {38},
                     {},
                     {transponder_digit(10000, 1000), transponder_digit(1000, 100), transponder_digit(100, 10),
                      transponder_digit(10, 1)},
                     {{65653}, {66457}, {65651}, {66455}, {65652}, {66456}, {65654}, {66458}}});
    rules.push_back({"QK_Tarn_AdfPnl",
                     {16, 18},
                     {},
                     {[](const inputs& in) {
                         uint32_t m = in(16).word(), e = in(18).word();
                         char text[64];
                         std::snprintf(text, sizeof text, "%d%d%d%d.%d", nibble(e, 8), nibble(m, 8), nibble(m, 4),
                                       nibble(m, 0), nibble(e, 0));
                         return text_of(runtime_print::fixed(single(std::strtod(text, nullptr)), 0, 1));
                     }},
                     {{65650}, {65649}, {65667}, {65666}, {65648}, {65668}}});
    rules.push_back({"QK_Tarn_COM_Pnl",
                     {23, 870},
                     {},
                     {radio_frequency(23), radio_frequency(870)},
                     {{65637}, {65636}, {65639}, {65638}, {66437}, {66436}, {66440}, {66438}}});
    rules.push_back({"QK_Tarn_NavFreq_Pnl",
                     {24, 27},
                     {},
                     {radio_frequency(24), radio_frequency(27)},
                     {{65641}, {65640}, {65642}, {65643}, {65645}, {65644}, {65646}, {65647}}});
    rules.push_back(
        {"QK_Tarn_AP_Pnl",
         {103, 108, 105, 112, 119, 106, 109, 120, 107},
         {0.5, 1.5, 2.5, -0.5, -50.5, 359.5, 99999.5, 12500.0, 16777217.0},
         {unchanged_icon(103), unchanged_icon(108), unchanged_icon(105), unchanged_icon(112), unchanged_icon(119),
          unchanged_icon(106), autopilot_setting(109, 5), autopilot_setting(120, 4), autopilot_setting(107, 3)},
         {{65580}, {65799}, {65729}, {65724}, {65892}, {65879}, {65880}, {65725}, {65893}, {65895}, {65894}, {65890}}});
    rules.push_back({"QK_Tarn_OMI", {354}, {0.0, 1.0, 2.0, 3.0}, {unchanged_icon(354)}, {}});
    rules.push_back(triple("QK_Vardo_TriploR", 454, 464, 435, 17.0));
    rules.push_back(triple("QK_Vardo_TriploL", 415, 899, 396, 16.0));
    rules.push_back({"QKV_Vardo_RPM1", {390}, {2450.0, 0.0}, {limited_needle(390, 2450.0, 0.0)}, {}});
    rules.push_back({"QKV_Vardo_RPM2", {429}, {2400.0, 0.0}, {limited_needle(429, 2400.0, 0.0)}, {}});
    rules.push_back(manifold("QK_Pell_map1", 391));
    rules.push_back(manifold("QK_Pell_map2", 430));
    rules.push_back({"QK_Mell_Oil_Press12",
                     {562, 572},
                     {16384.0, 0.0},
                     {limited_needle(562, 16384.0, 0.0), limited_needle(572, 16384.0, 0.0)},
                     {}});
    rules.push_back({"QK_Mell_Oil_Temp12",
                     {416, 455},
                     {635.4, 401.4, 491.4},
                     {rankine_needle(416, 80.0, -50.0), rankine_needle(455, 80.0, -50.0)},
                     {}});
    rules.push_back({"QK_Tarn_Magnetos2",
                     {},
                     {},
                     {[](const inputs& in) { return icon_of(in.magneto_position[0]); },
                      [](const inputs& in) { return icon_of(in.magneto_position[1]); }},
                     {{65927, 0, 0, 1, 0},
                      {65928, 0, 0, 1, 1},
                      {65929, 0, 0, 1, 2},
                      {65930, 0, 0, 1, 3},
                      {65933, 0, 0, 2, 0},
                      {65934, 0, 0, 2, 1},
                      {65935, 0, 0, 2, 2},
                      {65936, 0, 0, 2, 3}},
                     true});
    rules.push_back({"QK_Vardo_PwrQuadr",
                     {128, 163, 559, 569, 560, 570, 396, 435},
                     {16384.0, 1.0},
                     {lever(128), lever(163), lever(559), lever(569), lever(560), lever(570),
                      lever(396, false),  // engine 1's H lever never turns bright
                      lever(435)},
                     {{65820, 139, 118},
                      {65821, 147, 111},
                      {65923, 100, 100},
                      {65924, 123, 123},
                      {65919, 298, 55},
                      {65920, 288, 57}}});
    rules.push_back({"QK_Vardo_ctrls",
                     {328, 331},
                     {16384.0, 9830.4, 6553.6, 3276.8, 0.0},
                     {[](const inputs& in) {
                          double v = in(328).number();
                          double frame = v == 16384.0 ? 4 : v > 9830.4 ? 3 : v > 6553.6 ? 2 : v > 3276.8 ? 1 : 0;
                          return icon_of(frame);
                      },
                      unchanged_icon(331)},
                     {{65758}, {65759}, {65570}}});
    rules.push_back({"QK_VardoPrk", {323}, {0.0, 1.0}, {unchanged_icon(323)}, {{65752}}});
    rules.push_back({"QK_Mell_FlapsInd", {329}, {0.0, 16384.0}, {unchanged_needle(329)}, {}});
    rules.push_back({"QK_Osk_StallWng", {67}, {0.0, 1.0}, {unchanged_icon(67)}, {}});
    return rules;
}

int32_t lever_value(const area_rule& a, int32_t y) {
    // The calculation is unsigned because points near the ends of the int range would overflow a
    // signed one, which is undefined in C++. Unsigned arithmetic wraps modulo 2 to the power 32.
    uint32_t height = static_cast<uint32_t>(a.base) - static_cast<uint32_t>(y);
    return static_cast<int32_t>(static_cast<uint32_t>(a.k) * height);
}

bench::key_event sent_by(const area_rule& a, int32_t y) {
    // A point below the base gives a negative product, sent as its 32-bit pattern: with k and base
    // at 100, y = 110 gives -1000, which goes out as 4294966296.
    return {a.event, a.k ? static_cast<uint32_t>(lever_value(a, y)) : 0u};
}

// ---- One case's input, kept for the report of a failing case ----

struct service_call {
    int32_t id;
    uint32_t extra;
};

struct mouse_call {
    // Counts child areas only, so it is an index into the test's list of children and not into the
    // module's mouse-area list.
    int area;  // child ordinal
    pixel_point point;
    uint32_t flags;
};

enum class action { click, hold, drag };

struct case_input {
    // The base seed as the environment variable takes it, not the seed derived for the gauge, so
    // that the printed command repeats the run.
    uint64_t seed = 0;
    long number = 0;
    bool sound_present = true;
    std::vector<std::pair<uint32_t, var_value>> variables;
    std::vector<service_call> services;
    std::vector<mouse_call> direct;
    action dispatch = action::click;
    std::vector<pixel_point> points;
    // Drawn for every case to keep the random sequence the same, but used and reported only for a
    // hold.
    int repeats = 0;
};

std::string describe(const char* gauge, const case_input& c) {
    std::string out;
    char line[160];
    std::snprintf(line, sizeof line,
                  "%s: seed %" PRIu64 ", case %ld (rerun: GAUGE_HOSTILE_SEED=%" PRIu64
                  " --gtest_filter='*Hostile*%s*'), sound module %s\n",
                  gauge, c.seed, c.number, c.seed, gauge, c.sound_present ? "present" : "absent");
    out += line;
    for (const auto& [token, value] : c.variables) {
        std::snprintf(line, sizeof line, "  variable %u = 0x%016" PRIX64 " (%.17g)\n", token, bits_of(value),
                      from_bits(bits_of(value)));
        out += line;
    }
    for (const service_call& s : c.services) {
        std::snprintf(line, sizeof line, "  service %d, extra 0x%X\n", s.id, s.extra);
        out += line;
    }
    for (const mouse_call& m : c.direct) {
        std::snprintf(line, sizeof line, "  child area %d called at (%d, %d), flags 0x%08X\n", m.area, m.point.x,
                      m.point.y, m.flags);
        out += line;
    }
    if (c.points.empty()) return out;
    static const char* const ACTIONS[] = {"click", "hold", "drag"};
    out += std::string("  then a ") + ACTIONS[static_cast<int>(c.dispatch)] + " through the bench at";
    for (pixel_point p : c.points) out += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
    if (c.dispatch == action::hold) out += ", " + std::to_string(c.repeats) + " repeats";
    return out + "\n";
}

// What a crash prints before the program dies: the case that was running.
const char* running_gauge_name = nullptr;
// Points at a local of the running test, so it has to be null again before that local is gone.
const case_input* running_case = nullptr;

void print_running_case() {
    if (!running_case || !running_gauge_name) return;
    std::string text = "hostile input that was running:\n" + describe(running_gauge_name, *running_case);
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

#if defined(_WIN32)
LONG WINAPI on_fault(EXCEPTION_POINTERS* e) {
    // A vectored handler sees each exception before any ordinary handler, including those the
    // program goes on to catch. Only codes that mean a hardware fault or an exhausted stack are
    // reported, and the search then continues, so the outcome stays the same.
    switch (e->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: print_running_case(); break;
    default: break;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}
#else
void on_signal(int signal) {
    print_running_case();
    // With the default action restored, raising the signal again ends the process with the same
    // signal, so the caller still sees the true cause of death.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

struct crash_report {
    crash_report() {
#if defined(_WIN32)
        handler = AddVectoredExceptionHandler(1, on_fault);
#else
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(s, on_signal);
#endif
#if defined(HOSTILE_WITH_SANITIZER)
        // A sanitizer may end the process without one of the signals above, so the report is
        // registered with it as well.
        __sanitizer_set_death_callback(print_running_case);
#endif
    }
    ~crash_report() {
        // An early return from the test skips its last line, so the pointer is cleared here too.
        // The guard is declared after the case it reports on and is therefore destroyed before it.
        running_case = nullptr;
#if defined(_WIN32)
        RemoveVectoredExceptionHandler(handler);
#else
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(s, SIG_DFL);
#endif
    }
#if defined(_WIN32)
    void* handler = nullptr;
#endif
};

// ---- The run ----

long cases_per_gauge() {
    const char* text = std::getenv("GAUGE_HOSTILE_CASES");
    long n = text ? std::strtol(text, nullptr, 10) : 0;
    // Zero, a negative number and text that is no number all give the default, so a mistyped
    // setting cannot turn the run into one without cases.
    return n > 0 ? n : 10000;
}

uint64_t base_seed() {
    const char* text = std::getenv("GAUGE_HOSTILE_SEED");
    // Base 0 lets the seed be given in decimal or, with 0x, in hexadecimal. An empty variable
    // counts as not set.
    return text && *text ? std::strtoull(text, nullptr, 0) : 0x5EEDF00Dull;
}

uint64_t seed_for(const std::string& gauge) {
    uint64_t h = base_seed();
    // Each character is mixed in by order, so gauges get different sequences from one base seed,
    // and a gauge's sequence does not depend on which other tests run.
    for (char c : gauge) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h;
}

bool same_value(double want, double got) {
    // A NaN must keep its sign, but its payload is not compared.
    if (std::isnan(want)) return std::isnan(got) && std::signbit(want) == std::signbit(got);
    return bits_of(want) == bits_of(got);  // -0.0 is not 0.0
}

std::string show(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (0x%016" PRIX64 ")", v, bits_of(v));
    return text;
}

int32_t hostile_coordinate(random_source& r, int32_t origin, int32_t size) {
    static const int32_t EXTREMES[] = {INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1, 0, -1};
    switch (r.below(5)) {
    case 0: return r.pick<int32_t>(EXTREMES);
    case 1: return static_cast<int32_t>(static_cast<uint32_t>(r.next()));
    case 2: {  // on and beside each edge
        // For an origin of 10 and a size of 20 these are 9, 10, 29 and 30: the last pixel outside
        // and the first inside at each end.
        const int32_t edges[] = {origin - 1, origin, origin + size - 1, origin + size};
        return r.pick<int32_t>(edges);
    }
    case 3: return static_cast<int32_t>(r.below(2001)) - 1000;
    // A size of 0 or less is taken as 1, because below must not be given 0.
    default: return origin + static_cast<int32_t>(r.below(static_cast<uint32_t>(std::max(size, 1))));
    }
}

uint32_t hostile_flags(random_source& r) {
    static const uint32_t USED[] = {MOUSE_LEFT_SINGLE,
                                    MOUSE_LEFT_SINGLE | MOUSE_DOWN_REPEAT,
                                    MOUSE_LEFT_SINGLE | MOUSE_LEFT_DRAG,
                                    MOUSE_DOWN_REPEAT,
                                    MOUSE_LEFT_DRAG,
                                    0u,
                                    0xFFFFFFFFu};
    return r.coin() ? r.pick<uint32_t>(USED) : static_cast<uint32_t>(r.next());
}

// A pre-kill releases the sound module, and the next pre-update loads it again: a library
// load costs milliseconds under Wine, so pre-kills come one in 256 calls.
int32_t hostile_service(random_source& r) {
    static const int32_t USED[] = {SERVICE_PRE_INITIALIZE, SERVICE_PRE_UPDATE, SERVICE_PRE_DRAW};
    static const int32_t OTHERS[] = {0, 1, 2, 3, 5, 7, 8, 9, 11, 13, 14, 15, -1, INT32_MIN, INT32_MAX};
    // Of the 256 rolls, 0 is the pre-kill, 1 to 95 give an id the handler acts on, 96 to 175 one
    // from the other list, and 176 to 255 any 32-bit number, which can by chance be an id of
    // either list.
    uint32_t roll = r.below(256);
    if (roll == 0) return SERVICE_PRE_KILL;
    if (roll < 96) return r.pick<int32_t>(USED);
    if (roll < 176) return r.pick<int32_t>(OTHERS);
    return static_cast<int32_t>(static_cast<uint32_t>(r.next()));
}

class HostileInput : public sound_search::SoundTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        sound_search::SoundTest::SetUp();
        if (!all_gauges::is_built(test_env::gauge_dir(), GetParam())) {
            // A skip during SetUp keeps the test body from running, so the body can take for
            // granted that the module file is there.
            GTEST_SKIP() << all_gauges::not_built_message(test_env::gauge_dir(), GetParam());
        }
    }
};

TEST_P(HostileInput, EveryValueAsItsRuleGivesIt) {
    const std::string name = GetParam();
    std::vector<gauge_rule> rules = all_rules();
    const gauge_rule* found = nullptr;
    for (const gauge_rule& rule : rules) {
        if (name == rule.name) found = &rule;
    }
    ASSERT_NE(found, nullptr) << "no rule written for " << name;
    const gauge_rule& rule = *found;

    sound_search::make_findable(test_env::sound_dir());
    auto g = std::make_unique<running_gauge>(test_env::gauge_dir(), name);
    bench::gauge_instance& gauge = g->gauge;
    bench::panel_system& host = g->host;
    // However the run ends, the sound module is given back by every pre-kill it takes.
    struct release_sound {
        bench::gauge_instance& gauge;
        ~release_sound() {
            sound_search::make_unfindable();
            for (int i = 0; i < 8 && sound_search::loaded(); ++i) gauge.kill();
        }
    } release{gauge};

    // The declaration the rules are held against.
    std::vector<element_header*> chain = bench::element_chain(gauge.gauge());
    ASSERT_EQ(chain.size(), rule.elements.size() + 1) << "elements in the chain";
    std::vector<uint32_t> declared_flags;
    for (element_header* e : chain) declared_flags.push_back(e->image_flags);
    std::vector<const mouse_area*> children;
    for (const mouse_area& a : bench::mouse_list(gauge.gauge())) {
        if (a.type == MOUSE_CHILD) children.push_back(&a);
    }
    ASSERT_EQ(children.size(), rule.areas.size()) << "child areas in the mouse-area list";

    int32_t positions[2] = {0, 0};  // the magneto gauge's switches, as the module keeps them
    bool first_draw_done = false;
    auto after_service = [&](int32_t id) {
        if (rule.magnetos && id == SERVICE_PRE_DRAW && !first_draw_done) {
            first_draw_done = true;
            positions[0] = positions[1] = 3;
        }
    };
    std::vector<bench::key_event> expected_events;
    auto expect_area = [&](std::size_t child, int32_t y) {
        const area_rule& a = rule.areas[child];
        expected_events.push_back(sent_by(a, y));
        if (a.magneto) positions[a.magneto - 1] = a.position;
    };

    const uint64_t seed = seed_for(name);
    random_source r{seed};
    const long cases = cases_per_gauge();
    case_input c;
    c.seed = base_seed();
    crash_report crash_guard;
    running_gauge_name = GetParam();
    running_case = &c;
    bool sound_present = true;
    gauge.initialize();
    after_service(SERVICE_PRE_INITIALIZE);

    for (long n = 0; n < cases; ++n) {
        c.number = n;
        c.variables.clear();
        c.services.clear();
        c.direct.clear();
        c.points.clear();
        auto fail = [&](const std::string& what) { ADD_FAILURE() << what << "\n" << describe(GetParam(), c); };

        // Two cases in 512 run without the sound module (each cycle then tries to load it,
        // which costs milliseconds under Wine); to be absent it must be released by every
        // holder first.
        if (bool present = n % 512 >= 2; present != sound_present) {
            sound_present = present;
            if (sound_present) {
                sound_search::make_findable(test_env::sound_dir());
            } else {
                sound_search::make_unfindable();
                for (int i = 0; i < 8 && sound_search::loaded(); ++i) gauge.kill();
            }
        }
        c.sound_present = sound_present;

        for (uint32_t token : rule.tokens) {
            var_value v = hostile_value(r, rule.edges);
            host.variables().set_value(token, v);
            c.variables.push_back({token, v});
        }
        for (uint32_t i = r.below(4); i > 0; --i)
            c.services.push_back({hostile_service(r), static_cast<uint32_t>(r.next())});
        for (const service_call& s : c.services) {
            gauge.service(s.id, s.extra);
            after_service(s.id);
        }

        // Every text buffer filled, so a text the callback leaves unterminated shows.
        for (element_header* e : chain) {
            if (e->kind != ELEMENT_STRING) continue;
            auto& s = *reinterpret_cast<string_element*>(e);
            char* text = s.text;
            if (text) std::memset(text, 'X', std::min<std::size_t>(512, bench::text_capacity(s)));
        }
        host.clear_key_events();
        const int32_t before_draw[2] = {positions[0], positions[1]};
        gauge.update_cycle();
        after_service(SERVICE_PRE_DRAW);

        inputs in{host.variables(), before_draw};
        for (std::size_t i = 0; i < rule.elements.size(); ++i) {
            const element_header* e = chain[i + 1];
            const bench::element_state& got = gauge.elements()[i + 1];
            expected want = rule.elements[i](in);
            std::string where = "element #" + std::to_string(i + 2);
            if (e->kind != want.kind) {
                fail(where + " is of kind " + std::to_string(e->kind) + ", its rule says " + std::to_string(want.kind));
                return;
            }
            uint32_t flags = declared_flags[i + 1] | (want.bright ? IMAGE_BRIGHT : 0u);
            if (e->image_flags != flags) {
                fail(where + ": image flags " + bench::hex(e->image_flags) + ", expected " + bench::hex(flags));
                return;
            }
            switch (want.kind) {
            case ELEMENT_STRING: {
                const auto& s = *reinterpret_cast<const string_element*>(e);
                const char* text = s.text;
                std::size_t capacity = bench::text_capacity(s);
                if (!text || strnlen(text, capacity) >= capacity) {
                    fail(where + ": the text is not NUL-terminated within its " + std::to_string(capacity) +
                         " characters");
                    return;
                }
                if (got.text != want.text || got.value != 0.0) {
                    fail(where + ": text '" + got.text + "' returning " + show(got.value) + ", expected '" + want.text +
                         "' returning 0");
                    return;
                }
                break;
            }
            case ELEMENT_SLIDER:
                if (!same_value(0.0, got.x_value) || !same_value(want.value, got.y_value)) {
                    fail(where + ": slider values " + show(got.x_value) + ", " + show(got.y_value) + ", expected 0, " +
                         show(want.value));
                    return;
                }
                break;
            default:
                if (!same_value(want.value, got.value)) {
                    fail(where + ": value " + show(got.value) + ", expected " + show(want.value));
                    return;
                }
                break;
            }
        }
        if (!host.key_events().empty()) {
            fail("an update cycle sent " + std::to_string(host.key_events().size()) + " key events");
            return;
        }
        expected_events.clear();

        // Every mouse callback, called directly with a point relative to its area.
        for (std::size_t i = 0; i < children.size(); ++i) {
            const pixel_box& box = children[i]->box;
            pixel_point p{hostile_coordinate(r, 0, box.width), hostile_coordinate(r, 0, box.height)};
            uint32_t flags = hostile_flags(r);
            c.direct.push_back({static_cast<int>(i), p, flags});
            int result = children[i]->callback(&p, flags);
            expect_area(i, c.direct.back().point.y);
            if (result != 0) {
                fail("child area " + std::to_string(i) + " returned " + std::to_string(result));
                return;
            }
        }

        // And one mouse action through the bench's dispatch, at points anywhere.
        const pixel_box aim = children.empty() ? pixel_box{0, 0, 100, 100}
                                               : children[r.below(static_cast<uint32_t>(children.size()))]->box;
        c.dispatch = static_cast<action>(r.below(3));
        std::size_t count = c.dispatch == action::drag ? 2 + r.below(3) : 1;
        for (std::size_t i = 0; i < count; ++i) {
            c.points.push_back({hostile_coordinate(r, aim.x, aim.width), hostile_coordinate(r, aim.y, aim.height)});
        }
        c.repeats = static_cast<int>(r.below(4));
        int hit = -1;
        for (std::size_t i = 0; i < children.size() && hit < 0; ++i) {
            const pixel_box& b = children[i]->box;
            pixel_point p = c.points.front();
            if (p.x >= b.x && int64_t{p.x} < int64_t{b.x} + b.width && p.y >= b.y &&
                int64_t{p.y} < int64_t{b.y} + b.height) {
                hit = static_cast<int>(i);
            }
        }
        auto relative_y = [&](pixel_point p) {
            return static_cast<int32_t>(static_cast<uint32_t>(int64_t{p.y} - children[hit]->box.y));
        };
        bench::mouse_report report;
        switch (c.dispatch) {
        case action::click: report = gauge.click(c.points.front()); break;
        case action::hold: report = gauge.hold(c.points.front(), c.repeats); break;
        case action::drag: report = gauge.drag(c.points); break;
        }
        int calls = 0;
        if (hit >= 0) {
            const mouse_area& area = *children[hit];
            expect_area(static_cast<std::size_t>(hit), relative_y(c.points.front()));
            calls = 1;
            if (c.dispatch == action::hold && (area.flags & MOUSE_DOWN_REPEAT)) {
                for (int i = 0; i < c.repeats; ++i, ++calls)
                    expect_area(static_cast<std::size_t>(hit), relative_y(c.points.front()));
            }
            if (c.dispatch == action::drag && (area.flags & MOUSE_LEFT_DRAG)) {
                for (std::size_t i = 1; i < c.points.size(); ++i, ++calls) {
                    expect_area(static_cast<std::size_t>(hit), relative_y(c.points[i]));
                }
            }
        }
        if (report.calls != calls) {
            fail("the bench made " + std::to_string(report.calls) + " callback calls, expected " +
                 std::to_string(calls));
            return;
        }
        if (host.key_events() != expected_events) {
            std::string sent;
            for (const bench::key_event& k : host.key_events())
                sent += " " + std::to_string(k.id) + "=" + std::to_string(k.value);
            std::string want;
            for (const bench::key_event& k : expected_events)
                want += " " + std::to_string(k.id) + "=" + std::to_string(k.value);
            fail("key events sent:" + sent + "\n  expected:" + want);
            return;
        }
        host.clear_key_events();
        host.clear_trace();
    }
    running_case = nullptr;
}

std::string gauge_name(const testing::TestParamInfo<const char*>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(EveryGauge, HostileInput, testing::ValuesIn(all_gauges::NAMES), gauge_name);

// ---- Hostile panel configurations, edited ----

// A configuration as hostile as a panel builder's years of editing: every line end, a
// byte-order mark, blanks and tabs, comments, keys in any case, sections of the simulator's
// own, gauge lines with odd fields or that cannot be read; now and then near a limit.
std::string hostile_config(random_source& r) {
    // Each draw a statement of its own: the operands of + are evaluated in an order each
    // compiler picks, and a seed must give the same file in every build.
    static const char* const ENDS[] = {"\n", "\r\n", "\r\n", "\n", "\r"};
    bool mixed = r.below(3) == 0;
    const char* file_end = ENDS[r.below(4)];
    std::string out;
    auto end = [&] { out += mixed ? ENDS[r.below(5)] : file_end; };
    static const char* const BLANKS[] = {"", " ", "  ", "\t", " \t "};
    auto blank = [&] { out += BLANKS[r.below(5)]; };
    static const char* const COMMENTS[] = {"// a comment", "; another", "//", ";;;; ----", "// with a CR\r inside"};
    auto comment = [&] { out += COMMENTS[r.below(5)]; };
    if (r.below(4) == 0) out += "\xEF\xBB\xBF";
    out += "// hostile panel";
    end();
    out += "[Window Titles]";
    end();
    out += "Window00=Main; Panel";
    end();
    uint32_t kind = r.below(40);  // now and then: near the size limit, the gauge lines' limit
    uint32_t windows = 1 + r.below(4);
    uint32_t gauges_each =
        kind == 1 ? static_cast<uint32_t>(bench::MAX_CONFIG_GAUGES) / windows - r.below(2) : r.below(7);
    for (uint32_t w = 0; w < windows; ++w) {
        blank();
        out += r.coin() ? "[Window0" : "[WINDOW0";
        out += std::to_string(w) + "]";
        blank();
        end();
        if (r.coin()) {
            out += "size_mm=" + std::to_string(100 + r.below(900));
            out += "," + std::to_string(100 + r.below(700));
            end();
        }
        if (r.coin()) {
            out += "position=" + std::to_string(r.below(9));
            blank();
            comment();
            end();
        }
        for (uint32_t g = 0; g < gauges_each; ++g) {
            if (r.below(5) == 0) {
                blank();
                comment();
                end();
            }
            if (r.below(6) == 0) {
                blank();
                end();
            }
            std::string sep = ",";
            sep += BLANKS[r.below(5)];
            std::string x = std::to_string(static_cast<int32_t>(r.below(2000001)) - 1000000);
            std::string y = std::to_string(r.below(600));
            if (r.below(12) == 0) x = r.coin() ? "wide" : "";  // a line the reader cannot place
            blank();
            out += r.coin() ? "gauge" : "Gauge";
            if (g < 10) out += "0";  // not "0" + ...: GCC 12 at -O3 misreads that as an overlap
            out += std::to_string(g);
            blank();
            out += "=";
            blank();
            out += "QK_Mod" + std::to_string(r.below(5));
            if (r.coin()) out += "!QK_Mod";
            out += sep + x + sep + y;
            if (r.coin()) out += sep + std::to_string(1 + r.below(300));
            if (r.below(3) == 0) out += sep + std::to_string(1 + r.below(300));
            if (r.below(4) == 0) out += ",,";
            if (r.below(3) == 0) {
                blank();
                comment();
            }
            end();
        }
    }
    if (kind != 1 && r.coin()) {  // its gauge line would take a file at the gauge lines' limit past it
        out += "[Vcockpit01]";
        end();
        out += "gauge00=QK_Mod1!QK_Mod1, 0, 0, 100, 100";
        end();
    }
    if (kind == 0) {  // padded with comments to within a few lines of the size limit
        std::size_t short_of = 20 * r.below(4);
        while (out.size() + short_of + 8 < bench::MAX_CONFIG_BYTES) {
            std::size_t room = bench::MAX_CONFIG_BYTES - short_of - out.size() - 4;
            out += "; " + std::string(std::min<std::size_t>(room, 4000 + r.below(500)), '-') + "\r\n";
        }
    }
    switch (r.below(4)) {  // the last line's end: as the others, none, a bare CR
    case 0: out.erase(out.find_last_not_of("\r\n") + 1); break;
    case 1:
        out.erase(out.find_last_not_of("\r\n") + 1);
        out += "\r";
        break;
    default: break;
    }
    return out;
}

// The layout as the test's own rule holds it: by window and key in lower case, each gauge
// line as the reader placed it or the text of one it could not.
struct held_gauge {
    bool readable = true;
    std::string name = {};
    int32_t x = 0, y = 0;
    std::optional<int32_t> width = {}, height = {};
    std::optional<std::string> text = {};  // none: the edit rewrote the line
    int slot = 0;
    bool operator==(const held_gauge&) const = default;
};
using held_layout = std::map<std::pair<int, std::string>, held_gauge>;

void PrintTo(const held_gauge& g, std::ostream* out) {
    *out << (g.readable ? g.name : "(unreadable)") << " at " << g.x << ", " << g.y << " slot " << g.slot << " line '"
         << (g.text ? bench::excerpt(*g.text, 100) : "(rewritten)") << "'";
}

held_layout held(const bench::panel_config& c, bool with_text) {
    held_layout out;
    for (const bench::panel_window& w : c.windows) {
        for (const bench::gauge_placement& g : w.gauges) {
            out[{w.number, bench::lower_ascii(g.key)}] = {
                true,  g.name(), g.x, g.y, g.width, g.height, with_text ? std::optional(g.line_text) : std::nullopt,
                g.slot};
        }
        for (const bench::unreadable_gauge& g : w.unreadable) {
            out[{w.number, bench::lower_ascii(g.key)}] = {
                false, {}, 0, 0, {}, {}, with_text ? std::optional(g.line_text) : std::nullopt, g.slot};
        }
    }
    for (const bench::panel_vcockpit& v : c.vcockpits) {
        for (const bench::gauge_placement& g : v.gauges)
            out[{-1 - v.number, bench::lower_ascii(g.key)}] = {true,    g.name(), g.x,         g.y,
                                                               g.width, g.height, g.line_text, g.slot};
    }
    return out;
}

std::size_t gauge_lines(const bench::panel_config& c) {
    std::size_t n = 0;
    for (const bench::panel_window& w : c.windows) n += w.gauges.size() + w.unreadable.size();
    for (const bench::panel_vcockpit& v : c.vcockpits) n += v.gauges.size() + v.unreadable.size();
    return n;
}

TEST(HostilePanelFiles, EveryEditRefusedOrReadAsMeant) {
    random_source r{seed_for("panel files")};
    const int files = 300, edits_each = 8;
    const auto scratch =
        std::filesystem::temp_directory_path() / ("hostile-panel-" + std::to_string(seed_for("panel files") % 100000));
    std::filesystem::create_directories(scratch);
    int taken = 0;
    for (int n = 0; n < files; ++n) {
        std::string text = hostile_config(r);
        SCOPED_TRACE("panel file " + std::to_string(n) + " (GAUGE_HOSTILE_SEED=" + std::to_string(base_seed()) + ")");
        bench::panel_document d(bench::parse_panel_config(text, "hostile.cfg"));
        ASSERT_EQ(d.text(), text);
        for (int e = 0; e < edits_each; ++e) {
            const bench::panel_config before = d.config();
            held_layout meant = held(before, true);
            std::vector<std::pair<int, std::string>> keys;
            for (const auto& [id, g] : meant) {
                if (id.first >= 0) keys.push_back(id);
            }
            auto number = [&](int64_t low) {  // mostly within the limits, now and then at or past them
                static const int64_t EDGES[] = {-1000000, 1000000, -1000001, 1000001, 0};
                int64_t v = r.below(10) == 0 ? EDGES[r.below(5)] : static_cast<int64_t>(r.below(2000)) - 500;
                return static_cast<int32_t>(std::max(v, low - 1));
            };
            bench::gauge_numbers numbers{.x = number(-1000000), .y = number(-1000000)};
            if (r.coin()) numbers.width = number(1);
            if (r.below(3) == 0) numbers.height = number(1);
            auto within = [](int64_t v, int64_t low) { return v >= low && v <= 1000000; };
            bool numbers_ok = within(numbers.x, -1000000) && within(numbers.y, -1000000) &&
                              (!numbers.width || within(*numbers.width, 1)) &&
                              (!numbers.height || within(*numbers.height, 1));
            if (keys.empty() && before.windows.empty()) break;  // a bare CR joined every header onto a line before
            uint32_t what = keys.empty() ? 1 : before.windows.empty() ? 2 * r.below(2) : r.below(3);
            std::string doing;
            bool may_refuse = false;
            std::optional<std::pair<int, std::string>> passed_over;  // a key that another line may come in for
            try {
                if (what == 0) {  // move
                    auto id = keys[r.below(static_cast<uint32_t>(keys.size()))];
                    doing = "move [Window" + std::to_string(id.first) + "] " + id.second;
                    held_gauge& g = meant[id];
                    may_refuse = !numbers_ok || !g.readable || text.size() + 40 > bench::MAX_CONFIG_BYTES;
                    g.x = numbers.x, g.y = numbers.y, g.text.reset();
                    if (numbers.width) g.width = numbers.width;
                    if (numbers.height) g.height = numbers.height;
                    d.move(id.first, id.second, numbers);
                } else if (what == 1) {  // add
                    const bench::panel_window& w =
                        before.windows[r.below(static_cast<uint32_t>(before.windows.size()))];
                    std::string name = "QK_New" + std::to_string(r.below(3));
                    if (r.coin()) name += "!QK_New";
                    int next = 0;
                    for (const auto& [id, g] : meant) {
                        if (id.first == w.number) next = std::max(next, g.slot + 1);
                    }
                    std::string key = bench::numbered_key("gauge", next);
                    doing = "add to [Window" + std::to_string(w.number) + "] " + key;
                    may_refuse = !numbers_ok || gauge_lines(before) >= bench::MAX_CONFIG_GAUGES ||
                                 text.size() + 80 > bench::MAX_CONFIG_BYTES;
                    meant[{w.number, key}] = {true,          name,           numbers.x,    numbers.y,
                                              numbers.width, numbers.height, std::nullopt, next};
                    EXPECT_EQ(bench::lower_ascii(d.add(w.number, name, numbers)), key) << doing;
                } else {  // remove
                    auto id = keys[r.below(static_cast<uint32_t>(keys.size()))];
                    doing = "remove [Window" + std::to_string(id.first) + "] " + id.second;
                    // A key the window's section holds twice: removing the line in use brings the
                    // other into use, whatever it reads as, and nothing is numbered down.
                    const bench::panel_window& w = *before.window(id.first);
                    int section_end = INT32_MAX;
                    for (const bench::panel_window& o : before.windows)
                        section_end = o.line > w.line ? std::min(section_end, o.line) : section_end;
                    for (const bench::config_warning& c : before.warnings) {
                        if (c.line > w.line && c.line < section_end &&
                            bench::lower_ascii(c.message).starts_with(id.second + " appears again in this section")) {
                            passed_over = id;
                        }
                    }
                    int slot = meant[id].slot;
                    meant.erase(id);
                    if (!passed_over) {  // the later ones numbered down by one, the digits of their keys only
                        held_layout renumbered;
                        for (auto& [k, g] : meant) {
                            if (k.first != id.first || g.slot <= slot) {
                                renumbered[k] = g;
                                continue;
                            }
                            std::string key = bench::numbered_key("gauge", g.slot - 1);
                            if (g.text) {  // after the blanks the reader passes over, a bare CR among them
                                std::size_t at = g.text->find_first_not_of(" \t\r\v\f");
                                g.text->replace(at + 5, k.second.size() - 5, key.substr(5));
                            }
                            --g.slot;
                            renumbered[{k.first, key}] = g;
                        }
                        meant = std::move(renumbered);
                    }
                    d.remove(id.first, id.second);
                }
            } catch (const bench::panel_edit_error& error) {
                EXPECT_TRUE(may_refuse) << doing << " refused: " << error.what();
                EXPECT_EQ(d.text(), text) << doing << ": a refused edit changes nothing";
                continue;
            }
            text = d.text();
            ++taken;
            // Held against the rule, read afresh from the text as a file's reading would.
            ASSERT_LE(text.size(), bench::MAX_CONFIG_BYTES) << doing;
            held_layout got = held(bench::parse_panel_config(text, "hostile.cfg"), true);
            if (passed_over) got.erase(*passed_over);
            for (auto& [id, g] : got) {
                auto m = meant.find(id);
                if (m != meant.end() && !m->second.text) g.text.reset();
            }
            ASSERT_EQ(got, meant) << doing << " gave:\n" << text.substr(0, 2000);
        }
        // The last text saved, and read from the file as the bench would read it.
        std::filesystem::path file = scratch / "panel.cfg";
        { std::ofstream(file, std::ios::binary | std::ios::trunc) << d.config().text; }
        bench::panel_document saved(bench::read_panel_config(file));
        EXPECT_EQ(saved.text(), text);
    }
    std::filesystem::remove_all(scratch);
    EXPECT_GT(taken, files * edits_each / 2) << "most edits are taken";
}

// The printing rule the texts are held against, on the runtime's own examples.
TEST(RuntimePrintRule, RoundsTiesAwayAndPrintsTheRuntimesForms) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    // The underscore keeps the name apart from the NAN macro of the C math header.
    const double NAN_ = std::numeric_limits<double>::quiet_NaN();
    struct row {
        double value;
        int width;
        int precision;
        const char* text;
    };
    // clang-format off
    const row rows[] = {
        {0.5, 0, 0, "1"},          {2.5, 0, 0, "3"},         {-0.5, 4, 0, "-001"},      {123.125, 0, 2, "123.13"},
        {2.35, 0, 1, "2.4"},       {447.065, 0, 2, "447.06"}, {-0.0, 0, 0, "-0"},       {-0.3, 4, 0, "-000"},
        {NAN_, 0, 2, "1.#R"},      {INF, 0, 2, "1.#J"},      {-INF, 0, 2, "-1.#J"},     {NAN_, 0, 1, "1.$"},
        {INF, 0, 1, "1.$"},        {NAN_, 5, 0, "00001"},    {-INF, 5, 0, "-0001"},     {INF, 0, 0, "1"},
        {-INF, 0, 0, "-1"},        {5000, 5, 0, "05000"},    {100000, 5, 0, "100000"},  {-50, 4, 0, "-050"},
        {359.6, 3, 0, "360"},      {9.5, 0, 0, "10"},        {99.995, 0, 2, "100.00"},  {1.005, 0, 2, "1.00"},   {1e20, 0, 0, "100000000000000000000"},
    };
    // clang-format on
    for (const row& x : rows) {
        EXPECT_EQ(runtime_print::fixed(x.value, x.width, x.precision), x.text)
            << x.value << " width " << x.width << " precision " << x.precision;
    }
}

}  // namespace
