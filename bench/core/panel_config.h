// A panel configuration as the simulator reads one, the way Windows profile files are
// read: sections and keys in any case, the first of two equal keys (or sections) wins,
// lines starting with // or ; are comments. [Window Titles] names the windows; each
// [WindowNN] gives a window's size, place, background and visibility and the gauges on
// it, as gaugeNN=FILE!GAUGE, X, Y[, W[, H]] in the window's own units (its size_mm);
// [VcockpitNN] sections hold the gauges of the 3D cockpit. Other sections and keys are the
// simulator's business and are passed over. A comment of a window that reads
// //gaugeNN=<LABEL>, X, Y, WIDTH, HEIGHT is an empty hole for a gauge the panel leaves to the
// aircraft: the simulator passes over it, the bench shows it as a labelled outline, and a
// simmer fills it by putting FILE!GAUGE in place of <LABEL> and removing the //.
//
// The panel is refused (panel_config_error) only where the file cannot be used at all or
// passes a MAX_CONFIG_* limit; a line that cannot be read is a warning naming file and line,
// and the rest of the panel stands.
#pragma once

#include "frame/host.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

inline constexpr std::size_t MAX_CONFIG_BYTES = 4 << 20;
inline constexpr int64_t MAX_CONFIG_NUMBER = 1'000'000;  // any number of a configuration, either side of 0
inline constexpr std::size_t MAX_CONFIG_GAUGES = 1000;   // gauge lines in one configuration
inline constexpr std::size_t MAX_CONFIG_WINDOWS = 1000;
inline constexpr std::size_t MAX_CONFIG_WARNINGS = 200;  // listed; past them one more says how many were not

struct panel_config_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct config_warning {
    std::string file;
    int line = 0;
    std::string message;
    std::string text() const { return file + ":" + std::to_string(line) + ": " + message; }
    bool operator==(const config_warning&) const = default;
};

struct gauge_placement {
    std::string key = {};  // as spelled in the file: "gauge04", "Gauge04"
    int slot = 0;          // its NN: the order of drawing
    int line = 0;
    std::string line_text = {};  // the line as it stands, without its end
    std::string file = {};       // the module's file name without .gau, dots and all
    std::string gauge = {};      // the gauge's name within it; empty: the module's first gauge
    int32_t x = 0, y = 0;
    std::optional<int32_t> width = {}, height = {};  // none: the gauge's own size; no height: its aspect kept
    // FILE!GAUGE, or FILE alone.
    std::string name() const { return gauge.empty() ? file : file + "!" + gauge; }
};

// A gauge line that cannot be placed: the reason is also one of the warnings.
struct unreadable_gauge {
    std::string key = {};
    int slot = 0;
    int line = 0;
    std::string line_text = {};
    std::string name = {};  // FILE!GAUGE as far as it was read
    std::string reason = {};
};

// An empty hole: //gaugeNN=<LABEL>, X, Y, WIDTH, HEIGHT, all four numbers given.
struct panel_hole {
    std::string key = {};  // "gauge14": the key the line gets once filled
    int slot = 0;
    int line = 0;
    std::string line_text = {};
    std::string label = {};  // between the < and the >: "AIRSPEED"
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The hole a line declares (its end removed), or none where it is an ordinary comment.
std::optional<panel_hole> read_hole_line(std::string_view line);

using colour = std::array<uint8_t, 3>;

struct fraction_pair {
    double x = 0, y = 0;
};

struct panel_window {
    int number = 0;  // NN of [WindowNN]
    int line = 0;    // of its section header
    std::string title = {};
    std::optional<int32_t> width = {}, height = {};  // size_mm: the window's units
    std::string file = {}, file_1024 = {};           // background bitmaps as named; empty: none
    int file_line = 0, file_1024_line = 0;
    std::optional<int> position = {};               // 0 to 8: top left, top centre, ..., bottom right
    std::optional<fraction_pair> window_pos = {};   // top left corner, in fractions of the screen
    std::optional<fraction_pair> window_size = {};  // in fractions of the screen
    double size_ratio = 1.0;                        // window_size_ratio
    bool visible = true;
    std::string ident = {};
    std::optional<colour> background_color = {};
    std::optional<int> zorder = {};
    std::vector<gauge_placement> gauges = {};  // in slot order
    std::vector<unreadable_gauge> unreadable = {};
    std::vector<panel_hole> holes = {};  // in line order
};

struct panel_vcockpit {
    int number = 0;
    int line = 0;
    std::vector<gauge_placement> gauges = {};
    std::vector<unreadable_gauge> unreadable = {};
};

struct panel_config {
    std::string where = {};                      // the file it was read from, for messages
    std::string text = {};                       // what was read, byte for byte (a byte-order mark included)
    std::vector<panel_window> windows = {};      // in window number order
    std::vector<panel_vcockpit> vcockpits = {};  // in number order
    std::vector<config_warning> warnings = {};   // in line order
    const panel_window* window(int number) const;
};

// A gauge line of a configuration, as a palette lists another panel's gauges to bring
// into this one: where it stands, what it names and the numbers its line gives.
struct listed_gauge {
    int window = 0;                 // NN of its [WindowNN], or of its [VcockpitNN]
    bool virtual_cockpit = false;   // it stands in a [VcockpitNN]
    std::string window_title = {};  // a window's title; empty for a virtual cockpit
    gauge_placement placement = {};
};

// Every gauge line the reader can place, window by window in number order, then the virtual
// cockpits'; lines it cannot read are among the configuration's warnings instead.
std::vector<listed_gauge> list_gauges(const panel_config& config);

struct gauge_listing {
    std::string where = {};
    std::vector<listed_gauge> gauges = {};
    std::vector<config_warning> warnings = {};
};
// Another panel configuration read only to list its gauge lines: the same reader, the same
// refusals (panel_config_error), nothing written.
gauge_listing read_gauge_listing(const std::filesystem::path& file);

// A module file name as a configuration may give it and the bench will look for: a plain
// name, never a path.
bool plain_module_name(const std::string& name);

// Throws panel_config_error with "<file>:<line>: what is wrong" past a MAX_CONFIG_* limit, or
// for text that is not text.
panel_config parse_panel_config(std::string_view text, const std::string& where);
// Also refuses, with one line, a file that is not a regular file, cannot be read or is
// larger than MAX_CONFIG_BYTES.
panel_config read_panel_config(const std::filesystem::path& file);

// ---- The parts of a line, shared by the reader and the writer ----

// Byte offsets within one line (without its end).
struct text_span {
    std::size_t begin = 0, end = 0;
    std::size_t size() const { return end - begin; }
    bool empty() const { return begin == end; }
};

// gaugeNN=FILE!GAUGE, X, Y, ...: the key, and each field between commas both as it
// stands (raw, blanks and all) and without its blanks (text); `comment` is where a
// trailing // or ; comment starts, or the line's size.
struct gauge_line_parts {
    text_span key = {};
    std::size_t equals = 0;
    std::vector<text_span> raw = {};
    std::vector<text_span> text = {};
    std::size_t comment = 0;
};
// None when the line holds no '='.
std::optional<gauge_line_parts> split_gauge_line(std::string_view line);

// The NN of a key or section name written as the simulator looks it up, "gauge" + "%02d"
// of a number: "gauge04", "gauge123", never "gauge4", "gauge004" or "gauge_04".
std::optional<int> numbered_name(std::string_view lower_name, std::string_view prefix);
std::string numbered_key(std::string_view prefix, int number);

}  // namespace bench
