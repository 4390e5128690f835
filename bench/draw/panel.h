// A picture of several gauges at 1:1 on a dark panel, each labelled with its name.
#pragma once

#include "bench/draw/render.h"

#include <span>
#include <string>

namespace bench {

struct panel_item {
    std::string name = {};
    const picture* gauge = nullptr;
};

// Gauges are laid out in rows, in the order given, left to right.
picture compose_panel(std::span<const panel_item> items, view v);

}  // namespace bench
