// What the systems model means by each token variable and key event the twenty gauges
// use: one table of variables (token id, meaning, unit, how a gauge reads it) and one
// of key events (id and name). The page and the model both work from these.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace bench::sim {

// How the gauges read a variable: its floating-point view, or the 32-bit word in its
// low half that holds packed decimal digits (one digit a nibble).
enum class reading { number, packed_digits };

// The table rows are filled by position, so the order of these fields is part of the table's
// format. The text views own nothing and need text that outlives the row.
struct variable_info {
    uint32_t token;
    std::string_view meaning;
    std::string_view unit;
    // Comes last and has a default, so that a row for a plain number can leave it out.
    reading read_as = reading::number;
};

// A row only names the event; what the event does to the model's state is not described by any
// field here.
struct key_event_info {
    uint32_t id;
    std::string_view name;
};

// Every token variable a gauge reads, in token order.
std::span<const variable_info> variables();
// Every key event a gauge sends, in id order.
std::span<const key_event_info> key_events();

// Empty for a token the table does not list, so test the result before reading it.
std::optional<variable_info> find_variable(uint32_t token);
std::optional<key_event_info> find_key_event(uint32_t id);

// The token ids, named after what the model does with them.
namespace token {
// The ADF frequency is split over this word and the next. For 1234.5 kHz this one carries the
// digits 2, 3 and 4, while the outer word has 1 in bits 8 to 11 and 5 in bits 0 to 3, that is
// 0x105. A change of frequency may need both.
inline constexpr uint32_t ADF_MIDDLE_DIGITS = 16;
inline constexpr uint32_t ADF_OUTER_DIGITS = 18;
// Two decimals cannot hold a 25 kHz step in full: 118.025 MHz is shown by the digits 1802, so the
// exact frequency has to be remembered elsewhere.
inline constexpr uint32_t COM1_FREQUENCY = 23;
// NAV steps are 50 kHz, so two decimals are exact here: 108.05 MHz is the digits 0805.
inline constexpr uint32_t NAV1_FREQUENCY = 24;
inline constexpr uint32_t NAV2_FREQUENCY = 27;
inline constexpr uint32_t TRANSPONDER_CODE = 38;
// Follows from airspeed and flap position rather than from a key event.
inline constexpr uint32_t STALL_WARNING = 67;
inline constexpr uint32_t AUTOPILOT_MASTER = 103;
inline constexpr uint32_t AUTOPILOT_NAV = 105;
inline constexpr uint32_t AUTOPILOT_HEADING_HOLD = 106;
inline constexpr uint32_t AUTOPILOT_HEADING = 107;
inline constexpr uint32_t AUTOPILOT_ALTITUDE_HOLD = 108;
inline constexpr uint32_t AUTOPILOT_ALTITUDE = 109;
inline constexpr uint32_t AUTOPILOT_APPROACH = 112;
inline constexpr uint32_t AUTOPILOT_VERTICAL_SPEED_HOLD = 119;
inline constexpr uint32_t AUTOPILOT_VERTICAL_SPEED = 120;
// The throttles run from 0 to 16384, whereas the propeller and mixture levers run from 0 to 1, so
// their values cannot be exchanged without scaling.
inline constexpr uint32_t THROTTLE1 = 128;
inline constexpr uint32_t THROTTLE2 = 163;
inline constexpr uint32_t PARKING_BRAKE = 323;
// One detent is 4096, which gives the lever the positions 0, 4096, 8192, 12288 and 16384.
inline constexpr uint32_t FLAP_LEVER = 328;
// Separate from the lever because the flaps take time to move; the stall warning speed depends on
// this position.
inline constexpr uint32_t FLAP_POSITION = 329;
inline constexpr uint32_t GEAR_LEVER = 331;
inline constexpr uint32_t OUTSIDE_AIR_TEMPERATURE = 341;
inline constexpr uint32_t MARKER_BEACON = 354;
inline constexpr uint32_t ENGINE1_RPM = 390;
// In lb/ft², so a pressure in inHg is multiplied by PSF_PER_INHG: 29.92 inHg is about 2116.
inline constexpr uint32_t ENGINE1_MANIFOLD_PRESSURE = 391;
inline constexpr uint32_t ENGINE1_CARB_HEAT = 396;
inline constexpr uint32_t ENGINE1_CYLINDER_HEAD_TEMPERATURE = 415;
inline constexpr uint32_t ENGINE1_OIL_TEMPERATURE = 416;
// No single offset leads from engine 1's ids to engine 2's: it is 39 for the speed, 35 for the
// throttle and 10 for the propeller, and the fuel pressure goes down from 899 to 464. Look each
// pair up by name.
inline constexpr uint32_t ENGINE2_RPM = 429;
inline constexpr uint32_t ENGINE2_MANIFOLD_PRESSURE = 430;
inline constexpr uint32_t ENGINE2_CARB_HEAT = 435;
inline constexpr uint32_t ENGINE2_CYLINDER_HEAD_TEMPERATURE = 454;
inline constexpr uint32_t ENGINE2_OIL_TEMPERATURE = 455;
inline constexpr uint32_t FUEL_FLOW_TOTAL = 460;
inline constexpr uint32_t ENGINE2_FUEL_PRESSURE = 464;
inline constexpr uint32_t PROPELLER1 = 559;
inline constexpr uint32_t MIXTURE1 = 560;
// Also in lb/ft², but reached from psi: 60 psi × 144 is 8640. The fuel pressures use a different
// unit, psi/100.
inline constexpr uint32_t ENGINE1_OIL_PRESSURE = 562;
inline constexpr uint32_t PROPELLER2 = 569;
inline constexpr uint32_t MIXTURE2 = 570;
inline constexpr uint32_t ENGINE2_OIL_PRESSURE = 572;
inline constexpr uint32_t COM2_FREQUENCY = 870;
inline constexpr uint32_t ENGINE1_FUEL_PRESSURE = 899;
}  // namespace token

namespace event {
inline constexpr uint32_t GEAR_TOGGLE = 65570;
// The same name stands in the token namespace with the value 103. Keep the namespace in front,
// since both are plain uint32_t and the compiler would accept either one.
inline constexpr uint32_t AUTOPILOT_MASTER = 65580;
// For the radios, WHOLE steps the MHz and FRACTION the kHz part.
inline constexpr uint32_t COM1_WHOLE_DOWN = 65636;
inline constexpr uint32_t COM1_WHOLE_UP = 65637;
inline constexpr uint32_t COM1_FRACTION_DOWN = 65638;
inline constexpr uint32_t COM1_FRACTION_UP = 65639;
inline constexpr uint32_t NAV1_WHOLE_DOWN = 65640;
inline constexpr uint32_t NAV1_WHOLE_UP = 65641;
inline constexpr uint32_t NAV1_FRACTION_DOWN = 65642;
inline constexpr uint32_t NAV1_FRACTION_UP = 65643;
inline constexpr uint32_t NAV2_WHOLE_DOWN = 65644;
inline constexpr uint32_t NAV2_WHOLE_UP = 65645;
inline constexpr uint32_t NAV2_FRACTION_DOWN = 65646;
inline constexpr uint32_t NAV2_FRACTION_UP = 65647;
inline constexpr uint32_t ADF_HUNDREDS_UP = 65648;
inline constexpr uint32_t ADF_TENS_UP = 65649;
inline constexpr uint32_t ADF_UNITS_UP = 65650;
inline constexpr uint32_t TRANSPONDER_THOUSANDS_UP = 65651;
inline constexpr uint32_t TRANSPONDER_HUNDREDS_UP = 65652;
inline constexpr uint32_t TRANSPONDER_TENS_UP = 65653;
inline constexpr uint32_t TRANSPONDER_UNITS_UP = 65654;
// Each ADF down id is its up id plus 18; for the transponder the distance is 804.
inline constexpr uint32_t ADF_HUNDREDS_DOWN = 65666;
inline constexpr uint32_t ADF_TENS_DOWN = 65667;
inline constexpr uint32_t ADF_UNITS_DOWN = 65668;
inline constexpr uint32_t AUTOPILOT_APPROACH = 65724;
inline constexpr uint32_t AUTOPILOT_HEADING_HOLD = 65725;
inline constexpr uint32_t AUTOPILOT_NAV = 65729;
inline constexpr uint32_t PARKING_BRAKE = 65752;
inline constexpr uint32_t FLAPS_DOWN_ONE = 65758;
inline constexpr uint32_t FLAPS_UP_ONE = 65759;
inline constexpr uint32_t AUTOPILOT_ALTITUDE_HOLD = 65799;
inline constexpr uint32_t THROTTLE1_SET = 65820;
inline constexpr uint32_t THROTTLE2_SET = 65821;
inline constexpr uint32_t AUTOPILOT_HEADING_UP = 65879;
inline constexpr uint32_t AUTOPILOT_HEADING_DOWN = 65880;
inline constexpr uint32_t AUTOPILOT_VERTICAL_SPEED_HOLD = 65890;
inline constexpr uint32_t AUTOPILOT_ALTITUDE_UP = 65892;
inline constexpr uint32_t AUTOPILOT_ALTITUDE_DOWN = 65893;
inline constexpr uint32_t AUTOPILOT_VERTICAL_SPEED_UP = 65894;
inline constexpr uint32_t AUTOPILOT_VERTICAL_SPEED_DOWN = 65895;
inline constexpr uint32_t MIXTURE1_SET = 65919;
inline constexpr uint32_t MIXTURE2_SET = 65920;
inline constexpr uint32_t PROPELLER1_SET = 65923;
inline constexpr uint32_t PROPELLER2_SET = 65924;
inline constexpr uint32_t MAGNETOS1_OFF = 65927;
inline constexpr uint32_t MAGNETOS1_RIGHT = 65928;
inline constexpr uint32_t MAGNETOS1_LEFT = 65929;
inline constexpr uint32_t MAGNETOS1_BOTH = 65930;
inline constexpr uint32_t MAGNETOS2_OFF = 65933;
inline constexpr uint32_t MAGNETOS2_RIGHT = 65934;
inline constexpr uint32_t MAGNETOS2_LEFT = 65935;
inline constexpr uint32_t MAGNETOS2_BOTH = 65936;
// The first three COM 2 ids are the COM 1 ids plus 800, but the fourth is plus 801, so do not
// compute them.
inline constexpr uint32_t COM2_WHOLE_DOWN = 66436;
inline constexpr uint32_t COM2_WHOLE_UP = 66437;
inline constexpr uint32_t COM2_FRACTION_DOWN = 66438;
inline constexpr uint32_t COM2_FRACTION_UP = 66440;  // the panel sends 66440, not 66439
inline constexpr uint32_t TRANSPONDER_THOUSANDS_DOWN = 66455;
inline constexpr uint32_t TRANSPONDER_HUNDREDS_DOWN = 66456;
inline constexpr uint32_t TRANSPONDER_TENS_DOWN = 66457;
inline constexpr uint32_t TRANSPONDER_UNITS_DOWN = 66458;
}  // namespace event

}  // namespace bench::sim
