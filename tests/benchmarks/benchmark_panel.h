// The panel both cycle benchmarks time (cycle_benchmark.cpp natively, win32_cycle_benchmark.cpp
// under Wine): every gauge given, each loaded once with one instance and started as the host
// starts it, and the sound module made findable by name or not.
#pragma once

#include "bench/core/instance.h"
#include "tests/all_gauges.h"
#include "tests/test_environment.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "frame/platform.h"

#include <cstdlib>
#endif

#include <memory>
#include <string>
#include <vector>

namespace benchmark_panel {

enum class sound { present, absent };

inline const char* sound_name(sound s) { return s == sound::present ? "present" : "absent"; }

// Absent, every pre-update tries to load the sound module again.
inline void make_sound(sound s) {
#if defined(_WIN32)
    // LoadLibraryA("GaugeSound") searches the extra DLL directory first.
    SetDllDirectoryA(s == sound::present ? test_env::sound_dir().string().c_str() : nullptr);
#else
    if (s == sound::present) setenv(NATIVE_LIBRARY_PATH_VARIABLE, test_env::sound_dir().c_str(), 1);
    else unsetenv(NATIVE_LIBRARY_PATH_VARIABLE);
#endif
}

// The gauges of all_gauges::NAMES that this build has made, in that order.
inline std::vector<std::string> built_gauges() {
    std::vector<std::string> built;
    for (const char* name : all_gauges::NAMES) {
        if (all_gauges::is_built(test_env::gauge_dir(), name)) built.push_back(name);
    }
    return built;
}

struct panel {
    explicit panel(const std::vector<std::string>& gauges) {
        for (const std::string& name : gauges) {
            modules.push_back(bench::loaded_module::load(test_env::gauge_dir(), name, host));
            instances.push_back(std::make_unique<bench::gauge_instance>(*modules.back(), host));
            instances.back()->initialize();
            instances.back()->update_cycle();  // the first pre-draw's one-time values
        }
        host.clear_trace();
    }
    ~panel() {
        for (auto& instance : instances) instance->kill();
    }
    panel(const panel&) = delete;
    panel& operator=(const panel&) = delete;
    // One full update cycle of every instance, as the host runs it 18 times a second.
    void cycle() {
        for (auto& instance : instances) instance->update_cycle();
        host.clear_trace();
    }
    bench::panel_system host;
    std::vector<std::unique_ptr<bench::loaded_module>> modules;
    std::vector<std::unique_ptr<bench::gauge_instance>> instances;
};

}  // namespace benchmark_panel
