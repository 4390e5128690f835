/*
 * Turns the command line into an options object the chosen command can run from, and prints the
 * help from the same two tables. OPTIONS gives each flag its help and a handler that stores the
 * parsed value; COMMANDS names the flags a command accepts, its function and the defaults it
 * wants. parse picks the command, runs the handlers from left to right, so that sets, cycles and
 * mouse actions gather in options::steps in the order typed, and only then fills in what was not
 * given. Bad input leaves through fail, which throws usage_error, so no half-filled options are
 * returned.
 */
#include "bench/cli/command_line.h"

#include "bench/cli/default_paths.h"
#include "bench/core/platform.h"
#include "bench/core/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>

namespace bench::cli {

namespace fs = std::filesystem;

// Always throws, so the callers carry on after it without a return: the code behind a failed test
// may rely on the test having passed. A version that returned would let read_values and read_panel
// run off their end without a value.
void fail(const std::string& message) { throw usage_error{message}; }

// Reads a whole decimal number and refuses anything left over: "12x" stops at the x, and a lone
// "-" stops at its first character. Both bounds are inclusive. The text is cut to 80 characters in
// the messages, so a huge argument cannot flood the terminal.
int64_t parse_integer(const std::string& text, const std::string& what, int64_t lowest, int64_t highest) {
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // Two cases strtoll lets through have to be caught by hand: empty text converts to 0 with end
    // already at the terminator, and leading blanks are skipped, so " 5" would read as 5.
    if (text.empty() || *end != '\0' || std::isspace(static_cast<unsigned char>(text.front()))) {
        fail("malformed " + what + " '" + text.substr(0, 80) + "': expected a whole number");
    }
    // On overflow strtoll returns the nearest long long limit, which could lie inside bounds as
    // wide as the type itself; hence the ERANGE test beside the two comparisons.
    if (errno == ERANGE || value < lowest || value > highest) {
        fail(what + " " + text.substr(0, 80) + " is out of range: it must be " + std::to_string(lowest) + " to " +
             std::to_string(highest));
    }
    return value;
}

namespace {

// Splits at the first comma, so "10,20" gives 10 and 20, while "10,20,5" leaves "20,5" for y,
// which parse_integer refuses. No bounds are passed here: the ones in parse_integer's declaration
// apply, and they must fit int32_t for the casts to keep the value.
pixel_point parse_point(const std::string& text) {
    auto comma = text.find(',');
    if (comma == std::string::npos) fail("malformed point '" + text.substr(0, 80) + "': expected X,Y");
    return {static_cast<int32_t>(parse_integer(text.substr(0, comma), "x coordinate")),
            static_cast<int32_t>(parse_integer(text.substr(comma + 1), "y coordinate"))};
}

// One set step for each value, in the order of the file, so that a values file acts on the steps
// just as the same number of --set options would.
std::vector<step> value_steps(const std::vector<bench::token_value>& values) {
    std::vector<step> steps;
    for (const bench::token_value& v : values) steps.push_back({.what = step::set, .value = v});
    return steps;
}

// Turns the reader's values_error into a usage_error, so a bad values file is reported the same
// way as a bad option.
std::vector<step> read_values(const fs::path& file) {
    try {
        return value_steps(bench::read_values_file(file));
    } catch (const bench::values_error& e) {
        fail(e.what());
    }
}

// Reads the two to four numbers of a gauge's place and size. "10,20,150" gives x 10, y 20 and
// width 150, and leaves height at the default gauge_numbers has for it. A position may be
// negative, a size must be at least 1, and an empty field between commas, as in "10,,150", fails
// in parse_integer.
bench::gauge_numbers parse_numbers(const std::string& flag, const std::string& text) {
    std::vector<std::string> f;
    std::stringstream in(text);
    for (std::string field; std::getline(in, field, ',');) f.push_back(field);
    if (f.size() < 2 || f.size() > 4)
        fail("malformed " + flag + " numbers '" + text.substr(0, 80) + "': expected X,Y[,WIDTH[,HEIGHT]]");
    // The casts to int32_t below rely on this limit fitting the type; raising it beyond that would
    // cut numbers off silently.
    constexpr int64_t M = bench::MAX_CONFIG_NUMBER;
    bench::gauge_numbers n{.x = static_cast<int32_t>(parse_integer(f[0], "x", -M, M)),
                           .y = static_cast<int32_t>(parse_integer(f[1], "y", -M, M))};
    if (f.size() > 2) n.width = static_cast<int32_t>(parse_integer(f[2], "width", 1, M));
    if (f.size() > 3) n.height = static_cast<int32_t>(parse_integer(f[3], "height", 1, M));
    return n;
}

// Takes an edit's text apart without looking at any configuration: whether the window or the key
// exists is not asked here. "--move 2:gauge05=10,20,150" becomes window 2, key gauge05, x 10, y
// 20, width 150. The flag and the text are kept as typed beside the parsed parts.
layout_edit parse_edit(const std::string& flag, const std::string& text) {
    static const std::map<std::string, std::pair<layout_edit::kind, const char*>> EDITS = {
        {"--move", {layout_edit::move, "N:gaugeMM=X,Y[,WIDTH[,HEIGHT]]"}},
        {"--remove", {layout_edit::remove, "N:gaugeMM"}},
        {"--add", {layout_edit::add, "N:FILE!GAUGE,X,Y[,WIDTH[,HEIGHT]]"}},
        {"--set-window", {layout_edit::set_window, "N:KEY=VALUE, or N:KEY= to clear it"}},
        {"--add-window", {layout_edit::add_window, "TITLE"}},
        {"--remove-window", {layout_edit::remove_window, "N"}},
    };
    // at throws std::out_of_range for a flag the map lacks, so an option whose handler calls
    // parse_edit needs a row here as well as in OPTIONS.
    const auto& [what, shape] = EDITS.at(flag);
    layout_edit e{.what = what, .flag = flag, .text = text};
    // The whole text is the title, so this has to come before the search for a colon: "Radios:
    // left" is one title, not a window number and a rest.
    if (what == layout_edit::add_window) {
        e.name = text;
        return e;
    }
    if (what == layout_edit::remove_window) {
        e.window = static_cast<int>(parse_integer(text, "window number", 0, 9999));
        return e;
    }
    // The four remaining edits all begin with a window number and a colon. Only the first colon
    // counts, so the part after it may contain others.
    auto colon = text.find(':');
    if (colon == std::string::npos) fail("malformed " + flag + " '" + text.substr(0, 80) + "': expected " + shape);
    e.window = static_cast<int>(parse_integer(text.substr(0, colon), "window number", 0, 9999));
    std::string rest = text.substr(colon + 1);
    if (what == layout_edit::remove) {
        e.key = rest;
    } else if (what == layout_edit::move || what == layout_edit::set_window) {
        // Split at the first equals sign, so a value may itself contain one. For --set-window
        // nothing after the sign is valid too: "3:ident=" gives key ident and an empty value, the
        // form that clears the key. For --move the same emptiness fails, since parse_numbers wants
        // at least two fields.
        auto equals = rest.find('=');
        if (equals == std::string::npos) fail("malformed " + flag + " '" + text.substr(0, 80) + "': expected " + shape);
        e.key = rest.substr(0, equals);
        if (what == layout_edit::move) e.numbers = parse_numbers(flag, rest.substr(equals + 1));
        else e.value = rest.substr(equals + 1);
    } else {
        // What remains is --add: the name runs to the first comma and the numbers follow, so
        // "0:File!Gauge,10,20" gives the name "File!Gauge", x 10 and y 20.
        auto comma = rest.find(',');
        if (comma == std::string::npos) fail("malformed " + flag + " '" + text.substr(0, 80) + "': expected " + shape);
        e.name = rest.substr(0, comma);
        e.numbers = parse_numbers(flag, rest.substr(comma + 1));
    }
    return e;
}

// A directory an option names must be one.
fs::path existing_directory(const std::string& flag, const std::string& value) {
    // The status is asked for once, without exceptions, and both tests use that one answer. It
    // follows links, so a link to a directory passes. A path whose status cannot be read counts as
    // not existing and gets the first message.
    fs::path dir = bench::path_from_text(value);
    std::error_code error;
    auto status = fs::status(dir, error);
    if (!fs::exists(status)) fail(flag + " " + value + ": no such directory");
    if (!fs::is_directory(status)) fail(flag + " " + value + " is not a directory: name the directory");
    return dir;
}

// What the help says of the defaults, as this build finds them (default_paths.h).
#if defined(_WIN32)
constexpr const char* DIR_HELP =
    "where the gauge modules (.gau) are (default: ..\\Gauges beside bench.exe's folder, or $GAUGE_DIR)";
constexpr const char* GAU_HELP =
    "where the .gau files are whose bitmaps give the gauge's size (default: --dir's folder)";
constexpr const char* PANEL_HELP = "a panel configuration (default: ..\\panel\\panel.cfg beside bench.exe's folder)";
constexpr const char* VALUES_HELP =
    "token values to set first, one TOKEN=VALUE a line, # starts a comment (run starts from all 0)";
constexpr const char* SOUND_HELP =
    "a directory holding a GaugeSound.dll the gauges bind instead of the one beside bench.exe";
// The file the --sound handler requires in the directory it is given; SOUND_WHERE below appears
// only in the message when it is missing.
constexpr const char* SOUND_FILE = "GaugeSound.dll";
constexpr const char* SOUND_WHERE = "the release's Preview folder";
constexpr const char* RELEASE_PANEL_HELP = "the panel folder to install (default: ..\\panel beside bench.exe's folder)";
#else
constexpr const char* DIR_HELP = "where the gauge modules are (default: the build's gauges directory, or $GAUGE_DIR)";
constexpr const char* GAU_HELP =
    "where the built .gau files are, whose bitmaps are drawn and whose background gives the gauge's size "
    "(default: $GAUGE_RESOURCE_DIR, or dist/gauges beside the build tree)";
constexpr const char* PANEL_HELP =
    "a panel configuration (default: every gauge laid out like a piston twin's panel, resources/panel/default.cfg)";
constexpr const char* VALUES_HELP =
    "token values to set first, one TOKEN=VALUE a line, # starts a comment (render, panel and serve start from "
    "resources/panel/cruise.txt, a piston twin in cruise, unless this names another file; run from all 0)";
constexpr const char* SOUND_HELP = "a directory holding the GaugeSound stand-in the gauges may bind";
constexpr const char* SOUND_FILE = "GaugeSound.so";
constexpr const char* SOUND_WHERE = "build/native/sound/present";
constexpr const char* RELEASE_PANEL_HELP =
    "the panel folder to install (default: the release's, resources/release/panel)";
#endif

}  // namespace

// Reports a configuration the reader refuses as a usage_error. It stands outside the unnamed
// namespace, so other sources can call it; in this one it serves --panel, --palette and the
// default panel.
bench::panel_config read_panel(const fs::path& file) {
    try {
        return bench::read_panel_config(file);
    } catch (const bench::panel_config_error& e) {
        fail(e.what());
    }
}

namespace {

// One option of the command line. The handler is a plain function pointer, so the lambdas in the
// table can capture nothing and must put all they learn into the options they are passed. A switch
// has a null value name; its handler is called with an empty value.
struct option_entry {
    const char* flag;
    const char* value;  // its value's name in the usage; none for a switch
    const char* help;
    void (*take)(options&, const std::string& flag, const std::string& value);
};

// The help lists the options in this order. Every flag named in COMMANDS needs a row here, because
// usage follows the lookup without testing it. A row whose flag no available command names is left
// out of the help and refused by parse as unknown.
const option_entry OPTIONS[] = {
    {"--dir", "DIR", DIR_HELP,
     [](options& o, const std::string& f, const std::string& v) { o.dir = existing_directory(f, v); }},
    {"--gau", "DIR", GAU_HELP,
     [](options& o, const std::string& f, const std::string& v) { o.gau_dir = existing_directory(f, v); }},
    {"--panel", "FILE", PANEL_HELP,
     [](options& o, const std::string&, const std::string& v) {
         o.panel = bench::path_from_text(v);
         // Read while parsing, so a bad configuration stops the command before it starts. Given
         // twice, the last --panel wins, both as path and as layout.
         o.layout = read_panel(*o.panel);
     }},
    {"--values", "FILE", VALUES_HELP,
     [](options& o, const std::string&, const std::string& v) {
         o.values_file = bench::path_from_text(v);
         std::vector<step> values = read_values(o.values_file);
         // Appended where the option stands, so order matters: a --set before --values is
         // overwritten when the file names the same token, a --set after it overrides the file. A
         // second --values adds its steps behind the first, while values_file keeps only the last
         // path.
         o.steps.insert(o.steps.end(), values.begin(), values.end());
         // Remembered apart from the steps, because a values file with no entries adds none and
         // must still keep the default cruise values out.
         o.values_given = true;
     }},
    {"--sound", "DIR", SOUND_HELP,
     [](options& o, const std::string& f, const std::string& v) {
         fs::path dir = existing_directory(f, v);
         std::error_code error;
         if (!fs::is_regular_file(dir / SOUND_FILE, error)) {
             fail("--sound " + v + " holds no " + SOUND_FILE + ": name the directory of the stand-in (" + SOUND_WHERE +
                  ")");
         }
#if !defined(_WIN32)
         // Changes the environment of the whole process, replacing a value it inherited (the final
         // 1), and does so during parsing, before a command's function gets these options.
         setenv("GAUGE_LIBRARY_PATH", dir.c_str(), 1);
#endif
         o.sound_dir = dir;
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
         // Split at the last comma, since the point has one of its own: "10,20,5" gives the point
         // "10,20" and 5 repeats. With the count forgotten, "10,20" reads as point "10" and count
         // 20, and parse_point then refuses the point for lack of a comma.
         auto last = v.rfind(',');
         if (last == std::string::npos) fail("malformed hold '" + v.substr(0, 80) + "': expected X,Y,N");
         int64_t repeats = parse_integer(v.substr(last + 1), "repeat count", 0, 10000);
         o.steps.push_back(
             {.what = step::hold, .points = {parse_point(v.substr(0, last))}, .repeats = static_cast<int>(repeats)});
     }},
    {"--drag", "X,Y:X,Y...", "the left button pressed at the first point and moved through the rest",
     [](options& o, const std::string&, const std::string& v) {
         step s{.what = step::drag};
         // The loop runs even when start equals the length, so empty text or a trailing colon
         // yields an empty point, which parse_point refuses instead of it being dropped. For
         // "1,2:3,4" the first pass takes "1,2" and sets start to 4, the second takes "3,4". There
         // colon is npos, and substr cuts the oversized length at the end of the text.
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
         if (!s)
             fail("malformed screen '" + v.substr(0, 80) +
                  "': expected WIDTHxHEIGHT, 1 to 8192 pixels a side (1024x768)");
         o.screen = *s;
     }},
    {"--all-windows", nullptr, "draw the windows that start hidden (visible=0) too",
     [](options& o, const std::string&, const std::string&) { o.all_windows = true; }},
    {"--night", nullptr, "the night view: only luminous elements stay lit",
     [](options& o, const std::string&, const std::string&) { o.night = true; }},
    {"--each", "DIR", "also write DIR/<Gauge>.png for every gauge drawn",
     [](options& o, const std::string& f, const std::string& v) {
         std::error_code error;
         o.each = bench::path_from_text(v);
         if (!fs::is_directory(o.each, error)) fail(f + " " + v + " is not a directory: name an existing one");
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
    {"--aircraft", "DIR", "the aircraft's folder, the one that holds its panel folder",
     [](options& o, const std::string& f, const std::string& v) { o.aircraft = existing_directory(f, v); }},
    {"--from", "DIR", RELEASE_PANEL_HELP,
     [](options& o, const std::string& f, const std::string& v) { o.release_panel = existing_directory(f, v); }},
    {"--undo", nullptr, "put the aircraft's own panel back from panel.original, as it was before the install",
     [](options& o, const std::string&, const std::string&) { o.undo = true; }},
    {"--force", nullptr, "undo even though the installed panel was changed since, keeping it as panel.edited",
     [](options& o, const std::string&, const std::string&) { o.force = true; }},
    {"--window", "N", "serve only [WindowNN]",
     [](options& o, const std::string&, const std::string& v) {
         // The same range as the window numbers of the edit options, 0 included.
         o.window = static_cast<int>(parse_integer(v, "window number", 0, 9999));
     }},
    {"--port", "N", "the port to serve on (default: 8018; 0: any free port)",
     [](options& o, const std::string&, const std::string& v) {
         o.server.port = static_cast<int>(parse_integer(v, "port", 0, 65535));
     }},
    {"--listen", "ADDR", "the address to serve on (default: 127.0.0.1, this machine only)",
     [](options& o, const std::string&, const std::string& v) { o.server.listen = v; }},
    {"--allow-host", "NAME",
     "a host name the server answers to besides this machine's own addresses and localhost (a name of this machine "
     "on the network; repeatable)",
     [](options& o, const std::string& f, const std::string& v) {
#if BENCH_DRAWS_PICTURES
         if (auto problem = web::host_name_problem(v)) fail(f + " " + v + ": " + *problem);
#else
         (void)f;  // this bench does not serve
#endif
         o.server.allowed_hosts.push_back(v);
     }},
    {"--palette", "FILE",
     "another panel configuration whose gauges the page's palette offers, read only (up to 16; "
     "../panel.original/panel.cfg beside the panel's folder is offered too)",
     [](options& o, const std::string& f, const std::string& v) {
         // Tested before the file is added, so exactly MAX_PALETTES files are accepted and the
         // next one is refused.
         if (o.palettes.size() >= MAX_PALETTES)
             fail(f + " is given at most " + std::to_string(MAX_PALETTES) + " times");
         fs::path file = bench::path_from_text(v);
         read_panel(file);  // one the reader can take, now rather than when the page asks
         o.palettes.push_back(file);
     }},
    {"--open", nullptr, "open the page in the default browser once it is served",
     [](options& o, const std::string&, const std::string&) { o.open = true; }},
    {"--read-only", nullptr, "refuse to save the layout (the default panel is never saved)",
     [](options& o, const std::string&, const std::string&) { o.read_only = true; }},
    {"-o", "FILE",
     "the picture to write (render, panel: FILE.png); the configuration to write (layout); the catalogue's folder "
     "(catalogue)",
     [](options& o, const std::string&, const std::string& v) { o.output = bench::path_from_text(v); }},
};

#if !BENCH_DRAWS_PICTURES
// The Linux bench's: they draw with Cairo, which this build has not.
constexpr command_body render = nullptr, panel = nullptr, catalogue = nullptr;
#endif

// clang-format off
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
    {"install", "", {"--aircraft", "--from", "--undo", "--force"}, false, false, false, install,
     "puts the release's panel into an aircraft: its panel folder kept as panel.original, the release's panel folder "
     "copied in its place, the original panel.cfg's [VcockpitNN] sections and the [Views] lines that still hold carried "
     "into the new one, and the six flight instruments' holes filled with the original main window's gauges whose names "
     "say what they are. With --undo it puts panel.original back, byte for byte, and refuses while the installed panel "
     "was changed since, unless --force. A failure half-way leaves the aircraft's folder as it was."},
    {"serve", "", {"--dir", "--gau", "--panel", "--values", "--sound", "--screen", "--window", "--port", "--listen", "--allow-host", "--read-only", "--palette", "--open"},
     false, true, true, serve,
     "shows the panel live in the browser, at http://127.0.0.1:8018/ unless --port N or --listen ADDR say otherwise, over "
     "a systems model of a piston twin, where its layout can be edited and saved (to the --panel file only). Ctrl-C stops it."},
    {"catalogue", "", {"--dir", "--gau", "-o"}, false, false, false, catalogue,
     "writes the release's catalogue of the gauges, OUT/index.html and OUT/catalogue.md, made from the modules themselves: "
     "each gauge's pictures by day and at night (drawn first by bench panel --each into OUT/pictures/day and "
     "OUT/pictures/night), its size, the panel.cfg line to copy, the token variables it reads, each control with its "
     "cursor and the key event a click sends (found by clicking it), and its tooltip."},
};
// clang-format on

bool takes(const command_entry& c, std::string_view flag) { return std::ranges::find(c.flags, flag) != c.flags.end(); }

// Builds a list for a sentence: with "or", three names give "a, b or c", two give "a or b", one
// stands alone and none gives empty text.
std::string joined(const std::vector<std::string>& names, const std::string& last) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " " + last + " " : ", ") + names[i];
    return out;
}

// Splits at any run of whitespace, so the spacing and line breaks of the help texts in the tables
// have no effect on what wrapped prints.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Items wrapped at 92 columns, each line after the first indented by `indent`.
std::string wrapped(const std::string& head, const std::vector<std::string>& items, std::size_t indent) {
    // Pads the head to the indent, or adds a single space when it is already that long. "  --add
    // N:FILE!GAUGE,X,Y[,W[,H]]" has 32 characters against an indent of 28, so its help starts
    // after 33, and only the following lines line up at 28.
    std::string line = head + std::string(head.size() < indent ? indent - head.size() : 1, ' ');
    // Counts the characters since the last line break, not those of the whole text; it has to be
    // reset wherever a break is added.
    std::size_t width = line.size();
    bool first = true;
    for (const std::string& item : items) {
        // The 1 is the space that would go before the item: at width 80 an item of 11 characters
        // fills the line to 92 and stays, one of 12 moves to the next. An item is never split, and
        // testing first keeps one too long for any line from producing a blank line before it.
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

// The commands this build has, and the options they take.
bool available(const command_entry& c) { return c.run != nullptr; }

// Whether some command of this build accepts the option. Where render and panel are null, --night
// disappears from the help and is unknown to parse, while -o stays because layout takes it.
bool taken_here(const option_entry& s) {
    return std::ranges::any_of(COMMANDS, [&](const command_entry& c) { return available(c) && takes(c, s.flag); });
}

// check is added by hand, since it has no row in COMMANDS; being last, it is the name joined puts
// after the "and".
std::vector<std::string> available_names() {
    std::vector<std::string> names;
    for (const command_entry& c : COMMANDS) {
        if (available(c)) names.push_back(c.name);
    }
    names.push_back("check");
    return names;
}

}  // namespace

// Builds the whole help from the tables: a synopsis for each command, then what each does, then
// the options. A new row in COMMANDS or OPTIONS therefore shows up without a change here, but
// check, which has no row, has its texts written out below.
std::string usage() {
    std::string out = "usage:\n";
    for (const command_entry& c : COMMANDS) {
        if (!available(c)) continue;
        std::vector<std::string> items;
        for (std::string_view flag : c.flags) {
            // The result is used without comparing it to the end of the table, so a flag listed in
            // COMMANDS but absent from OPTIONS would be read from beyond the array.
            const option_entry& s = *std::ranges::find(OPTIONS, flag, &option_entry::flag);
            items.push_back(std::string("[") + s.flag + (s.value ? std::string(" ") + s.value : "") + "]");
        }
        out += wrapped(std::string("  bench ") + c.name + (*c.positional ? " " : "") + c.positional, items, 13);
    }
    out += "  bench check FILE.gau...\n\n";
    for (const command_entry& c : COMMANDS) {
        if (available(c)) out += wrapped(c.name, words_of(c.help), 7);
    }
    out += wrapped("check",
                   words_of("reads each built module as the simulator reads it, without running its code: a 32-bit "
                            "Windows DLL exporting Linkage and ImportTable, importing system DLLs only, its "
                            "declaration whole through its base relocations, every bitmap it draws among its "
                            "resources, the project's version. One line per problem, exit status 1."),
                   7);
#if !BENCH_DRAWS_PICTURES
    out += wrapped(
        "note",
        words_of("bench.exe runs the .gau files of a folder that bench check passes, and no other; "
                 "render, panel and the catalogue are the Linux bench's, which draws pictures; serve's page draws "
                 "the gauges itself."),
        7);
#endif
    out += "\noptions:\n";
    for (const option_entry& s : OPTIONS) {
        if (!taken_here(s)) continue;
        out += wrapped(std::string("  ") + s.flag + (s.value ? std::string(" ") + s.value : ""), words_of(s.help), 28);
    }
    return out;
}

namespace {

// A default the command needs must be there; else one line says where it was looked for.
fs::path existing_default(const default_path& d, const std::string& what, const std::string& option) {
    std::error_code error;
    // Asks only whether something is there, not whether it is a folder or a file of the right
    // kind; an error while asking counts as absent. The message names both the place searched and
    // the option that replaces it.
    if (!fs::exists(d.path, error)) {
        fail("no " + what + " " + d.path.string() + " (" + d.looked + "): name one with " + option);
    }
    return d.path;
}

}  // namespace

// Reads the positional argument as a path, which makes sense for a command whose positional is
// FILE; for the others name holds a gauge's name. Nothing is checked on disk.
fs::path options::file() const { return bench::path_from_text(name); }

// Settles the folder in order of precedence: --gau first, then on Windows the module folder, then
// the default. To be asked after parse, which is what fills dir when --dir was not given.
fs::path options::gau_folder() const {
    if (gau_dir) return *gau_dir;
#if defined(_WIN32)
    // The variable's presence alone decides: once GAUGE_RESOURCE_DIR is set, the module folder is
    // passed over and default_gau_dir is asked instead.
    if (!dir.empty() && std::getenv("GAUGE_RESOURCE_DIR") == nullptr) return dir;  // the modules are the .gau files
#endif
    return default_gau_dir().path;
}

// Needs at least one argument, the command's name, because args[0] is read unchecked. check is not
// in COMMANDS and would be refused here as unknown, so a caller has to deal with it first. The
// steps run in a fixed order: command, positional, options, then defaults, which depend on knowing
// what the options left open.
options parse(const std::vector<std::string>& args) {
    options o;
    const std::string& name = args[0];
    auto found = std::ranges::find(COMMANDS, std::string_view(name), &command_entry::name);
    if (found == std::end(COMMANDS)) {
        std::vector<std::string> names;
        for (const command_entry& c : COMMANDS) {
            if (available(c)) names.push_back(c.name);
        }
        fail("unknown command '" + name.substr(0, 80) + "': use " + joined(names, "or"));
    }
    // Points into the static table, so it stays valid for as long as the program runs, however the
    // options are copied.
    o.what = &*found;
    const command_entry& command = *o.what;
    // Separate from the unknown name above: the command exists but has a null function in this
    // build, and the message says so instead of calling it a typing mistake.
    if (!available(command)) {
        fail(name + " is the Linux bench's: it draws pictures, which bench.exe does not; bench.exe runs " +
             joined(available_names(), "and"));
    }
    std::size_t first_option = 1;
    if (*command.positional) {
        bool file = std::string_view(command.positional) == "FILE";
        // The positional must come straight after the command. Anything starting with a dash is
        // taken for an option, so "run --cycle" complains of a missing gauge name instead of
        // looking for a gauge called --cycle.
        if (args.size() < 2 || args[1].starts_with("-"))
            fail(name + (file ? " needs a panel configuration FILE" : " needs a gauge name"));
        o.name = args[1];
        first_option = 2;
    }
    for (std::size_t i = first_option; i < args.size(); ++i) {
        const std::string& flag = args[i];
        auto entry = std::ranges::find(OPTIONS, std::string_view(flag), &option_entry::flag);
        // An option that only unavailable commands take is treated like one that does not exist,
        // so the message further down never sends the user to a command this build cannot run.
        if (entry == std::end(OPTIONS) || !taken_here(*entry)) {
            if (!flag.starts_with("-")) fail("unexpected argument '" + flag.substr(0, 80) + "' (see bench --help)");
            fail("unknown option '" + flag.substr(0, 80) + "' (see bench --help)");
        }
        if (!takes(command, flag)) {
            std::vector<std::string> names;
            // At least one name is found, because taken_here has already shown that some available
            // command takes the flag.
            for (const command_entry& c : COMMANDS) {
                if (available(c) && takes(c, flag)) names.push_back(c.name);
            }
            fail(flag + " is an option of " + joined(names, "and") + ", not of " + name);
        }
        std::string value;
        if (entry->value) {
            if (i + 1 >= args.size()) fail(flag + " needs a value");
            // Takes the next argument whatever it looks like, so a value may start with a dash, as
            // in "--move 1:gauge00=5,5" or a title "-1-". The increment makes the loop skip it as
            // a flag.
            value = args[++i];
        }
        // The handler runs at once, before later arguments are looked at: this is what keeps the
        // steps in the order typed, and the first bad option is the one reported.
        entry->take(o, flag, value);
    }
    if (command.draws && o.output.empty()) fail(name + " needs the picture to write: -o FILE.png");
    // Looked up only for a command that takes --dir, so layout and install work on a machine where
    // no gauge folder can be found.
    if (o.dir.empty() && takes(command, "--dir"))
        o.dir = existing_default(default_module_dir(), "gauge folder", "--dir DIR");
    if (command.cruise_by_default && !o.values_given) {
        o.values_file = existing_default(default_values_file(), "values file", "--values FILE");
        std::vector<step> cruise = read_values(o.values_file);
        // Put in front, not appended: the options have been handled by now, and cruise values at
        // the end would overwrite what --set asked for. With "--set T=5 --cycle" the steps become
        // all the cruise values, then T=5, then the cycle.
        o.steps.insert(o.steps.begin(), cruise.begin(), cruise.end());
    }
    // These rules concern combinations of options, so they can be tested only after the loop,
    // whatever order the options came in.
    if (command.run == install) {
        if (o.aircraft.empty()) fail("install needs the aircraft's folder: --aircraft DIR");
        if (o.force && !o.undo) fail("--force is for --undo only: an install never overwrites a kept panel");
        if (o.undo && !o.release_panel.empty())
            fail("--from is for an install: --undo puts back the aircraft's own panel");
        // Only for an install: --undo uses no release panel, and a missing default folder must not
        // keep it from running.
        if (!o.undo && o.release_panel.empty())
            o.release_panel = existing_default(default_release_panel(), "release panel folder", "--from DIR");
    }
#if BENCH_DRAWS_PICTURES
    // make preview names its own way to another port (PORT=N) for the message when it is taken.
    if (const char* other = std::getenv("BENCH_OTHER_PORT"); other && *other) o.server.other_port = other;
#endif
    // panel stays empty when the default is used, so a command can still tell a file the user
    // named from the default, while panel_file holds the path in both cases. The layout of a named
    // file was already read by the --panel handler; only the default is read here.
    if (o.panel) {
        o.panel_file = *o.panel;
    } else if (command.panel_by_default) {
        o.panel_file = existing_default(default_panel_file(), "panel configuration", "--panel FILE");
        o.layout = read_panel(o.panel_file);
    }
    return o;
}

}  // namespace bench::cli
