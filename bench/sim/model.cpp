/*
 * Simulates the aircraft's systems behind a panel. Key events change variables in the store or the
 * model's own state, step moves engines, flaps, gear and approach on by the elapsed seconds, and
 * refresh works out the stall warning. The free functions at the top keep no state: they pack and
 * unpack digits, wrap frequencies and compute where an engine settles, and piston_twin feeds them
 * from the store and writes their results back. Since the store is read again on each call, a
 * value changed there between calls is picked up by the next one. The constructor calls reset,
 * which reads the gear lever, so the store must be usable by then.
 */
#include "bench/sim/model.h"
#include "bench/sim/tokens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench::sim {
namespace {

// NaN and both infinities give 0; std::clamp alone would let a NaN through.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

// The % operator keeps the dividend's sign, so the second addition lifts a negative remainder into
// 0 to m - 1: -25 in 19000 gives 18975. m must be positive.
int64_t positive_mod(int64_t a, int64_t m) { return ((a % m) + m) % m; }

// snprintf bounds the output by the buffer, so a number longer than 47 characters is cut short.
std::string fixed(double v, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// Time constants in seconds, and the distance at which a reading arrives.
constexpr double RPM_TAU = 1.2, RPM_WIND_DOWN_TAU = 2.5, RPM_SNAP = 0.05, RPM_STOPPING = 400;
// The snaps are in the units the store holds, after conversion, not in those of engine_targets.
constexpr double MANIFOLD_TAU = 0.6, PRESSURE_SNAP = 0.01;
constexpr double FUEL_TAU = 0.8, FUEL_SNAP = 0.005;
constexpr double OIL_PRESSURE_TAU = 1.5;
constexpr double OIL_TEMPERATURE_TAU = 30, CYLINDER_HEAD_TAU = 15, TEMPERATURE_SNAP = 0.002;
constexpr double FUEL_FLOW_TAU = 0.8;

// Rows must stay sorted by start time with the first at 0, because the loops over them take the
// last row whose start has passed. The final row lasts until APPROACH_SECONDS.
constexpr approach_phase APPROACH[] = {
    {0, 0, "inbound to the outer marker"},   {6, 1, "over the outer marker"},
    {14, 0, "inbound to the middle marker"}, {30, 2, "over the middle marker"},
    {36, 0, "inbound to the inner marker"},  {42, 3, "over the inner marker"},
};

}  // namespace

std::string_view magnetos_name(magnetos m) {
    switch (m) {
    case magnetos::off: return "OFF";
    case magnetos::right: return "RIGHT";
    case magnetos::left: return "LEFT";
    case magnetos::both: return "BOTH";
    }
    return "?";
}

// Takes the lowest digit off on each turn: 1234 in 4 digits gives 0x1234. Digits beyond the count
// are dropped, so 12345 gives 0x2345.
uint32_t packed_digits(uint32_t n, int digits) {
    uint32_t word = 0;
    for (int i = 0; i < digits; ++i, n /= 10) word |= (n % 10) << (4 * i);
    return word;
}

// 0x1234 gives 1234; a nibble above 9 carries into the sum, so 0x1A gives 20.
uint32_t digits_value(uint32_t word, int digits) {
    uint32_t n = 0, place = 1;
    for (int i = 0; i < digits; ++i, place *= 10) n += ((word >> (4 * i)) & 0xF) * place;
    return n;
}

// Wraps the offset from band.low rather than the frequency itself: in COM_BAND 136975 + 25 has
// offset 19000, which wraps to 0 and gives 118000.
int64_t step_in_band(int64_t frequency, int64_t step, radio_band band) {
    frequency = std::clamp(frequency, band.low, band.low + band.span - 1);
    return band.low + positive_mod(frequency - band.low + step, band.span);
}

// The five digits are split so that the outer word holds the first and the last: 12345 tenths
// (1234.5 kHz) gives middle 0x234 and outer 0x105. Bits 4 to 7 of the outer word lie between its
// two digits and are kept from the old word, as are the higher bits of both.
adf_words adf_pack(int64_t tenths, adf_words old) {
    auto digit = [&](int64_t place) { return static_cast<uint32_t>((tenths / place) % 10); };
    return {.middle = (old.middle & ~0xFFFu) | digit(1000) << 8 | digit(100) << 4 | digit(10),
            .outer = (old.outer & ~0xF0Fu) | digit(10000) << 8 | digit(1)};
}

// The inverse of adf_pack: 0x234 and 0x105 give 10000 + 2340 + 5 = 12345.
int64_t adf_unpack(adf_words words) {
    return ((words.outer >> 8) & 0xF) * 10000 + digits_value(words.middle, 3) * 10 + (words.outer & 0xF);
}

// 118025 kHz becomes 11802, then 1802 without the leading 1, stored as 0x1802. The frequency must
// be at least 100000 kHz or the subtraction goes negative; the COM and NAV bands ensure that.
uint32_t vhf_pack(int64_t khz, uint32_t old) {
    return (old & ~0xFFFFu) | packed_digits(static_cast<uint32_t>(khz / 10 - 10000), 4);
}

// Tries the raster points on either side of the shown digits. 0x1802 on a 25 kHz raster shows
// 118020; 118000 does not display like that but 118025 does, so 118025 is returned. 0x1801 matches
// neither neighbour and comes back as 118010.
int64_t vhf_unpack(uint32_t word, int64_t raster) {
    int64_t shown = (10000 + digits_value(word, 4)) * 10;
    // The raster frequency whose display is these digits, if there is one.
    int64_t below = shown / raster * raster;
    for (int64_t candidate : {below, below + raster}) {
        if (candidate / 10 == shown / 10) return candidate;
    }
    return shown;
}

// Works on one nibble with no carry into its neighbours, as each digit is octal: 7 steps up to 0
// and 0 down to 7. A nibble above 7 goes to 0 when stepped up and to 7 when stepped down.
uint32_t transponder_step(uint32_t word, int place, int step) {
    int shift = 4 * place;
    uint32_t digit = (word >> shift) & 0xF;
    if (step > 0) digit = digit >= 7 ? 0 : digit + 1;
    else digit = digit == 0 || digit > 7 ? 7 : digit - 1;
    return (word & ~(0xFu << shift)) | digit << shift;
}

// Indexed by engine, 0 or 1, like magnetos_.
const std::array<engine_tokens, 2> ENGINE_TOKENS = {{
    {.throttle = token::THROTTLE1,
     .propeller = token::PROPELLER1,
     .mixture = token::MIXTURE1,
     .carb_heat = token::ENGINE1_CARB_HEAT,
     .rpm = token::ENGINE1_RPM,
     .manifold_pressure = token::ENGINE1_MANIFOLD_PRESSURE,
     .fuel_pressure = token::ENGINE1_FUEL_PRESSURE,
     .oil_pressure = token::ENGINE1_OIL_PRESSURE,
     .oil_temperature = token::ENGINE1_OIL_TEMPERATURE,
     .cylinder_head_temperature = token::ENGINE1_CYLINDER_HEAD_TEMPERATURE},
    {.throttle = token::THROTTLE2,
     .propeller = token::PROPELLER2,
     .mixture = token::MIXTURE2,
     .carb_heat = token::ENGINE2_CARB_HEAT,
     .rpm = token::ENGINE2_RPM,
     .manifold_pressure = token::ENGINE2_MANIFOLD_PRESSURE,
     .fuel_pressure = token::ENGINE2_FUEL_PRESSURE,
     .oil_pressure = token::ENGINE2_OIL_PRESSURE,
     .oil_temperature = token::ENGINE2_OIL_TEMPERATURE,
     .cylinder_head_temperature = token::ENGINE2_CYLINDER_HEAD_TEMPERATURE},
}};

// Keeps no state and applies no lag; step_engine moves the readings towards the result. The
// present oil temperature affects the oil pressure alone.
engine_targets engine_settles_at(const engine_inputs& in, double oil_temperature_now) {
    engine_targets t;
    t.running = in.ignition != magnetos::off && in.mixture > IDLE_CUT_OFF;
    t.manifold_pressure = in.outside_pressure;  // a stopped engine's manifold holds outside pressure
    t.oil_temperature = in.outside_temperature;
    t.cylinder_head_temperature = in.outside_temperature;
    // For a stopped engine the rpm, fuel flow, fuel pressure and oil pressure keep their zero
    // defaults.
    if (!t.running) return t;
    // Best power near 0.8 of full rich; leaner or richer gives less.
    double mixture_power = std::clamp(1.0 - 1.6 * (in.mixture - 0.8) * (in.mixture - 0.8), 0.0, 1.0);
    double heat = in.carb_heat ? 0.97 : 1.0;  // warmer, thinner air
    double single_magneto = in.ignition == magnetos::both ? 1.0 : 0.97;
    double unloaded = (650 + 2600 * in.throttle) * mixture_power * heat;
    double governed = 1800 + 600 * in.propeller;  // the propeller governor holds this at power
    // The lower of the two limits wins. With full propeller, best mixture and no carburettor heat,
    // throttle 0.2 gives 1170 rpm, below the governor, while full throttle would give 3250 and is
    // held at 2400.
    t.rpm = std::min(unloaded, governed) * single_magneto;
    double idle_manifold = 12.0;
    // Runs linearly from idle to outside pressure: at 24.9 inHg outside, half throttle gives 18.45
    // and full throttle 24.9, less 1 with carburettor heat.
    t.manifold_pressure =
        idle_manifold + (in.outside_pressure - idle_manifold) * in.throttle - (in.carb_heat ? 1.0 : 0.0);
    // A fraction that is 1 at 2400 rpm and 29.92 inHg; fuel flow and both temperatures scale with
    // it.
    double power = (t.rpm / 2400) * (t.manifold_pressure / 29.92);
    t.fuel_flow = 6.0 * (1.2 + 15 * power) * (0.55 + 0.65 * in.mixture);  // 6 lb a gallon
    t.fuel_pressure = 2.5 + 4.5 * t.rpm / 2400;
    // 65 psi at 2400 rpm until the oil passes 70 °C, then 0.15 psi less for each degree: 62 psi at
    // 90 °C. Using the present temperature lets the pressure sag as the oil warms.
    t.oil_pressure = 25 + 40 * std::min(t.rpm / 2400, 1.0) - 0.15 * std::max(0.0, oil_temperature_now - 70);
    t.oil_temperature = in.outside_temperature + 25 + 60 * power;
    // The last factor is 1 at mixture 0.85, and a leaner mixture raises it, so leaning heats the
    // cylinders at equal power.
    t.cylinder_head_temperature = in.outside_temperature + 60 + 170 * power * (1 + 0.5 * (0.85 - in.mixture));
    return t;
}

// Uses the exact exponential, so apart from the snap two short steps land where one long step
// does, and the result does not depend on the frame rate. After one time constant about 37 % of
// the gap is left: from 0 towards 2400 rpm, 1.2 s reaches about 1517. A value that is not finite
// jumps to the target, or it would never recover.
double lag(double value, double target, double tau, double seconds, double snap) {
    if (!std::isfinite(value)) return target;
    double next = target + (value - target) * std::exp(-seconds / tau);
    return std::fabs(next - target) < snap ? target : next;
}

std::span<const approach_phase> approach_phases() { return APPROACH; }

// Halfway down, at 8192, the speed is 65; positions beyond either end count as that end.
double stall_warning_speed(double flap_position) {
    return 70.0 - 10.0 * std::clamp(flap_position / FLAPS_FULL, 0.0, 1.0);
}

// The store is held by reference and must outlive the model.
piston_twin::piston_twin(variable_store& store) : store_(store) { reset(); }

// Taking the gear position from the lever avoids a spurious gear run after a reset. With vhf_
// empty, the next radio step decodes the store's word.
void piston_twin::reset() {
    magnetos_ = {magnetos::both, magnetos::both};
    gear_position_ = store_.number(token::GEAR_LEVER) != 0 ? 1.0 : 0.0;
    airspeed_ = CRUISE_AIRSPEED;
    outside_pressure_ = CRUISE_OUTSIDE_PRESSURE;
    approach_time_.reset();
    vhf_.clear();
}

// Any value other than 0, NaN included, counts as on and becomes 0.
void piston_twin::toggle(uint32_t token) { store_.set_number(token, store_.number(token) != 0 ? 0.0 : 1.0); }

// A lever event carries a signed value, as far as a click reaches; the lever stops at its ends.
void piston_twin::set_lever(uint32_t token, uint32_t value, double full) {
    // The cast restores the sign before clamping: 0xFFFFFFFF is -1 and gives 0, where the unsigned
    // value would give a full lever.
    double v = std::clamp(static_cast<double>(static_cast<int32_t>(value)), 0.0, 16384.0);
    // `full` is the variable's own top value: 8192 stores 8192 for a throttle and 0.5 for a
    // mixture.
    store_.set_number(token, v / 16384.0 * full);
}

// Stops at its ends, unlike the heading, which wraps. A value that is not finite counts as 0.
void piston_twin::add_setting(uint32_t token, double step, double low, double high) {
    double v = store_.number(token);
    if (!std::isfinite(v)) v = 0;
    store_.set_number(token, std::clamp(v + step, low, high));
}

// fmod keeps the sign, hence the correction below: 359 + 1 gives 0, and 0 - 1 gives -1, then 359.
void piston_twin::step_heading(double step) {
    double v = store_.number(token::AUTOPILOT_HEADING);
    if (!std::isfinite(v)) v = 0;
    v = std::fmod(v + step, 360.0);
    store_.set_number(token::AUTOPILOT_HEADING, v < 0 ? v + 360.0 : v);
}

// The two words show each digit down to the tenth, so the frequency can be recovered from the
// store and needs no memory like the one step_vhf keeps.
void piston_twin::step_adf(int64_t tenths) {
    adf_words old{store_.word(token::ADF_MIDDLE_DIGITS), store_.word(token::ADF_OUTER_DIGITS)};
    adf_words now = adf_pack(step_in_band(adf_unpack(old), tenths, ADF_BAND), old);
    store_.set_word(token::ADF_MIDDLE_DIGITS, now.middle);
    store_.set_word(token::ADF_OUTER_DIGITS, now.outer);
}

// Decodes the store's word unless it is the one written last, since a different word means that
// something else has set the radio. A COM word of 0 decodes to 100000 kHz, is brought to 118000 by
// the band, and one fraction step up then gives 118025.
void piston_twin::step_vhf(uint32_t token, int64_t khz, radio_band band, int64_t raster) {
    uint32_t word = store_.word(token);
    auto memory = std::ranges::find(vhf_, token, &vhf_memory::token);
    int64_t frequency = memory != vhf_.end() && memory->word == word ? memory->khz : vhf_unpack(word, raster);
    frequency = step_in_band(frequency, khz, band);
    uint32_t now = vhf_pack(frequency, word);
    store_.set_word(token, now);
    // One entry per radio variable, replaced on later steps. The word is remembered with its kept
    // upper bits, because the comparison above covers the whole word.
    if (memory == vhf_.end()) vhf_.push_back({token, frequency, now});
    else *memory = {token, frequency, now};
}

// Lever and switch changes take effect here at once; what lags behind them, such as rpm, flap
// position and gear travel, moves in step. `value` matters to the lever SET events alone.
void piston_twin::key_event(uint32_t id, uint32_t value) {
    namespace e = event;
    namespace t = token;
    auto transponder = [&](int place, int step) {
        store_.set_word(t::TRANSPONDER_CODE, transponder_step(store_.word(t::TRANSPONDER_CODE), place, step));
    };
    auto flaps = [&](int detents) {
        double lever = store_.number(t::FLAP_LEVER);
        if (!std::isfinite(lever)) lever = 0;
        // Goes to the next detent in the direction asked, even from between two: a lever at 5000
        // goes down to 8192 or up to 4096. From exactly 4096 it goes to 8192 or 0.
        double detent = detents > 0 ? std::floor(lever / FLAP_DETENT) + 1 : std::ceil(lever / FLAP_DETENT) - 1;
        store_.set_number(t::FLAP_LEVER, std::clamp(detent * FLAP_DETENT, 0.0, FLAPS_FULL));
    };
    switch (id) {
    case e::TRANSPONDER_THOUSANDS_UP: transponder(3, +1); break;
    case e::TRANSPONDER_HUNDREDS_UP: transponder(2, +1); break;
    case e::TRANSPONDER_TENS_UP: transponder(1, +1); break;
    case e::TRANSPONDER_UNITS_UP: transponder(0, +1); break;
    case e::TRANSPONDER_THOUSANDS_DOWN: transponder(3, -1); break;
    case e::TRANSPONDER_HUNDREDS_DOWN: transponder(2, -1); break;
    case e::TRANSPONDER_TENS_DOWN: transponder(1, -1); break;
    case e::TRANSPONDER_UNITS_DOWN: transponder(0, -1); break;

    // In tenths of a kHz, so 1000 is 100 kHz. The whole frequency is stepped, so a digit carries
    // into the next.
    case e::ADF_HUNDREDS_UP: step_adf(+1000); break;
    case e::ADF_TENS_UP: step_adf(+100); break;
    case e::ADF_UNITS_UP: step_adf(+10); break;
    case e::ADF_HUNDREDS_DOWN: step_adf(-1000); break;
    case e::ADF_TENS_DOWN: step_adf(-100); break;
    case e::ADF_UNITS_DOWN: step_adf(-10); break;

    // In kHz. The COM and NAV bands are whole numbers of MHz wide, so a whole step that wraps
    // keeps the fraction: 136975 + 1000 gives 118975.
    case e::COM1_WHOLE_UP: step_vhf(t::COM1_FREQUENCY, +1000, COM_BAND, COM_STEP); break;
    case e::COM1_WHOLE_DOWN: step_vhf(t::COM1_FREQUENCY, -1000, COM_BAND, COM_STEP); break;
    case e::COM1_FRACTION_UP: step_vhf(t::COM1_FREQUENCY, +COM_STEP, COM_BAND, COM_STEP); break;
    case e::COM1_FRACTION_DOWN: step_vhf(t::COM1_FREQUENCY, -COM_STEP, COM_BAND, COM_STEP); break;
    case e::COM2_WHOLE_UP: step_vhf(t::COM2_FREQUENCY, +1000, COM_BAND, COM_STEP); break;
    case e::COM2_WHOLE_DOWN: step_vhf(t::COM2_FREQUENCY, -1000, COM_BAND, COM_STEP); break;
    case e::COM2_FRACTION_UP: step_vhf(t::COM2_FREQUENCY, +COM_STEP, COM_BAND, COM_STEP); break;
    case e::COM2_FRACTION_DOWN: step_vhf(t::COM2_FREQUENCY, -COM_STEP, COM_BAND, COM_STEP); break;
    case e::NAV1_WHOLE_UP: step_vhf(t::NAV1_FREQUENCY, +1000, NAV_BAND, NAV_STEP); break;
    case e::NAV1_WHOLE_DOWN: step_vhf(t::NAV1_FREQUENCY, -1000, NAV_BAND, NAV_STEP); break;
    case e::NAV1_FRACTION_UP: step_vhf(t::NAV1_FREQUENCY, +NAV_STEP, NAV_BAND, NAV_STEP); break;
    case e::NAV1_FRACTION_DOWN: step_vhf(t::NAV1_FREQUENCY, -NAV_STEP, NAV_BAND, NAV_STEP); break;
    case e::NAV2_WHOLE_UP: step_vhf(t::NAV2_FREQUENCY, +1000, NAV_BAND, NAV_STEP); break;
    case e::NAV2_WHOLE_DOWN: step_vhf(t::NAV2_FREQUENCY, -1000, NAV_BAND, NAV_STEP); break;
    case e::NAV2_FRACTION_UP: step_vhf(t::NAV2_FREQUENCY, +NAV_STEP, NAV_BAND, NAV_STEP); break;
    case e::NAV2_FRACTION_DOWN: step_vhf(t::NAV2_FREQUENCY, -NAV_STEP, NAV_BAND, NAV_STEP); break;

    // Each mode toggles by itself; engaging one does not release another.
    case e::AUTOPILOT_MASTER: toggle(t::AUTOPILOT_MASTER); break;
    case e::AUTOPILOT_ALTITUDE_HOLD: toggle(t::AUTOPILOT_ALTITUDE_HOLD); break;
    case e::AUTOPILOT_NAV: toggle(t::AUTOPILOT_NAV); break;
    case e::AUTOPILOT_APPROACH: toggle(t::AUTOPILOT_APPROACH); break;
    case e::AUTOPILOT_VERTICAL_SPEED_HOLD: toggle(t::AUTOPILOT_VERTICAL_SPEED_HOLD); break;
    case e::AUTOPILOT_HEADING_HOLD: toggle(t::AUTOPILOT_HEADING_HOLD); break;
    case e::AUTOPILOT_ALTITUDE_UP: add_setting(t::AUTOPILOT_ALTITUDE, +100, 0, 99900); break;
    case e::AUTOPILOT_ALTITUDE_DOWN: add_setting(t::AUTOPILOT_ALTITUDE, -100, 0, 99900); break;
    case e::AUTOPILOT_VERTICAL_SPEED_UP: add_setting(t::AUTOPILOT_VERTICAL_SPEED, +100, -9900, 9900); break;
    case e::AUTOPILOT_VERTICAL_SPEED_DOWN: add_setting(t::AUTOPILOT_VERTICAL_SPEED, -100, -9900, 9900); break;
    case e::AUTOPILOT_HEADING_UP: step_heading(+1); break;
    case e::AUTOPILOT_HEADING_DOWN: step_heading(-1); break;

    // Held in the model rather than the store; the engine responds on the next step.
    case e::MAGNETOS1_OFF: magnetos_[0] = magnetos::off; break;
    case e::MAGNETOS1_RIGHT: magnetos_[0] = magnetos::right; break;
    case e::MAGNETOS1_LEFT: magnetos_[0] = magnetos::left; break;
    case e::MAGNETOS1_BOTH: magnetos_[0] = magnetos::both; break;
    case e::MAGNETOS2_OFF: magnetos_[1] = magnetos::off; break;
    case e::MAGNETOS2_RIGHT: magnetos_[1] = magnetos::right; break;
    case e::MAGNETOS2_LEFT: magnetos_[1] = magnetos::left; break;
    case e::MAGNETOS2_BOTH: magnetos_[1] = magnetos::both; break;

    case e::THROTTLE1_SET: set_lever(t::THROTTLE1, value, 16384); break;
    case e::THROTTLE2_SET: set_lever(t::THROTTLE2, value, 16384); break;
    case e::PROPELLER1_SET: set_lever(t::PROPELLER1, value, 1); break;
    case e::PROPELLER2_SET: set_lever(t::PROPELLER2, value, 1); break;
    case e::MIXTURE1_SET: set_lever(t::MIXTURE1, value, 1); break;
    case e::MIXTURE2_SET: set_lever(t::MIXTURE2, value, 1); break;

    case e::FLAPS_DOWN_ONE: flaps(+1); break;
    case e::FLAPS_UP_ONE: flaps(-1); break;
    case e::GEAR_TOGGLE: toggle(t::GEAR_LEVER); break;
    case e::PARKING_BRAKE: toggle(t::PARKING_BRAKE); break;
    default: break;
    }
}

// Brings the store's units to those of engine_inputs and replaces unusable numbers, so the engine
// formulas get finite inputs. Carburettor heat counts as on at exactly 1.
engine_inputs piston_twin::inputs_of(int engine) const {
    const engine_tokens& t = ENGINE_TOKENS[engine];
    double oat = store_.number(token::OUTSIDE_AIR_TEMPERATURE);
    return {.throttle = clamp01(store_.number(t.throttle) / 16384.0),
            .propeller = clamp01(store_.number(t.propeller)),
            .mixture = clamp01(store_.number(t.mixture)),
            .ignition = magnetos_[engine],
            .carb_heat = store_.number(t.carb_heat) == 1.0,
            .outside_temperature = std::isfinite(oat) ? oat : 15.0,
            .outside_pressure = outside_pressure_};
}

void piston_twin::step_engine(int engine, double seconds) {
    const engine_tokens& t = ENGINE_TOKENS[engine];
    // Read before the oil temperature moves below. A stored value that is not finite stays so
    // through the conversion and is then taken as 15 °C.
    double oil_now = celsius_of_rankine(store_.number(t.oil_temperature));
    engine_targets target = engine_settles_at(inputs_of(engine), std::isfinite(oil_now) ? oil_now : 15.0);
    auto follow = [&](uint32_t token, double to, double tau, double snap) {
        store_.set_number(token, lag(store_.number(token), to, tau, seconds, snap));
    };
    if (target.running) {
        follow(t.rpm, target.rpm, RPM_TAU, RPM_SNAP);
    } else {
        // Without ignition the compression brakes it too: it winds down to a stop in seconds.
        double rpm = lag(store_.number(t.rpm), -RPM_STOPPING, RPM_WIND_DOWN_TAU, seconds, RPM_SNAP);
        // Aiming below zero makes the curve cross 0 in finite time, and the max stops it there:
        // from 2400 rpm it takes 2.5 * ln(2800 / 400), about 4.9 s. Aiming at 0 would leave a long
        // slow tail.
        store_.set_number(t.rpm, std::max(0.0, rpm));
    }
    // Targets are converted to the variables' units before the lag: both inHg and psi to pounds
    // per square foot, fuel pressure to hundredths of a psi, temperatures to Rankine.
    follow(t.manifold_pressure, target.manifold_pressure * PSF_PER_INHG, MANIFOLD_TAU, PRESSURE_SNAP);
    follow(t.fuel_pressure, target.fuel_pressure * 100, FUEL_TAU, FUEL_SNAP);
    follow(t.oil_pressure, target.oil_pressure * PSF_PER_PSI, OIL_PRESSURE_TAU, PRESSURE_SNAP);
    follow(t.oil_temperature, rankine_of_celsius(target.oil_temperature), OIL_TEMPERATURE_TAU, TEMPERATURE_SNAP);
    follow(t.cylinder_head_temperature, rankine_of_celsius(target.cylinder_head_temperature), CYLINDER_HEAD_TAU,
           TEMPERATURE_SNAP);
}

void piston_twin::step(double seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0)) return;
    double fuel_flow = 0;
    for (int engine = 0; engine < 2; ++engine) {
        step_engine(engine, seconds);
        double oil_now = celsius_of_rankine(store_.number(ENGINE_TOKENS[engine].oil_temperature));
        // Both engines share one flow variable, so their steady flows are summed and the total is
        // lagged once, after the loop.
        fuel_flow += engine_settles_at(inputs_of(engine), std::isfinite(oil_now) ? oil_now : 15.0).fuel_flow;
    }
    double flow = store_.number(token::FUEL_FLOW_TOTAL);
    store_.set_number(token::FUEL_FLOW_TOTAL, lag(flow, fuel_flow, FUEL_FLOW_TAU, seconds, FUEL_SNAP));

    // The flaps run towards the lever at one speed, the gear towards its lever.
    double lever = store_.number(token::FLAP_LEVER), flaps = store_.number(token::FLAP_POSITION);
    if (!std::isfinite(lever)) lever = 0;
    if (!std::isfinite(flaps)) flaps = lever;
    // Half a second moves the flaps by 16384 / 8 * 0.5 = 1024.
    double travel = FLAPS_FULL / FLAP_TRAVEL_SECONDS * seconds;
    // The min and max stop the travel at the lever, so a long step cannot overshoot.
    flaps = lever > flaps ? std::min(lever, flaps + travel) : std::max(lever, flaps - travel);
    store_.set_number(token::FLAP_POSITION, flaps);
    double gear_target = store_.number(token::GEAR_LEVER) != 0 ? 1.0 : 0.0;
    double gear_travel = seconds / GEAR_TRAVEL_SECONDS;
    // The same limiting makes the gear end at exactly 0 or 1, which readings relies on when it
    // compares for equality.
    gear_position_ = gear_target > gear_position_ ? std::min(gear_target, gear_position_ + gear_travel)
                                                  : std::max(gear_target, gear_position_ - gear_travel);

    // Comes after the flaps have moved, so the stall warning uses their new position.
    refresh();

    if (approach_time_) {
        *approach_time_ += seconds;
        // At the end the beacon is cleared once and the approach forgotten, so later steps leave
        // the beacon variable alone.
        if (*approach_time_ >= APPROACH_SECONDS) {
            approach_time_.reset();
            store_.set_number(token::MARKER_BEACON, 0);
        } else {
            const approach_phase* now = &APPROACH[0];
            // No break: the last row that matches wins. At 31 s that is the row starting at 30,
            // with beacon 2.
            for (const approach_phase& p : APPROACH) {
                if (*approach_time_ >= p.from) now = &p;
            }
            store_.set_number(token::MARKER_BEACON, now->beacon);
        }
    }
}

// At 65 kt the warning is on with flaps up (limit 70) and off with flaps fully down (limit 60).
void piston_twin::refresh() {
    double flaps = store_.number(token::FLAP_POSITION);
    store_.set_number(token::STALL_WARNING,
                      airspeed_ < stall_warning_speed(std::isfinite(flaps) ? flaps : 0) ? 1.0 : 0.0);
}

// Writes the first beacon value without waiting for a step. Calling it during an approach starts
// again from 0.
void piston_twin::start_approach() {
    approach_time_ = 0.0;
    store_.set_number(token::MARKER_BEACON, APPROACH[0].beacon);
}

// The approach's value is -1 while none is running. The last field marks what set accepts, so the
// two must be kept in agreement.
std::vector<model_reading> piston_twin::readings() const {
    std::string approach = "not started";
    if (approach_time_) {
        for (const approach_phase& p : APPROACH) {
            if (*approach_time_ >= p.from) approach = std::string(p.name);
        }
    }
    std::string gear = gear_position_ == 0   ? "up"
                       : gear_position_ == 1 ? "down"
                                             : "in transit, " + fixed(gear_position_ * 100, 0) + " % down";
    return {
        {"airspeed", "indicated airspeed", "kt", airspeed_, fixed(airspeed_, 1), true},
        {"outside_pressure", "outside air pressure", "inHg", outside_pressure_, fixed(outside_pressure_, 2), true},
        {"magnetos1", "engine 1 magnetos", "", static_cast<double>(magnetos_[0]),
         std::string(magnetos_name(magnetos_[0])), false},
        {"magnetos2", "engine 2 magnetos", "", static_cast<double>(magnetos_[1]),
         std::string(magnetos_name(magnetos_[1])), false},
        {"gear", "landing gear", "0 up, 1 down", gear_position_, gear, false},
        {"approach", "approach", "s", approach_time_.value_or(-1), approach, false},
    };
}

// A finite value out of range is clamped and still reported as set: airspeed 500 becomes 400 and
// returns true. The stall warning follows at the next refresh or step.
bool piston_twin::set(std::string_view name, double value) {
    if (!std::isfinite(value)) return false;
    if (name == "airspeed") {
        airspeed_ = std::clamp(value, 0.0, 400.0);
        return true;
    }
    if (name == "outside_pressure") {
        outside_pressure_ = std::clamp(value, 10.0, 32.0);
        return true;
    }
    return false;
}

}  // namespace bench::sim
