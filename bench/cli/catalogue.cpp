// gauge_catalogue: the release's catalogue of the twenty gauges, made from the built modules
// themselves: for each, its pictures by day and by night (drawn beforehand by bench panel
// --each into OUT/pictures/day and OUT/pictures/night), its size, the panel.cfg line to copy,
// the token variables it reads with their meanings, each control with its cursor, what the
// mouse does there and the key event the gauge sends for it (found by clicking it), and its
// tooltip. Writes OUT/index.html and OUT/catalogue.md.
//   bench catalogue [--dir NATIVE_MODULES] [--gau GAU_FILES] -o OUT
#include "bench/cli/command_line.h"
#include "bench/core/element_names.h"
#include "bench/core/instance.h"
#include "bench/draw/render.h"
#include "bench/sim/tokens.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace bench::cli {
namespace {

namespace fs = std::filesystem;

// One row of the gauge list. The pointers are to string literals, so rows can be copied without
// owning anything; name also serves as module file name, picture name and link anchor.
struct listed_gauge {
    const char* group;
    const char* name;
    const char* title;
};

// gauge_list.inc is expanded here, one row for each GAUGE(group, gauge, title). The first two
// arguments are made into strings by #, while title is used as written: GAUGE(radio, abc, "Abc")
// gives {"radio", "abc", "Abc"}. The order of the rows is the order of the gauges within a group.
constexpr listed_gauge GAUGES[] = {
#define GAUGE(group, gauge, title) {#group, #gauge, title},
#include "gauges/gauge_list.inc"
#undef GAUGE
};

struct group_title {
    const char* group;
    const char* title;
};
// The headings, in the order both pages print them. The group text must equal the first argument
// of GAUGE, and a new group in the list needs a row here, since the writers reach the gauges
// through this table.
constexpr group_title GROUPS[] = {
    {"radio", "Radios and autopilot"},
    {"engine", "Engine instruments"},
    {"controls", "Switches, levers and indicators"},
};

struct token_read {
    uint32_t token;
    std::string by;  // what reads it: the elements, or the gauge's own lookup each cycle
};

struct sent_event {
    uint32_t id;
    int32_t value;  // what a gauge computes from a point may be below 0
};

struct control {
    pixel_box box;
    std::string cursor;
    std::string mouse;
    std::vector<std::string> events;  // the key events one click sends, described
};

struct gauge_entry {
    listed_gauge listed;
    int32_t width = 0, height = 0;
    std::vector<token_read> tokens = {};
    std::vector<control> controls = {};
    std::optional<std::string> tooltip = {};
};

// The order of the tests matters: an area with both the drag and the repeat flag is described as a
// drag.
std::string mouse_action(uint32_t flags) {
    if (flags & MOUSE_LEFT_DRAG) return "click or drag";
    if (flags & MOUSE_DOWN_REPEAT) return "click, repeats while held";
    return "click";
}

std::string event_text(uint32_t id) {
    auto known = bench::sim::find_key_event(id);
    return std::to_string(id) + (known ? " (" + std::string(known->name) + ")" : "");
}

// Adds a reader to the token's row, or a new row at the end, so rows keep the order in which
// tokens are first met. Token 0 is dropped.
void note_token(std::vector<token_read>& tokens, uint32_t token, const std::string& by) {
    if (token == 0) return;
    auto found = std::find_if(tokens.begin(), tokens.end(), [&](const token_read& t) { return t.token == token; });
    if (found == tokens.end()) {
        tokens.push_back({token, by});
    } else if (found->by.find(by) == std::string::npos) {
        found->by += ", " + by;
    }
}

// The token variables the elements name, in drawing order, then those the gauge looks up itself.
std::vector<token_read> tokens_read(bench::gauge_instance& gauge, bench::panel_system& host) {
    std::vector<token_read> tokens;
    int number = 0;
    for (element_header* e : bench::element_chain(gauge.gauge())) {
        // What the element is to a panel builder reading the list.
        const char* shows = e->kind == ELEMENT_STRING   ? "text"
                            : e->kind == ELEMENT_SLIDER ? "lever"
                            : e->kind == ELEMENT_ICON   ? "picture"
                                                        : "needle";
        // The number also counts elements that name no token, so #3 is the third element of the
        // chain even when the first two read nothing.
        std::string by = "element #" + std::to_string(++number) + " (" + shows + ")";
        bench::for_each_source(*e, [&](const module_var& v) { note_token(tokens, v.token_id, by); });
    }
    // Loading and initializing may have left entries in the trace; clearing it here leaves the
    // lookups of the one cycle that follows.
    host.clear_trace();
    gauge.update_cycle();
    for (const bench::trace_entry& t : host.trace()) {
        if (t.kind == bench::trace_kind::lookup_var)
            note_token(tokens, static_cast<uint32_t>(t.number), "looked up each cycle");
    }
    return tokens;
}

// A point of the child area `index` that no area before it covers, so a click there is its.
std::optional<pixel_point> point_of(const bench::gauge_instance& gauge, int index, bool top, bool bottom) {
    const pixel_box b = bench::mouse_list(gauge.gauge())[static_cast<std::size_t>(index)].box;
    std::vector<pixel_point> tries;
    if (top) tries.push_back({b.x + b.width / 2, b.y});
    else if (bottom) tries.push_back({b.x + b.width / 2, b.y + b.height - 1});
    else tries.push_back({b.x + b.width / 2, b.y + b.height / 2});
    // When the preferred point belongs to another area, the first free pixel from the top left is
    // taken instead, whichever end was asked for.
    for (int32_t y = b.y; y < b.y + b.height; ++y) {
        for (int32_t x = b.x; x < b.x + b.width; ++x) tries.push_back({x, y});
    }
    for (pixel_point p : tries) {
        if (gauge.area_at(p).index == index) return p;
    }
    return std::nullopt;
}

// The key events one click at a point of the area sends, the gauge freshly loaded.
std::vector<sent_event> click_events(const fs::path& dir, const std::string& name, int index, bool top, bool bottom) {
    bench::panel_system host;
    auto module = bench::loaded_module::load(dir, name, host);
    bench::gauge_instance gauge(*module, host);
    gauge.initialize();
    gauge.update_cycle();
    std::vector<sent_event> sent;
    if (auto p = point_of(gauge, index, top, bottom)) {
        // Drops whatever initialize and the update cycle sent, so what is read back comes from the
        // click alone.
        host.clear_key_events();
        gauge.click(*p);
        for (const bench::key_event& e : host.key_events()) sent.push_back({e.id, static_cast<int32_t>(e.value)});
    }
    gauge.kill();
    return sent;
}

// Each area is clicked on the gauge loaded afresh, alone: one panel system at a time.
std::vector<control> controls_of(const fs::path& dir, const std::string& name, const std::vector<mouse_area>& areas) {
    std::vector<control> controls;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const mouse_area& a = areas[i];
        if (a.type != MOUSE_CHILD) continue;
        control c{.box = a.box, .cursor = cursor_name(a.cursor), .mouse = mouse_action(a.flags), .events = {}};
        int index = static_cast<int>(i);
        std::vector<sent_event> middle = click_events(dir, name, index, false, false);
        if (a.flags & MOUSE_LEFT_DRAG) {
            // Where the value comes from the point: the two ends of the area say its range.
            std::vector<sent_event> high = click_events(dir, name, index, true, false);
            std::vector<sent_event> low = click_events(dir, name, index, false, true);
            // The middle click decides which events are listed; those of the two ends are matched
            // to it by position. With 100 at the top and 0 at the bottom the text ends in "value
            // 100 at the top to 0 at the bottom". With equal ends the middle's value is shown,
            // unless it is 0.
            for (std::size_t k = 0; k < middle.size(); ++k) {
                bool varies = k < high.size() && k < low.size() && high[k].value != low[k].value;
                c.events.push_back(event_text(middle[k].id) +
                                   (varies ? ", value " + std::to_string(high[k].value) + " at the top to " +
                                                 std::to_string(low[k].value) + " at the bottom"
                                    : middle[k].value ? ", value " + std::to_string(middle[k].value)
                                                      : ""));
            }
        } else {
            for (const sent_event& e : middle) {
                c.events.push_back(event_text(e.id) + (e.value ? ", value " + std::to_string(e.value) : ""));
            }
        }
        // Keeps the table cell from being empty, both when the click sent nothing and when no
        // point could be clicked.
        if (c.events.empty()) c.events.push_back("none");
        controls.push_back(std::move(c));
    }
    return controls;
}

// Works in two stages: what the declaration and one update cycle tell, from a single load, then
// the clicks, each on a load of its own. The bitmaps that give the size come from the .gau file in
// gau_dir, while the module that runs is loaded from dir.
gauge_entry describe(const listed_gauge& listed, const fs::path& dir, const fs::path& gau_dir) {
    gauge_entry entry{.listed = listed};
    bench::bitmap_set bitmaps = bench::bitmap_set::from_module_file(gau_dir / (std::string(listed.name) + ".gau"));
    std::vector<mouse_area> areas;
    {
        // This block's panel system, module and instance are gone before controls_of makes new
        // ones, as there may be one panel system at a time.
        bench::panel_system host;
        auto module = bench::loaded_module::load(dir, listed.name, host);
        bench::extent size = bench::size_of_gauge(module->gauge(), bitmaps);
        entry.width = size.width;
        entry.height = size.height;
        entry.tooltip = bench::tooltip_text(module->gauge());
        auto list = bench::mouse_list(module->gauge());
        // Copied, because the list is needed after the module it was read from has gone with this
        // block.
        areas.assign(list.begin(), list.end());
        bench::gauge_instance gauge(*module, host);
        gauge.initialize();
        entry.tokens = tokens_read(gauge, host);
        gauge.kill();
    }
    entry.controls = controls_of(dir, listed.name, areas);
    return entry;
}

std::string box_text(const pixel_box& b) {
    return std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.width) + ", " +
           std::to_string(b.height);
}

// The name stands twice, as module and as gauge: abc at 200 x 100 pixels gives "gaugeNN=abc!abc,
// X, Y, 200, 100". NN, X and Y stay as letters for the reader to fill in.
std::string cfg_line(const gauge_entry& g) {
    return "gaugeNN=" + std::string(g.listed.name) + "!" + g.listed.name + ", X, Y, " + std::to_string(g.width) + ", " +
           std::to_string(g.height);
}

// Escapes in one pass over the input, so the ampersand of an entity just written is not escaped
// again. The double quote is covered too.
std::string html(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Puts a backslash before characters Markdown would act on; a bare | would start a new table cell.
// Text between backquotes, such as the panel.cfg line, must not go through here, because
// backslashes show literally there.
std::string markdown(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '|' || c == '*' || c == '_' || c == '`' || c == '<' || c == '[') out += '\\';
        out += c;
    }
    return out;
}

struct token_meaning {
    std::string meaning, unit;
};
// A token the table does not know still gets a row, with a note as its meaning and an empty unit.
token_meaning meaning_of(uint32_t token) {
    auto known = bench::sim::find_variable(token);
    if (!known) return {"(not in the bench's table of variables)", ""};
    return {std::string(known->meaning), std::string(known->unit)};
}

// Kept as plain text; each writer escapes it for its own format.
const char* INTRO =
    "Each gauge below is one module file, <Gauge>.gau, for the simulator's gauge folder. The pictures "
    "show it at 1:1 as the bench draws it, in the state of a piston twin in cruise, by day and at night "
    "with the panel lights on. Copy its panel.cfg line into a [WindowNN] section of the panel "
    "configuration, with NN the next free number and X, Y where it goes, in the window's units "
    "(size_mm); the last two numbers are its width and height and may be changed to scale it.";

// The gauges of one group, in the list's order.
std::vector<const gauge_entry*> in_group(const std::vector<gauge_entry>& gauges, const group_title& group) {
    std::vector<const gauge_entry*> found;
    for (const gauge_entry& g : gauges) {
        if (std::string(g.listed.group) == group.group) found.push_back(&g);
    }
    return found;
}

// Builds the whole page in memory and writes it at the end. Its content and order match
// write_html, so a field added to one needs adding to the other.
void write_markdown(const fs::path& file, const std::vector<gauge_entry>& gauges, const std::string& version) {
    std::ostringstream out;
    out << "# The panel gauges " << version << ": catalogue\n\n" << markdown(INTRO) << "\n\n";
    for (const group_title& group : GROUPS) {
        out << "- " << group.title << ": ";
        auto members = in_group(gauges, group);
        for (std::size_t i = 0; i < members.size(); ++i) {
            // Links to the explicit anchor written before each gauge's heading, so they do not
            // depend on how a viewer derives ids from headings.
            out << (i ? ", " : "") << "[" << markdown(members[i]->listed.title) << "](#" << members[i]->listed.name
                << ")";
        }
        out << "\n";
    }
    for (const group_title& group : GROUPS) {
        out << "\n## " << group.title << "\n";
        for (const gauge_entry* entry : in_group(gauges, group)) {
            const gauge_entry& g = *entry;
            const std::string name = g.listed.name;
            out << "\n<a id=\"" << name << "\"></a>\n\n### " << markdown(g.listed.title) << ": `" << name << "`\n\n"
                << "| by day | at night |\n|:---:|:---:|\n"
                << "| ![" << markdown(name) << " by day](pictures/day/" << name << ".png) | ![" << markdown(name)
                << " at night](pictures/night/" << name << ".png) |\n\n"
                << "- Module file: `" << name << ".gau`\n"
                << "- Size: " << g.width << " x " << g.height << " pixels\n"
                << "- panel.cfg line: `" << cfg_line(g) << "`\n"
                << "- Tooltip: " << (g.tooltip ? "\"" + markdown(*g.tooltip) + "\"" : "none") << "\n\n"
                << "What it shows:\n\n| token | meaning | unit | read by |\n|---:|---|---|---|\n";
            for (const token_read& t : g.tokens) {
                token_meaning m = meaning_of(t.token);
                out << "| " << t.token << " | " << markdown(m.meaning) << " | " << markdown(m.unit) << " | "
                    << markdown(t.by) << " |\n";
            }
            if (g.controls.empty()) {
                out << "\nControls: none; it takes no clicks.\n";
                continue;
            }
            out << "\nControls:\n\n| area (x, y, width, height) | cursor | mouse | key event sent |\n|---|---|---|---|\n";
            for (const control& c : g.controls) {
                out << "| " << box_text(c.box) << " | " << c.cursor << " | " << c.mouse << " | ";
                for (std::size_t k = 0; k < c.events.size(); ++k) out << (k ? "; " : "") << markdown(c.events[k]);
                out << " |\n";
            }
        }
    }
    std::ofstream(file, std::ios::binary) << out.str();
}

// Walks the groups twice, as write_markdown does: first for the links, then for a section per
// gauge. Gauge names and group titles go in unescaped, so they must stay free of HTML's special
// characters.
void write_html(const fs::path& file, const std::vector<gauge_entry>& gauges, const std::string& version) {
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>The panel gauges " << version << ": catalogue</title>\n<style>\n"
        << "body { font: 15px/1.45 system-ui, sans-serif; margin: 0 auto; max-width: 1100px; padding: 0 16px 48px;"
           " color: #1d1f22; background: #f4f4f2; }\n"
        << "h1 { margin: 28px 0 8px; } h2 { margin-top: 40px; border-bottom: 2px solid #888; }\n"
        << "section { background: #fff; border: 1px solid #ccc; border-radius: 6px; padding: 4px 18px 14px;"
           " margin: 18px 0; }\n"
        << ".pictures { display: flex; flex-wrap: wrap; gap: 14px; align-items: flex-start; }\n"
        << "figure { margin: 0; } figcaption { font-size: 13px; color: #555; }\n"
        << ".day { background: #8a8d91; padding: 8px; } .night { background: #050506; padding: 8px; }\n"
        << "img { display: block; max-width: 100%; height: auto; image-rendering: auto; }\n"
        << "table { border-collapse: collapse; margin: 8px 0; } td, th { border: 1px solid #ccc; padding: 3px 8px;"
           " text-align: left; vertical-align: top; } th { background: #eee; }\n"
        << "code { background: #eee; padding: 1px 4px; border-radius: 3px; }\n"
        << "</style>\n</head>\n<body>\n<h1>The panel gauges " << version << ": catalogue</h1>\n<p>" << html(INTRO)
        << "</p>\n<ul>\n";
    for (const group_title& group : GROUPS) {
        out << "<li>" << group.title << ": ";
        auto members = in_group(gauges, group);
        for (std::size_t i = 0; i < members.size(); ++i) {
            out << (i ? ", " : "") << "<a href=\"#" << members[i]->listed.name << "\">"
                << html(members[i]->listed.title) << "</a>";
        }
        out << "</li>\n";
    }
    out << "</ul>\n";
    for (const group_title& group : GROUPS) {
        out << "<h2>" << group.title << "</h2>\n";
        for (const gauge_entry* entry : in_group(gauges, group)) {
            const gauge_entry& g = *entry;
            const std::string name = g.listed.name;
            // Both pictures carry the gauge's own size, so the browser can reserve their place
            // before they load; max-width in the style still lets them shrink on a narrow page.
            const std::string size =
                "width=\"" + std::to_string(g.width) + "\" height=\"" + std::to_string(g.height) + "\"";
            out << "<section id=\"" << name << "\">\n<h3>" << html(g.listed.title) << ": <code>" << name
                << "</code></h3>\n"
                << "<div class=\"pictures\">\n"
                << "<figure><div class=\"day\"><img src=\"pictures/day/" << name << ".png\" " << size << " alt=\""
                << name << " by day\"></div><figcaption>by day</figcaption></figure>\n"
                << "<figure><div class=\"night\"><img src=\"pictures/night/" << name << ".png\" " << size << " alt=\""
                << name << " at night\"></div><figcaption>at night</figcaption></figure>\n</div>\n"
                << "<table>\n<tr><th>Module file</th><td><code>" << name << ".gau</code></td></tr>\n"
                << "<tr><th>Size</th><td>" << g.width << " x " << g.height << " pixels</td></tr>\n"
                << "<tr><th>panel.cfg line</th><td><code>" << html(cfg_line(g)) << "</code></td></tr>\n"
                << "<tr><th>Tooltip</th><td>" << (g.tooltip ? "&ldquo;" + html(*g.tooltip) + "&rdquo;" : "none")
                << "</td></tr>\n</table>\n<p>What it shows:</p>\n<table>\n"
                << "<tr><th>token</th><th>meaning</th><th>unit</th><th>read by</th></tr>\n";
            for (const token_read& t : g.tokens) {
                token_meaning m = meaning_of(t.token);
                out << "<tr><td>" << t.token << "</td><td>" << html(m.meaning) << "</td><td>" << html(m.unit)
                    << "</td><td>" << html(t.by) << "</td></tr>\n";
            }
            out << "</table>\n";
            // This path has to close the section itself, since continue skips the closing line
            // below.
            if (g.controls.empty()) {
                out << "<p>Controls: none; it takes no clicks.</p>\n</section>\n";
                continue;
            }
            out << "<p>Controls:</p>\n<table>\n<tr><th>area (x, y, width, height)</th><th>cursor</th><th>mouse</th>"
                   "<th>key event sent</th></tr>\n";
            for (const control& c : g.controls) {
                out << "<tr><td>" << box_text(c.box) << "</td><td>" << c.cursor << "</td><td>" << c.mouse
                    << "</td><td>";
                for (std::size_t k = 0; k < c.events.size(); ++k) out << (k ? "<br>" : "") << html(c.events[k]);
                out << "</td></tr>\n";
            }
            out << "</table>\n</section>\n";
        }
    }
    out << "</body>\n</html>\n";
    std::ofstream(file, std::ios::binary) << out.str();
}

}  // namespace

// Checks the pictures, describes the gauges from their modules one after another, then writes both
// pages from the same entries.
int catalogue(const options& o) {
    if (o.output.empty()) fail("catalogue needs the folder to write: -o OUT");
    const fs::path& dir = o.dir;
    const fs::path gau_dir = o.gau_folder();
    const fs::path& output = o.output;
    // A missing picture is found before the first module is loaded. Passing this check also means
    // that the output folder exists, so it is not created here.
    for (const char* view : {"day", "night"}) {
        for (const listed_gauge& g : GAUGES) {
            fs::path picture = output / "pictures" / view / (std::string(g.name) + ".png");
            if (!fs::is_regular_file(picture)) {
                fail("no picture " + picture.string() + ": draw them first (bench panel --each " +
                     (output / "pictures" / view).string() + ")");
            }
        }
    }
    std::vector<gauge_entry> gauges;
    for (const listed_gauge& g : GAUGES) gauges.push_back(describe(g, dir, gau_dir));
    write_markdown(output / "catalogue.md", gauges, PROJECT_VERSION);
    write_html(output / "index.html", gauges, PROJECT_VERSION);
    std::cout << "wrote " << (output / "index.html").string() << " and " << (output / "catalogue.md").string() << " ("
              << gauges.size() << " gauges)\n";
    return 0;
}

}  // namespace bench::cli
