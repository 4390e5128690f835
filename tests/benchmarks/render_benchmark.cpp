// What drawing costs on the bench: the full twenty-gauge panel at 1:1 (every gauge drawn
// from its latest cycle, then composed), without and with PNG encoding; one gauge drawn
// again after its variable changed, and the panel composed from that and the others'
// pictures; and a single gauge's PNG, as the preview sends it. The goal: the full panel at
// 240 pictures a second on one core, an incremental redraw at least five times cheaper.
// The gauges stand in the cruise state of resources/panel/cruise.txt.
#include "bench/core/instance.h"
#include "bench/core/values_file.h"
#include "bench/draw/gauge_loader.h"
#include "bench/draw/panel.h"
#include "bench/draw/render.h"
#include "frame/platform.h"
#include "tests/all_gauges.h"
#include "tests/resource_files.h"
#include "tests/test_environment.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The cruise state, through the one reader of values files.
void set_cruise(bench::variable_store& store) {
    for (const bench::token_value& v :
         bench::read_values_file(std::filesystem::path(SOURCE_DIR) / "resources/panel/cruise.txt"))
        bench::store_value(store, v);
}

struct drawn_gauge {
    std::string name;
    bench::gauge_module* module = nullptr;
    std::unique_ptr<bench::gauge_instance> instance;
    std::unique_ptr<bench::renderer> renderer;
};

// Every built gauge with its .gau beside, loaded by the bench's one loader, run twice in
// cruise, each with its own renderer kept from picture to picture.
struct panel {
    panel() : loader(test_env::gauge_dir(), resource_files::shipped_dir(), host, warnings) {
        // With the sound module found: without it every cycle's load attempt would be timed too.
        setenv(NATIVE_LIBRARY_PATH_VARIABLE, test_env::sound_dir().c_str(), 1);
        set_cruise(host.variables());
        for (const char* name : all_gauges::NAMES) {
            bench::gauge_loader::found found = loader.find({.file = name});
            if (!found.module) continue;
            drawn_gauge g{.name = name,
                          .module = found.module,
                          .instance = std::make_unique<bench::gauge_instance>(*found.module->module, host),
                          .renderer = std::make_unique<bench::renderer>(*found.module->bitmaps, warnings)};
            g.instance->initialize();
            g.instance->update_cycle();
            g.instance->update_cycle();
            gauges.push_back(std::move(g));
        }
        host.clear_trace();
    }
    ~panel() {
        for (drawn_gauge& g : gauges) g.instance->kill();
    }
    std::vector<bench::picture> draw_all() {
        std::vector<bench::picture> pictures;
        for (drawn_gauge& g : gauges) pictures.push_back(g.renderer->draw(*g.instance, bench::view::day));
        return pictures;
    }
    bench::picture compose(const std::vector<bench::picture>& pictures) {
        std::vector<bench::panel_item> items;
        for (std::size_t i = 0; i < gauges.size(); ++i) items.push_back({gauges[i].name, &pictures[i]});
        return bench::compose_panel(items, bench::view::day);
    }
    std::string label() const {
        return std::to_string(gauges.size()) + " of " + std::to_string(all_gauges::NAMES.size()) + " gauges";
    }
    bench::panel_system host;
    std::ostringstream warnings;
    bench::gauge_loader loader;
    std::vector<drawn_gauge> gauges;
};

void full_panel(benchmark::State& state, bool encode) {
    panel p;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bench::picture whole = p.compose(p.draw_all());
        if (encode) bytes = whole.png().size();
        benchmark::DoNotOptimize(whole.surface());
    }
    state.SetLabel(p.label() + (encode ? ", PNG " + std::to_string(bytes / 1024) + " KiB" : ""));
}

// One gauge changed (the transponder's code): its cycle and its picture drawn anew, as the
// preview redraws and sends only what changed; then, for the whole panel's picture, also
// composed again from it and the pictures the others kept.
enum class after_change { draw, draw_and_png, draw_and_compose };

void one_changed(benchmark::State& state, after_change then) {
    panel p;
    std::vector<bench::picture> pictures = p.draw_all();
    drawn_gauge* changed = nullptr;
    std::size_t at = 0;
    for (std::size_t i = 0; i < p.gauges.size(); ++i) {
        if (p.gauges[i].name == "QK_Quill_Transponder") changed = &p.gauges[at = i];
    }
    if (!changed) {
        state.SkipWithError("QK_Quill_Transponder is not built");
        return;
    }
    uint32_t code = 0x1200;
    for (auto _ : state) {
        code = (code + 1) & 0x7777;
        p.host.variables().set_word(38, code);
        changed->instance->update_cycle();
        pictures[at] = changed->renderer->draw(*changed->instance, bench::view::day);
        if (then == after_change::draw_and_png) benchmark::DoNotOptimize(pictures[at].png().size());
        if (then == after_change::draw_and_compose) benchmark::DoNotOptimize(p.compose(pictures).surface());
        p.host.clear_trace();
    }
    state.SetLabel(p.label());
}

// The two halves of the full panel: every gauge drawn, and the panel composed from their
// pictures (the dark ground, each picture, each name).
void gauges_only(benchmark::State& state) {
    panel p;
    for (auto _ : state) benchmark::DoNotOptimize(p.draw_all().size());
    state.SetLabel(p.label());
}

void compose_only(benchmark::State& state) {
    panel p;
    std::vector<bench::picture> pictures = p.draw_all();
    for (auto _ : state) benchmark::DoNotOptimize(p.compose(pictures).surface());
    state.SetLabel(p.label());
}

// Each gauge drawn alone, and its PNG: what the preview sends for a gauge that changed.
void each_gauge(benchmark::State& state, bool encode) {
    panel p;
    for (auto _ : state) {
        for (drawn_gauge& g : p.gauges) {
            bench::picture picture = g.renderer->draw(*g.instance, bench::view::day);
            if (encode) benchmark::DoNotOptimize(picture.png().size());
        }
    }
    state.SetLabel(p.label() + ", per round of all of them");
}

}  // namespace

BENCHMARK_CAPTURE(full_panel, draw, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(full_panel, draw_and_png, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(gauges_only)->Name("full_panel/gauges_only")->Unit(benchmark::kMicrosecond);
BENCHMARK(compose_only)->Name("full_panel/compose_only")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(one_changed, draw, after_change::draw)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(one_changed, draw_and_png, after_change::draw_and_png)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(one_changed, draw_and_compose, after_change::draw_and_compose)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(each_gauge, draw, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(each_gauge, draw_and_png, true)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
