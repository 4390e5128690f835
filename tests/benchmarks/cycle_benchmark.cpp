// What one full update cycle costs on the bench, as the host runs it 18 times a second:
// the pre-update, the refresh of every source, every element's update callback, the
// pre-draw. Each gauge alone and all twenty on one panel, with the sound module present
// (findable by name) and absent (every pre-update tries to load it again, as declared).
// The budget is 1 % of a 60 Hz frame, 167 us, for all twenty together.
// A gauge that is not built yet is reported as skipped, never timed as nothing.
#include "bench/core/instance.h"
#include "frame/platform.h"
#include "tests/all_gauges.h"
#include "tests/test_environment.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class sound { present, absent };

void make_sound(sound s) {
    if (s == sound::present) setenv(NATIVE_LIBRARY_PATH_VARIABLE, test_env::sound_dir().c_str(), 1);
    else unsetenv(NATIVE_LIBRARY_PATH_VARIABLE);
}

const char* sound_name(sound s) { return s == sound::present ? "present" : "absent"; }

// Every gauge given, each loaded once with one instance, started as the host starts it.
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
    void cycle() {
        for (auto& instance : instances) instance->update_cycle();
        host.clear_trace();
    }
    bench::panel_system host;
    std::vector<std::unique_ptr<bench::loaded_module>> modules;
    std::vector<std::unique_ptr<bench::gauge_instance>> instances;
};

void cycles(benchmark::State& state, const std::vector<std::string>& gauges, sound s) {
    make_sound(s);
    panel p(gauges);
    for (auto _ : state) p.cycle();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(gauges.size()));
}

void not_built(benchmark::State& state, const std::string& gauge) {
    std::string message = all_gauges::not_built_message(test_env::gauge_dir(), gauge);
    for (auto _ : state) {
    }
    state.SkipWithError(message.c_str());
}

// The pre-update alone: one library lookup by name, three entry points, the gauge's lookups.
void pre_update(benchmark::State& state, sound s) {
    make_sound(s);
    panel p({"QK_Vardo_TriploR"});
    bench::gauge_instance& gauge = *p.instances.front();
    for (auto _ : state) {
        gauge.service(SERVICE_PRE_UPDATE);
        p.host.clear_trace();
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> built;
    for (const char* name : all_gauges::NAMES) {
        if (all_gauges::is_built(test_env::gauge_dir(), name)) built.push_back(name);
    }
    for (sound s : {sound::present, sound::absent}) {
        std::string suffix = std::string("/") + sound_name(s);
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
