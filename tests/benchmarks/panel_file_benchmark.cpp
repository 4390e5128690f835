// What panel configurations cost: reading one as large as the reader takes (4 MiB), an
// edit of one line in it (the writer reads the whole text again), the change list after
// edits, a window removed from it with the later ones numbered down, a thousand gauges of
// one window among a million short lines numbered down, the lines of the largest followed
// across such a removal (what the live panel does to keep its gauges), laying out the most
// windows a configuration may hold, arranging the twin fixture (its gauges loaded once,
// its backgrounds read once), an edit of the live panel as the page sends it (the
// layout arranged again, the gauges kept, the description answered), the look the live
// panel takes at its files, and the largest screen drawn with the most windows, stacked,
// as `bench panel --screen 8192x8192 --all-windows` draws them.
// Native only: build/native/tests/panel_file_benchmarks.
#include "bench/core/panel_layout.h"
#include "bench/core/panel_writer.h"
#include "bench/draw/panel_arranger.h"
#include "bench/draw/panel.h"
#include "bench/web/panel_protocol.h"
#include "tests/resource_files.h"
#include "tests/test_environment.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path TWIN = SOURCE_DIR "/resources/panel/twin/panel.cfg";

// Windows of gauge lines with comments, CRLF, as panel builders write them, to within
// `bytes` (a line that would pass it is left out): long comments, so as to stay within the
// limit of gauges.
std::string large_config(std::size_t bytes) {
    std::string out = "// a large panel\r\n[Window Titles]\r\nWindow00=Main Panel\r\n";
    auto fits = [&](const std::string& more) { return out.size() + more.size() <= bytes; };
    for (int w = 0;; ++w) {
        std::string header =
            "[Window" + std::string(w < 10 ? "0" : "") + std::to_string(w) + "]\r\nsize_mm=1024,768\r\nposition=7\r\n";
        if (!fits(header)) return out;
        out += header;
        for (int g = 0; g < 10; ++g) {
            std::string lines = "gauge0" + std::to_string(g) + "=QK_Pell_map1!QK_Pell_map1,  " +
                                std::to_string(10 * g) + ", 40, 150   // a gauge\r\n; " + std::string(4500, '-') +
                                "\r\n";
            if (!fits(lines)) return out;
            out += lines;
        }
    }
}

void read_largest(benchmark::State& state) {
    std::string text = large_config(bench::MAX_CONFIG_BYTES - 1000);
    for (auto _ : state) benchmark::DoNotOptimize(bench::parse_panel_config(text, "large.cfg").windows.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void edit_largest(benchmark::State& state) {
    bench::panel_document document(
        bench::parse_panel_config(large_config(bench::MAX_CONFIG_BYTES - 1000), "large.cfg"));
    int x = 0;
    for (auto _ : state) document.move(0, "gauge05", {.x = ++x % 500, .y = 40});
    benchmark::DoNotOptimize(document.text().size());
}

// The change list of the largest configuration after a move and a removal that numbers
// the window's later gauges down: every line of both texts compared.
void told_largest(benchmark::State& state) {
    bench::panel_document document(
        bench::parse_panel_config(large_config(bench::MAX_CONFIG_BYTES - 1000), "large.cfg"));
    document.move(3, "gauge05", {.x = 1, .y = 2});
    document.remove(0, "gauge00");
    for (auto _ : state) benchmark::DoNotOptimize(document.changes().size());
}

// A window of the largest configuration removed, the later windows numbered down, and
// the change list told; the text set back between the runs is not timed.
void remove_window_largest(benchmark::State& state) {
    bench::panel_document document(
        bench::parse_panel_config(large_config(bench::MAX_CONFIG_BYTES - 1000), "large.cfg"));
    const std::string text = document.text();
    for (auto _ : state) {
        document.remove_window(0);
        benchmark::DoNotOptimize(document.changes().size());
        state.PauseTiming();
        document.restore(text);
        state.ResumeTiming();
    }
}

// One window of the most gauge lines a configuration holds among short comments, up to the
// size the reader takes: its first gauge removed, the 999 after it numbered down, the
// change list told; set back untimed.
void renumber_longest_section(benchmark::State& state) {
    std::string text = "[Window Titles]\r\nWindow00=Main\r\n[Window00]\r\nsize_mm=1024,768\r\n";
    for (std::size_t g = 0; g < bench::MAX_CONFIG_GAUGES; ++g) {
        text += bench::numbered_key("gauge", static_cast<int>(g)) + "=QK_Pell_map1!QK_Pell_map1, 10, 40, 150\r\n";
        while (text.size() < (g + 1) * (bench::MAX_CONFIG_BYTES - 1000) / bench::MAX_CONFIG_GAUGES) text += "; -\r\n";
    }
    bench::panel_document document(bench::parse_panel_config(text, "long.cfg"));
    for (auto _ : state) {
        document.remove(0, "gauge00");
        benchmark::DoNotOptimize(document.changes().size());
        state.PauseTiming();
        document.restore(text);
        state.ResumeTiming();
    }
}

// What the live panel adds to each edit to keep its gauges running: the lines of the
// largest configuration followed across the removal of its first gauge, the window's later
// ones numbered down.
void carry_largest(benchmark::State& state) {
    bench::panel_document document(
        bench::parse_panel_config(large_config(bench::MAX_CONFIG_BYTES - 1000), "large.cfg"));
    const std::string before = document.text();
    document.remove(0, "gauge00");
    for (auto _ : state) benchmark::DoNotOptimize(bench::carried_lines(before, document.text()).size());
}

void lay_out_most_windows(benchmark::State& state) {
    std::string text;
    for (std::size_t w = 0; w < bench::MAX_CONFIG_WINDOWS; ++w) {
        text += "[Window" + std::to_string(1000 + w) + "]\nsize_mm=100," + std::to_string(100 + w) +
                "\nposition=" + std::to_string(w % 9) + "\nzorder=" + std::to_string(w % 3) + "\n";
    }
    bench::panel_config config = bench::parse_panel_config(text, "windows.cfg");
    std::vector<bench::window_facts> facts(config.windows.size());
    for (auto _ : state) benchmark::DoNotOptimize(bench::lay_out_windows(config, facts, {1024, 768}).size());
}

void arrange_twin(benchmark::State& state) {
    bench::panel_config config = bench::read_panel_config(TWIN);
    bench::panel_system host;
    std::ostringstream quiet;
    bench::gauge_loader loader(test_env::gauge_dir(), resource_files::shipped_dir(), host, quiet);
    bench::background_cache backgrounds(TWIN.parent_path());
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::arrange_panel(config, loader, backgrounds, {1024, 768}).gauges.size());
}

void live_edit(benchmark::State& state) {
    std::ostringstream quiet;
    bench::web::live_panel panel({.module_dir = test_env::gauge_dir(),
                                  .gau_dir = resource_files::shipped_dir(),
                                  .values_file = {},
                                  .layout = bench::read_panel_config(TWIN),
                                  .cycles_per_second = 18},
                                 bench::web::element_painter(), quiet);
    bench::web::panel_protocol protocol(panel);
    int x = 0;
    for (auto _ : state) {
        bench::web::panel_answer answer =
            protocol.run(bench::web::panel_request::layout,
                         {{"action", "move"}, {"window", 0}, {"key", "gauge12"}, {"x", 700 + ++x % 40}, {"y", 200}});
        benchmark::DoNotOptimize(answer.own.size());
    }
}

// The look the panel's thread takes at its files every WATCH_EVERY: the twin's
// configuration and its three backgrounds, unchanged (their size and time only).
void look_at_files(benchmark::State& state) {
    std::ostringstream quiet;
    bench::web::live_panel panel({.module_dir = test_env::gauge_dir(),
                                  .gau_dir = resource_files::shipped_dir(),
                                  .values_file = {},
                                  .layout = bench::read_panel_config(TWIN),
                                  .cycles_per_second = 18,
                                  .panel_file = TWIN},
                                 bench::web::element_painter(), quiet);
    panel.check_files();  // the first look reads the file, to be sure it is what was read
    for (auto _ : state) panel.check_files();
    benchmark::DoNotOptimize(panel.version());
}

// 1000 windows, each tiny in its units and so, at the main window's scale, as large as the
// screen, at the nine anchors, each with a gauge over all of it: the screen drawn.
void compose_most_windows(benchmark::State& state) {
    const bench::extent screen{8192, 8192};
    std::string text;
    for (std::size_t w = 0; w < bench::MAX_CONFIG_WINDOWS; ++w) {
        text += "[Window" + std::to_string(1000 + w) + "]\nsize_mm=10,10\nposition=" + std::to_string(w % 9) +
                "\ngauge00=QK_VardoPrk!QK_VardoPrk, 0, 0, 10, 10\n";
    }
    bench::panel_config config = bench::parse_panel_config(text, "windows.cfg");
    bench::panel_system host;
    std::ostringstream quiet;
    bench::gauge_loader loader(test_env::gauge_dir(), resource_files::shipped_dir(), host, quiet);
    bench::background_cache backgrounds(TWIN.parent_path());
    bench::panel_scene scene = bench::arrange_panel(config, loader, backgrounds, screen);
    std::map<const bench::gauge_module*, bench::picture> pictures;
    for (const bench::placed_gauge& g : scene.gauges) {
        if (pictures.contains(g.module)) continue;
        bench::gauge_instance gauge(*g.module->module, host);
        gauge.initialize();
        gauge.update_cycle();
        pictures.emplace(g.module, bench::renderer(*g.module->bitmaps, quiet).draw(gauge, bench::view::day));
        gauge.kill();
    }
    std::vector<bench::screen_window> windows(scene.windows.size());
    for (std::size_t i = 0; i < scene.windows.size(); ++i) {
        const bench::window_scene& w = scene.windows[i];
        bench::screen_window& s = windows[static_cast<std::size_t>(w.place.order)];
        s = {.rect = w.place.rect, .units = w.place.units};
        for (const bench::placed_gauge& g : scene.gauges) {
            if (g.window == w.place.number) s.gauges.push_back({&pictures.at(g.module), g.box});
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(bench::compose_screen(screen, windows, bench::view::day).width());
    state.counters["windows"] = static_cast<double>(windows.size());
}

}  // namespace

BENCHMARK(read_largest)->Unit(benchmark::kMillisecond);
BENCHMARK(edit_largest)->Unit(benchmark::kMillisecond);
BENCHMARK(told_largest)->Unit(benchmark::kMillisecond);
BENCHMARK(remove_window_largest)->Unit(benchmark::kMillisecond);
BENCHMARK(renumber_longest_section)->Unit(benchmark::kMillisecond);
BENCHMARK(carry_largest)->Unit(benchmark::kMillisecond);
BENCHMARK(lay_out_most_windows)->Unit(benchmark::kMicrosecond);
BENCHMARK(arrange_twin)->Unit(benchmark::kMicrosecond);
BENCHMARK(live_edit)->Unit(benchmark::kMicrosecond);
BENCHMARK(look_at_files)->Unit(benchmark::kMicrosecond);
BENCHMARK(compose_most_windows)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
