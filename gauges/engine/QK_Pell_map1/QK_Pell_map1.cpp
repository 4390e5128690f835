// Manifold pressure indicator of engine 1. The design is the pair's, in
// ../manifold/manifold_gauge.inc; this file holds only engine 1's values.
#include "gauges/engine/manifold/manifold_gauge.h"

constexpr manifold_engine MANIFOLD_ENGINE = {
    .gauge_name = "QK_Pell_map1",
    .pressure_token = 391,
};

#include "gauges/engine/manifold/manifold_gauge.inc"
