#include "bench/sim/tokens.h"

#include <algorithm>

namespace bench::sim {
namespace {

using enum reading;

// A row that stops after its unit takes the default reading, number; the radio and transponder
// rows name packed_digits, because their bits are decimal digits and not a floating-point value. A
// new row has to go in at its place by token, not at the end.
constexpr variable_info VARIABLES[] = {
    {16, "ADF frequency, hundreds, tens and units of kHz", "packed digits", packed_digits},
    {18, "ADF frequency, thousands of kHz (bits 8-11) and tenths (bits 0-3)", "packed digits", packed_digits},
    {23, "COM 1 frequency, 1xx.xx MHz without the leading 1", "packed digits", packed_digits},
    {24, "NAV 1 frequency, 1xx.xx MHz without the leading 1", "packed digits", packed_digits},
    {27, "NAV 2 frequency, 1xx.xx MHz without the leading 1", "packed digits", packed_digits},
    {38, "transponder code, four octal digits", "packed digits", packed_digits},
    {67, "stall warning: 1 below the stall warning speed", "0 or 1"},
    {103, "autopilot on", "0 or 1"},
    {105, "autopilot NAV mode", "0 or 1"},
    {106, "autopilot heading hold", "0 or 1"},
    {107, "autopilot heading setting", "degrees"},
    {108, "autopilot altitude hold", "0 or 1"},
    {109, "autopilot altitude setting", "ft"},
    {112, "autopilot approach mode", "0 or 1"},
    {119, "autopilot vertical speed hold", "0 or 1"},
    {120, "autopilot vertical speed setting", "ft/min"},
    {128, "throttle lever, engine 1", "0 to 16384"},
    {163, "throttle lever, engine 2", "0 to 16384"},
    {323, "parking brake set", "0 or 1"},
    {328, "flap lever, five detents", "0 to 16384"},
    {329, "flap position, following the lever", "0 to 16384"},
    {331, "gear lever down", "0 or 1"},
    {341, "outside air temperature", "°C"},
    {354, "marker beacon: 1 outer, 2 middle, 3 inner", "0 to 3"},
    {390, "engine 1 speed", "rpm"},
    {391, "engine 1 manifold pressure", "lb/ft²"},
    {396, "engine 1 carburettor heat", "0 or 1"},
    {415, "engine 1 cylinder head temperature", "°R"},
    {416, "engine 1 oil temperature", "°R"},
    {429, "engine 2 speed", "rpm"},
    {430, "engine 2 manifold pressure", "lb/ft²"},
    {435, "engine 2 carburettor heat", "0 or 1"},
    {454, "engine 2 cylinder head temperature", "°R"},
    {455, "engine 2 oil temperature", "°R"},
    {460, "fuel flow, both engines", "lb/h"},
    {464, "engine 2 fuel pressure", "psi/100"},
    {559, "propeller lever, engine 1", "0 to 1"},
    {560, "mixture lever, engine 1", "0 to 1"},
    {562, "engine 1 oil pressure", "lb/ft²"},
    {569, "propeller lever, engine 2", "0 to 1"},
    {570, "mixture lever, engine 2", "0 to 1"},
    {572, "engine 2 oil pressure", "lb/ft²"},
    {870, "COM 2 frequency, 1xx.xx MHz without the leading 1", "packed digits", packed_digits},
    {899, "engine 1 fuel pressure", "psi/100"},
};

// The ids have gaps, so a row's index says nothing about its id. Rows stand by id and not by
// instrument, which is why the ADF's up and down steps are apart.
constexpr key_event_info KEY_EVENTS[] = {
    {65570, "gear lever to its other position"},
    {65580, "autopilot on/off"},
    {65636, "COM 1 MHz down"},
    {65637, "COM 1 MHz up"},
    {65638, "COM 1 kHz down"},
    {65639, "COM 1 kHz up"},
    {65640, "NAV 1 MHz down"},
    {65641, "NAV 1 MHz up"},
    {65642, "NAV 1 kHz down"},
    {65643, "NAV 1 kHz up"},
    {65644, "NAV 2 MHz down"},
    {65645, "NAV 2 MHz up"},
    {65646, "NAV 2 kHz down"},
    {65647, "NAV 2 kHz up"},
    {65648, "ADF 100 kHz up"},
    {65649, "ADF 10 kHz up"},
    {65650, "ADF 1 kHz up"},
    {65651, "transponder thousands digit up"},
    {65652, "transponder hundreds digit up"},
    {65653, "transponder tens digit up"},
    {65654, "transponder units digit up"},
    {65666, "ADF 100 kHz down"},
    {65667, "ADF 10 kHz down"},
    {65668, "ADF 1 kHz down"},
    {65724, "autopilot approach mode on/off"},
    {65725, "autopilot heading hold on/off"},
    {65729, "autopilot NAV mode on/off"},
    {65752, "parking brake set/release"},
    {65758, "flap lever one detent down (more flap)"},
    {65759, "flap lever one detent up (less flap)"},
    {65799, "autopilot altitude hold on/off"},
    {65820, "throttle 1 set"},
    {65821, "throttle 2 set"},
    {65879, "autopilot heading setting up"},
    {65880, "autopilot heading setting down"},
    {65890, "autopilot vertical speed hold on/off"},
    {65892, "autopilot altitude setting up"},
    {65893, "autopilot altitude setting down"},
    {65894, "autopilot vertical speed setting up"},
    {65895, "autopilot vertical speed setting down"},
    {65919, "mixture 1 set"},
    {65920, "mixture 2 set"},
    {65923, "propeller 1 set"},
    {65924, "propeller 2 set"},
    {65927, "magnetos 1 off"},
    {65928, "magnetos 1 right"},
    {65929, "magnetos 1 left"},
    {65930, "magnetos 1 both"},
    {65933, "magnetos 2 off"},
    {65934, "magnetos 2 right"},
    {65935, "magnetos 2 left"},
    {65936, "magnetos 2 both"},
    {66436, "COM 2 MHz down"},
    {66437, "COM 2 MHz up"},
    {66438, "COM 2 kHz down"},
    {66440, "COM 2 kHz up"},
    {66455, "transponder thousands digit down"},
    {66456, "transponder hundreds digit down"},
    {66457, "transponder tens digit down"},
    {66458, "transponder units digit down"},
};

// Checked while compiling: with a row out of order the binary search could miss an id that is in
// the table. Equal neighbours still count as sorted, so a repeated token passes here and a lookup
// would return the first of the two rows.
static_assert(std::ranges::is_sorted(VARIABLES, {}, &variable_info::token));
static_assert(std::ranges::is_sorted(KEY_EVENTS, {}, &key_event_info::id));

// The pointer to member tells the search which field is the key, so one body serves both row
// types.
template <typename Row, typename Key>
std::optional<Row> find_in(std::span<const Row> rows, Key Row::*key, uint32_t value) {
    // Finds the first row whose key is not below the value, which need not be a match: 17 lands on
    // the row for token 18, and 900 lands past the last row.
    auto found = std::ranges::lower_bound(rows, value, {}, key);
    // The end test must come first, since there is no row to read there. The comparison then turns
    // a near miss such as 17 into an empty result.
    if (found == rows.end() || (*found).*key != value) return std::nullopt;
    // The copied row's text views point at string literals, so they stay valid for the whole run.
    return *found;
}

}  // namespace

// The span views a table with static lifetime, so a caller may keep it.
std::span<const variable_info> variables() { return VARIABLES; }
std::span<const key_event_info> key_events() { return KEY_EVENTS; }

std::optional<variable_info> find_variable(uint32_t token) {
    return find_in(variables(), &variable_info::token, token);
}

std::optional<key_event_info> find_key_event(uint32_t id) { return find_in(key_events(), &key_event_info::id, id); }

}  // namespace bench::sim
