// bench layout FILE: a panel configuration's gauge lines and windows edited, only the lines
// the edits change rewritten, in place with FILE.bak or to -o FILE; or its gauge lines listed.
#include "bench/cli/command_line.h"
#include "bench/core/file_writer.h"
#include "bench/core/panel_writer.h"
#include "bench/core/text_file.h"

#include <iostream>

namespace bench::cli {
namespace {

namespace fs = std::filesystem;

// "at 140,170 size 120x120", "at 28,64 160 wide", "at 720,200 its own size".
std::string place_text(const bench::gauge_placement& g) {
    std::string out = "at " + std::to_string(g.x) + "," + std::to_string(g.y);
    if (g.width && g.height) return out + " size " + std::to_string(*g.width) + "x" + std::to_string(*g.height);
    if (g.width) return out + " " + std::to_string(*g.width) + " wide";
    if (g.height) return out + " " + std::to_string(*g.height) + " high";
    return out + " its own size";
}

int list_gauges(const options& o) {
    if (!o.edits.empty() || !o.output.empty()) fail("--list only reads " + o.name + ": give it without edits or -o");
    bench::panel_config config = read_panel(o.file());
    for (const bench::listed_gauge& listed : bench::list_gauges(config)) {
        const bench::gauge_placement& g = listed.placement;
        std::cout << "line " << g.line << " ["
                  << bench::numbered_key(listed.virtual_cockpit ? "Vcockpit" : "Window", listed.window) << "] " << g.key
                  << ": " << g.name() << " " << place_text(g) << "\n";
    }
    for (const bench::config_warning& w : config.warnings) std::cerr << "bench: warning: " << w.text() << "\n";
    return 0;
}

}  // namespace

int layout(const options& o) {
    if (o.list) return list_gauges(o);
    bench::panel_document document(read_panel(o.file()));
    for (const layout_edit& e : o.edits) {
        try {
            switch (e.what) {
            case layout_edit::move: document.move(e.window, e.key, e.numbers); break;
            case layout_edit::remove: document.remove(e.window, e.key); break;
            case layout_edit::add: document.add(e.window, e.name, e.numbers); break;
            case layout_edit::set_window:
                if (bench::trim_blanks(e.value).empty()) document.clear_window_key(e.window, e.key);
                else document.set_window_key(e.window, e.key, e.value);
                break;
            case layout_edit::add_window: document.add_window(e.name); break;
            case layout_edit::remove_window: document.remove_window(e.window); break;
            }
        } catch (const bench::panel_edit_error& error) {
            fail(e.flag + " " + e.text.substr(0, 80) + ": " + error.what());
        }
    }
    std::error_code error;
    bool in_place = o.output.empty() || fs::equivalent(o.output, o.file(), error);
    std::vector<bench::line_change> changes = document.changes();
    bench::file_write_report written;
    try {
        // Only a regular file is written (a device, a pipe, a socket is refused, never opened
        // for writing), through a symbolic link to one; never a read-only one.
        if (!in_place) {
            if (fs::is_directory(o.output, error))
                fail("-o " + o.output.string() + " is a directory: name the file to write");
            written = bench::write_file_atomically(o.output, document.text());
        } else if (!changes.empty()) {
            written = document.save(o.file());
        }
    } catch (const bench::panel_changed_error& e) {
        fail(e.what());
    } catch (const bench::panel_write_error& e) {
        fail(e.what());
    }
    for (const bench::line_change& c : changes) std::cout << c.text() << "\n";
    for (const std::string& note : written.notes) std::cerr << "bench: " << note << "\n";
    if (changes.empty() && in_place) std::cerr << "bench: no edits: " << o.name << " is left as it is\n";
    return 0;
}

}  // namespace bench::cli
