// Where the bench finds what a command line does not name, in one place: from the
// program's own file, never from a path fixed when it was built.
//   The Linux bench, as it lies in the build tree (<checkout>/build/native/bench/bench):
//     the native modules in build/native/gauges, the shipped .gau files in dist/gauges and
//     the default panel and values in resources/panel, beside the build tree.
//   bench.exe, as it lies in the release (<release>\Preview\bench.exe): the .gau files in
//     <release>\Gauges, the panel <release>\panel\panel.cfg, the values beside it.
// $GAUGE_DIR and $GAUGE_RESOURCE_DIR name the folders of the modules and of the .gau files
// instead. A default that is not there is said so in one line, with the option to use.
#pragma once

#include <filesystem>
#include <string>

namespace bench::cli {

struct default_path {
    std::filesystem::path path;
    std::string looked;  // where it was looked for and why, for the message when it is not there
};

default_path default_module_dir();
default_path default_gau_dir();
default_path default_panel_file();
default_path default_values_file();
// The panel folder bench install puts into an aircraft: the release's panel folder.
default_path default_release_panel();

}  // namespace bench::cli
