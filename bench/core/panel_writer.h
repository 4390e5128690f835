// Writing a panel configuration back: only the gauge lines that changed change. A moved
// or resized gauge's line keeps its key's spelling, its spacing, its trailing comment and
// its fields after the height, and gets its new numbers; a removed gauge's line goes; an
// added gauge takes the next gaugeNN of its window (one past the highest) and goes after
// the window's last gauge line, spelled and spaced like it. Every other byte stands as
// it was, so reading and writing without edits gives the same bytes.
//
// Every edit's text is read back before it is taken: it must be within the reader's
// limits and read as exactly the layout the edit meant, else nothing changes.
//
// Saving goes through the safe writer (file_writer.h): atomic, a regular file only,
// FILE.bak of the original made before the first overwrite, refused, writing nothing,
// when the file changed on disk since it was read.
#pragma once

#include "bench/core/file_writer.h"
#include "bench/core/panel_config.h"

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

struct line_change {
    std::string key = {};
    int window = 0;
    int line = 0;  // in the text as it is now; a removed line's, in the text it was removed from
    std::optional<std::string> before = {}, after = {};  // none: added, or removed
};

// The layout an edit means to leave: every window's settings and every gauge line, by
// window (or virtual cockpit) and key. An edit starts from the layout as it is, states
// what it changes, and the text it made must read back as exactly this.
class intended_layout {
public:
    explicit intended_layout(const panel_config& now);
    // The gauge gets these numbers (a size left out stays); its line's other bytes may change.
    intended_layout& moved(int window, std::string_view key, const gauge_numbers& numbers);
    intended_layout& added(int window, std::string_view key, std::string_view name, const gauge_numbers& numbers);
    intended_layout& removed(int window, std::string_view key);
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
    };
    using gauge_id = std::tuple<bool, int, std::string>;  // a virtual cockpit's, its number, the key in lower case
    static std::map<gauge_id, gauge_facts> gauges_of(const panel_config& config);

    std::map<gauge_id, gauge_facts> gauges_;
    std::map<gauge_id, std::string> removed_;  // the text of each line removed
    std::vector<panel_window> windows_;  // their settings; gauges and lines aside
};

class panel_document {
public:
    // The configuration as read is the base the changes are told against.
    explicit panel_document(panel_config config);

    const panel_config& config() const { return config_; }
    const std::string& text() const { return config_.text; }

    // Each throws panel_edit_error: not_found for a window or key the file lacks,
    // malformed for a value past the reader's limits or a line the reader cannot take.
    void move(int window, std::string_view key, const gauge_numbers& numbers);
    void remove(int window, std::string_view key);
    // `name` is FILE!GAUGE or FILE; answers the new key.
    std::string add(int window, std::string_view name, const gauge_numbers& numbers);
    // Sets the text back to one this document held before (an undo): byte for byte, so a
    // line edited and restored is no change. The base stays.
    void restore(std::string text);

    // The gauge lines that differ from the base, in line order.
    std::vector<line_change> changes() const;

    // Writes the text over `file`, keeping FILE.bak of the base before the first
    // overwrite. Throws panel_changed_error (nothing written) when the file on disk is no
    // longer the base, panel_write_error when it cannot be written. Afterwards the text
    // is the new base. The report tells what a user should hear besides (a hard link split).
    file_write_report save(const std::filesystem::path& file);

private:
    // Every edit's text goes through here: within the reader's limits and read back as
    // `meant`, or panel_edit_error and nothing changes.
    void apply(std::string text, const intended_layout& meant);
    const gauge_placement& readable(int window, std::string_view key) const;

    panel_config base_;
    panel_config config_;
    bool backed_up_ = false;
};

}  // namespace bench
