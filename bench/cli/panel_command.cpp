// bench panel: the simulator's screen drawn with the windows of a panel configuration.
#include "bench/cli/command_line.h"
#include "bench/cli/gauge_run.h"
#include "bench/core/text_file.h"
#include "bench/draw/panel_arranger.h"
#include "bench/draw/panel.h"
#include "bench/draw/render.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

namespace bench::cli {
namespace {

namespace fs = std::filesystem;

bench::view view_of(const options& o) { return o.night ? bench::view::night : bench::view::day; }

}  // namespace

// Works in two stages: first each distinct module is run and drawn into its own picture, then
// every shown window gathers pointers to those pictures, its background and the outlines of
// missing gauges, and compose_screen paints them all into one image. The scene and pictures must
// therefore outlive that call.
int panel(const options& o) {
    bench::check_picture_path(o.output);
    const bench::panel_config& layout = *o.layout;
    // One host serves the loader and every gauge instance, so it is declared before them and
    // destroyed after them.
    bench::panel_system host;
    bench::gauge_loader loader(o.dir, o.gau_folder(), host, std::cerr);
    bench::background_cache backgrounds(fs::absolute(o.panel_file).parent_path());
    bench::panel_scene scene = bench::arrange_panel(layout, loader, backgrounds, o.screen);

    // Each module the layout names is drawn once, for every line that names it.
    std::map<const bench::gauge_module*, bench::picture> pictures;
    for (const bench::placed_gauge& g : scene.gauges) {
        if (pictures.contains(g.module)) continue;
        bench::gauge_instance gauge(*g.module->module, host);
        run_steps(host, gauge, o.steps);
        // The picture is taken from the live gauge after its steps have run, so this has to come
        // before kill().
        pictures.emplace(g.module, bench::renderer(*g.module->bitmaps, std::cerr).draw(gauge, view_of(o)));
        gauge.kill();
    }
    // A panel of other gauges is drawn with their outlines; a bench with no gauges at all is not set up.
    if (pictures.empty() && !scene.missing.empty()) {
        std::error_code ignored;
        // If the folder can't be opened, the iterator equals the end iterator and none_of is true
        // over an empty range, so a nonexistent folder counts as having no .gau files.
        bool no_gau = std::none_of(fs::directory_iterator(o.gau_folder(), ignored), {}, [](const auto& entry) {
            return bench::lower_ascii(entry.path().extension().string()) == ".gau";
        });
        if (no_gau) {
            fail("no gauge of " + layout.where + " could be drawn: no .gau files in " + o.gau_folder().string() +
                 "; run make, or name the directories with --dir and --gau");
        }
    }
    std::set<std::string> said;
    for (const bench::config_warning& w : scene.warnings) {
        if (said.insert(w.text()).second) std::cerr << "bench: warning: " << w.text() << "\n";
    }
    for (const bench::missing_gauge& m : scene.missing) {
        std::string line = "bench: " + m.name + " (" + layout.where + ":" + std::to_string(m.line) +
                           ") is missing and left out: " + m.reason;
        // The missing line number is part of the text, so one gauge missing on two lines is
        // reported twice. Unreadable entries print nothing here but still count in the final
        // total.
        if (!m.unreadable && said.insert(line).second) std::cerr << line << "\n";
    }
    // Written only once every gauge has been drawn: a gauge that fails leaves no pictures.
    if (!o.each.empty()) {
        for (const auto& [module, picture] : pictures) bench::check_picture_path(o.each / (module->file + ".png"));
        for (const auto& [module, picture] : pictures) picture.write_png(o.each / (module->file + ".png"));
    }
    std::vector<bench::screen_window> windows;
    std::vector<std::size_t> order(scene.windows.size());
    // Inverts the placement: windows whose place.order is 2, 0, 1 give order = {1, 2, 0}. The
    // values must be 0 to n-1, each used once, or a slot is wrong or out of bounds.
    for (std::size_t i = 0; i < order.size(); ++i) order[static_cast<std::size_t>(scene.windows[i].place.order)] = i;
    for (std::size_t i : order) {
        const bench::window_scene& w = scene.windows[i];
        if (!w.place.visible && !o.all_windows) continue;
        bench::screen_window s{.rect = w.place.rect,
                               .units = w.place.units,
                               .background = w.background ? w.background->image.get() : nullptr,
                               .fill = layout.windows[i].background_color};
        for (const bench::placed_gauge& g : scene.gauges) {
            // Map nodes don't move, so these addresses stay valid, and gauges sharing a module
            // share one picture.
            if (g.window == w.place.number) s.gauges.push_back({&pictures.at(g.module), g.box});
        }
        for (const bench::missing_gauge& m : scene.missing) {
            if (auto box = m.outline(); box && m.window == w.place.number) s.outlines.push_back({*box, m.name});
        }
        windows.push_back(std::move(s));
    }
    bench::picture whole = bench::compose_screen(o.screen, windows, view_of(o));
    whole.write_png(o.output);
    // The gauge count is of placements, not distinct modules, and includes those in windows left
    // out as invisible.
    std::cout << "wrote " << o.output.string() << " (" << bench::count_of(scene.gauges.size(), "gauge") << ", "
              << scene.missing.size() << " missing, " << whole.width() << " x " << whole.height() << ")\n";
    return 0;
}

}  // namespace bench::cli
