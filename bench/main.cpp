// The bench's command line: describe a gauge module, or run it through cycles and
// mouse actions and print what it shows and sends.
#include "bench/describe.h"
#include "bench/instance.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* USAGE = R"(usage:
  bench info <gauge> [--dir DIR]
  bench run <gauge> [--dir DIR] [--sound DIR] [step ...]

info   prints the gauge's declaration as the bench reads it from the loaded module.
run    starts the gauge as the simulator does (pre-initialise, one update cycle), takes
       the steps in order, runs one last cycle and prints the element values and the key
       events sent. Every mouse step is followed by one cycle.
steps:
  --set TOKEN=VALUE   set a token variable before the next cycle: a decimal number sets
                      its floating-point view, 0x... its 32-bit word
  --cycle             one more update cycle
  --click X,Y         a left-button click at gauge pixel X,Y
  --hold X,Y,N        the left button held at X,Y: the click, then N repeats
  --drag X,Y:X,Y...   the left button pressed at the first point and moved through the rest
options:
  --dir DIR           where the gauge modules are (default: the build's gauges directory,
                      or $GAUGE_DIR)
  --sound DIR         a directory holding the GaugeSound stand-in the gauges may bind
)";

struct usage_error {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw usage_error{message}; }

// strtol reports overflow through errno alone, so errno is cleared first, and *end catches
// trailing text such as the x in 12x. Empty text needs its own test, because there *end is already
// the terminator. The bounds are those of int32_t even where long is wider, so the callers'
// narrowing casts lose nothing: 2147483648 is refused.
long parse_integer(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        fail("malformed " + what + " '" + text + "': expected a whole number");
    }
    return value;
}

// Splits at the first comma, so a second one lands in the y text and is refused there: 3,4,5 gives
// 4,5 as y. Negative numbers pass here; run tests the points that must lie on the gauge.
pixel_point parse_point(const std::string& text) {
    auto comma = text.find(',');
    if (comma == std::string::npos) fail("malformed point '" + text + "': expected X,Y");
    return {static_cast<int32_t>(parse_integer(text.substr(0, comma), "x coordinate")),
            static_cast<int32_t>(parse_integer(text.substr(comma + 1), "y coordinate"))};
}

// The kind decides which fields count: token with word or number for set, one point for click, one
// point and repeats for hold, one or more points for drag. A cycle uses none of them.
struct step {
    enum kind { set, cycle, click, hold, drag } what;
    uint32_t token = 0;
    // When present, this raw word is written and number is ignored.
    std::optional<uint32_t> word = {};
    double number = 0;
    std::vector<pixel_point> points = {};
    int repeats = 0;
};

step parse_set(const std::string& text) {
    auto equals = text.find('=');
    if (equals == std::string::npos) fail("malformed variable '" + text + "': expected TOKEN=VALUE");
    long token = parse_integer(text.substr(0, equals), "token id");
    if (token < 0) fail("malformed token id '" + text.substr(0, equals) + "': ids are not negative");
    std::string value = text.substr(equals + 1);
    step s{.what = step::set, .token = static_cast<uint32_t>(token)};
    char* end = nullptr;
    errno = 0;
    // The prefix picks the view of the variable: 5=0x10 stores the word 16, while 5=10 stores the
    // floating-point number 10. The size test refuses a bare 0x, which would otherwise read as
    // zero.
    if (value.starts_with("0x") || value.starts_with("0X")) {
        unsigned long word = std::strtoul(value.c_str() + 2, &end, 16);
        if (value.size() == 2 || *end != '\0' || errno == ERANGE || word > UINT32_MAX) {
            fail("malformed value '" + value + "': a 32-bit word is 0x followed by up to 8 hex digits");
        }
        s.word = static_cast<uint32_t>(word);
    } else {
        s.number = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0') fail("malformed value '" + value + "': expected a number");
    }
    return s;
}

std::filesystem::path default_gauge_dir() {
    if (const char* dir = std::getenv("GAUGE_DIR"); dir && *dir) return dir;
    std::error_code ignored;
    // On failure read_symlink gives an empty path and the result is the relative path gauges.
    // Otherwise two levels are dropped: /build/bin/bench leads to /build/gauges.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return self.parent_path().parent_path() / "gauges";
}

struct options {
    std::string command;
    std::string gauge;
    std::filesystem::path dir = default_gauge_dir();
    std::vector<step> steps;
};

options parse(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << USAGE;
        std::exit(0);
    }
    options o;
    o.command = args[0];
    if (o.command != "info" && o.command != "run") fail("unknown command '" + o.command + "': use info or run");
    if (args.size() < 2 || args[1].starts_with("--")) fail(o.command + " needs a gauge name");
    o.gauge = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Moves i on to the value, so the loop does not take that argument for an option. A value
        // is taken as it stands, even one that begins with two dashes.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) fail(flag + " needs a value");
            return args[++i];
        };
        bool is_step = flag == "--set" || flag == "--cycle" || flag == "--click" || flag == "--hold" || flag == "--drag";
        if (is_step && o.command != "run") fail(flag + " is a step of run, not of " + o.command);
        if (flag == "--dir") {
            o.dir = value();
        } else if (flag == "--sound") {
            // Set during parsing, so it is in the environment before run loads the module.
            setenv("GAUGE_LIBRARY_PATH", value().c_str(), 1);
        } else if (flag == "--set") {
            o.steps.push_back(parse_set(value()));
        } else if (flag == "--cycle") {
            o.steps.push_back({.what = step::cycle});
        } else if (flag == "--click") {
            o.steps.push_back({.what = step::click, .points = {parse_point(value())}});
        } else if (flag == "--hold") {
            const std::string& text = value();
            // The last comma separates the count: 10,20,5 is the point 10,20 with 5 repeats. With
            // 10,20 alone, 20 becomes the count and parse_point refuses the remaining 10.
            auto last = text.rfind(',');
            if (last == std::string::npos) fail("malformed hold '" + text + "': expected X,Y,N");
            long repeats = parse_integer(text.substr(last + 1), "repeat count");
            if (repeats < 0 || repeats > 10000) fail("repeat count must be 0 to 10000, not " + text.substr(last + 1));
            o.steps.push_back({.what = step::hold, .points = {parse_point(text.substr(0, last))},
                               .repeats = static_cast<int>(repeats)});
        } else if (flag == "--drag") {
            step s{.what = step::drag};
            std::string text = value();
            std::size_t start = 0;
            // When no colon is left, the length passed to substr is huge and is cut to the rest of
            // the text. The <= lets an empty text or a trailing colon reach parse_point, which
            // refuses the empty point.
            while (start <= text.size()) {
                auto colon = text.find(':', start);
                s.points.push_back(parse_point(text.substr(start, colon - start)));
                if (colon == std::string::npos) break;
                start = colon + 1;
            }
            o.steps.push_back(s);
        } else {
            fail("unknown option '" + flag + "' (see bench --help)");
        }
    }
    return o;
}

void check_on_gauge(pixel_point p) {
    if (p.x < 0 || p.y < 0) {
        fail("point " + std::to_string(p.x) + "," + std::to_string(p.y) +
             " is outside the gauge: coordinates start at 0,0, its top-left corner");
    }
}

int run(const options& o) {
    // Declared first and so destroyed last, after the module and the gauge that were given it.
    bench::host host;
    auto module = bench::loaded_module::load(o.dir, o.gauge, host);
    if (o.command == "info") {
        std::cout << bench::describe_declaration(*module);
        return 0;
    }
    // Points are tested before the gauge is started, so a bad one is reported before any step has
    // run. For a drag just the starting point is tested, and the later ones may leave the gauge.
    // front() is valid because parse gives these kinds at least one point.
    for (const step& s : o.steps) {
        if (s.what == step::click || s.what == step::hold) check_on_gauge(s.points.front());
        if (s.what == step::drag) check_on_gauge(s.points.front());
    }
    bench::gauge_instance gauge(*module, host);
    auto apply_set = [&](const step& s) {
        if (s.word) host.variables().set_word(s.token, *s.word);
        else host.variables().set_number(s.token, s.number);
    };
    // Set steps at the head of the list are applied before initialize, so the gauge finds those
    // values from its start. With --set 5=1 --click 3,4 the order is set, initialize, cycle,
    // click, cycle, last cycle.
    std::size_t next = 0;
    while (next < o.steps.size() && o.steps[next].what == step::set) apply_set(o.steps[next++]);
    gauge.initialize();
    gauge.update_cycle();
    for (; next < o.steps.size(); ++next) {
        const step& s = o.steps[next];
        switch (s.what) {
        // continue skips the cycle below the switch, so several sets in a row reach the gauge
        // together in the next cycle.
        case step::set: apply_set(s); continue;
        case step::cycle: break;
        case step::click: gauge.click(s.points.front()); break;
        case step::hold: gauge.hold(s.points.front(), s.repeats); break;
        case step::drag: gauge.drag(s.points); break;
        }
        gauge.update_cycle();
    }
    gauge.update_cycle();
    std::cout << "gauge " << o.gauge << "\n" << bench::describe_state(gauge) << bench::describe_key_events(host);
    gauge.kill();
    return 0;
}

}  // namespace

// parse finishes before run begins, so a malformed command line is reported without loading a
// module. Every caught error gives exit status 2.
int main(int argc, char** argv) {
    try {
        return run(parse(argc, argv));
    } catch (const usage_error& e) {
        std::cerr << "bench: " << e.message << "\n";
    } catch (const bench::load_error& e) {
        std::cerr << "bench: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "bench: " << e.what() << "\n";
    }
    return 2;
}
