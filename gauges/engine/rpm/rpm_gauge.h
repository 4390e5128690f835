// The engine speed indicator is one design built twice, for engine 1 and engine 2. A
// module states only what differs between the two, then includes the design:
//
//     #include "gauges/engine/rpm/rpm_gauge.h"
//     constexpr rpm_engine RPM_ENGINE = { ...its values... };
//     #include "gauges/engine/rpm/rpm_gauge.inc"
#pragma once

#include "frame/host.h"

#include <cstdint>

struct rpm_engine {
    const char* gauge_name;  // equals the module's file name
    uint32_t speed_token;    // source of the needle: the engine's speed in revolutions per minute
    double upper_limit;      // the highest speed the needle is given
};
