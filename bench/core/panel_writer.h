// Writing a panel configuration back: only the gauge lines that changed change. A moved
// or resized gauge's line keeps its key's spelling, its spacing, its trailing comment and
// its fields after the height, and gets its new numbers; a removed gauge's line goes; an
// added gauge takes the next gaugeNN of its window (one past the highest) and goes after
// the window's last gauge line, spelled and spaced like it. Every other byte stands as
// it was, so reading and writing without edits gives the same bytes.
//
// Saving is atomic (a temporary file in the same folder, then renamed over the file),
// keeps FILE.bak of the original before the first overwrite, and refuses, writing
// nothing, when the file changed on disk since it was read.
#pragma once

#include "bench/core/panel_config.h"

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

struct line_change {
    std::string key = {};
    int window = 0;
    int line = 0;  // in the text as it is now; a removed line's, in the text it was removed from
    std::optional<std::string> before = {}, after = {};  // none: added, or removed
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
    // is the new base.
    void save(const std::filesystem::path& file);

private:
    void apply(std::string text);
    const gauge_placement& readable(int window, std::string_view key) const;

    panel_config base_;
    panel_config config_;
    bool backed_up_ = false;
};

// Writes `bytes` to a temporary file beside `file` and renames it over `file`, keeping the
// permissions of a file that was there. Throws panel_write_error.
void write_file_atomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace bench
