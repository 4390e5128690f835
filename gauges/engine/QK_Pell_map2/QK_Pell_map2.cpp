// Manifold pressure indicator of engine 2. The design is the pair's, in
// ../manifold/manifold_gauge.inc; this file holds only engine 2's values.
#include "gauges/engine/manifold/manifold_gauge.h"

constexpr manifold_engine MANIFOLD_ENGINE = {
    .gauge_name = "QK_Pell_map2",
    .pressure_token = 430,
};

#include "gauges/engine/manifold/manifold_gauge.inc"
