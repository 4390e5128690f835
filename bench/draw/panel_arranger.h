// A whole panel arranged from its configuration and the gauges the loader finds: windows
// laid out on the screen with their backgrounds, every gauge placed on its window, the
// missing ones (and the empty holes) listed with their reasons, the warnings gathered in
// line order. For bench panel, bench serve and the benchmarks.
#pragma once

#include "bench/draw/gauge_loader.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct placed_gauge {
    int window = 0;
    gauge_placement placement = {};
    gauge_module* module = nullptr;
    pixel_box box = {};  // in the window's units
};

inline constexpr int32_t UNSIZED_OUTLINE = 40;  // units a side of a missing gauge whose line gives no size

struct missing_gauge {
    int window = 0;
    std::string key = {}, name = {};
    int slot = 0, line = 0;
    std::string line_text = {};
    std::optional<pixel_box> box = {};   // in the window's units, where the line gives both sides
    std::optional<pixel_point> at = {};  // where its line puts it, when the line can be read
    // Its directories named as the panel's folder holds them, or by their own names: never
    // the whole path of the build.
    std::string reason = {};
    bool unreadable = false;  // the line itself cannot be read: its warning says so
    // Where it is shown as an outline: its box, else a square of UNSIZED_OUTLINE units at its
    // place; none for a line that cannot be read.
    std::optional<pixel_box> outline() const {
        if (box) return box;
        if (at) return pixel_box{at->x, at->y, UNSIZED_OUTLINE, UNSIZED_OUTLINE};
        return std::nullopt;
    }
};

struct window_scene {
    window_place place = {};
    std::optional<background_bitmap> background = {};
};

struct panel_scene {
    extent screen = {};
    std::vector<window_scene> windows = {};  // one per window of the configuration, in its order
    std::vector<placed_gauge> gauges = {};   // window by window, in slot order
    std::vector<missing_gauge> missing = {};
    std::vector<config_warning> warnings = {};  // the configuration's and the arrangement's, in line order
};

// A reason the loader gave, its directories named as a missing gauge's reason names them for
// a panel in `panel_folder`: by their path within it, else by their own names.
std::string reason_for_panel(const gauge_loader& loader, const std::string& reason,
                             const std::filesystem::path& panel_folder);

// Throws panel_config_error where the layout passes MAX_WINDOW_REACH or MAX_SCREEN_SIDE. A gauge partly outside
// its window is warned of with how much of it is cut off.
panel_scene arrange_panel(const panel_config& config, gauge_loader& loader, background_cache& backgrounds,
                          extent screen);

}  // namespace bench
