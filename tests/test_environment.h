// Where the tests find what they load: the built gauge modules, the fixture module and
// the sound module stand-ins. Set from the environment, with the build's own defaults.
#pragma once

#include "bench/core/instance.h"

#include <filesystem>
#include <memory>
#include <string>

namespace test_env {
std::filesystem::path gauge_dir();
std::filesystem::path fixture_dir();
// The stand-in with all three entry points, and the one without TerminateSounds.
std::filesystem::path sound_dir();
std::filesystem::path sound_without_terminate_dir();
// The source tree (its resources/), which the win32 suite under Wine is told of.
std::filesystem::path source_dir();

// A host with one module loaded from `directory` and one instance of its gauge. The
// module is unloaded with it, so the next one starts from the module's initial state.
struct running_gauge {
    running_gauge(const std::filesystem::path& directory, const std::string& name)
        : module(bench::loaded_module::load(directory, name, host)), gauge(*module, host) {}
    bench::panel_system host;
    std::unique_ptr<bench::loaded_module> module;
    bench::gauge_instance gauge;
};
}  // namespace test_env
