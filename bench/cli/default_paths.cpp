/*
 * Works out where the bench looks when the command line names no path, starting from the folder of
 * the running program and not from the current folder. Each result pairs a path with a phrase
 * saying where it came from, so the two must be changed together. Only the two gauge folders can
 * be moved by an environment variable, which is asked first. Nothing here checks that a path
 * exists.
 */
#include "bench/cli/default_paths.h"

#include "bench/core/platform.h"

#include <cstdlib>
#include <optional>

namespace bench::cli {
namespace {

namespace fs = std::filesystem;

// The folder of the program's own file.
fs::path program_folder() { return bench::program_file().parent_path(); }

// A variable set to the empty string counts as not set, so the built-in place is used instead of
// an empty path.
std::optional<fs::path> from_environment(const char* variable) {
    const char* value = std::getenv(variable);
    if (value && *value) return bench::path_from_text(value);
    return std::nullopt;
}

#if defined(_WIN32)
// <release>\Preview\bench.exe: the release is the folder above the program's.
fs::path release_folder() { return program_folder().parent_path(); }
#else
// <checkout>/build/native/bench/bench: the checkout is three folders above the program's.
fs::path checkout_folder() { return program_folder().parent_path().parent_path().parent_path(); }
#endif

}  // namespace

default_path default_module_dir() {
    if (auto dir = from_environment("GAUGE_DIR")) return {*dir, "named by $GAUGE_DIR"};
#if defined(_WIN32)
    return {release_folder() / "Gauges", "the release's Gauges folder beside bench.exe's Preview folder"};
#else
    // One folder up from the program's: for build/native/bench/bench this gives
    // build/native/gauges.
    return {program_folder().parent_path() / "gauges", "the build's gauges folder beside the bench's own"};
#endif
}

default_path default_gau_dir() {
    if (auto dir = from_environment("GAUGE_RESOURCE_DIR")) return {*dir, "named by $GAUGE_RESOURCE_DIR"};
#if defined(_WIN32)
    // Going through that function means GAUGE_DIR moves this folder too, unless GAUGE_RESOURCE_DIR
    // is set.
    return default_module_dir();  // the modules are the .gau files
#else
    return {checkout_folder() / "dist" / "gauges", "dist/gauges beside the build tree the bench lies in"};
#endif
}

default_path default_panel_file() {
#if defined(_WIN32)
    return {release_folder() / "panel" / "panel.cfg", "the release's panel beside bench.exe's Preview folder"};
#else
    return {checkout_folder() / "resources" / "panel" / "default.cfg",
            "resources/panel beside the build tree the bench lies in"};
#endif
}

default_path default_values_file() {
#if defined(_WIN32)
    // Taken from the program's own folder, not from the release's panel folder.
    return {program_folder() / "cruise.txt", "beside bench.exe"};
#else
    return {checkout_folder() / "resources" / "panel" / "cruise.txt",
            "resources/panel beside the build tree the bench lies in"};
#endif
}

default_path default_release_panel() {
#if defined(_WIN32)
    return {release_folder() / "panel", "the release's panel folder beside bench.exe's Preview folder"};
#else
    return {checkout_folder() / "resources" / "release" / "panel",
            "resources/release/panel beside the build tree the bench lies in"};
#endif
}

}  // namespace bench::cli
