// Engine speed indicator of engine 1. The design is the pair's, in
// ../rpm/rpm_gauge.inc; this file holds only engine 1's values.
#include "gauges/engine/rpm/rpm_gauge.h"

constexpr rpm_engine RPM_ENGINE = {
    .gauge_name = "QKV_Vardo_RPM1",
    .speed_token = 390,
    .upper_limit = 2450,
};

#include "gauges/engine/rpm/rpm_gauge.inc"
