// The triple engine gauge is one design built twice, for the right engine and
// for the left. A module states only what differs between the two, then
// includes the design:
//
//     #include "gauges/engine/triple/triple_gauge.h"
//     constexpr triple_engine TRIPLE_ENGINE = { ...its values... };
//     #include "gauges/engine/triple/triple_gauge.inc"
//
// A later pair of modules follows the same shape: <pair>_gauge.h with the values that
// differ, <pair>_gauge.inc with everything else, written once.
#pragma once

#include "frame/host.h"

#include <cstdint>

struct triple_engine {
    const char* gauge_name;           // equals the module's file name
    uint32_t cht_token;               // source of the temperature needle
    uint32_t fuel_pressure_token;     // source of the fuel-pressure needle
    uint32_t carb_air_switch_token;   // carb_air_switch_var, looked up at every pre-update
    double carb_air_switch_addition;  // added to the carb-air reading when that switch is 1.0
    pixel_point carb_air_position;    // the carb-air needle's centre of rotation on the face
};
