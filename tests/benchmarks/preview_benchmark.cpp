// What the live preview costs: from a click sent over loopback to the gauge's new
// picture back (it must stay well under one 60 Hz frame, 16.7 ms), and one whole cycle
// of the panel with every gauge's picture new in it, on the one thread that runs them
// (the server must hold 18 a second). Native only: build/native/tests/preview_benchmarks.
#include "bench/core/panel_config.h"
#include "bench/web/live_panel.h"
#include "bench/web/server.h"
#include "tests/test_environment.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

using nlohmann::json;

std::filesystem::path resource_dir() {
    const char* dir = std::getenv("GAUGE_RESOURCE_DIR");
    return dir && *dir ? dir : DEFAULT_RESOURCE_DIR;
}

bench::web::live_options options(bench::panel_config layout) {
    return {.module_dir = test_env::gauge_dir(), .gau_dir = resource_dir(),
            .values_file = SOURCE_DIR "/resources/panel/cruise.txt", .layout = std::move(layout), .cycles_per_second = 18};
}

std::ostringstream quiet;  // the missing gauges' lines

int gauge_id(const json& panel, const std::string& name) {
    for (const json& g : panel["gauges"]) {
        if (g["name"] == name) return g["id"];
    }
    return -1;
}

void click_to_picture(benchmark::State& state) {
    bench::web::live_panel panel(options(bench::read_panel_config(SOURCE_DIR "/resources/panel/default.cfg")), quiet);
    bench::web::preview_server server(panel, {.listen = "127.0.0.1", .port = 0});
    server.bind();
    panel.start();
    std::jthread serving([&] { server.run(); });
    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    int transponder = gauge_id(panel.describe(), "QK_Quill_Transponder");
    if (transponder < 0) {
        state.SkipWithError("no transponder on this bench");
    } else {
        std::string down = json{{"gauge", transponder}, {"action", "down"}, {"area", 1}}.dump();  // tens digit up
        std::string up = json{{"gauge", transponder}, {"action", "up"}}.dump();
        uint64_t last = 0;
        for (auto _ : state) {
            auto answer = client.Post("/api/mouse", down, "application/json");
            if (!answer || answer->status != 200) {
                state.SkipWithError("the click was not answered");
                break;
            }
            uint64_t version = json::parse(answer->body)["pictures"][transponder];
            if (version <= last) {
                state.SkipWithError("the click brought no new picture");
                break;
            }
            last = version;
            auto picture = client.Get("/api/gauges/" + std::to_string(transponder) + "/picture.png?v=" + std::to_string(version));
            if (!picture || picture->status != 200 || picture->body.size() < 100) {
                state.SkipWithError("no picture came back");
                break;
            }
            benchmark::DoNotOptimize(picture->body.data());
            state.PauseTiming();
            client.Post("/api/mouse", up, "application/json");
            state.ResumeTiming();
        }
    }
    server.stop();
    serving.join();
    panel.stop();
}

// Twenty gauges on one window: the default panel's, or, where the bench has fewer modules
// yet, those it has, each placed again until there are twenty.
bench::panel_config twenty_gauges() {
    bench::panel_config layout = bench::read_panel_config(SOURCE_DIR "/resources/panel/default.cfg");
    std::vector<bench::gauge_placement> present;
    for (const auto& g : layout.windows[0].gauges) {
        if (std::filesystem::exists(resource_dir() / (g.file + ".gau"))) present.push_back(g);
    }
    std::vector<bench::gauge_placement> twenty;
    for (int i = 0; !present.empty() && twenty.size() < 20; ++i) {
        bench::gauge_placement g = present[i % present.size()];
        g.slot = i;
        twenty.push_back(g);
    }
    layout.windows[0].gauges = twenty;
    return layout;
}

void cycle_every_gauge_changing(benchmark::State& state) {
    bench::web::live_panel panel(options(twenty_gauges()), quiet);
    json described = panel.describe();
    std::vector<uint32_t> read;
    std::vector<bool> packed;
    for (const json& v : described["variables"]) {
        if (!v["read"]) continue;
        read.push_back(v["token"]);
        packed.push_back(v["packed"]);
    }
    int magnetos = gauge_id(described, "QK_Tarn_Magnetos2");
    int n = 0;
    for (auto _ : state) {
        // Every variable a gauge reads moves a little, within what the gauges show.
        std::vector<bench::token_value> values;
        double phase = 0.5 + 0.4 * std::sin(n * 0.3);
        for (std::size_t i = 0; i < read.size(); ++i) {
            if (packed[i]) {
                uint32_t d = static_cast<uint32_t>(n % 8);
                values.push_back({.token = read[i], .word = d << 12 | d << 8 | d << 4 | d, .number = 0});
            } else {
                double full = read[i] == 128 || read[i] == 163 ? 16384 : read[i] == 341 ? 40 : read[i] < 400 && read[i] != 396 ? 1000 : 1;
                values.push_back({.token = read[i], .word = {}, .number = full * phase});
            }
        }
        panel.apply_values(values);
        // The magneto panel shows only what was clicked: a click on switch 1, OFF and BOTH in turn.
        if (magnetos >= 0) {
            panel.mouse({{"gauge", magnetos}, {"action", "down"}, {"area", n % 2 ? 2 : 5}});
            panel.mouse({{"gauge", magnetos}, {"action", "up"}});
        }
        panel.run_cycle();
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["gauges"] = static_cast<double>(panel.gauge_count());
}

}  // namespace

BENCHMARK(click_to_picture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(cycle_every_gauge_changing)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
