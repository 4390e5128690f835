// The bench's command line: describe a gauge module, run it through cycles and mouse
// actions and print what it shows and sends, draw it or a whole panel, edit a panel
// configuration's gauge lines and windows, serve the panel live, or check built modules as the
// simulator reads them. Every command's options come from one table, so each option is
// checked the same way wherever it is taken.
#include "bench/cli/check.h"
#include "bench/cli/describe.h"
#include "bench/cli/serve.h"
#include "bench/core/instance.h"
#include "bench/core/panel_writer.h"
#include "bench/core/text_file.h"
#include "bench/core/values_file.h"
#include "bench/draw/gauge_loader.h"
#include "bench/draw/panel.h"
#include "bench/draw/render.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Carries a message for the user up to main. It does not derive from std::exception, so it needs
// its own catch there, and a handler for std::exception on the way does not swallow it.
struct usage_error {
    std::string message;
};

// Marked noreturn so that functions with a result may end in a call to it, as read_values and
// read_panel do in their catch blocks.
[[noreturn]] void fail(const std::string& message) { throw usage_error{message}; }

// ---- Values on the command line ----

// A whole number within [lowest, highest]; `what` names it in the message.
int64_t parse_integer(const std::string& text, const std::string& what, int64_t lowest = INT32_MIN,
                      int64_t highest = INT32_MAX) {
    // strtoll reports overflow only through errno and does not clear it on success, so an old
    // ERANGE would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // strtoll skips leading blanks and stops at the first character it cannot use. The three tests
    // turn that into a whole match: an empty text, "12x" and " 12" are all refused.
    if (text.empty() || *end != '\0' || std::isspace(static_cast<unsigned char>(text.front()))) {
        fail("malformed " + what + " '" + text.substr(0, 80) + "': expected a whole number");
    }
    // The range test also makes the callers' casts to 32 bits lossless, as the default limits are
    // those of int32_t and the limits given by callers are narrower or equal.
    if (errno == ERANGE || value < lowest || value > highest) {
        fail(what + " " + text.substr(0, 80) + " is out of range: it must be " + std::to_string(lowest) + " to " +
             std::to_string(highest));
    }
    return value;
}

// Splits at the first comma: "120,45" gives x 120 and y 45. In "1,2,3" the second part is "2,3",
// which parse_integer refuses. Negative numbers pass here; check_on_gauge judges the starting
// point later, when the gauge's size is known.
pixel_point parse_point(const std::string& text) {
    auto comma = text.find(',');
    if (comma == std::string::npos) fail("malformed point '" + text.substr(0, 80) + "': expected X,Y");
    return {static_cast<int32_t>(parse_integer(text.substr(0, comma), "x coordinate")),
            static_cast<int32_t>(parse_integer(text.substr(comma + 1), "y coordinate"))};
}

// One action for run_steps, and the kind says which fields count: value for set, points for the
// mouse steps and repeats for hold alone. Click and hold carry one point and drag one or more, so
// run_steps may take the front point without a test.
struct step {
    enum kind { set, cycle, click, hold, drag } what;
    bench::token_value value = {};
    std::vector<pixel_point> points = {};
    int repeats = 0;
};

// File values become ordinary set steps, so they follow the same order rules as --set.
std::vector<step> value_steps(const std::vector<bench::token_value>& values) {
    std::vector<step> steps;
    for (const bench::token_value& v : values) steps.push_back({.what = step::set, .value = v});
    return steps;
}

// Turns the reader's own error into a usage_error, so a bad values file is reported like any other
// bad argument.
std::vector<step> read_values(const fs::path& file) {
    try {
        return value_steps(bench::read_values_file(file));
    } catch (const bench::values_error& e) {
        fail(e.what());
    }
}

// A layout edit: N:gaugeMM=X,Y[,W[,H]], N:gaugeMM, N:FILE!GAUGE,X,Y[,W[,H]], N:KEY=VALUE
// (N:KEY= clears the key), TITLE, or N.
struct layout_edit {
    // The kind says which fields parse_edit has filled in. All but add_window have a window
    // number; move, remove and set_window have a key, add and add_window a name, and move and add
    // have numbers.
    enum kind { move, remove, add, set_window, add_window, remove_window } what;
    // The option and its text as typed, kept because an edit may be refused only later, when
    // layout applies it to the document, and the message must then name it.
    std::string flag, text;
    int window = 0;
    std::string key = {}, name = {};
    bench::gauge_numbers numbers = {};
    std::string value = {};
};

// Reads two to four numbers: "10,20,64" gives x 10, y 20, width 64 and leaves the height unset,
// which is not the same as 0. An empty field in the middle, as in "10,,30", reaches parse_integer
// as empty text and is refused.
bench::gauge_numbers parse_numbers(const std::string& flag, const std::string& text) {
    std::vector<std::string> f;
    std::stringstream in(text);
    for (std::string field; std::getline(in, field, ',');) f.push_back(field);
    if (f.size() < 2 || f.size() > 4) fail("malformed " + flag + " numbers '" + text.substr(0, 80) + "': expected X,Y[,WIDTH[,HEIGHT]]");
    // Positions may be negative, to place a gauge partly off its window, but a given width or
    // height must be at least 1.
    constexpr int64_t M = bench::MAX_CONFIG_NUMBER;
    bench::gauge_numbers n{.x = static_cast<int32_t>(parse_integer(f[0], "x", -M, M)),
                           .y = static_cast<int32_t>(parse_integer(f[1], "y", -M, M))};
    if (f.size() > 2) n.width = static_cast<int32_t>(parse_integer(f[2], "width", 1, M));
    if (f.size() > 3) n.height = static_cast<int32_t>(parse_integer(f[3], "height", 1, M));
    return n;
}

// Splits one option value into a layout_edit without looking at the configuration; whether the
// window or key exists is found out in layout. For --add, "0:Foo!Bar,10,20" gives window 0, name
// Foo!Bar, x 10 and y 20.
layout_edit parse_edit(const std::string& flag, const std::string& text) {
    static const std::map<std::string, std::pair<layout_edit::kind, const char*>> EDITS = {
        {"--move", {layout_edit::move, "N:gaugeMM=X,Y[,WIDTH[,HEIGHT]]"}},
        {"--remove", {layout_edit::remove, "N:gaugeMM"}},
        {"--add", {layout_edit::add, "N:FILE!GAUGE,X,Y[,WIDTH[,HEIGHT]]"}},
        {"--set-window", {layout_edit::set_window, "N:KEY=VALUE, or N:KEY= to clear it"}},
        {"--add-window", {layout_edit::add_window, "TITLE"}},
        {"--remove-window", {layout_edit::remove_window, "N"}},
    };
    // at() throws for a flag the map lacks, so an edit option added to OPTIONS with parse_edit
    // needs an entry here as well.
    const auto& [what, shape] = EDITS.at(flag);
    layout_edit e{.what = what, .flag = flag, .text = text};
    if (what == layout_edit::add_window) {
        e.name = text;
        return e;
    }
    if (what == layout_edit::remove_window) {
        e.window = static_cast<int>(parse_integer(text, "window number", 0, 9999));
        return e;
    }
    // Only the first colon separates, so a value after it may hold colons of its own.
    auto colon = text.find(':');
    if (colon == std::string::npos) fail("malformed " + flag + " '" + text.substr(0, 80) + "': expected " + shape);
    e.window = static_cast<int>(parse_integer(text.substr(0, colon), "window number", 0, 9999));
    std::string rest = text.substr(colon + 1);
    if (what == layout_edit::remove) {
        e.key = rest;
    } else if (what == layout_edit::move || what == layout_edit::set_window) {
        // The key ends at the first equals sign, and the value keeps later ones. An empty value is
        // let through for --set-window, where it means clearing the key; for --move the empty
        // numbers are refused by parse_numbers.
        auto equals = rest.find('=');
        if (equals == std::string::npos) fail("malformed " + flag + " '" + text.substr(0, 80) + "': expected " + shape);
        e.key = rest.substr(0, equals);
        if (what == layout_edit::move) e.numbers = parse_numbers(flag, rest.substr(equals + 1));
        else e.value = rest.substr(equals + 1);
    } else {
        // The name ends at the first comma, so a gauge name with a comma in it cannot be given
        // here.
        auto comma = rest.find(',');
        if (comma == std::string::npos) fail("malformed " + flag + " '" + text.substr(0, 80) + "': expected " + shape);
        e.name = rest.substr(0, comma);
        e.numbers = parse_numbers(flag, rest.substr(comma + 1));
    }
    return e;
}

// ---- Defaults ----

fs::path default_gauge_dir() {
    // A variable that is set but empty counts as not set, else the path would be empty too.
    if (const char* dir = std::getenv("GAUGE_DIR"); dir && *dir) return dir;
    std::error_code ignored;
    // On Linux this link points to the running program's file, so the default follows the build
    // tree wherever it lies and whatever the working directory is. From
    // <root>/build/native/bench/bench two steps up lead to <root>/build/native, then gauges is
    // added.
    auto self = fs::read_symlink("/proc/self/exe", ignored);
    return self.parent_path().parent_path() / "gauges";
}

// Beside the build tree: <root>/build/native/bench/bench reads <root>/dist/gauges.
fs::path default_resource_dir() {
    if (const char* dir = std::getenv("GAUGE_RESOURCE_DIR"); dir && *dir) return dir;
    std::error_code ignored;
    auto self = fs::read_symlink("/proc/self/exe", ignored);
    // Four steps up from <root>/build/native/bench/bench: the bench folder, native, build, and
    // then <root>.
    return self.parent_path().parent_path().parent_path().parent_path() / "dist" / "gauges";
}

// A directory an option names must be one.
fs::path existing_directory(const std::string& flag, const std::string& value) {
    std::error_code error;
    // The status follows symbolic links, so a link to a directory is accepted. With the error code
    // given, a path that cannot be looked up does not throw and is reported as missing.
    auto status = fs::status(value, error);
    if (!fs::exists(status)) fail(flag + " " + value + ": no such directory");
    if (!fs::is_directory(status)) fail(flag + " " + value + " is not a directory: name the directory");
    return value;
}

// Shared by --panel, --palette, layout and the default panel, so a configuration that cannot be
// read gives the same kind of error in each.
bench::panel_config read_panel(const fs::path& file) {
    try {
        return bench::read_panel_config(file);
    } catch (const bench::panel_config_error& e) {
        fail(e.what());
    }
}

// ---- The commands and their options ----

struct command_entry;

// All that a command line can say, for all commands in one struct. The initialisers are the
// defaults; parse lets the options overwrite them in the order given and then fills in the default
// values and panel where the command asks for them.
struct options {
    const command_entry* what = nullptr;
    std::string name;  // the gauge of info, run and render; the file of layout
    fs::path dir = default_gauge_dir();
    fs::path gau_dir = default_resource_dir();
    // Kept in command-line order, as a set acts on the cycles after it and not on those before.
    std::vector<step> steps;
    bool values_given = false;
    fs::path values_file = {};
    bool night = false;
    fs::path output = {};
    fs::path each = {};
    // Empty when the default panel is shown, which serve takes to mean that nothing may be saved.
    // The layout below is filled in either case for commands that show a panel.
    std::optional<fs::path> panel = {};
    std::optional<bench::panel_config> layout = {};
    bench::extent screen = bench::DEFAULT_SCREEN;
    bool all_windows = false;
    std::optional<int> window = {};
    bench::web::server_options server = {};
    bool read_only = false;
    std::vector<fs::path> palettes = {};
    std::vector<layout_edit> edits = {};
    bool list = false;
};

// One option as both the parser and the usage text see it. take stores the value in the options or
// fails; it is a plain function pointer, so the lambdas in the table cannot capture anything.
struct option_entry {
    const char* flag;
    // A null pointer here is what tells parse not to consume the next argument; take then gets an
    // empty string.
    const char* value;  // its value's name in the usage; none for a switch
    const char* help;
    void (*take)(options&, const std::string& flag, const std::string& value);
};

const option_entry OPTIONS[] = {
    {"--dir", "DIR",
     "where the gauge modules are (default: the build's gauges directory, or $GAUGE_DIR)",
     [](options& o, const std::string& f, const std::string& v) { o.dir = existing_directory(f, v); }},
    {"--gau", "DIR",
     "where the built .gau files are, whose bitmaps are drawn and whose background gives the gauge's size "
     "(default: $GAUGE_RESOURCE_DIR, or dist/gauges beside the build tree)",
     [](options& o, const std::string& f, const std::string& v) { o.gau_dir = existing_directory(f, v); }},
    {"--panel", "FILE",
     "a panel configuration (default: every gauge laid out like a piston twin's panel, resources/panel/default.cfg)",
     [](options& o, const std::string&, const std::string& v) {
         o.panel = v;
         // Read at once, so a broken configuration stops the command before any gauge is loaded.
         o.layout = read_panel(v);
     }},
    {"--values", "FILE",
     "token values to set first, one TOKEN=VALUE a line, # starts a comment (render, panel and serve start from "
     "resources/panel/cruise.txt, a piston twin in cruise, unless this names another file; run from all 0)",
     [](options& o, const std::string&, const std::string& v) {
         std::vector<step> values = read_values(v);
         // Appended where the option stands, so a later --set of the same token overrides the file
         // and an earlier one is overridden by it.
         o.steps.insert(o.steps.end(), values.begin(), values.end());
         o.values_given = true;
         o.values_file = v;
     }},
    {"--sound", "DIR", "a directory holding the GaugeSound stand-in the gauges may bind",
     [](options&, const std::string& f, const std::string& v) {
         fs::path dir = existing_directory(f, v);
         std::error_code error;
         if (!fs::is_regular_file(dir / "GaugeSound.so", error)) {
             fail("--sound " + dir.string() + " holds no GaugeSound.so: name the directory of the stand-in (build/native/sound/present)");
         }
         // Passed on through the environment, replacing a value already there. It happens while
         // the options are parsed, which is before a command loads its first module.
         setenv("GAUGE_LIBRARY_PATH", dir.c_str(), 1);
     }},
    {"--set", "TOKEN=VALUE",
     "set a token variable before the next cycle: a decimal number (or nan, inf, -inf) sets its floating-point view, "
     "0x... its 32-bit word",
     [](options& o, const std::string&, const std::string& v) {
         try {
             o.steps.push_back({.what = step::set, .value = bench::parse_token_value(v)});
         } catch (const bench::values_error& e) {
             fail(e.what());
         }
     }},
    {"--cycle", nullptr, "one more update cycle",
     [](options& o, const std::string&, const std::string&) { o.steps.push_back({.what = step::cycle}); }},
    {"--click", "X,Y", "a left-button click at gauge pixel X,Y",
     [](options& o, const std::string&, const std::string& v) {
         o.steps.push_back({.what = step::click, .points = {parse_point(v)}});
     }},
    {"--hold", "X,Y,N", "the left button held at X,Y: the click, then N repeats",
     [](options& o, const std::string&, const std::string& v) {
         // The count follows the last comma: "10,20,3" is the point 10,20 with 3 repeats. When the
         // count is left out, "10,20" takes 20 as the count and "10" as the point, which
         // parse_point refuses for want of a comma.
         auto last = v.rfind(',');
         if (last == std::string::npos) fail("malformed hold '" + v.substr(0, 80) + "': expected X,Y,N");
         int64_t repeats = parse_integer(v.substr(last + 1), "repeat count", 0, 10000);
         o.steps.push_back({.what = step::hold, .points = {parse_point(v.substr(0, last))}, .repeats = static_cast<int>(repeats)});
     }},
    {"--drag", "X,Y:X,Y...", "the left button pressed at the first point and moved through the rest",
     [](options& o, const std::string&, const std::string& v) {
         step s{.what = step::drag};
         // Walks the points between colons: in "10,10:20,10:30,10" they start at 0, 6 and 12. The
         // test is <= so that a trailing colon yields an empty last point, which parse_point
         // refuses, where < would drop it silently. For the last point the length is huge and
         // substr cuts it at the end.
         for (std::size_t start = 0; start <= v.size();) {
             auto colon = v.find(':', start);
             s.points.push_back(parse_point(v.substr(start, colon - start)));
             if (colon == std::string::npos) break;
             start = colon + 1;
         }
         o.steps.push_back(s);
     }},
    {"--screen", "WxH",
     "the simulator's screen the windows are laid out on, 1 to 8192 pixels a side (default: 1024x768)",
     [](options& o, const std::string&, const std::string& v) {
         auto s = bench::parse_screen(v);
         if (!s) fail("malformed screen '" + v.substr(0, 80) + "': expected WIDTHxHEIGHT, 1 to 8192 pixels a side (1024x768)");
         o.screen = *s;
     }},
    {"--all-windows", nullptr, "draw the windows that start hidden (visible=0) too",
     [](options& o, const std::string&, const std::string&) { o.all_windows = true; }},
    {"--night", nullptr, "the night view: only luminous elements stay lit",
     [](options& o, const std::string&, const std::string&) { o.night = true; }},
    {"--each", "DIR", "also write DIR/<Gauge>.png for every gauge drawn",
     [](options& o, const std::string& f, const std::string& v) {
         std::error_code error;
         if (!fs::is_directory(v, error)) fail(f + " " + v + " is not a directory: name an existing one");
         o.each = v;
     }},
    {"--move", "N:gaugeMM=X,Y[,W[,H]]", "give the gauge line gaugeMM of [WindowNN] new numbers",
     [](options& o, const std::string& f, const std::string& v) { o.edits.push_back(parse_edit(f, v)); }},
    {"--remove", "N:gaugeMM", "remove the gauge line gaugeMM of [WindowNN]",
     [](options& o, const std::string& f, const std::string& v) { o.edits.push_back(parse_edit(f, v)); }},
    {"--add", "N:FILE!GAUGE,X,Y[,W[,H]]", "add a gauge to [WindowNN], as its next gaugeNN",
     [](options& o, const std::string& f, const std::string& v) { o.edits.push_back(parse_edit(f, v)); }},
    {"--set-window", "N:KEY=VALUE",
     "set a key of [WindowNN]: window_pos, window_size, size_mm, position, visible, ident, zorder or file; N:KEY= "
     "clears it (position clears window_pos, file clears file_1024)",
     [](options& o, const std::string& f, const std::string& v) { o.edits.push_back(parse_edit(f, v)); }},
    {"--add-window", "TITLE", "add a window, one past the highest, with its title in [Window Titles]",
     [](options& o, const std::string& f, const std::string& v) { o.edits.push_back(parse_edit(f, v)); }},
    {"--remove-window", "N", "remove [WindowNN] and its title; the later windows are numbered down by one",
     [](options& o, const std::string& f, const std::string& v) { o.edits.push_back(parse_edit(f, v)); }},
    {"--list", nullptr, "list the configuration's gauge lines (window, key, name, place and size) and change nothing",
     [](options& o, const std::string&, const std::string&) { o.list = true; }},
    {"--window", "N", "serve only [WindowNN]",
     [](options& o, const std::string&, const std::string& v) {
         // The number is only checked for its range here. Whether the panel has such a window is
         // not known at this point.
         o.window = static_cast<int>(parse_integer(v, "window number", 0, 9999));
     }},
    {"--port", "N", "the port to serve on (default: 8018; 0: any free port)",
     [](options& o, const std::string&, const std::string& v) {
         o.server.port = static_cast<int>(parse_integer(v, "port", 0, 65535));
     }},
    {"--listen", "ADDR", "the address to serve on (default: 127.0.0.1, this machine only)",
     [](options& o, const std::string&, const std::string& v) { o.server.listen = v; }},
    {"--palette", "FILE",
     "another panel configuration whose gauges the page's palette offers, read only (up to 16; "
     "../panel.original/panel.cfg beside the panel's folder is offered too)",
     [](options& o, const std::string& f, const std::string& v) {
         // The limit is tested before the file is read and added, so the list cannot grow past it.
         if (o.palettes.size() >= bench::MAX_PALETTES) fail(f + " is given at most " + std::to_string(bench::MAX_PALETTES) + " times");
         read_panel(v);  // one the reader can take, now rather than when the page asks
         o.palettes.emplace_back(v);
     }},
    {"--read-only", nullptr, "refuse to save the layout (the default panel is never saved)",
     [](options& o, const std::string&, const std::string&) { o.read_only = true; }},
    {"-o", "FILE", "the picture to write (render, panel: FILE.png); the configuration to write (layout)",
     [](options& o, const std::string&, const std::string& v) { o.output = v; }},
};

// Declared ahead because the command table holds their addresses, while their definitions come
// after the parser that uses the table.
int info(const options& o);
int run(const options& o);
int render(const options& o);
int panel(const options& o);
int layout(const options& o);
int serve(const options& o);

// Each command: what it takes besides its options, the options it takes (from the table
// above), what it starts from where they are not given, and what it does.
struct command_entry {
    const char* name;
    const char* positional;  // "<gauge>", "FILE", or "" for none
    // Each name here must also be a flag in OPTIONS: usage looks it up there and uses the result
    // without testing for a miss.
    std::vector<std::string_view> flags;
    // The commands give these three switches by position, so their order here must match the rows
    // of COMMANDS.
    bool draws = false;             // needs -o FILE.png
    bool cruise_by_default = false;  // starts from resources/panel/cruise.txt without --values
    bool panel_by_default = false;   // shows resources/panel/default.cfg without --panel
    int (*run)(const options&) = nullptr;
    const char* help = "";
};

// One row per command, read by parse to check the options, by usage to print them and by main to
// start the command. check is not in it, as it takes plain files and has no options; main handles
// it before parse.
const command_entry COMMANDS[] = {
    {"info", "<gauge>", {"--dir"}, false, false, false, info,
     "prints the gauge's declaration as the bench reads it from the loaded module."},
    {"run", "<gauge>", {"--dir", "--gau", "--values", "--sound", "--set", "--cycle", "--click", "--hold", "--drag"}, false,
     false, false, run,
     "starts the gauge as the simulator does (pre-initialise, one update cycle), takes the steps in order, runs one last "
     "cycle and prints the element values and the key events sent. Every mouse step is followed by one cycle."},
    {"render", "<gauge>", {"--dir", "--gau", "--values", "--sound", "--set", "--cycle", "--click", "--hold", "--drag", "--night", "-o"},
     true, true, false, render, "runs the gauge as run does and draws it, from the bitmaps of its .gau, to FILE.png."},
    {"panel", "", {"--dir", "--gau", "--panel", "--values", "--sound", "--set", "--screen", "--all-windows", "--night", "--each", "-o"},
     true, true, true, panel,
     "draws the simulator's screen (--screen, 1024x768 unless given) with the windows of a panel configuration where the "
     "simulator lays them out, each over its background bitmap, every gauge the bench has after two cycles with the same "
     "variables; a gauge it lacks is left out and each odd line of the file is warned of, once each, on stderr. Hidden "
     "windows are left out unless --all-windows."},
    {"layout", "FILE", {"--move", "--remove", "--add", "--set-window", "--add-window", "--remove-window", "--list", "-o"}, false,
     false, false, layout,
     "rewrites the lines of a panel configuration that the edits change, and only those, in the order given: with -o "
     "FILE it writes FILE (with no edits, byte for byte the input), else the configuration in place, keeping FILE.bak "
     "of it. One line per change on stdout. A gauge removed numbers the window's later gauges down by one, a window "
     "removed the later windows. --list only reads the file and lists its gauge lines."},
    {"serve", "", {"--dir", "--gau", "--panel", "--values", "--sound", "--screen", "--window", "--port", "--listen", "--read-only", "--palette"},
     false, true, true, serve,
     "shows the panel live in the browser, at http://127.0.0.1:8018/ unless --port N or --listen ADDR say otherwise, over "
     "a systems model of a piston twin, where its layout can be edited and saved (to the --panel file only). Ctrl-C stops it."},
};

// Compares string views, so the text of the flag decides and not the address of the literal.
bool takes(const command_entry& c, std::string_view flag) { return std::ranges::find(c.flags, flag) != c.flags.end(); }

// Joins names for a message: info, run and render with "or" become "info, run or render". Two
// names get only the last word between them, and a single name stands alone.
std::string joined(const std::vector<std::string>& names, const std::string& last) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : i + 1 == names.size() ? " " + last + " " : ", ") + names[i];
    return out;
}

// Splits at blanks and drops repeated ones, so wrapped can set the line breaks itself.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Items wrapped at 92 columns, each line after the first indented by `indent`.
std::string wrapped(const std::string& head, const std::vector<std::string>& items, std::size_t indent) {
    // Pads the head to the indent column so that the items line up. A head that already reaches
    // the column gets one blank instead, as it must not run into the first item.
    std::string line = head + std::string(head.size() < indent ? indent - head.size() : 1, ' ');
    std::size_t width = line.size();
    bool first = true;
    for (const std::string& item : items) {
        // The 1 is the blank before the item: at width 80 an item of 11 characters ends at 92 and
        // stays, one of 12 moves to the next line. The first item of a line is not tested, so an
        // item too long for any line is still placed and no empty line arises.
        if (!first && width + 1 + item.size() > 92) {
            line += "\n" + std::string(indent, ' ');
            width = indent;
            first = true;
        }
        if (!first) {
            line += ' ';
            ++width;
        }
        line += item;
        width += item.size();
        first = false;
    }
    return line + "\n";
}

// Builds the whole text from the two tables, so a new command or option shows up here without
// further work. Only check is written out by hand, in two places.
std::string usage() {
    std::string out = "usage:\n";
    for (const command_entry& c : COMMANDS) {
        std::vector<std::string> items;
        for (std::string_view flag : c.flags) {
            // Finds the option's row by its flag text, through the projection, to learn the name
            // of its value.
            const option_entry& s = *std::ranges::find(OPTIONS, flag, &option_entry::flag);
            items.push_back(std::string("[") + s.flag + (s.value ? std::string(" ") + s.value : "") + "]");
        }
        out += wrapped(std::string("  bench ") + c.name + (*c.positional ? " " : "") + c.positional, items, 13);
    }
    out += "  bench check FILE.gau...\n\n";
    for (const command_entry& c : COMMANDS) out += wrapped(c.name, words_of(c.help), 7);
    out += wrapped("check", words_of("reads each built module as the simulator reads it, without running its code: a 32-bit "
                                     "Windows DLL exporting Linkage and ImportTable, importing system DLLs only, its "
                                     "declaration whole through its base relocations, every bitmap it draws among its "
                                     "resources, the project's version. One line per problem, exit status 1."), 7);
    out += "\noptions:\n";
    for (const option_entry& s : OPTIONS) {
        out += wrapped(std::string("  ") + s.flag + (s.value ? std::string(" ") + s.value : ""), words_of(s.help), 28);
    }
    return out;
}

// Turns the arguments into options in three stages: the command and its positional argument, then
// the options in order, then the defaults that depend on what was given. The arguments must not be
// empty, which main makes sure of.
options parse(const std::vector<std::string>& args) {
    options o;
    const std::string& name = args[0];
    auto found = std::ranges::find(COMMANDS, std::string_view(name), &command_entry::name);
    if (found == std::end(COMMANDS)) {
        std::vector<std::string> names;
        for (const command_entry& c : COMMANDS) names.push_back(c.name);
        fail("unknown command '" + name.substr(0, 80) + "': use " + joined(names, "or"));
    }
    o.what = &*found;
    const command_entry& command = *o.what;
    std::size_t first_option = 1;
    if (*command.positional) {
        bool file = std::string_view(command.positional) == "FILE";
        // The positional argument must come straight after the command. A word that starts with a
        // dash there is taken for an option, so the message says that the name is missing.
        if (args.size() < 2 || args[1].starts_with("-")) fail(name + (file ? " needs a panel configuration FILE" : " needs a gauge name"));
        o.name = args[1];
        first_option = 2;
    }
    for (std::size_t i = first_option; i < args.size(); ++i) {
        const std::string& flag = args[i];
        auto entry = std::ranges::find(OPTIONS, std::string_view(flag), &option_entry::flag);
        if (entry == std::end(OPTIONS)) {
            if (!flag.starts_with("-")) fail("unexpected argument '" + flag.substr(0, 80) + "' (see bench --help)");
            fail("unknown option '" + flag.substr(0, 80) + "' (see bench --help)");
        }
        // A known option that this command does not take is refused with the names of those that
        // do: --night given to run is reported as an option of render and panel.
        if (!takes(command, flag)) {
            std::vector<std::string> names;
            for (const command_entry& c : COMMANDS) {
                if (takes(c, flag)) names.push_back(c.name);
            }
            fail(flag + " is an option of " + joined(names, "and") + ", not of " + name);
        }
        std::string value;
        if (entry->value) {
            if (i + 1 >= args.size()) fail(flag + " needs a value");
            // The next argument is the value even if it starts with a dash, and the step of i
            // keeps it from being read as an option. Negative numbers as in "-5,10" can therefore
            // be given.
            value = args[++i];
        }
        entry->take(o, flag, value);
    }
    // Checked after the loop because -o may stand anywhere among the options.
    if (command.draws && o.output.empty()) fail(name + " needs the picture to write: -o FILE.png");
    if (command.cruise_by_default && !o.values_given) {
        o.values_file = bench::default_values_file();
        std::vector<step> cruise = read_values(o.values_file);
        // Put in front of the steps already gathered, so that each --set on the command line still
        // overrides the default for its token. Appended, the defaults would undo it.
        o.steps.insert(o.steps.begin(), cruise.begin(), cruise.end());
    }
    // The default is read only when no --panel was given, so a missing default file does no harm
    // to a command that names its own.
    if (command.panel_by_default && !o.layout) o.layout = read_panel(bench::default_panel_file());
    return o;
}

// ---- Running gauges ----

std::filesystem::path gau_file(const options& o, const std::string& gauge) {
    fs::path file = o.gau_dir / (gauge + ".gau");
    // An error in the lookup is treated as an absent file, so the message below is given in place
    // of a filesystem exception.
    std::error_code ignored;
    if (!fs::is_regular_file(file, ignored)) {
        fail("no " + gauge + ".gau in " + o.gau_dir.string() +
             ": run make (it fills dist/gauges), or name the directory with --gau DIR or $GAUGE_RESOURCE_DIR");
    }
    return file;
}

// A point of a mouse step must lie on the gauge, whose size is its background's.
void check_on_gauge(pixel_point p, bench::extent size) {
    // Only the first point of a step is passed in by run_gauge, since a drag may go on outside the
    // gauge.
    if (!size.contains(p)) {
        fail("point " + std::to_string(p.x) + "," + std::to_string(p.y) + " is outside the gauge: it is " +
             std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels, from 0,0 at its top-left corner to " +
             std::to_string(size.width - 1) + "," + std::to_string(size.height - 1));
    }
}

// A token value holds either a 32-bit word, from 0x..., or a number. When the word is present it
// decides, and the number is left unused.
void apply_set(bench::panel_system& host, const step& s) {
    if (s.value.word) host.variables().set_word(s.value.token, *s.value.word);
    else host.variables().set_number(s.value.token, s.value.number);
}

// As the simulator starts a gauge: the variables set first, pre-initialise, one cycle;
// then the steps, each mouse step followed by a cycle; then one last cycle.
void run_steps(bench::panel_system& host, bench::gauge_instance& gauge, const std::vector<step>& steps) {
    // Sets at the head of the list are applied before initialize, so the gauge already sees them
    // when it starts. The index is kept for the loop below, which goes on from the first step that
    // is not a set.
    std::size_t next = 0;
    while (next < steps.size() && steps[next].what == step::set) apply_set(host, steps[next++]);
    gauge.initialize();
    gauge.update_cycle();
    for (; next < steps.size(); ++next) {
        const step& s = steps[next];
        switch (s.what) {
        // Goes straight to the next step without a cycle, so a group of sets takes effect together
        // at the next update.
        case step::set: apply_set(host, s); continue;
        case step::cycle: break;
        case step::click: gauge.click(s.points.front()); break;
        case step::hold: gauge.hold(s.points.front(), s.repeats); break;
        case step::drag: gauge.drag(s.points); break;
        }
        gauge.update_cycle();
    }
    // Lets sets at the end of the list reach the gauge, as they have no cycle of their own.
    gauge.update_cycle();
}

bench::view view_of(const options& o) { return o.night ? bench::view::night : bench::view::day; }

// Arranges the layout into windows and placed gauges, draws each module once into a picture, then
// composes those pictures window by window into one screen. Missing gauges do not stop it or
// change the exit status: they are reported and, where they have an outline, drawn as one.
int panel(const options& o) {
    bench::check_picture_path(o.output);
    // Safe to dereference without a test because the panel command has panel_by_default set, so
    // parse has filled the layout.
    const bench::panel_config& layout = *o.layout;
    bench::panel_system host;
    bench::gauge_loader loader(o.dir, o.gau_dir, host, std::cerr);
    // Backgrounds are looked for in the panel file's own folder. The path is made absolute first,
    // as a bare "panel.cfg" has an empty parent.
    bench::background_cache backgrounds(o.panel ? fs::absolute(*o.panel).parent_path() : bench::default_panel_file().parent_path());
    bench::panel_scene scene = bench::arrange_panel(layout, loader, backgrounds, o.screen);

    // Each module the layout names is drawn once, for every line that names it.
    std::map<const bench::gauge_module*, bench::picture> pictures;
    for (const bench::placed_gauge& g : scene.gauges) {
        if (pictures.contains(g.module)) continue;
        bench::gauge_instance gauge(*g.module->module, host);
        // The panel command takes no --cycle and no mouse option, so its steps are all sets: each
        // gauge gets the same values and two cycles, one after initialize and one at the end.
        run_steps(host, gauge, o.steps);
        pictures.emplace(g.module, g.module->drawer->draw(gauge, view_of(o)));
        // Killed only after its picture is drawn, and before the next gauge starts on the same
        // host.
        gauge.kill();
    }
    // A panel of other gauges is drawn with their outlines; a bench with no gauges at all is not set up.
    if (pictures.empty() && !scene.missing.empty()) {
        std::error_code ignored;
        // A folder that cannot be opened gives an empty range, for which none_of is true, so a
        // wrong directory gets the same message as an empty one.
        bool no_gau = std::none_of(fs::directory_iterator(o.gau_dir, ignored), {},
                                   [](const auto& entry) { return bench::lower_ascii(entry.path().extension().string()) == ".gau"; });
        if (no_gau) {
            fail("no gauge of " + layout.where + " could be drawn: no .gau files in " + o.gau_dir.string() +
                 "; run make, or name the directories with --dir and --gau");
        }
    }
    std::set<std::string> said;
    for (const bench::config_warning& w : scene.warnings) {
        // insert reports whether the text is new, so a warning that comes up several times is
        // printed once.
        if (said.insert(w.text()).second) std::cerr << "bench: warning: " << w.text() << "\n";
    }
    for (const bench::missing_gauge& m : scene.missing) {
        std::string line = "bench: " + m.name + " (" + layout.where + ":" + std::to_string(m.line) + ") is missing and left out: " + m.reason;
        // An unreadable gauge gets no line here. The line number is part of the text, so a gauge
        // missing on two lines is reported for each.
        if (!m.unreadable && said.insert(line).second) std::cerr << line << "\n";
    }
    // Written only once every gauge has been drawn: a gauge that fails leaves no pictures.
    if (!o.each.empty()) {
        // Every path is checked in a loop of its own before the first file is written, so a
        // refused name does not leave some pictures written and others not.
        for (const auto& [module, picture] : pictures) bench::check_picture_path(o.each / (module->file + ".png"));
        for (const auto& [module, picture] : pictures) picture.write_png(o.each / (module->file + ".png"));
    }
    std::vector<bench::screen_window> windows;
    std::vector<std::size_t> order(scene.windows.size());
    // Turns each window's place in the drawing order into a list of window indexes in that order:
    // windows with orders 2, 0, 1 give 1, 2, 0. This needs the orders to be 0 to n-1 with none
    // used twice, as they index the list directly.
    for (std::size_t i = 0; i < order.size(); ++i) order[static_cast<std::size_t>(scene.windows[i].place.order)] = i;
    for (std::size_t i : order) {
        const bench::window_scene& w = scene.windows[i];
        if (!w.place.visible && !o.all_windows) continue;
        // The scene's windows and the layout's windows run in parallel, so the same index gives
        // the background colour. The background image is only borrowed from the scene, which must
        // outlive the composing below.
        bench::screen_window s{.rect = w.place.rect, .units = w.place.units,
                               .background = w.background ? w.background->image.get() : nullptr,
                               .fill = layout.windows[i].background_color};
        for (const bench::placed_gauge& g : scene.gauges) {
            // Takes a pointer into the map of pictures. Map entries do not move, and nothing is
            // added after the drawing loop; at() finds each module because that loop went over the
            // same gauges.
            if (g.window == w.place.number) s.gauges.push_back({&pictures.at(g.module), g.box});
        }
        for (const bench::missing_gauge& m : scene.missing) {
            if (auto box = m.outline(); box && m.window == w.place.number) s.outlines.push_back({*box, m.name});
        }
        windows.push_back(std::move(s));
    }
    // The windows are passed in drawing order, sorted above, so the order in which they overlap is
    // settled before this call.
    bench::picture whole = bench::compose_screen(o.screen, windows, view_of(o));
    whole.write_png(o.output);
    std::cout << "wrote " << o.output.string() << " (" << bench::count_of(scene.gauges.size(), "gauge") << ", "
              << scene.missing.size() << " missing, " << whole.width() << " x " << whole.height() << ")\n";
    return 0;
}

// "at 140,170 size 120x120", "at 28,64 160 wide", "at 720,200 its own size".
std::string place_text(const bench::listed_gauge& g) {
    std::string out = "at " + std::to_string(g.x) + "," + std::to_string(g.y);
    if (g.width && g.height) return out + " size " + std::to_string(*g.width) + "x" + std::to_string(*g.height);
    if (g.width) return out + " " + std::to_string(*g.width) + " wide";
    if (g.height) return out + " " + std::to_string(*g.height) + " high";
    return out + " its own size";
}

// Only reads the file, so edits or an output given along with --list are refused rather than
// ignored. The list goes to stdout and the warnings to stderr, so the list can be piped on its
// own.
int list_gauges(const options& o) {
    if (!o.edits.empty() || !o.output.empty()) fail("--list only reads " + o.name + ": give it without edits or -o");
    bench::panel_config config = read_panel(o.name);
    for (const bench::listed_gauge& g : bench::list_gauges(config)) {
        // The same number may occur for a normal and a virtual cockpit window, so the section name
        // is built from both.
        std::cout << "line " << g.line << " [" << bench::numbered_key(g.virtual_cockpit ? "Vcockpit" : "Window", g.window) << "] "
                  << g.key << ": " << g.name() << " " << place_text(g) << "\n";
    }
    for (const bench::config_warning& w : config.warnings) std::cerr << "bench: warning: " << w.text() << "\n";
    return 0;
}

// Applies all edits to a document in memory and writes once at the end, so an edit that fails
// leaves the file untouched. Each edit sees the numbering left by those before it: after --remove
// 0:gauge02, a --move of 0:gauge02 acts on what was gauge03.
int layout(const options& o) {
    if (o.list) return list_gauges(o);
    bench::panel_document document(read_panel(o.name));
    for (const layout_edit& e : o.edits) {
        try {
            switch (e.what) {
            case layout_edit::move: document.move(e.window, e.key, e.numbers); break;
            case layout_edit::remove: document.remove(e.window, e.key); break;
            case layout_edit::add: document.add(e.window, e.name, e.numbers); break;
            case layout_edit::set_window:
                // A value of blanks alone counts as empty and clears the key.
                if (bench::trim_blanks(e.value).empty()) document.clear_window_key(e.window, e.key);
                else document.set_window_key(e.window, e.key, e.value);
                break;
            case layout_edit::add_window: document.add_window(e.name); break;
            case layout_edit::remove_window: document.remove_window(e.window); break;
            }
        } catch (const bench::panel_edit_error& error) {
            fail(e.flag + " " + e.text.substr(0, 80) + ": " + error.what());
        }
    }
    std::error_code error;
    // An -o that leads to the input file by another path or a link counts as in place, so it is
    // saved as an edit of that file. If the output does not exist yet, equivalent gives false and
    // the error is not looked at.
    bool in_place = o.output.empty() || fs::equivalent(o.output, o.name, error);
    std::vector<bench::line_change> changes = document.changes();
    bench::file_write_report written;
    try {
        // Only a regular file is written (a device, a pipe, a socket is refused, never opened
        // for writing), through a symbolic link to one; never a read-only one.
        if (!in_place) {
            if (fs::is_directory(o.output, error)) fail("-o " + o.output.string() + " is a directory: name the file to write");
            // Written even when there are no changes, so that the named output exists after each
            // successful run. In place, an unchanged document is not written at all.
            written = bench::write_file_atomically(o.output, document.text());
        } else if (!changes.empty()) {
            written = document.save(o.name);
        }
    } catch (const bench::panel_changed_error& e) {
        // A file that changed since it was read and one that cannot be written both end as a usage
        // error, before any change is listed on stdout.
        fail(e.what());
    } catch (const bench::panel_write_error& e) {
        fail(e.what());
    }
    // Printed only after the write has succeeded, so the listed changes are ones that were made.
    for (const bench::line_change& c : changes) std::cout << c.text() << "\n";
    for (const std::string& note : written.notes) std::cerr << "bench: " << note << "\n";
    if (changes.empty() && in_place) std::cerr << "bench: no edits: " << o.name << " is left as it is\n";
    return 0;
}

// Hands the parsed options over as settings. The panel is writable only when it was named with
// --panel and --read-only is absent; the default panel is shown but not saved. The values go along
// as a file path and not as steps, and the result of the server becomes the exit status.
int serve(const options& o) {
    bench::serve_settings s{.panel_file = o.panel.value_or(bench::default_panel_file()), .layout = *o.layout,
                            .writable = o.panel && !o.read_only, .module_dir = o.dir, .gau_dir = o.gau_dir,
                            .values_file = o.values_file, .window = o.window, .screen = o.screen, .palettes = o.palettes,
                            .server = o.server};
    return bench::serve(std::move(s));
}

int info(const options& o) {
    // Declared before the module, which is loaded against it, so that it is destroyed last.
    bench::panel_system host;
    auto module = bench::loaded_module::load(o.dir, o.name, host);
    // The declaration is read straight from the loaded module. No gauge instance is made and no
    // cycle is run.
    std::cout << bench::describe_declaration(*module);
    return 0;
}

// run and render: the gauge through its steps, then its element values or its picture.
int run_gauge(const options& o, bool draw) {
    // Tested first, so that an unusable output path is reported before the gauge is loaded and
    // run.
    if (draw) bench::check_picture_path(o.output);
    bench::panel_system host;
    auto module = bench::loaded_module::load(o.dir, o.name, host);
    bool clicks = std::any_of(o.steps.begin(), o.steps.end(), [](const step& s) { return s.what != step::set && s.what != step::cycle; });
    std::optional<bench::bitmap_set> bitmaps;
    // The bitmaps are needed to draw and to find the gauge's size for mouse points. A run with
    // neither leaves them unset and does not ask for the .gau file.
    if (draw || clicks) bitmaps.emplace(bench::bitmap_set::from_module_file(gau_file(o, o.name)));
    if (clicks) {
        bench::extent size = bench::size_of_gauge(module->gauge(), *bitmaps);
        // A drag may leave the gauge once the button is down; it must start on it.
        for (const step& s : o.steps) {
            if (!s.points.empty()) check_on_gauge(s.points.front(), size);
        }
    }
    bench::gauge_instance gauge(*module, host);
    run_steps(host, gauge, o.steps);
    if (draw) {
        // The bitmaps are certain to be there, as the draw flag made them load above.
        bench::renderer renderer(*bitmaps, std::cerr);
        bench::picture picture = renderer.draw(gauge, view_of(o));
        picture.write_png(o.output);
        std::cout << "wrote " << o.output.string() << " (" << o.name << ", " << picture.width() << " x " << picture.height() << ")\n";
    } else {
        std::cout << "gauge " << o.name << "\n" << bench::describe_state(gauge) << bench::describe_key_events(host);
    }
    // Comes after the picture or the printed state, both of which still read the gauge.
    gauge.kill();
    return 0;
}

int run(const options& o) { return run_gauge(o, false); }
int render(const options& o) { return run_gauge(o, true); }

}  // namespace

// Returns what the command returns, or 2 when the arguments are missing or an error reaches this
// level. Both handlers print one line to stderr and fall through to the last return.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << usage();
        return 2;
    }
    // Looked for only as the first argument; after a command, --help is refused by parse like any
    // other unknown option. Help that was asked for goes to stdout with status 0, while the same
    // text for an empty command line goes to stderr with status 2.
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << usage();
        return 0;
    }
    try {
        // check takes only files, any number of them: it has no options to share.
        if (args[0] == "check") return bench::check_command({argv + 2, argv + argc});
        options o = parse(args);
        // The command was found in the table by parse, which sets the pointer on each path that
        // returns.
        return o.what->run(o);
    } catch (const usage_error& e) {
        std::cerr << "bench: " << e.message << "\n";
    } catch (const std::exception& e) {  // load, render and picture errors carry their own message
        std::cerr << "bench: " << e.what() << "\n";
    }
    return 2;
}
