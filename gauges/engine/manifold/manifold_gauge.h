// The manifold pressure indicator is one design built twice, for engine 1 and engine 2.
// A module states only what differs between the two, then includes the design:
//
//     #include "gauges/engine/manifold/manifold_gauge.h"
//     constexpr manifold_engine MANIFOLD_ENGINE = { ...its values... };
//     #include "gauges/engine/manifold/manifold_gauge.inc"
#pragma once

#include "frame/host.h"

#include <cstdint>

struct manifold_engine {
    const char* gauge_name;   // equals the module's file name
    uint32_t pressure_token;  // source of the main needle, in pounds per square foot
};
