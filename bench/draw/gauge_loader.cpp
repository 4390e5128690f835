/*
 * Pairs each .gau file with its native module, builds a gauge_module from the two, and keeps it
 * under its lower-case name. find serves one gauge line and available walks the whole folder; both
 * go through load, so a module is shared between them and a failure is remembered with its reason.
 * The pointers they give belong to the loader and end with unload or its destruction.
 */
#include "bench/draw/gauge_loader.h"

#include "bench/core/file_names.h"
#include "bench/core/platform.h"
#include "bench/core/text_file.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace bench {

gauge_loader::gauge_loader(std::filesystem::path module_dir, std::filesystem::path gau_dir, panel_system& host,
                           std::ostream& warnings, module_vetting vetting)
    : module_dir_(std::move(module_dir)), gau_dir_(std::move(gau_dir)), host_(host), warnings_(warnings),
      vetting_(std::move(vetting)) {}

gauge_loader::~gauge_loader() { unload(); }

// Remembered failures go too, so the next find looks at the disk again.
void gauge_loader::unload() { modules_.clear(); }

// Does not throw for a file that is missing or refused: the slot then has no module, and `reason`
// says why. The reference outlasts later loads, as std::map keeps its elements in place.
gauge_loader::slot& gauge_loader::load(const std::string& file) {
    std::string id = lower_ascii(file);
    if (auto cached = modules_.find(id); cached != modules_.end()) return cached->second;
    slot s;
    try {
        found_file gau = find_in_folder(gau_dir_, file + ".gau");
        if (!gau.path) throw std::runtime_error("no " + file + ".gau in " + gau_dir_.string());
        // The name as the disk spells it leads to the native module and is what later messages
        // show, whatever case the layout used.
        std::string stem = gau.path->stem().string();
        found_file native = find_in_folder(module_dir_, module_file_name(stem));
        if (!native.path) throw std::runtime_error("no " + module_file_name(file) + " in " + module_dir_.string());
        auto m = std::make_unique<gauge_module>();
        m->file = stem;
        // Vetted before anything of it is read or run: a refused module's bitmaps stay unread too.
        m->module = loaded_module::load(module_dir_, native.path->stem().string(), host_, vetting_);
        m->bitmaps = std::make_shared<const bitmap_set>(bitmap_set::from_module_file(*gau.path));
        // Needs both the loaded module's gauge and the bitmaps, so it comes after the two.
        m->size = size_of_gauge(m->module->gauge(), *m->bitmaps);
        if (m->size.width <= 0 || m->size.height <= 0)
            throw std::runtime_error(file + ".gau: its background has no size");
        m->geometry = std::make_unique<gauge_geometry>(warnings_);
        // Set last: a throw at any step above leaves the slot without a module, so one that is
        // there is complete.
        s.module = std::move(m);
    } catch (const std::exception& e) {
        s.reason = e.what();
    }
    return modules_.emplace(id, std::move(s)).first->second;
}

gauge_loader::found gauge_loader::find(const gauge_placement& p) {
    // Checked before load builds file names from it, and such a name gets no slot.
    if (!plain_module_name(p.file)) return {.reason = "'" + p.file + "' is not a module file name"};
    slot& s = load(p.file);
    if (!s.module) return {.reason = s.reason};
    std::string declared = s.module->gauge_name();
    // A line that names no gauge takes whichever one the module declares.
    if (p.gauge.empty() || p.gauge == declared) return {.module = s.module.get()};
    if (lower_ascii(p.gauge) == lower_ascii(declared)) {
        return {.module = s.module.get(),
                .note = p.key + " names the gauge " + p.gauge + ", which " + s.module->file + ".gau declares as " +
                        declared + ": matched without regard to case"};
    }
    return {.reason = s.module->file + ".gau holds the gauge " + declared + ", not " + p.gauge};
}

std::vector<gauge_module*> gauge_loader::available() {
    // A set, so the gauges come out in name order rather than in the order the folder lists them.
    std::set<std::string> stems;
    std::error_code error;
    try {
        // `error` takes a failure to open the folder, which then counts as empty. Stepping to the
        // next entry can still throw, and the catch drops the partial list.
        for (const auto& entry : std::filesystem::directory_iterator(gau_dir_, error)) {
            if (lower_ascii(entry.path().extension().string()) == ".gau") stems.insert(entry.path().stem().string());
        }
    } catch (const std::filesystem::filesystem_error&) {
        stems.clear();
    }
    std::vector<gauge_module*> out;
    for (const std::string& stem : stems) {
        if (!plain_module_name(stem)) continue;
        // A gauge that fails to load is left out without a message; find gives its reason when a
        // layout asks for it.
        if (slot& s = load(stem); s.module) out.push_back(s.module.get());
    }
    return out;
}

}  // namespace bench
