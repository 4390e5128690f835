// A picture of several gauges on a dark panel: in rows at 1:1, each labelled with its
// name, or as a panel configuration lays them out, window by window.
#pragma once

#include "bench/core/panel_config.h"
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

struct placed_picture {
    const picture* gauge = nullptr;
    pixel_box box = {};  // where on the window, in the window's units; the picture is scaled to it
};

struct window_picture {
    std::string title = {};
    extent size = {};
    std::vector<placed_picture> gauges = {};  // in drawing order
};

// Each window at one unit a pixel, its gauges drawn in order over a dark panel; several
// windows stand one under the other, each under its title.
picture compose_windows(std::span<const window_picture> windows, view v);

}  // namespace bench
