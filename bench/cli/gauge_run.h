// A gauge as the commands load and run it.
#pragma once

#include "bench/cli/command_line.h"
#include "bench/core/instance.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bench::cli {

// The gauge's module from `dir`. bench.exe loads only a .gau that bench check passes: one it
// refuses throws module_refused and is never opened as a library.
std::unique_ptr<bench::loaded_module> load_gauge(const std::filesystem::path& dir, const std::string& gauge,
                                                 bench::panel_system& host);

// As the simulator starts a gauge: the variables set first, pre-initialise, one cycle;
// then the steps, each mouse step followed by a cycle; then one last cycle.
void run_steps(bench::panel_system& host, bench::gauge_instance& gauge, const std::vector<step>& steps);

}  // namespace bench::cli
