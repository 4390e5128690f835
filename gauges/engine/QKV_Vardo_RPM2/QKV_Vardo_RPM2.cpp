// Engine speed indicator of engine 2. The design is the pair's, in ../rpm/rpm_gauge.h;
// this file holds only engine 2's values.
#include "gauges/engine/rpm/rpm_gauge.h"

namespace {

// clang-format off
constexpr rpm_engine ENGINE2 = {
    .gauge_name = "QKV_Vardo_RPM2",
    .speed_token = 429,
    .upper_limit = 2400,
};
// clang-format on

}  // namespace

constinit gauge_decl module_gauge = rpm_gauge<ENGINE2>(module_gauge);
