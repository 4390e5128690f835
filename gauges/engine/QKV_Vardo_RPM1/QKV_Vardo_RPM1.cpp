// Engine speed indicator of engine 1. The design is the pair's, in ../rpm/rpm_gauge.h;
// this file holds only engine 1's values.
#include "gauges/engine/rpm/rpm_gauge.h"

namespace {

// clang-format off
constexpr rpm_engine ENGINE1 = {
    .gauge_name = "QKV_Vardo_RPM1",
    .speed_token = 390,
    .upper_limit = 2450,
};
// clang-format on

}  // namespace

constinit gauge_decl module_gauge = rpm_gauge<ENGINE1>(module_gauge);
