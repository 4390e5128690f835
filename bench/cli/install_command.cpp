// bench install --aircraft DIR [--from DIR] and bench install --undo [--force] --aircraft DIR:
// the release's panel put into an aircraft's folder and taken out again (aircraft_install.h).
#include "bench/cli/command_line.h"
#include "bench/core/aircraft_install.h"

#include <iostream>

namespace bench::cli {

int install(const options& o) {
    try {
        const bench::install_result r =
            o.undo ? bench::undo_install(o.aircraft, o.force) : bench::install_panel(o.aircraft, o.release_panel);
        for (const std::string& line : r.lines) std::cout << line << "\n";
        if (!o.undo) {
            std::cout << "to undo: bench install --undo --aircraft \"" << o.aircraft.string() << "\"\n";
        }
        return 0;
    } catch (const bench::install_error& e) {
        std::cerr << "bench: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace bench::cli
