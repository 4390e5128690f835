// What one full update cycle costs on the bench, as the host runs it 18 times a second:
// the pre-update, the refresh of every source, every element's update callback, the
// pre-draw. Each gauge alone and all twenty on one panel, with the sound module present
// (findable by name) and absent (every pre-update tries to load it again, as the modules' pre-update does).
// The budget is 1 % of a 60 Hz frame, 167 us, for all twenty together.
// A gauge that is not built yet is reported as skipped, never timed as nothing.
#include "tests/benchmarks/benchmark_panel.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using benchmark_panel::panel;
using benchmark_panel::sound;

void cycles(benchmark::State& state, const std::vector<std::string>& gauges, sound s) {
    benchmark_panel::make_sound(s);
    panel p(gauges);
    for (auto _ : state) p.cycle();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(gauges.size()));
}

void not_built(benchmark::State& state, const std::string& gauge) {
    std::string message = all_gauges::not_built_message(test_env::gauge_dir(), gauge);
    for (auto _ : state) {}
    state.SkipWithError(message.c_str());
}

// The pre-update alone: one library lookup by name, three entry points, the gauge's lookups.
void pre_update(benchmark::State& state, sound s) {
    benchmark_panel::make_sound(s);
    panel p({"QK_Vardo_TriploR"});
    bench::gauge_instance& gauge = *p.instances.front();
    for (auto _ : state) {
        gauge.service(SERVICE_PRE_UPDATE);
        p.host.clear_trace();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> built = benchmark_panel::built_gauges();
    for (sound s : {sound::present, sound::absent}) {
        std::string suffix = std::string("/") + benchmark_panel::sound_name(s);
        for (const char* name : all_gauges::NAMES) {
            std::string gauge = name;
            if (all_gauges::is_built(test_env::gauge_dir(), gauge)) {
                benchmark::RegisterBenchmark(("cycle/" + gauge + suffix).c_str(),
                                             [gauge, s](benchmark::State& st) { cycles(st, {gauge}, s); });
            } else {
                benchmark::RegisterBenchmark(("cycle/" + gauge + suffix).c_str(),
                                             [gauge](benchmark::State& st) { not_built(st, gauge); });
            }
        }
        // All twenty on one panel; the label says how many of them are built.
        benchmark::RegisterBenchmark(("cycle/all" + suffix).c_str(), [built, s](benchmark::State& st) {
            cycles(st, built, s);
            st.SetLabel(std::to_string(built.size()) + " of " + std::to_string(all_gauges::NAMES.size()) +
                        " gauges built");
        });
        benchmark::RegisterBenchmark(("pre_update/QK_Vardo_TriploR" + suffix).c_str(),
                                     [s](benchmark::State& st) { pre_update(st, s); });
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
