// The one way the bench loads a layout's gauges, for bench panel, bench serve and the
// benchmarks: each gauge line's module found by its file name without regard to case (as
// on Windows), its bitmaps read from its .gau, its native module loaded; or the reason
// it is missing. Then the whole panel arranged: windows laid out on the screen with their
// backgrounds, every gauge placed on its window, the missing ones listed, the warnings
// gathered in line order.
#pragma once

#include "bench/core/instance.h"
#include "bench/core/module.h"
#include "bench/core/panel_layout.h"
#include "bench/draw/backgrounds.h"
#include "bench/draw/geometry.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

struct gauge_module {
    std::string file = {};  // the module's file name as it is on disk, without extension
    std::shared_ptr<const bitmap_set> bitmaps = {};  // shared with what shows the gauge, which may outlive it
    std::unique_ptr<loaded_module> module = {};
    std::unique_ptr<gauge_geometry> geometry = {};  // its layers, each element warned of once
    extent size = {};  // the gauge's own: its background's
    std::string gauge_name() const { return module->gauge().name; }
    std::string name() const { return file + "!" + gauge_name(); }
};

class gauge_loader {
public:
    // The geometry's warnings go to `warnings`. A module `vetting` refuses is never loaded:
    // its gauges are missing with the vetting's reason (bench.exe vets with bench check).
    gauge_loader(std::filesystem::path module_dir, std::filesystem::path gau_dir, panel_system& host, std::ostream& warnings,
                 module_vetting vetting = {});
    ~gauge_loader();
    gauge_loader(const gauge_loader&) = delete;
    gauge_loader& operator=(const gauge_loader&) = delete;

    struct found {
        gauge_module* module = nullptr;
        std::string reason = {};  // when missing: why
        std::string note = {};    // when found: something odd about the line, for a warning
    };
    found find(const gauge_placement& placement);
    // Every gauge the bench has: the .gau files of its folder with their native modules.
    std::vector<gauge_module*> available();
    // Every module unloaded; instances of them must be gone first.
    void unload();
    const std::filesystem::path& gau_dir() const { return gau_dir_; }
    const std::filesystem::path& module_dir() const { return module_dir_; }

private:
    struct slot {
        std::unique_ptr<gauge_module> module;
        std::string reason;
    };
    slot& load(const std::string& file);

    std::filesystem::path module_dir_, gau_dir_;
    panel_system& host_;
    std::ostream& warnings_;
    module_vetting vetting_;
    std::map<std::string, slot> modules_;  // by lower-case file name
};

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
    std::optional<pixel_box> box = {};    // in the window's units, where the line gives both sides
    std::optional<pixel_point> at = {};   // where its line puts it, when the line can be read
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
std::string reason_for_panel(const gauge_loader& loader, const std::string& reason, const std::filesystem::path& panel_folder);

// Throws panel_config_error where the layout passes MAX_WINDOW_REACH or MAX_SCREEN_SIDE. A gauge partly outside
// its window is warned of with how much of it is cut off.
panel_scene arrange_panel(const panel_config& config, gauge_loader& loader, background_cache& backgrounds, extent screen);

}  // namespace bench
