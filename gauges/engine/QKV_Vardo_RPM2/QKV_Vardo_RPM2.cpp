// Engine speed indicator of engine 2. The design is the pair's, in
// ../rpm/rpm_gauge.inc; this file holds only engine 2's values.
#include "gauges/engine/rpm/rpm_gauge.h"

constexpr rpm_engine RPM_ENGINE = {
    .gauge_name = "QKV_Vardo_RPM2",
    .speed_token = 429,
    .upper_limit = 2400,
};

#include "gauges/engine/rpm/rpm_gauge.inc"
