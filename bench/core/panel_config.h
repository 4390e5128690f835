// A panel configuration as the simulator reads one: [Window Titles] names the windows,
// each [WindowNN] section gives a window's size, place and visibility and the gauges on
// it, as gaugeNN=<file>!<gauge>, x, y[, w[, h]] in the window's own units (its size_mm).
// Other sections and keys are the simulator's business and are passed over.
#pragma once

#include "frame/host.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct panel_config_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct gauge_placement {
    int slot = 0;  // NN of gaugeNN: the order of drawing
    int line = 0;
    std::string file = {};   // the module's file name without extension
    std::string gauge = {};  // the gauge's name within it
    int32_t x = 0, y = 0;
    std::optional<int32_t> width = {}, height = {};  // none: the gauge's own size; no height: its aspect kept
};

struct panel_window {
    int number = 0;  // NN of [WindowNN]
    int line = 0;
    std::string title = {};
    std::optional<int32_t> width = {}, height = {};  // size_mm; what is missing comes from the gauges' extent
    int position = 0;  // 0 to 8: top left, top centre, top right, ..., bottom right
    bool visible = true;
    std::vector<gauge_placement> gauges = {};
};

struct panel_config {
    std::string where = {};  // the file it was read from
    std::vector<panel_window> windows = {};  // in window number order
};

// A module file name as a configuration may give it and the bench will load: a plain
// name, never a path.
bool plain_module_name(const std::string& name);

// Throws panel_config_error with "<file>:<line>: what is wrong" for a malformed line.
panel_config parse_panel_config(std::string_view text, const std::string& where);
panel_config read_panel_config(const std::filesystem::path& file);

struct extent {
    int32_t width = 0;
    int32_t height = 0;
};
// Where a gauge of natural size `natural` lies on its window: scaled to the width and
// height the line gives; a width alone keeps the gauge's aspect.
pixel_box placed_box(const gauge_placement& placement, extent natural);
// A window's size: its size_mm, or where it is missing, the extent of its gauges' boxes.
extent window_extent(const panel_window& window, std::span<const pixel_box> boxes);

}  // namespace bench
