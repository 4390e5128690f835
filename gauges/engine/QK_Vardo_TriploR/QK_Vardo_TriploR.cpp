// Triple engine gauge of the right engine. The design is the pair's, in
// ../triple/triple_gauge.h; this file holds only the right engine's values.
#include "gauges/engine/triple/triple_gauge.h"

namespace {

// clang-format off
constexpr triple_engine RIGHT_ENGINE = {
    .gauge_name = "QK_Vardo_TriploR",
    .cht_token = 454,
    .fuel_pressure_token = 464,
    .carb_air_switch_token = 435,
    .carb_air_switch_addition = 17,
    .carb_air_position = {50, 74},
};
// clang-format on

}  // namespace

constinit gauge_decl module_gauge = triple_gauge<RIGHT_ENGINE>(module_gauge);
