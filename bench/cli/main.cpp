// The bench's command line: describe a gauge module, run it through cycles and mouse
// actions and print what it shows and sends, or draw it.
#include "bench/cli/check.h"
#include "bench/cli/describe.h"
#include "bench/cli/serve.h"
#include "bench/core/instance.h"
#include "bench/draw/panel.h"
#include "bench/draw/render.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* USAGE = R"(usage:
  bench info <gauge> [--dir DIR]
  bench run <gauge> [--dir DIR] [--gau DIR] [--sound DIR] [--values FILE] [step ...]
  bench render <gauge> [--dir DIR] [--gau DIR] [--values FILE] [step ...] [--night] -o FILE.png
  bench panel [--panel FILE] [--dir DIR] [--gau DIR] [--values FILE] [--set TOKEN=VALUE ...]
              [--night] [--each DIR] -o FILE.png
  bench serve [--panel FILE] [--window N] [--dir DIR] [--gau DIR] [--values FILE]
              [--port N] [--listen ADDR]

info   prints the gauge's declaration as the bench reads it from the loaded module.
run    starts the gauge as the simulator does (pre-initialise, one update cycle), takes
       the steps in order, runs one last cycle and prints the element values and the key
       events sent. Every mouse step is followed by one cycle.
render runs the gauge as run does and draws it, from the bitmaps of its .gau, to FILE.png.
panel  draws the gauges of a panel configuration (--panel FILE; default: every gauge laid
       out like a piston twin's panel) where it places them, each after two cycles with the
       same variables; a gauge the bench does not have is left out with one line on stderr;
       --each DIR also writes DIR/<Gauge>.png.
serve  shows the panel live in the browser, at http://127.0.0.1:8018/ unless --port N or
       --listen ADDR say otherwise, over a systems model of a piston twin: --panel FILE
       as for panel, --window N only its [WindowNN], --values FILE the state it starts in
       and resets to (default: resources/panel/cruise.txt). Ctrl-C stops it.
steps:
  --set TOKEN=VALUE   set a token variable before the next cycle: a decimal number (or
                      nan, inf, -inf) sets its floating-point view, 0x... its 32-bit word
  --cycle             one more update cycle
  --click X,Y         a left-button click at gauge pixel X,Y
  --hold X,Y,N        the left button held at X,Y: the click, then N repeats
  --drag X,Y:X,Y...   the left button pressed at the first point and moved through the rest
options:
  --dir DIR           where the gauge modules are (default: the build's gauges directory,
                      or $GAUGE_DIR)
  --gau DIR           where the built .gau files are, whose bitmaps are drawn and whose
                      background gives the gauge's size (default: $GAUGE_RESOURCE_DIR, or
                      dist/gauges beside the build tree)
  --sound DIR         a directory holding the GaugeSound stand-in the gauges may bind
  --values FILE       token values to set first, one TOKEN=VALUE a line; # starts a comment
  --night             the night view: only luminous elements stay lit
  -o FILE.png         the picture to write
)";

struct usage_error {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw usage_error{message}; }

// A whole number within [lowest, highest]; `what` names it in the message.
int64_t parse_integer(const std::string& text, const std::string& what, int64_t lowest = INT32_MIN,
                      int64_t highest = INT32_MAX) {
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || std::isspace(static_cast<unsigned char>(text.front()))) {
        fail("malformed " + what + " '" + text + "': expected a whole number");
    }
    if (errno == ERANGE || value < lowest || value > highest) {
        fail(what + " " + text + " is out of range: it must be " + std::to_string(lowest) + " to " +
             std::to_string(highest));
    }
    return value;
}

pixel_point parse_point(const std::string& text) {
    auto comma = text.find(',');
    if (comma == std::string::npos) fail("malformed point '" + text + "': expected X,Y");
    return {static_cast<int32_t>(parse_integer(text.substr(0, comma), "x coordinate")),
            static_cast<int32_t>(parse_integer(text.substr(comma + 1), "y coordinate"))};
}

struct step {
    enum kind { set, cycle, click, hold, drag } what;
    uint32_t token = 0;
    std::optional<uint32_t> word = {};
    double number = 0;
    std::vector<pixel_point> points = {};
    int repeats = 0;
};

step parse_set(const std::string& text) {
    auto equals = text.find('=');
    if (equals == std::string::npos) fail("malformed variable '" + text + "': expected TOKEN=VALUE");
    std::string token_text = text.substr(0, equals);
    if (token_text.starts_with("-")) fail("malformed token id '" + token_text + "': ids are not negative");
    auto token = static_cast<uint32_t>(parse_integer(token_text, "token id", 0, UINT32_MAX));
    std::string value = text.substr(equals + 1);
    step s{.what = step::set, .token = token};
    char* end = nullptr;
    errno = 0;
    if (value.starts_with("0x") || value.starts_with("0X")) {
        unsigned long long word = std::strtoull(value.c_str() + 2, &end, 16);
        if (value.size() == 2 || *end != '\0' || errno == ERANGE || word > UINT32_MAX ||
            !std::isxdigit(static_cast<unsigned char>(value[2]))) {
            fail("malformed value '" + value + "': a 32-bit word is 0x followed by up to 8 hex digits");
        }
        s.word = static_cast<uint32_t>(word);
    } else {
        s.number = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || std::isspace(static_cast<unsigned char>(value.front()))) {
            fail("malformed value '" + value + "': expected a number");
        }
        // Written as a number but beyond a double's range: refused rather than turned into
        // infinity or zero. nan, inf and -inf are taken as written.
        if (errno == ERANGE && (std::isinf(s.number) || s.number == 0.0)) {
            fail("value " + value + " is out of range: a double holds about 1e-308 to 1.8e308 either side of 0");
        }
    }
    return s;
}

std::filesystem::path default_gauge_dir() {
    if (const char* dir = std::getenv("GAUGE_DIR"); dir && *dir) return dir;
    std::error_code ignored;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return self.parent_path().parent_path() / "gauges";
}

// Beside the build tree: <root>/build/native/bench/bench reads <root>/dist/gauges.
std::filesystem::path default_resource_dir() {
    if (const char* dir = std::getenv("GAUGE_RESOURCE_DIR"); dir && *dir) return dir;
    std::error_code ignored;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return self.parent_path().parent_path().parent_path().parent_path() / "dist" / "gauges";
}

// TOKEN=VALUE lines, blanks anywhere; blank lines and everything after # are ignored.
std::vector<step> read_values(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
        fail("values file " + file.string() + " is a directory: name a file of TOKEN=VALUE lines");
    }
    std::ifstream in(file);
    if (!in) fail("cannot read values file " + file.string() + ": name an existing file");
    std::vector<step> steps;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::erase_if(line, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
        if (line.empty()) continue;
        try {
            steps.push_back(parse_set(line));
        } catch (const usage_error& e) {
            fail(file.string() + ":" + std::to_string(number) + ": " + e.message);
        }
    }
    return steps;
}

struct options {
    std::string command;
    std::string gauge;
    std::filesystem::path dir = default_gauge_dir();
    std::filesystem::path gau_dir = default_resource_dir();
    std::vector<step> steps;
    bool night = false;
    std::filesystem::path output = {};
    std::filesystem::path each = {};
    std::filesystem::path panel = {};
};

// A directory an option names must be one.
std::filesystem::path existing_directory(const std::string& flag, const std::string& value) {
    std::error_code error;
    auto status = std::filesystem::status(value, error);
    if (!std::filesystem::exists(status)) fail(flag + " " + value + ": no such directory");
    if (!std::filesystem::is_directory(status)) fail(flag + " " + value + " is not a directory: name the directory");
    return value;
}

options parse(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << USAGE;
        std::exit(2);
    }
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << USAGE;
        std::exit(0);
    }
    options o;
    o.command = args[0];
    if (o.command != "info" && o.command != "run" && o.command != "render" && o.command != "panel") {
        fail("unknown command '" + o.command + "': use info, run, render, panel or serve");
    }
    std::size_t first_option = 1;
    if (o.command != "panel") {
        if (args.size() < 2 || args[1].starts_with("-")) fail(o.command + " needs a gauge name");
        o.gauge = args[1];
        first_option = 2;
    }
    bool takes_steps = o.command == "run" || o.command == "render";
    bool draws = o.command == "render" || o.command == "panel";
    for (std::size_t i = first_option; i < args.size(); ++i) {
        const std::string& flag = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) fail(flag + " needs a value");
            return args[++i];
        };
        bool is_step = flag == "--set" || flag == "--cycle" || flag == "--click" || flag == "--hold" || flag == "--drag";
        bool panel_step = o.command == "panel" && flag == "--set";
        if (is_step && !takes_steps && !panel_step) fail(flag + " is a step of run and render, not of " + o.command);
        bool drawing = flag == "--night" || flag == "-o" || flag == "--each";
        if (drawing && !draws) fail(flag + " is an option of render and panel, not of " + o.command);
        if (flag == "--each" && o.command != "panel") fail("--each is an option of panel, not of " + o.command);
        if (flag == "--dir") {
            o.dir = existing_directory(flag, value());
        } else if (flag == "--gau") {
            o.gau_dir = existing_directory(flag, value());
        } else if (flag == "--values") {
            if (o.command == "info") fail("--values is an option of run, render and panel, not of info");
            std::vector<step> values = read_values(value());
            o.steps.insert(o.steps.end(), values.begin(), values.end());
        } else if (flag == "--night") {
            o.night = true;
        } else if (flag == "-o") {
            o.output = value();
        } else if (flag == "--each") {
            o.each = value();
        } else if (flag == "--panel" && o.command == "panel") {
            o.panel = value();
        } else if (flag == "--sound") {
            std::filesystem::path dir = existing_directory(flag, value());
            std::error_code error;
            if (!std::filesystem::is_regular_file(dir / "GaugeSound.so", error)) {
                fail("--sound " + dir.string() + " holds no GaugeSound.so: name the directory of the stand-in "
                     "(build/native/sound/present)");
            }
            setenv("GAUGE_LIBRARY_PATH", dir.c_str(), 1);
        } else if (flag == "--set") {
            o.steps.push_back(parse_set(value()));
        } else if (flag == "--cycle") {
            o.steps.push_back({.what = step::cycle});
        } else if (flag == "--click") {
            o.steps.push_back({.what = step::click, .points = {parse_point(value())}});
        } else if (flag == "--hold") {
            const std::string& text = value();
            auto last = text.rfind(',');
            if (last == std::string::npos) fail("malformed hold '" + text + "': expected X,Y,N");
            int64_t repeats = parse_integer(text.substr(last + 1), "repeat count", 0, 10000);
            o.steps.push_back({.what = step::hold, .points = {parse_point(text.substr(0, last))},
                               .repeats = static_cast<int>(repeats)});
        } else if (flag == "--drag") {
            step s{.what = step::drag};
            std::string text = value();
            std::size_t start = 0;
            while (start <= text.size()) {
                auto colon = text.find(':', start);
                s.points.push_back(parse_point(text.substr(start, colon - start)));
                if (colon == std::string::npos) break;
                start = colon + 1;
            }
            o.steps.push_back(s);
        } else if (!flag.starts_with("-")) {
            fail("unexpected argument '" + flag + "' (see bench --help)");
        } else {
            fail("unknown option '" + flag + "' (see bench --help)");
        }
    }
    if (draws && o.output.empty()) fail(o.command + " needs the picture to write: -o FILE.png");
    return o;
}

std::filesystem::path gau_file(const options& o, const std::string& gauge) {
    std::filesystem::path file = o.gau_dir / (gauge + ".gau");
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored)) {
        fail("no " + gauge + ".gau in " + o.gau_dir.string() +
             ": run make (it fills dist/gauges), or name the directory with --gau DIR or $GAUGE_RESOURCE_DIR");
    }
    return file;
}

// A point of a mouse step must lie on the gauge, whose size is its background's.
void check_on_gauge(pixel_point p, bench::gauge_size size) {
    if (!size.contains(p)) {
        fail("point " + std::to_string(p.x) + "," + std::to_string(p.y) + " is outside the gauge: it is " +
             std::to_string(size.width) + " x " + std::to_string(size.height) +
             " pixels, from 0,0 at its top-left corner to " + std::to_string(size.width - 1) + "," +
             std::to_string(size.height - 1));
    }
}

void apply_set(bench::panel_system& host, const step& s) {
    if (s.word) host.variables().set_word(s.token, *s.word);
    else host.variables().set_number(s.token, s.number);
}

// As the simulator starts a gauge: the variables set first, pre-initialise, one cycle;
// then the steps, each mouse step followed by a cycle; then one last cycle.
void run_steps(bench::panel_system& host, bench::gauge_instance& gauge, const std::vector<step>& steps) {
    std::size_t next = 0;
    while (next < steps.size() && steps[next].what == step::set) apply_set(host, steps[next++]);
    gauge.initialize();
    gauge.update_cycle();
    for (; next < steps.size(); ++next) {
        const step& s = steps[next];
        switch (s.what) {
        case step::set: apply_set(host, s); continue;
        case step::cycle: break;
        case step::click: gauge.click(s.points.front()); break;
        case step::hold: gauge.hold(s.points.front(), s.repeats); break;
        case step::drag: gauge.drag(s.points); break;
        }
        gauge.update_cycle();
    }
    gauge.update_cycle();
}

bench::view view_of(const options& o) { return o.night ? bench::view::night : bench::view::day; }

int panel(const options& o) {
    bench::check_picture_path(o.output);
    std::error_code error;
    if (!o.each.empty() && !std::filesystem::is_directory(o.each, error)) {
        fail("--each " + o.each.string() + " is not a directory: name an existing one");
    }
    bench::panel_config layout = bench::read_panel_config(o.panel.empty() ? bench::default_panel_file() : o.panel);

    // Each gauge the layout names is drawn once; one it names that the bench lacks is left out.
    bench::panel_system host;
    std::map<std::string, bench::picture> pictures;
    std::set<std::string> missing;
    std::vector<std::string> left_out;  // one line each, unless nothing at all can be drawn
    for (const bench::panel_window& window : layout.windows) {
        for (const bench::gauge_placement& p : window.gauges) {
            std::string name = p.file + "!" + p.gauge;
            if (pictures.contains(p.file) || missing.contains(name)) continue;
            std::string reason;
            std::error_code ignored;
            if (!bench::plain_module_name(p.file)) reason = "'" + p.file + "' is not a module file name";
            else if (p.gauge != p.file) reason = "the module " + p.file + " holds the gauge " + p.file + " only";
            else if (!std::filesystem::is_regular_file(o.gau_dir / (p.file + ".gau"), ignored)) reason = "no " + p.file + ".gau in " + o.gau_dir.string();
            else if (!std::filesystem::is_regular_file(o.dir / bench::module_file_name(p.file), ignored)) reason = "no " + bench::module_file_name(p.file) + " in " + o.dir.string();
            if (!reason.empty()) {
                left_out.push_back("bench: " + name + " (" + layout.where + ":" + std::to_string(p.line) +
                                   ") is missing and left out: " + reason);
                missing.insert(name);
                continue;
            }
            bench::bitmap_set bitmaps = bench::bitmap_set::from_module_file(gau_file(o, p.file));
            auto module = bench::loaded_module::load(o.dir, p.file, host);
            bench::gauge_instance gauge(*module, host);
            run_steps(host, gauge, o.steps);
            bench::renderer renderer(bitmaps, std::cerr);
            pictures.emplace(p.file, renderer.draw(gauge, view_of(o)));
            gauge.kill();
        }
    }
    if (pictures.empty()) {
        std::error_code ignored;
        bool no_gau = std::none_of(std::filesystem::directory_iterator(o.gau_dir, ignored), {},
                                   [](const auto& entry) { return entry.path().extension() == ".gau"; });
        fail("no gauge of " + layout.where + " could be drawn" + (no_gau ? ": no .gau files in " + o.gau_dir.string() : "") +
             "; run make, or name the directories with --dir and --gau");
    }
    for (const std::string& line : left_out) std::cerr << line << "\n";
    // Written only once every gauge has been drawn: a gauge that fails leaves no pictures.
    if (!o.each.empty()) {
        for (const auto& [name, picture] : pictures) bench::check_picture_path(o.each / (name + ".png"));
        for (const auto& [name, picture] : pictures) picture.write_png(o.each / (name + ".png"));
    }
    std::vector<bench::window_picture> windows;
    for (const bench::panel_window& window : layout.windows) {
        bench::window_picture w{.title = window.title};
        std::vector<pixel_box> boxes;
        for (const bench::gauge_placement& p : window.gauges) {
            auto found = pictures.find(p.file);
            if (found == pictures.end() || p.gauge != p.file) continue;
            pixel_box box = bench::placed_box(p, {found->second.width(), found->second.height()});
            w.gauges.push_back({&found->second, box});
            boxes.push_back(box);
        }
        w.size = bench::window_extent(window, boxes);
        windows.push_back(std::move(w));
    }
    bench::picture whole = bench::compose_windows(windows, view_of(o));
    whole.write_png(o.output);
    std::cout << "wrote " << o.output.string() << " (" << pictures.size() << " gauges, " << missing.size() << " missing, "
              << whole.width() << " x " << whole.height() << ")\n";
    return 0;
}

int run(const options& o) {
    if (o.command == "panel") return panel(o);
    if (o.command == "render") bench::check_picture_path(o.output);
    bench::panel_system host;
    auto module = bench::loaded_module::load(o.dir, o.gauge, host);
    if (o.command == "info") {
        std::cout << bench::describe_declaration(*module);
        return 0;
    }
    bool clicks = std::any_of(o.steps.begin(), o.steps.end(), [](const step& s) { return s.what != step::set && s.what != step::cycle; });
    std::optional<bench::bitmap_set> bitmaps;
    if (o.command == "render" || clicks) bitmaps.emplace(bench::bitmap_set::from_module_file(gau_file(o, o.gauge)));
    if (clicks) {
        bench::gauge_size size = bench::size_of_gauge(module->gauge(), *bitmaps);
        // A drag may leave the gauge once the button is down; it must start on it.
        for (const step& s : o.steps) {
            if (!s.points.empty()) check_on_gauge(s.points.front(), size);
        }
    }
    bench::gauge_instance gauge(*module, host);
    run_steps(host, gauge, o.steps);
    if (o.command == "render") {
        bench::renderer renderer(*bitmaps, std::cerr);
        bench::picture picture = renderer.draw(gauge, view_of(o));
        picture.write_png(o.output);
        std::cout << "wrote " << o.output.string() << " (" << o.gauge << ", " << picture.width() << " x "
                  << picture.height() << ")\n";
    } else {
        std::cout << "gauge " << o.gauge << "\n" << bench::describe_state(gauge) << bench::describe_key_events(host);
    }
    gauge.kill();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc > 1 && std::string(argv[1]) == "check") return bench::check_command({argv + 2, argv + argc});
        if (argc > 1 && std::string(argv[1]) == "serve") {
            return bench::serve_command({argv + 2, argv + argc}, default_gauge_dir(), default_resource_dir());
        }
        return run(parse(argc, argv));
    } catch (const usage_error& e) {
        std::cerr << "bench: " << e.message << "\n";
    } catch (const std::exception& e) {  // load, render and picture errors carry their own message
        std::cerr << "bench: " << e.what() << "\n";
    }
    return 2;
}
