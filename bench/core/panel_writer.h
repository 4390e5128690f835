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
// Every edit's text is read back before it is taken: it must be within the reader's
// limits and read as exactly the layout the edit meant, else nothing changes.
//
// Saving goes through the safe writer (file_writer.h): atomic, a regular file only,
// FILE.bak of the original made before the first overwrite, refused, writing nothing,
// when the file changed on disk since it was read, unless asked to write over it (FILE.bak
// then holds what was on disk).
#pragma once

#include "bench/core/file_writer.h"
#include "bench/core/panel_config.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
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

// The file could not be written: nothing was.
using panel_write_error = file_write_error;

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

// The layout an edit means to leave: every window's settings and every gauge line, by
// window (or virtual cockpit) and key. An edit starts from the layout as it is, states
// what it changes, and the text it made must read back as exactly this; what an edit
// cannot know beforehand (a line the reader passed over coming into use) it leaves loose.
class intended_layout {
public:
    explicit intended_layout(const panel_config& now);
    // The gauge gets these numbers (a size left out stays); its line's other bytes may change.
    intended_layout& moved(int window, std::string_view key, const gauge_numbers& numbers);
    intended_layout& added(int window, std::string_view key, std::string_view name, const gauge_numbers& numbers);
    intended_layout& removed(int window, std::string_view key);
    // Its line goes, and another line of the key, passed over until now, comes into use.
    intended_layout& replaced_by_another_line(int window, std::string_view key);
    // The window's gauges numbered above `slot` numbered down by one, their lines otherwise kept.
    intended_layout& renumbered_after(int window, int slot);
    // One of the keys an edit sets or clears (EDITED_WINDOW_KEYS) changes, and what it prevails over.
    intended_layout& window_key_changed(int window, std::string_view key);
    // A new window without keys or gauges, of this title.
    intended_layout& window_added(int number, std::string_view title);
    // The window and its gauges go, and the later ones are numbered down by one; or, where
    // another section of its name stands in (`replaced`), that one's settings and gauges come in.
    intended_layout& window_removed(int number, bool replaced);
    // Throws panel_edit_error (malformed) naming the first line where `after` differs.
    void check(const panel_config& after) const;

private:
    struct gauge_facts {
        bool readable = true;
        std::string key = {}, name = {};
        int32_t x = 0, y = 0;
        std::optional<int32_t> width = {}, height = {};
        std::optional<std::string> line_text = {};  // none: the edit rewrites the line
        int line = 0;                               // in the text it was read from; 0: a new line
        int slot = 0;
        bool loose = false;  // whatever it reads as, if it is there at all
    };
    struct window_facts {
        panel_window settings = {};  // its gauges aside
        unsigned loose = 0;          // settings not held, one bit each (see same_settings)
    };
    using gauge_id = std::tuple<bool, int, std::string>;  // a virtual cockpit's, its number, the key in lower case
    static std::map<gauge_id, gauge_facts> gauges_of(const panel_config& config);

    std::map<gauge_id, gauge_facts> gauges_;
    std::map<gauge_id, std::string> removed_;  // the text of each line removed
    std::map<int, window_facts> windows_;
    std::vector<int> loose_windows_;  // windows whose gauges are not held
};

// For each line of `before` (numbered from 1, as the reader numbers them), the line of
// `after` it became, or 0 where it went: the lines the two texts share at their start and
// at their end, and between them each line matched in order with the next one equal to it
// but for its digits and blanks. So a line whose numbers changed (a gauge moved, its key
// renumbered, its window numbered down) is still the same line. Index 0 is unused.
std::vector<int> carried_lines(std::string_view before, std::string_view after);

struct save_options {
    // The file on disk is no longer the base (another program changed it, or it is gone):
    // write over it all the same, FILE.bak holding what it holds now. A file that cannot
    // be held whole (past the reader's limit, not a regular file) is still refused.
    bool over_changed = false;
};

class panel_document {
public:
    // The configuration as read is the base the changes are told against.
    explicit panel_document(panel_config config);

    const panel_config& config() const { return config_; }
    const std::string& text() const { return config_.text; }
    // The text as last read or saved, which the changes are told against.
    const std::string& base_text() const { return base_.text; }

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
    // longer the base (unless `options` says to write over it), panel_write_error when it
    // cannot be written. Afterwards the text is the new base. The report tells what a user
    // should hear besides (a hard link split).
    file_write_report save(const std::filesystem::path& file, const save_options& options = {});

private:
    // Every edit's text goes through here: within the reader's limits and read back as
    // `meant`, or panel_edit_error and nothing changes.
    void apply(std::string text, const intended_layout& meant);
    const gauge_placement& readable(int window, std::string_view key) const;
    const panel_window& window_of(int window) const;

    panel_config base_;
    panel_config config_;
    bool backed_up_ = false;
};

}  // namespace bench
