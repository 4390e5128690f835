/*
 * Turns a panel configuration into a scene: windows with rectangles, gauges with boxes, a list of
 * what cannot be shown and why, and warnings. A first pass over the windows looks up bitmaps and
 * gauges and gathers the facts the layout needs, so lay_out_windows can run only after it. The
 * resulting rectangles and units then serve to warn about things off the screen, outside their
 * window or cut at its edge. Windows, facts, bitmaps and places are matched by index, so these
 * lists must keep the same order.
 */
#include "bench/draw/panel_arranger.h"

#include "bench/core/platform.h"
#include "bench/core/text_file.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace bench {
namespace {

// The sums are widened because a position plus a size may exceed 32 bits. Touching is not meeting:
// a box at x = -50 with width 50 ends at 0 and lies outside.
bool meets(const pixel_box& box, extent area) {
    return int64_t{box.x} + box.width > 0 && int64_t{box.y} + box.height > 0 && box.x < area.width &&
           box.y < area.height;
}

// "gauge12 reaches past its window's right edge: 34 % of it is cut off"; none within.
std::optional<std::string> cut_warning(const std::string& key, const pixel_box& box, extent units) {
    box_cut cut = cut_by(box, units);
    // A box cut off completely gets no text here; arrange_panel has its own message for a gauge
    // that lies outside its window.
    if (cut.fraction <= 0 || cut.fraction >= 1) return std::nullopt;
    std::vector<std::string> edges;
    if (cut.left) edges.push_back("left");
    if (cut.top) edges.push_back("top");
    if (cut.right) edges.push_back("right");
    if (cut.bottom) edges.push_back("bottom");
    std::string named;
    // Commas separate the names and "and" precedes the last: "left, top and right".
    for (std::size_t i = 0; i < edges.size(); ++i)
        named += (i == 0 ? "" : i + 1 == edges.size() ? " and " : ", ") + edges[i];
    long percent = std::lround(cut.fraction * 100);
    // The extremes are kept honest: 0.3 % rounds to 0 and reads "less than 1 %", while 99.7 %
    // rounds to 100 but is given as 99, since part of the gauge is still inside.
    std::string amount = percent < 1 ? "less than 1 %" : std::to_string(std::min(percent, 99L)) + " %";
    return key + " reaches past its window's " + named + (edges.size() > 1 ? " edges" : " edge") + " (" +
           std::to_string(units.width) + " x " + std::to_string(units.height) + " units): " + amount +
           " of it is cut off";
}

// A directory as a reason names it: its path within the panel's folder, else its own name.
std::string shown_directory(const std::filesystem::path& dir, const std::filesystem::path& panel_folder) {
    // The overloads taking an error code do not throw for a path that cannot be resolved; the path
    // is then empty, and the directory comes back as it was given.
    std::error_code error;
    std::filesystem::path whole = std::filesystem::absolute(dir, error).lexically_normal();
    std::filesystem::path within =
        whole.lexically_relative(std::filesystem::absolute(panel_folder, error).lexically_normal());
    // A leading ".." means outside the panel's folder, an empty result means no relative path
    // exists, and "." is the folder itself; these fall through to the directory's own name.
    if (!within.empty() && within != "." && *within.begin() != "..") return within.generic_string();
    // A path ending in a separator has no filename, so its parent is asked instead: "a/b/" gives
    // "b".
    std::string name = (whole.has_filename() ? whole : whole.parent_path()).filename().string();
    return name.empty() ? dir.string() : name;
}

// The loader's directories as reasons give them, longest first, and as they are shown.
using shown_directories = std::vector<std::pair<std::string, std::string>>;

shown_directories directories_shown(const gauge_loader& loader, const std::filesystem::path& panel_folder) {
    shown_directories dirs;
    for (const std::filesystem::path& dir : {loader.gau_dir(), loader.module_dir()}) {
        std::string given = dir.string();
        while (given.size() > 1 && (given.back() == '/' || given.back() == '\\')) given.pop_back();
        // Trailing separators are gone by now, so a reason matches with or without one. A single
        // character such as "/" is left out, because it would match in nearly every path.
        if (given.size() > 1) dirs.emplace_back(given, shown_directory(dir, panel_folder));
    }
    // Where one directory lies inside the other, the longer must be replaced first: handling
    // "/a/b" before "/a/b/c" would break up the longer path and leave it unrecognised.
    std::ranges::sort(dirs, std::ranges::greater{}, [](const auto& d) { return d.first.size(); });
    return dirs;
}

// Every mention of those directories in `reason` as they are shown.
std::string shown_reason(std::string reason, const shown_directories& dirs) {
    auto boundary_before = [](char c) { return c == ' ' || c == '\'' || c == '"' || c == '('; };
    auto boundary_after = [](char c) {
        return c == '/' || c == '\\' || c == ' ' || c == ':' || c == ',' || c == ';' || c == ')' || c == '\'' ||
               c == '"';
    };
    for (const auto& [given, shown] : dirs) {
        for (std::size_t at = reason.find(given); at != std::string::npos; at = reason.find(given, at)) {
            std::size_t end = at + given.size();
            // A match counts only as a whole path or the front of one: "/data/gau" is left alone
            // inside "/data/gauges", because a "g" follows it.
            if ((at == 0 || boundary_before(reason[at - 1])) && (end == reason.size() || boundary_after(reason[end]))) {
                reason.replace(at, given.size(), shown);
                // The search resumes after the inserted text; if that text contained the directory
                // again, starting at the same place would never end.
                at += shown.size();
            } else {
                at = end;
            }
        }
    }
    return reason;
}

}  // namespace

// Works the directory list out afresh on each call, while arrange_panel keeps one list for all its
// missing gauges.
std::string reason_for_panel(const gauge_loader& loader, const std::string& reason,
                             const std::filesystem::path& panel_folder) {
    return shown_reason(reason, directories_shown(loader, panel_folder));
}

panel_scene arrange_panel(const panel_config& config, gauge_loader& loader, background_cache& backgrounds,
                          extent screen) {
    // The configuration's own warnings go in first, and the stable sort at the end keeps them
    // ahead of others for the same line.
    panel_scene scene{.screen = screen, .warnings = config.warnings};
    std::optional<shown_directories> shown_dirs;  // worked out for the first gauge missing
    // `facts` and `shown` both gain one entry per window, even an empty one, so their indices
    // match config.windows.
    std::vector<window_facts> facts;
    std::vector<std::optional<background_bitmap>> shown;
    for (const panel_window& w : config.windows) {
        window_facts f;
        shown.push_back(backgrounds.for_window(w, config.where, screen, scene.warnings));
        if (shown.back()) f.bitmap = extent{shown.back()->image->width, shown.back()->image->height};
        for (const gauge_placement& g : w.gauges) {
            gauge_loader::found found = loader.find(g);
            // A note is passed on whether or not the gauge was found.
            if (!found.note.empty()) scene.warnings.push_back({config.where, g.line, found.note});
            if (found.module) {
                // The box may depend on the gauge's own size, so it is worked out after the module
                // is found.
                pixel_box box = placed_box(g, found.module->size);
                scene.gauges.push_back({.window = w.number, .placement = g, .module = found.module, .box = box});
                f.boxes.push_back(box);
                continue;
            }
            // Without a module the box is known only if the placement itself gives one. If so it
            // still counts in the window's layout, as though the gauge were there.
            std::optional<pixel_box> box = given_box(g);
            if (box) f.boxes.push_back(*box);
            // The conditional in the reason fills shown_dirs on first use and reuses it
            // afterwards, so a panel with nothing missing never resolves those directories.
            scene.missing.push_back(
                {.window = w.number,
                 .key = g.key,
                 .name = g.name(),
                 .slot = g.slot,
                 .line = g.line,
                 .line_text = g.line_text,
                 .box = box,
                 .at = pixel_point{g.x, g.y},
                 .reason = shown_reason(found.reason, shown_dirs
                                                          ? *shown_dirs
                                                          : shown_dirs.emplace(directories_shown(
                                                                loader, path_from_text(config.where).parent_path())))});
        }
        for (const panel_hole& h : w.holes) {  // drawn as an outline with its label, as a gauge not found is
            const pixel_box box{h.x, h.y, h.width, h.height};
            f.boxes.push_back(box);
            scene.missing.push_back({.window = w.number,
                                     .key = h.key,
                                     .name = h.label,
                                     .slot = h.slot,
                                     .line = h.line,
                                     .line_text = h.line_text,
                                     .box = box,
                                     .at = pixel_point{h.x, h.y},
                                     .reason = "an empty hole: put the aircraft's own FILE!GAUGE in place of <" +
                                               h.label + "> and remove the // at the start of the line"});
        }
        // An entry that could not be read has no box, so it adds nothing to the window's facts and
        // is skipped by the cut check below.
        for (const unreadable_gauge& u : w.unreadable) {
            scene.missing.push_back({.window = w.number,
                                     .key = u.key,
                                     .name = u.name,
                                     .slot = u.slot,
                                     .line = u.line,
                                     .line_text = u.line_text,
                                     .box = {},
                                     .at = {},
                                     .reason = u.reason,
                                     .unreadable = true});
        }
        facts.push_back(std::move(f));
    }
    // Gauges not found, holes and unreadable entries were appended in separate loops; sorting by
    // window and slot mixes them together. Entries with the same slot keep the order in which they
    // were added.
    std::ranges::stable_sort(scene.missing, [](const missing_gauge& a, const missing_gauge& b) {
        return std::tie(a.window, a.slot) < std::tie(b.window, b.slot);
    });
    // Needs the facts of all windows, which is why it stands after the loop and not inside it.
    std::vector<window_place> places = lay_out_windows(config, facts, screen);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const panel_window& w = config.windows[i];
        scene.windows.push_back({.place = places[i], .background = shown[i]});
        // A window off the screen stays in the scene and merely gets a warning.
        if (!meets(places[i].rect, screen)) {
            scene.warnings.push_back({config.where, w.line,
                                      "[" + numbered_key("Window", w.number) + "] lies outside the " +
                                          std::to_string(screen.width) + " x " + std::to_string(screen.height) +
                                          " screen: it is not seen"});
        }
    }
    auto place_of = [&](int window) -> const window_place& {
        // The index comes from the window's address within config.windows, so config.window must
        // refer to an element of that vector, and the number must belong to an existing window.
        return places[static_cast<std::size_t>(&*config.window(window) - config.windows.data())];
    };
    for (const placed_gauge& g : scene.gauges) {
        const window_place& place = place_of(g.window);
        // Lying wholly outside and being partly cut are alternatives, so a gauge gets at most one
        // of the two warnings.
        if (!meets(g.box, place.units)) {
            scene.warnings.push_back({config.where, g.placement.line,
                                      g.placement.key + " lies outside its window (" +
                                          std::to_string(place.units.width) + " x " +
                                          std::to_string(place.units.height) + " units): it is not seen"});
        } else if (auto cut = cut_warning(g.placement.key, g.box, place.units)) {
            scene.warnings.push_back({config.where, g.placement.line, *cut});
        }
    }
    // Missing gauges and holes are checked as well, since a known box can be cut off even though
    // its gauge is not there.
    for (const missing_gauge& m : scene.missing) {
        if (!m.box) continue;  // its size is the gauge's own, which the bench does not know
        if (auto cut = cut_warning(m.key, *m.box, place_of(m.window).units))
            scene.warnings.push_back({config.where, m.line, *cut});
    }
    // Puts the warnings in the order of the configuration's lines, whichever step raised them;
    // those for one line stay in the order they were added.
    std::ranges::stable_sort(scene.warnings, {}, &config_warning::line);
    return scene;
}

}  // namespace bench
