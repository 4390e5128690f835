// A picture of several gauges on a dark panel: in rows at 1:1, each labelled with its
// name; or the simulator's screen with a panel configuration's windows on it.
#pragma once

#include "bench/core/panel_config.h"
#include "bench/draw/render.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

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

// A gauge the bench does not have, shown where its line puts it: a dashed outline of its box
// with its name inside.
struct placed_outline {
    pixel_box box = {};  // in the window's units
    std::string label = {};
};

// A window as the screen shows it: its rectangle in screen pixels, its units stretched onto
// it, its background bitmap (stretched, pure black showing the outside view) or else its
// fill colour (else the panel grey), its gauges in drawing order, then the outlines of the
// gauges it lacks.
struct screen_window {
    pixel_box rect = {};
    extent units = {};
    const rgb_image* background = nullptr;
    std::optional<colour> fill = {};
    std::vector<placed_picture> gauges = {};
    std::vector<placed_outline> outlines = {};
};

// The simulator's screen: the outside view, and over it the windows in the order given,
// later over earlier, each clipped to its rectangle and to the screen.
picture compose_screen(extent screen, std::span<const screen_window> windows, view v);

// Which of the windows compose_screen draws: not those that filled windows (without a
// bitmap) over them hide wholly, nor those off the screen. So the work of a screen is that
// of the windows seen, each its rectangle on the screen, however many are stacked.
std::vector<bool> shown_windows(extent screen, std::span<const screen_window> windows);

// A background bitmap at its own pixels, pure black see-through.
picture background_picture(const rgb_image& image);

}  // namespace bench
