// The same update cycles as cycle_benchmark.cpp, over the shipped .gau files, as a 32-bit
// Windows program (run under Wine), timed with QueryPerformanceCounter: each gauge alone
// and all twenty on one panel, with the sound module findable by name and without it.
// Prints one line per measurement:
//   cycle <gauge|all> <present|absent> <nanoseconds per cycle>
//   cycle <gauge> <present|absent> skipped: <why>
// The modules come from $GAUGE_DIR, the sound stand-in from $GAUGE_SOUND_DIR/present.
#include "bench/core/instance.h"
#include "tests/all_gauges.h"
#include "tests/test_environment.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class sound { present, absent };

const char* sound_name(sound s) { return s == sound::present ? "present" : "absent"; }

// LoadLibraryA("GaugeSound") searches the extra DLL directory first.
void make_sound(sound s) {
    SetDllDirectoryA(s == sound::present ? test_env::sound_dir().string().c_str() : nullptr);
}

struct panel {
    explicit panel(const std::vector<std::string>& gauges) {
        for (const std::string& name : gauges) {
            modules.push_back(bench::loaded_module::load(test_env::gauge_dir(), name, host));
            instances.push_back(std::make_unique<bench::gauge_instance>(*modules.back(), host));
            instances.back()->initialize();
            instances.back()->update_cycle();
        }
        host.clear_trace();
    }
    ~panel() {
        for (auto& instance : instances) instance->kill();
    }
    void cycle() {
        for (auto& instance : instances) instance->update_cycle();
        host.clear_trace();
    }
    bench::panel_system host;
    std::vector<std::unique_ptr<bench::loaded_module>> modules;
    std::vector<std::unique_ptr<bench::gauge_instance>> instances;
};

double seconds_since(const LARGE_INTEGER& start, const LARGE_INTEGER& frequency) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

// The median of seven batches, each long enough for the counter's resolution.
double nanoseconds_per_cycle(panel& p) {
    LARGE_INTEGER frequency, start;
    QueryPerformanceFrequency(&frequency);
    for (int i = 0; i < 20; ++i) p.cycle();
    long cycles = 1;
    for (;;) {  // find a batch of at least 20 ms
        QueryPerformanceCounter(&start);
        for (long i = 0; i < cycles; ++i) p.cycle();
        if (seconds_since(start, frequency) >= 0.02) break;
        cycles *= 2;
    }
    std::vector<double> batches;
    for (int batch = 0; batch < 7; ++batch) {
        QueryPerformanceCounter(&start);
        for (long i = 0; i < cycles; ++i) p.cycle();
        batches.push_back(seconds_since(start, frequency) * 1e9 / double(cycles));
    }
    std::sort(batches.begin(), batches.end());
    return batches[batches.size() / 2];
}

void measure(const std::string& label, const std::vector<std::string>& gauges, sound s) {
    make_sound(s);
    double ns = 0;
    {
        panel p(gauges);
        ns = nanoseconds_per_cycle(p);
    }
    std::printf("cycle %s %s %.0f\n", label.c_str(), sound_name(s), ns);
    std::fflush(stdout);
}

}  // namespace

int main() {
    std::vector<std::string> built;
    for (const char* name : all_gauges::NAMES) {
        if (all_gauges::is_built(test_env::gauge_dir(), name)) built.push_back(name);
    }
    std::printf("# %zu of %zu gauges built in %s\n", built.size(), all_gauges::NAMES.size(),
                test_env::gauge_dir().string().c_str());
    try {
        for (sound s : {sound::present, sound::absent}) {
            for (const char* name : all_gauges::NAMES) {
                if (std::find(built.begin(), built.end(), name) == built.end()) {
                    std::printf("cycle %s %s skipped: %s\n", name, sound_name(s),
                                all_gauges::not_built_message(test_env::gauge_dir(), name).c_str());
                    continue;
                }
                measure(name, {name}, s);
            }
            measure("all", built, s);
            if (GetModuleHandleA("GaugeSound")) {
                std::fprintf(stderr, "GaugeSound is still loaded after the gauges were removed\n");
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark: %s\n", e.what());
        return 2;
    }
    return 0;
}
