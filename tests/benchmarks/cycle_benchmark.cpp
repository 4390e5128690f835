// What one update cycle of each gauge costs on the bench, and what the service handler's
// pre-update costs with and without the sound module to bind (it looks the library up by
// name every cycle).
#include "bench/core/instance.h"
#include "tests/test_environment.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

void cycle(benchmark::State& state, const std::string& gauge, bool with_sound) {
    if (with_sound) setenv("GAUGE_LIBRARY_PATH", test_env::sound_dir().c_str(), 1);
    else unsetenv("GAUGE_LIBRARY_PATH");
    bench::panel_system host;
    auto module = bench::loaded_module::load(test_env::gauge_dir(), gauge, host);
    bench::gauge_instance instance(*module, host);
    instance.initialize();
    for (auto _ : state) {
        instance.update_cycle();
        host.clear_trace();
    }
    instance.kill();
}

void pre_update(benchmark::State& state, bool with_sound) {
    if (with_sound) setenv("GAUGE_LIBRARY_PATH", test_env::sound_dir().c_str(), 1);
    else unsetenv("GAUGE_LIBRARY_PATH");
    bench::panel_system host;
    auto module = bench::loaded_module::load(test_env::gauge_dir(), "QK_Vardo_TriploR", host);
    bench::gauge_instance instance(*module, host);
    instance.initialize();
    for (auto _ : state) {
        instance.service(SERVICE_PRE_UPDATE);
        host.clear_trace();
    }
    instance.kill();
}

}  // namespace

BENCHMARK_CAPTURE(pre_update, sound_absent, false);
BENCHMARK_CAPTURE(pre_update, sound_present, true);
BENCHMARK_CAPTURE(cycle, magnetos, std::string("QK_Tarn_Magnetos2"), true);
BENCHMARK_CAPTURE(cycle, transponder, std::string("QK_Quill_Transponder"), true);
BENCHMARK_CAPTURE(cycle, autopilot, std::string("QK_Tarn_AP_Pnl"), true);
BENCHMARK_CAPTURE(cycle, marker_lights, std::string("QK_Tarn_OMI"), true);
BENCHMARK_CAPTURE(cycle, triple_right, std::string("QK_Vardo_TriploR"), true);
BENCHMARK_CAPTURE(cycle, power_quadrant, std::string("QK_Vardo_PwrQuadr"), true);

BENCHMARK_MAIN();
