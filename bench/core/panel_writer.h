// Writing a panel configuration back: only the lines that changed change. A moved or
// resized gauge's line keeps its key's spelling, its spacing, its trailing comment and its
// fields after the height, and gets its new numbers; a removed gauge's line goes and the
// window's later gauge keys are numbered down by one (their digits only), so no gap is
// left; an added gauge takes the next gaugeNN of its window (one past the highest) and goes
// after the window's last gauge line, spelled and spaced like it. A window's keys are set
// (the value replaced, its spacing and comment kept) or added after its last key line, or
// cleared; a window is added as [WindowNN] one past the highest with its title, or removed
// with its title, the later windows numbered down by one. Every other byte stands as it
// was, so reading and writing without edits gives the same bytes.
//
// Saving is atomic (a temporary file in the same folder, then renamed over the file),
// keeps FILE.bak of the original before the first overwrite, and refuses, writing
// nothing, when the file changed on disk since it was read.
#pragma once

#include "bench/core/panel_config.h"

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct panel_edit_error : std::runtime_error {
    enum kind { malformed, not_found };
    panel_edit_error(kind k, const std::string& message) : std::runtime_error(message), what_kind(k) {}
    kind what_kind;
};

// The file changed on disk since it was read, or went: nothing was written.
struct panel_changed_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct panel_write_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A gauge's numbers in its window's units; a size left out stays as the line has it.
struct gauge_numbers {
    int32_t x = 0, y = 0;
    std::optional<int32_t> width = {}, height = {};
};

// The window keys an edit sets or clears. Where one prevails over another the edit makes
// the one asked for count: setting position clears window_pos, setting or clearing file
// clears file_1024.
inline constexpr std::array<std::string_view, 8> EDITED_WINDOW_KEYS = {
    "window_pos", "window_size", "size_mm", "position", "visible", "ident", "zorder", "file"};
inline constexpr std::size_t MAX_TITLE_BYTES = 256;
inline constexpr std::size_t MAX_WINDOW_VALUE_BYTES = 256;

// A line that differs from the base. Blank lines are not told.
struct line_change {
    std::string section = {};  // the section it stands in as spelled ("Window00", "Window Titles"); empty: none
    // Its key as spelled ("gauge04", "size_mm", "Window02" of [Window Titles]); a section's
    // header: "[Window02]"; a comment: empty.
    std::string key = {};
    int window = -1;  // the window it belongs to, or whose title it is; -1: none
    int line = 0;     // in the text as it is now; a removed line's, in the text it was removed from
    std::optional<std::string> before = {}, after = {};  // none: added, or removed
    std::string was_key = {};  // its key before it was renumbered ("gauge05", "[Window03]"); empty: not renumbered
    bool renumbered = false;   // only the number of its key changed
    // "line 44 [Window00] gauge12: BEFORE -> AFTER", "line 45 [Window00] gauge13: renumbered
    // from gauge14", "line 45 [Window00] gauge13: removed BEFORE", "... added AFTER".
    std::string text() const;
};

// A fraction of the screen as window_pos and window_size hold it: "0.68", "0.125".
std::string fraction_text(double value);
// "0.68,0.00".
std::string fraction_pair_text(fraction_pair pair);

class panel_document {
public:
    // The configuration as read is the base the changes are told against.
    explicit panel_document(panel_config config);

    const panel_config& config() const { return config_; }
    const std::string& text() const { return config_.text; }

    // Each throws panel_edit_error: not_found for a window or key the file lacks,
    // malformed for a value past the reader's limits or a line the reader cannot take.
    void move(int window, std::string_view key, const gauge_numbers& numbers);
    // Its line goes; the window's gauge lines numbered after it are numbered down by one
    // (the digits of their keys only), unless another line of the window still holds the
    // removed number.
    void remove(int window, std::string_view key);
    // `name` is FILE!GAUGE or FILE; answers the new key.
    std::string add(int window, std::string_view name, const gauge_numbers& numbers);

    // One of EDITED_WINDOW_KEYS (in any case) set to `value`, which must read back as the
    // reader reads that key; throws panel_edit_error otherwise.
    void set_window_key(int window, std::string_view key, std::string_view value);
    // Every line of the key in the window goes; a key the window lacks is no change.
    void clear_window_key(int window, std::string_view key);
    // A new [WindowNN], one past the highest window, after the last window's section, and
    // its title in [Window Titles] (made if the file has none). Answers NN.
    int add_window(std::string_view title);
    // The window's section (header to its last key line) and its title go; the later
    // windows' sections and titles are numbered down by one, unless another section still
    // holds the removed number.
    void remove_window(int window);
    // Sets the text back to one this document held before (an undo): byte for byte, so a
    // line edited and restored is no change. The base stays.
    void restore(std::string text);

    // The lines that differ from the base, in line order (a removed line before the line
    // now at its number). A line that kept its place but not its key's number is told as
    // renumbered.
    std::vector<line_change> changes() const;

    // Writes the text over `file`, keeping FILE.bak of the base before the first
    // overwrite. Throws panel_changed_error (nothing written) when the file on disk is no
    // longer the base, panel_write_error when it cannot be written. Afterwards the text
    // is the new base.
    void save(const std::filesystem::path& file);

private:
    void apply(std::string text);
    const gauge_placement& readable(int window, std::string_view key) const;
    const panel_window& window_of(int window) const;

    panel_config base_;
    panel_config config_;
    bool backed_up_ = false;
};

// Writes `bytes` to a temporary file beside `file` and renames it over `file`, keeping the
// permissions of a file that was there. Throws panel_write_error.
void write_file_atomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace bench
