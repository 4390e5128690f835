// Manifold pressure indicator of engine 1. The design is the pair's, in
// ../manifold/manifold_gauge.h; this file holds only engine 1's values.
#include "gauges/engine/manifold/manifold_gauge.h"

namespace {

// clang-format off
constexpr manifold_engine ENGINE1 = {
    .gauge_name = "QK_Pell_map1",
    .pressure_token = 391,
};
// clang-format on

}  // namespace

constinit gauge_decl module_gauge = manifold_gauge<ENGINE1>(module_gauge);
