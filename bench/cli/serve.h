// bench serve: the live preview of a panel in the browser.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// The default panel layout (all twenty gauges, like a piston twin's instrument panel)
// and the state of a piston twin in cruise, from the bench's resources.
std::filesystem::path default_panel_file();
std::filesystem::path default_values_file();

// Runs `bench serve` with the arguments after "serve", until interrupted. Throws
// std::runtime_error with a message that says what to do.
int serve_command(const std::vector<std::string>& args, const std::filesystem::path& default_module_dir,
                  const std::filesystem::path& default_gau_dir);

}  // namespace bench
