// Manifold pressure indicator of engine 2. The design is the pair's, in
// ../manifold/manifold_gauge.h; this file holds only engine 2's values.
#include "gauges/engine/manifold/manifold_gauge.h"

namespace {

// clang-format off
constexpr manifold_engine ENGINE2 = {
    .gauge_name = "QK_Pell_map2",
    .pressure_token = 430,
};
// clang-format on

}  // namespace

constinit gauge_decl module_gauge = manifold_gauge<ENGINE2>(module_gauge);
