// The one way the bench loads a layout's gauges, for bench panel, bench serve and the
// benchmarks: each gauge line's module found by its file name without regard to case (as
// on Windows), its bitmaps read from its .gau, its native module loaded; or the reason
// it is missing. The panel is arranged from what it finds in panel_arranger.h.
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
    std::string file = {};                           // the module's file name as it is on disk, without extension
    std::shared_ptr<const bitmap_set> bitmaps = {};  // shared with what shows the gauge, which may outlive it
    std::unique_ptr<loaded_module> module = {};
    std::unique_ptr<gauge_geometry> geometry = {};  // its layers, each element warned of once
    extent size = {};                               // the gauge's own: its background's
    std::string gauge_name() const { return module->gauge().name; }
    std::string name() const { return file + "!" + gauge_name(); }
};

class gauge_loader {
public:
    // The geometry's warnings go to `warnings`. A module `vetting` refuses is never loaded:
    // its gauges are missing with the vetting's reason (bench.exe vets with bench check).
    gauge_loader(std::filesystem::path module_dir, std::filesystem::path gau_dir, panel_system& host,
                 std::ostream& warnings, module_vetting vetting = {});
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

}  // namespace bench
