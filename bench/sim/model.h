// A systems model of a light piston twin, so that a panel can be flown on the ground:
// it answers every key event the gauges send and moves the token variables they read,
// as the simulation would. Its state is the host's variable store (typing a value into a
// variable is heard by the model) plus what no gauge reads: each engine's magnetos, the
// gear's travel, the radios' exact frequencies, the approach, airspeed and outside air
// pressure. Engines answer their levers through first-order lags.
#pragma once

#include "bench/core/panel_system.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bench::sim {

enum class magnetos { off, right, left, both };
std::string_view magnetos_name(magnetos m);

// ---- Packed decimal digits ----

// n written as `digits` decimal digits, one a nibble, lowest in bits 0 to 3.
uint32_t packed_digits(uint32_t n, int digits);
// The number the nibbles stand for, each nibble weighing its decimal place (so a nibble
// above 9 counts as that many of its place).
uint32_t digits_value(uint32_t word, int digits);

// ---- Radios: a frequency is a whole number of the radio's smallest unit ----

struct radio_band {
    int64_t low;   // the lowest frequency of the band
    int64_t span;  // the band's width: low + span is the first frequency above it
};
// Steps a frequency by `step` (either sign), wrapping within the band; a frequency
// outside the band is first brought to its nearer end.
int64_t step_in_band(int64_t frequency, int64_t step, radio_band band);

// In tenths of a kHz: 190.0 to 1799.9 kHz.
inline constexpr radio_band ADF_BAND{1900, 16100};
// In kHz: 118.000 to 136.975 MHz in 25 kHz steps, 108.00 to 117.95 MHz in 50 kHz steps.
inline constexpr radio_band COM_BAND{118000, 19000};
inline constexpr radio_band NAV_BAND{108000, 10000};
inline constexpr int64_t COM_STEP = 25;
inline constexpr int64_t NAV_STEP = 50;

// The ADF's packed words: the middle digits (token 16) and the outer digits (token 18),
// each keeping the bits the gauge does not read.
struct adf_words {
    uint32_t middle;
    uint32_t outer;
};
adf_words adf_pack(int64_t tenths_of_khz, adf_words old = {0, 0});
int64_t adf_unpack(adf_words words);
// A COM or NAV word: 1xx.xx MHz without the leading 1; a COM frequency's third
// decimal is not shown (118.025 shows 118.02).
uint32_t vhf_pack(int64_t khz, uint32_t old = 0);
// The frequency the word shows; a COM word showing .x2 or .x7 stands for .x25 or .x75.
int64_t vhf_unpack(uint32_t word, int64_t raster);

// ---- The transponder ----

// One digit of the code stepped by +1 or -1, wrapping 0 to 7; `place` 0 is the units.
uint32_t transponder_step(uint32_t word, int place, int step);

// ---- Engines ----

struct engine_tokens {
    uint32_t throttle, propeller, mixture, carb_heat;
    uint32_t rpm, manifold_pressure, fuel_pressure, oil_pressure, oil_temperature, cylinder_head_temperature;
};
extern const std::array<engine_tokens, 2> ENGINE_TOKENS;

struct engine_inputs {
    double throttle = 0;   // 0 to 1
    double propeller = 0;  // 0 to 1
    double mixture = 0;    // 0 to 1
    magnetos ignition = magnetos::both;
    bool carb_heat = false;
    double outside_temperature = 15;  // °C
    double outside_pressure = 29.92;  // inHg
};

// Where an engine's readings settle for steady inputs, in the units named.
struct engine_targets {
    bool running = false;
    double rpm = 0;
    double manifold_pressure = 0;          // inHg
    double fuel_pressure = 0;              // psi
    double fuel_flow = 0;                  // lb/h
    double oil_pressure = 0;               // psi
    double oil_temperature = 0;            // °C
    double cylinder_head_temperature = 0;  // °C
};
// An engine runs while its magnetos are on and its mixture is above idle cut-off.
engine_targets engine_settles_at(const engine_inputs& in, double oil_temperature_now);
inline constexpr double IDLE_CUT_OFF = 0.1;

// A first-order lag over `seconds` with time constant `tau`; within `snap` of the
// target it arrives, so a settled reading stops changing.
double lag(double value, double target, double tau, double seconds, double snap);

// ---- Unit conversions the gauges undo ----
inline constexpr double PSF_PER_INHG = 70.726;
inline constexpr double PSF_PER_PSI = 144.0;
inline double rankine_of_celsius(double c) { return (c + 273.0) * 1.8; }
inline double celsius_of_rankine(double r) { return r / 1.8 - 273.0; }

// ---- What no gauge reads ----

// A quantity of the model's own, shown beside the token variables.
struct model_reading {
    std::string_view name;
    std::string_view meaning;
    std::string_view unit;
    double value;
    std::string text;  // the value as the page shows it
    bool editable;
};

// The simulated approach: the marker beacons passed in turn, in compressed time.
struct approach_phase {
    double from;    // seconds after the approach started
    double beacon;  // the marker beacon variable's value
    std::string_view name;
};
std::span<const approach_phase> approach_phases();
inline constexpr double APPROACH_SECONDS = 45;

inline constexpr double FLAP_TRAVEL_SECONDS = 8;  // fully up to fully down
inline constexpr double GEAR_TRAVEL_SECONDS = 6;
inline constexpr double FLAP_DETENT = 4096;
inline constexpr double FLAPS_FULL = 16384;
// The stall warning speed in knots: 70 with flaps up, 60 with flaps fully down.
double stall_warning_speed(double flap_position);

class piston_twin {
public:
    explicit piston_twin(variable_store& store);

    // Forgets what it kept of its own: both magnetos on, the gear where its lever is, no
    // approach, cruise airspeed and pressure, the radios read afresh from the store.
    void reset();
    // Answers one key event as the simulation would; ignores ids it does not know.
    void key_event(uint32_t id, uint32_t value);
    // Moves everything that takes time by `seconds`.
    void step(double seconds);
    // Sets what follows from the state at once, without moving time (the stall warning
    // from airspeed and flaps): a typed value shows in the same cycle.
    void refresh();

    void start_approach();
    magnetos ignition(int engine) const { return magnetos_[engine]; }
    double gear_position() const { return gear_position_; }  // 0 up, 1 down
    double airspeed() const { return airspeed_; }
    double outside_pressure() const { return outside_pressure_; }
    std::optional<double> approach_time() const { return approach_time_; }

    std::vector<model_reading> readings() const;
    // Sets an editable quantity of the model's own; false for a name it does not have or
    // may not set.
    bool set(std::string_view name, double value);

    inline static constexpr double CRUISE_AIRSPEED = 150;           // kt
    inline static constexpr double CRUISE_OUTSIDE_PRESSURE = 24.9;  // inHg, about 5000 ft

private:
    engine_inputs inputs_of(int engine) const;
    void step_engine(int engine, double seconds);
    void step_adf(int64_t tenths);
    void step_vhf(uint32_t token, int64_t khz, radio_band band, int64_t raster);
    void toggle(uint32_t token);
    void set_lever(uint32_t token, uint32_t value, double full);
    void add_setting(uint32_t token, double step, double low, double high);
    void step_heading(double step);

    variable_store& store_;
    std::array<magnetos, 2> magnetos_{magnetos::both, magnetos::both};
    double gear_position_ = 0;
    double airspeed_ = CRUISE_AIRSPEED;
    double outside_pressure_ = CRUISE_OUTSIDE_PRESSURE;
    std::optional<double> approach_time_;
    // A radio's exact frequency, and the word written for it: while the store still holds
    // that word, the exact frequency stands (a COM word does not show its last digit).
    struct vhf_memory {
        uint32_t token;
        int64_t khz;
        uint32_t word;
    };
    std::vector<vhf_memory> vhf_;
};

}  // namespace bench::sim
