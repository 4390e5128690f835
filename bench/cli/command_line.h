// The bench's command line: one table of options and one of commands (command_line.cpp),
// so each option is checked the same way wherever it is taken, and what the parse makes of
// them. The command bodies live beside it, one file per family: gauge_commands.cpp (info,
// run, render), panel_command.cpp, layout_command.cpp, install_command.cpp, serve_command.cpp,
// catalogue.cpp.
// A build without the drawing (bench.exe) has the commands that need none; the others
// say in one line that the Linux bench draws pictures.
#pragma once

#include "bench/core/extent.h"
#include "bench/core/panel_config.h"
#include "bench/core/panel_layout.h"
#include "bench/core/panel_writer.h"
#include "bench/core/values_file.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/web/server.h"

#if !defined(_WIN32)
#define BENCH_DRAWS_PICTURES 1
#endif

namespace bench::cli {

inline constexpr std::size_t MAX_PALETTES = 16;  // --palette given at most this often

// A malformed invocation: one line, exit status 2.
struct usage_error {
    std::string message;
};

[[noreturn]] void fail(const std::string& message);

// A whole number within [lowest, highest]; `what` names it in the message.
int64_t parse_integer(const std::string& text, const std::string& what, int64_t lowest = INT32_MIN,
                      int64_t highest = INT32_MAX);

struct step {
    enum kind { set, cycle, click, hold, drag } what;
    bench::token_value value = {};
    std::vector<pixel_point> points = {};
    int repeats = 0;
};

// A layout edit: N:gaugeMM=X,Y[,W[,H]], N:gaugeMM, N:FILE!GAUGE,X,Y[,W[,H]], N:KEY=VALUE
// (N:KEY= clears the key), TITLE, or N.
struct layout_edit {
    enum kind { move, remove, add, set_window, add_window, remove_window } what;
    std::string flag, text;
    int window = 0;
    std::string key = {}, name = {};
    bench::gauge_numbers numbers = {};
    std::string value = {};
};

struct command_entry;

// What the command line asks for, every value checked. Paths not given are the defaults
// (default_paths.h), found from the program's own place.
struct options {
    const command_entry* what = nullptr;
    std::string name;  // the gauge of info, run and render; the file of layout, as given
    std::filesystem::path dir = {};
    std::optional<std::filesystem::path> gau_dir = {};  // not given: the default (on Windows --dir's)
    std::vector<step> steps;
    bool values_given = false;
    std::filesystem::path values_file = {};
    std::optional<std::filesystem::path> sound_dir = {};
    bool night = false;
    std::filesystem::path output = {};
    std::filesystem::path each = {};
    std::optional<std::filesystem::path> panel = {};  // --panel's
    std::filesystem::path panel_file = {};            // the panel shown: --panel's, else the default
    std::optional<bench::panel_config> layout = {};
    bench::extent screen = bench::DEFAULT_SCREEN;
    bool all_windows = false;
    std::optional<int> window = {};
    bench::web::server_options server = {};
    bool read_only = false;
    bool open = false;                                 // serve: the page opened in the default browser
    std::vector<std::filesystem::path> palettes = {};  // --palette: configurations the page's palette offers
    std::vector<layout_edit> edits = {};
    bool list = false;
    std::filesystem::path aircraft = {};       // install's --aircraft
    std::filesystem::path release_panel = {};  // install's --from, else the default
    bool undo = false, force = false;

    std::filesystem::path file() const;        // the positional FILE, as a path
    std::filesystem::path gau_folder() const;  // where the .gau files are
};

using command_body = int (*)(const options&);

// Each command: what it takes besides its options, the options it takes (from the option
// table), what it starts from where they are not given, and what it does.
struct command_entry {
    const char* name;
    const char* positional;  // "<gauge>", "FILE", or "" for none
    std::vector<std::string_view> flags;
    bool draws = false;              // needs -o FILE.png
    bool cruise_by_default = false;  // starts from the default values file without --values
    bool panel_by_default = false;   // shows the default panel without --panel
    command_body run = nullptr;      // none in a build without the drawing: the Linux bench's
    const char* help = "";
};

// The parsed command line of `args` (without the program's name). Throws usage_error.
options parse(const std::vector<std::string>& args);
// The usage of this build's commands and options.
std::string usage();

// The command bodies.
int info(const options& o);
int run(const options& o);
int layout(const options& o);
int install(const options& o);
int serve(const options& o);
#if BENCH_DRAWS_PICTURES
int render(const options& o);
int panel(const options& o);
int catalogue(const options& o);
#endif

// The panel configuration `file`, its odd lines kept as warnings. Throws usage_error.
bench::panel_config read_panel(const std::filesystem::path& file);

}  // namespace bench::cli
