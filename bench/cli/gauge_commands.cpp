// info, run and render: one gauge loaded alone, described, run through its steps, or drawn.
#include "bench/cli/check.h"
#include "bench/cli/command_line.h"
#include "bench/cli/describe.h"
#include "bench/cli/gauge_run.h"
#include "bench/core/instance.h"
#include "bench/draw/geometry.h"

#include <algorithm>
#include <iostream>
#include <optional>

#if BENCH_DRAWS_PICTURES
#include "bench/draw/render.h"
#else
#include <windows.h>
#endif

namespace bench::cli {
namespace {

namespace fs = std::filesystem;

// The test takes an error code, so a folder that cannot be read counts as one without the file:
// the caller gets the message below, which names the ways to mend it, and not a filesystem
// exception.
fs::path gau_file(const options& o, const std::string& gauge) {
    fs::path file = o.gau_folder() / (gauge + ".gau");
    std::error_code ignored;
    if (!fs::is_regular_file(file, ignored)) {
        fail("no " + gauge + ".gau in " + o.gau_folder().string() +
             ": run make (it fills dist/gauges), or name the directory with --gau DIR or $GAUGE_RESOURCE_DIR");
    }
    return file;
}

// A point of a mouse step must lie on the gauge, whose size is its background's.
void check_on_gauge(pixel_point p, bench::extent size) {
    // Pixels count from 0, so the last valid one is the size less one: a gauge 120 x 100 is
    // reported as reaching to 119,99.
    if (!size.contains(p)) {
        fail("point " + std::to_string(p.x) + "," + std::to_string(p.y) + " is outside the gauge: it is " +
             std::to_string(size.width) + " x " + std::to_string(size.height) +
             " pixels, from 0,0 at its top-left corner to " + std::to_string(size.width - 1) + "," +
             std::to_string(size.height - 1));
    }
}

#if !BENCH_DRAWS_PICTURES
// --sound DIR: its GaugeSound.dll loaded first, so that the gauges' LoadLibrary of the bare
// name finds it among the loaded modules instead of the one beside bench.exe.
void load_sound(const options& o) {
    // Without --sound nothing is loaded here, and the gauges' own lookup decides.
    if (!o.sound_dir) return;
    fs::path file = *o.sound_dir / "GaugeSound.dll";
    // The handle is not kept and not freed, so the library stays loaded until the process ends.
    // This must run before load_gauge, as a module may bind the sound library while it loads.
    if (!LoadLibraryW(file.c_str())) {
        fail("cannot load " + file.string() + " (Windows error " + std::to_string(GetLastError()) +
             "): name the folder of a "
             "32-bit GaugeSound.dll with --sound DIR");
    }
}
#endif

// The gauge is as large as its background, the first element's bitmap in its .gau.
bench::extent size_on_screen(const gauge_header& gauge, const fs::path& file) {
    return bench::size_of_gauge(gauge, bench::bitmap_set::from_module_file(file));
}

// Only click, hold and drag steps carry points. A run without them needs no size, so run can then
// work without the gauge's .gau file.
bool has_mouse_steps(const options& o) {
    return std::any_of(o.steps.begin(), o.steps.end(),
                       [](const step& s) { return s.what != step::set && s.what != step::cycle; });
}

}  // namespace

std::unique_ptr<bench::loaded_module> load_gauge(const std::filesystem::path& dir, const std::string& gauge,
                                                 bench::panel_system& host) {
#if defined(_WIN32)
    // On Windows the check is passed in as a callback, so the loader can call it on the file
    // before opening it as a library.
    return bench::loaded_module::load(dir, gauge, host, check_before_loading);
#else
    return bench::loaded_module::load(dir, gauge, host);
#endif
}

// Takes the steps in order over one shared set of variables. For set, click, set, cycle it applies
// the first set, initialises and runs cycle 1, clicks and runs cycle 2, applies the second set,
// runs cycle 3 for the cycle step and ends with cycle 4. With no steps at all the gauge still gets
// two cycles.
void run_steps(bench::panel_system& host, bench::gauge_instance& gauge, const std::vector<step>& steps) {
    auto apply_set = [&](const step& s) { bench::store_value(host.variables(), s.value); };
    std::size_t next = 0;
    while (next < steps.size() && steps[next].what == step::set) apply_set(steps[next++]);
    gauge.initialize();
    gauge.update_cycle();
    for (; next < steps.size(); ++next) {
        const step& s = steps[next];
        switch (s.what) {
        // A set skips the update below the switch, so several sets in a row are all in place when
        // the next cycle reads them.
        case step::set: apply_set(s); continue;
        case step::cycle: break;
        case step::click: gauge.click(s.points.front()); break;
        case step::hold: gauge.hold(s.points.front(), s.repeats); break;
        case step::drag: gauge.drag(s.points); break;
        }
        gauge.update_cycle();
    }
    gauge.update_cycle();
}

int info(const options& o) {
    bench::panel_system host;
    auto module = load_gauge(o.dir, o.name, host);
    std::cout << bench::describe_declaration(*module);
    return 0;
}

int run(const options& o) {
#if !BENCH_DRAWS_PICTURES
    load_sound(o);
#endif
    // The host is declared before the module and the gauge that refer to it, so it is destroyed
    // after both.
    bench::panel_system host;
    auto module = load_gauge(o.dir, o.name, host);
    // Points are checked before the gauge is started, so a bad one stops the command before any
    // step has run.
    if (has_mouse_steps(o)) {
        bench::extent size = size_on_screen(module->gauge(), gau_file(o, o.name));
        // A drag may leave the gauge once the button is down; it must start on it.
        for (const step& s : o.steps) {
            if (!s.points.empty()) check_on_gauge(s.points.front(), size);
        }
    }
    bench::gauge_instance gauge(*module, host);
    run_steps(host, gauge, o.steps);
    std::cout << "gauge " << o.name << "\n" << bench::describe_state(gauge) << bench::describe_key_events(host);
    // The state is printed first, since kill ends the gauge whose elements it describes.
    gauge.kill();
    return 0;
}

#if BENCH_DRAWS_PICTURES
int render(const options& o) {
    // An output path that cannot be used is refused before the module is loaded and run.
    bench::check_picture_path(o.output);
    bench::panel_system host;
    auto module = load_gauge(o.dir, o.name, host);
    bench::bitmap_set bitmaps = bench::bitmap_set::from_module_file(gau_file(o, o.name));
    if (has_mouse_steps(o)) {
        bench::extent size = bench::size_of_gauge(module->gauge(), bitmaps);
        for (const step& s : o.steps) {
            if (!s.points.empty()) check_on_gauge(s.points.front(), size);
        }
    }
    bench::gauge_instance gauge(*module, host);
    run_steps(host, gauge, o.steps);
    // The renderer draws from the bitmaps read above, and its messages go to stderr, which keeps
    // stdout to the one closing line.
    bench::renderer renderer(bitmaps, std::cerr);
    bench::picture picture = renderer.draw(gauge, o.night ? bench::view::night : bench::view::day);
    picture.write_png(o.output);
    std::cout << "wrote " << o.output.string() << " (" << o.name << ", " << picture.width() << " x " << picture.height()
              << ")\n";
    gauge.kill();
    return 0;
}
#endif

}  // namespace bench::cli
