// The same update cycles as cycle_benchmark.cpp, over the shipped .gau files, as a 32-bit
// Windows program (run under Wine), timed with QueryPerformanceCounter: each gauge alone
// and all twenty on one panel, with the sound module findable by name and without it.
// Prints one line per measurement:
//   cycle <gauge|all> <present|absent> <nanoseconds per cycle>
//   cycle <gauge> <present|absent> skipped: <why>
// The modules come from $GAUGE_DIR, the sound stand-in from $GAUGE_SOUND_DIR/present.
#include "tests/benchmarks/benchmark_panel.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using benchmark_panel::panel;
using benchmark_panel::sound;
using benchmark_panel::sound_name;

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
    benchmark_panel::make_sound(s);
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
    const std::vector<std::string> built = benchmark_panel::built_gauges();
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
