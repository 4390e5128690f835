// Triple engine gauge of the left engine. The design is the pair's, in
// ../triple/triple_gauge.h; this file holds only the left engine's values.
#include "gauges/engine/triple/triple_gauge.h"

namespace {

// clang-format off
constexpr triple_engine LEFT_ENGINE = {
    .gauge_name = "QK_Vardo_TriploL",
    .cht_token = 415,
    .fuel_pressure_token = 899,
    .carb_air_switch_token = 396,
    .carb_air_switch_addition = 16,
    .carb_air_position = {48, 74},
};
// clang-format on

}  // namespace

constinit gauge_decl module_gauge = triple_gauge<LEFT_ENGINE>(module_gauge);
