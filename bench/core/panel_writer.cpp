/*
 * Edits a panel configuration as plain text and writes it back. An edit copies the current text,
 * changes the bytes of one line and hands the result to apply, which parses the whole text again,
 * so gauges and their line numbers describe the text as it now stands. The document holds two
 * configurations: the base, which is what the file held when read or last saved, and the edited
 * one. The list of changes is the difference between them, and saving demands that the disk still
 * holds the base. Line numbers count from 1, so they are lowered by one to index the split lines.
 */
#include "bench/core/panel_writer.h"

#include "bench/core/text_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>

namespace bench {
namespace {

namespace fs = std::filesystem;

// A line of the text: its content (without its end) and where the next line starts.
struct line_range {
    // The content is begin to end and the line end is end to next: "\n", "\r\n", or nothing on a
    // last line that has no newline.
    std::size_t begin = 0, end = 0, next = 0;
    std::string_view ending(std::string_view text) const { return text.substr(end, next - end); }
};

// Offsets count from the start of the whole text, mark included: only `body` is shortened, and the
// 3 or 0 returned is where the first line starts. "a\r\nb" gives {0,1,3} and {3,4,4}. A newline at
// the very end opens no further empty line.
std::vector<line_range> lines_of(std::string_view text) {
    std::vector<line_range> lines;
    std::string_view body = text;
    std::size_t start = skip_byte_order_mark(body);
    while (start < text.size()) {
        std::size_t newline = text.find('\n', start);
        std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
        std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        // The test against start keeps an empty line from looking at a byte of the line before it.
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back({start, end, next});
        start = next;
    }
    return lines;
}

// Positions may be negative, sizes must be at least 1, and a size left out is not checked.
void check_numbers(const gauge_numbers& n) {
    auto check = [](int64_t v, const char* what, int64_t low) {
        if (v < low || v > MAX_CONFIG_NUMBER) {
            throw panel_edit_error(panel_edit_error::malformed, std::string(what) + " " + std::to_string(v) + " is out of range: it must be " +
                                                                    std::to_string(low) + " to " + std::to_string(MAX_CONFIG_NUMBER));
        }
    };
    check(n.x, "x", -MAX_CONFIG_NUMBER);
    check(n.y, "y", -MAX_CONFIG_NUMBER);
    if (n.width) check(*n.width, "width", 1);
    if (n.height) check(*n.height, "height", 1);
}

// FILE!GAUGE or FILE as a gauge line may hold it: a plain module file name, and a gauge
// name that cannot end the field or start a comment.
void check_name(std::string_view name) {
    // Splits at the first '!'. Without one the whole name is the file part; a second one falls
    // into the gauge part and is refused there.
    auto bang = name.find('!');
    std::string file(name.substr(0, bang));
    std::string_view gauge = bang == std::string_view::npos ? std::string_view() : name.substr(bang + 1);
    bool gauge_ok = bang == std::string_view::npos ||
                    (!gauge.empty() && std::ranges::none_of(gauge, [](char c) {
                        // The cast matters where char is signed: bytes above 0x7F would otherwise
                        // be negative and count as control characters.
                        return static_cast<unsigned char>(c) < 0x20 || c == ',' || c == ';' || c == '/' || c == '!' || c == 0x7F;
                    }) && gauge.front() != ' ' && gauge.back() != ' ');
    if (!plain_module_name(file) || file.back() == ' ' || !gauge_ok) {
        throw panel_edit_error(panel_edit_error::malformed,
                               "malformed gauge name " + excerpt(name) + ": expected FILE!GAUGE, FILE a module's file name without .gau");
    }
}

// The blanks after a comma in this line's style: those before its X, one blank where the
// fields are aligned in columns.
std::string comma_style(std::string_view line, const gauge_line_parts& parts) {
    // With ", 10" the style is one blank, with ",10" it is empty, and two or more blanks are taken
    // for column alignment and give one. A line with nothing after the name also gives one.
    if (parts.raw.size() < 2) return " ";
    std::string lead(line.substr(parts.raw[1].begin, parts.text[1].begin - parts.raw[1].begin));
    return lead.size() > 1 ? " " : lead;
}

// A field's content replaced; where its blanks line it up in a column, the column kept.
void replace_field(std::string& line, text_span raw, text_span text, const std::string& value) {
    // Only a run of two or more spaces counts as alignment; a tab among the blanks rules it out.
    std::size_t lead = text.begin - raw.begin;
    bool aligned = lead > 1 && std::all_of(line.begin() + static_cast<std::ptrdiff_t>(raw.begin),
                                           line.begin() + static_cast<std::ptrdiff_t>(text.begin), [](char c) { return c == ' '; });
    if (text.empty() && raw.empty()) {
        line.insert(raw.begin, value);
    } else if (aligned) {
        // Keeps the right edge of the column. "   10" is 5 wide, so 7 becomes "    7" and -120
        // becomes " -120". 12345 no longer fits: it keeps one space and the field grows to 6.
        std::size_t width = lead + text.size();
        std::size_t spaces = width > value.size() + 1 ? width - value.size() : 1;
        line.replace(raw.begin, text.end - raw.begin, std::string(spaces, ' ') + value);
    } else {
        // Only the content is replaced, so the blanks on both sides stay.
        line.replace(text.begin, text.size(), value);
    }
}

// Field 0 is the gauge name, 1 and 2 are x and y, 3 and 4 the width and height. The split result
// is used without a test, so the line must be one that splits; move gets its line through readable
// for that reason.
std::string with_numbers(std::string line, const gauge_numbers& n) {
    gauge_line_parts parts = *split_gauge_line(line);
    std::map<std::size_t, std::string> set = {{1, std::to_string(n.x)}, {2, std::to_string(n.y)}};
    if (n.width) set[3] = std::to_string(*n.width);
    if (n.height) set[4] = std::to_string(*n.height);
    std::string style = comma_style(line, parts);
    // Fields the line lacks go after its last one, before a comment.
    std::string appended;
    // Runs to the highest field to be set and leaves a skipped one empty. A line with name, x and
    // y that gets only a height of 60 gains an empty width and then 60, so the height stays in
    // field 4.
    for (std::size_t i = parts.raw.size(); i <= set.rbegin()->first; ++i) {
        appended += "," + style + (set.contains(i) ? set[i] : "");
    }
    if (!appended.empty()) {
        // After the last content rather than after its trailing blanks, so the blanks before a
        // comment stay there.
        std::size_t at = parts.text.back().empty() ? parts.raw.back().end : parts.text.back().end;
        line.insert(at, appended);
    }
    // From right to left, because the spans were measured before any change: a new number of
    // another length shifts only what lies to its right. The appended text is behind all these
    // spans, so it does not disturb them either.
    for (auto it = set.rbegin(); it != set.rend(); ++it) {
        if (it->first >= parts.raw.size()) continue;
        text_span raw = parts.raw[it->first], text = parts.text[it->first];
        // A field with nothing between its commas takes the line's style; otherwise its own blanks
        // are kept.
        std::string value = raw.empty() ? style + it->second : it->second;
        replace_field(line, raw, text, value);
    }
    return line;
}

// Stops once it holds more than MAX_CONFIG_BYTES, so a file that has grown huge is not read whole.
// `readable` tells only whether the file opened. The last, short read fails the stream but its
// bytes still count through gcount.
std::string read_bytes(const fs::path& file, bool& readable) {
    std::ifstream in(file, std::ios::binary);
    readable = static_cast<bool>(in);
    std::string bytes;
    char buffer[65536];
    while (in && bytes.size() <= MAX_CONFIG_BYTES) {
        in.read(buffer, sizeof buffer);
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

}  // namespace

// base_ is declared first and so is initialised first: the copy is taken before the argument is
// moved from.
panel_document::panel_document(panel_config config) : base_(config), config_(std::move(config)) {}

// Finds a gauge whose numbers can be edited, comparing keys without regard to ASCII case. The
// reference points into config_, so it must not be used after apply replaces that.
const gauge_placement& panel_document::readable(int window, std::string_view key) const {
    const panel_window* w = config_.window(window);
    if (!w) throw panel_edit_error(panel_edit_error::not_found, "the panel has no [" + numbered_key("Window", window) + "]");
    std::string id = lower_ascii(key);
    for (const gauge_placement& g : w->gauges) {
        if (lower_ascii(g.key) == id) return g;
    }
    for (const unreadable_gauge& g : w->unreadable) {
        if (lower_ascii(g.key) == id) {
            throw panel_edit_error(panel_edit_error::malformed, g.key + " at line " + std::to_string(g.line) +
                                                                    " cannot be read (" + g.reason + "): mend the line by hand first");
        }
    }
    throw panel_edit_error(panel_edit_error::not_found,
                           "[" + numbered_key("Window", window) + "] has no " + excerpt(key, 40) + " gauge line");
}

// The assignment happens only after the parse succeeds, so a text that is refused leaves the
// document as it was. The parser's error is turned into panel_edit_error, the type callers of an
// edit expect.
void panel_document::apply(std::string text) {
    try {
        config_ = parse_panel_config(text, config_.where);
    } catch (const panel_config_error& e) {
        throw panel_edit_error(panel_edit_error::malformed, e.what());
    }
}

void panel_document::restore(std::string text) { apply(std::move(text)); }

// Replaces begin to end only, so the line keeps its own line end. Both checks come before the text
// is touched.
void panel_document::move(int window, std::string_view key, const gauge_numbers& numbers) {
    check_numbers(numbers);
    const gauge_placement& g = readable(window, key);
    std::string text = config_.text;
    line_range r = lines_of(text)[static_cast<std::size_t>(g.line - 1)];
    text.replace(r.begin, r.end - r.begin, with_numbers(text.substr(r.begin, r.end - r.begin), numbers));
    apply(std::move(text));
}

// Unlike move, this also takes a line the parser could not read, since removing it needs no
// numbers from it.
void panel_document::remove(int window, std::string_view key) {
    const panel_window* w = config_.window(window);
    if (!w) throw panel_edit_error(panel_edit_error::not_found, "the panel has no [" + numbered_key("Window", window) + "]");
    std::string id = lower_ascii(key);
    int line = 0;
    // Lines count from 1, so 0 is free to mean that no line matched.
    for (const gauge_placement& g : w->gauges) line = lower_ascii(g.key) == id ? g.line : line;
    for (const unreadable_gauge& g : w->unreadable) line = lower_ascii(g.key) == id ? g.line : line;
    if (!line) {
        throw panel_edit_error(panel_edit_error::not_found,
                               "[" + numbered_key("Window", window) + "] has no " + excerpt(key, 40) + " gauge line");
    }
    std::string text = config_.text;
    std::vector<line_range> lines = lines_of(text);
    line_range r = lines[static_cast<std::size_t>(line - 1)];
    // The last line without an end: the end before it goes instead, so the file still ends so.
    std::size_t from = r.begin;
    if (r.next == r.end && line > 1) from = lines[static_cast<std::size_t>(line - 2)].end;
    text.erase(from, r.next - from);
    apply(std::move(text));
}

std::string panel_document::add(int window, std::string_view name, const gauge_numbers& numbers) {
    check_numbers(numbers);
    check_name(name);
    const panel_window* w = config_.window(window);
    if (!w) throw panel_edit_error(panel_edit_error::not_found, "the panel has no [" + numbered_key("Window", window) + "]");
    int next = 0, last_line = 0;
    std::string last_key;
    // Tracks two separate things: one past the highest slot, and the gauge line furthest down,
    // which need not be the same gauge. Slots 0, 1 and 5 give 6: gaps are not filled. Unreadable
    // lines count too, so their keys are not given out again.
    auto consider = [&](int slot, int line, const std::string& key) {
        next = std::max(next, slot + 1);
        if (line > last_line) {
            last_line = line;
            last_key = key;
        }
    };
    for (const gauge_placement& g : w->gauges) consider(g.slot, g.line, g.key);
    for (const unreadable_gauge& g : w->unreadable) consider(g.slot, g.line, g.key);
    if (next > 9999) throw panel_edit_error(panel_edit_error::malformed, "the window holds gauge9999: no gaugeNN is left after it");

    std::string text = config_.text;
    std::vector<line_range> lines = lines_of(text);
    // After the window's last gauge line; without one, after its section's last key line.
    std::size_t after = static_cast<std::size_t>(last_line ? last_line : w->line);
    if (!last_line) {
        // As `line` counts from 1, index w->line is the line below it. Blank and comment lines do
        // not move `after`, so the new gauge goes above those that close the section. The next
        // [section] ends the search.
        for (std::size_t i = static_cast<std::size_t>(w->line); i < lines.size(); ++i) {
            std::string_view l = std::string_view(text).substr(lines[i].begin, lines[i].end - lines[i].begin);
            l.remove_prefix(std::min(l.find_first_not_of(" \t"), l.size()));
            if (l.starts_with('[') && l.find(']') != std::string_view::npos) break;
            if (!l.empty() && !l.starts_with(';') && !l.starts_with("//")) after = i + 1;
        }
    }
    std::string prefix = "gauge", equals = "=", style = " ", indent;
    if (last_line) {
        const line_range& t = lines[static_cast<std::size_t>(last_line - 1)];
        std::string model = text.substr(t.begin, t.end - t.begin);
        gauge_line_parts parts = *split_gauge_line(model);
        // Takes the five letters of "gauge" as this line spells them. From "  Gauge10 = A!B, 5, 6"
        // come the indent "  ", the prefix "Gauge", " = " and a one-blank style.
        prefix = model.substr(parts.key.begin, 5);
        indent = model.substr(0, parts.key.begin);
        equals = model.substr(parts.key.end, parts.text[0].begin - parts.key.end);
        style = comma_style(model, parts);
    }
    std::string key = numbered_key(prefix, next);
    std::string line = indent + key + equals + std::string(name) + "," + style + std::to_string(numbers.x) + "," + style +
                       std::to_string(numbers.y);
    // A height without a width still needs the width's comma, or the height would be read as the
    // width: "10, 20, , 60".
    if (numbers.width || numbers.height) line += "," + style + (numbers.width ? std::to_string(*numbers.width) : "");
    if (numbers.height) line += "," + style + std::to_string(*numbers.height);

    const line_range& before = lines[after - 1];
    std::string ending(before.ending(text));
    if (ending.empty()) {  // the file's last line, without an end: it gets one, the new line none
        // Borrows the first line end found in the file, so a CRLF file gets a CRLF here too.
        for (const line_range& l : lines) {
            if (l.next > l.end) {
                ending = std::string(l.ending(text));
                break;
            }
        }
        if (ending.empty()) ending = "\n";
        text.insert(before.next, ending + line);
    } else {
        text.insert(before.next, line + ending);
    }
    apply(std::move(text));
    return key;
}

// Lines are matched by window and lower-case key, not by position, so a gauge whose line only
// shifted because of an edit above it is no change.
std::vector<line_change> panel_document::changes() const {
    struct seen {
        int line;
        std::string key, text;
    };
    auto lines_of_gauges = [](const panel_config& c) {
        std::map<std::pair<int, std::string>, seen> out;
        for (const panel_window& w : c.windows) {
            for (const gauge_placement& g : w.gauges) out[{w.number, lower_ascii(g.key)}] = {g.line, g.key, g.line_text};
            for (const unreadable_gauge& g : w.unreadable) out[{w.number, lower_ascii(g.key)}] = {g.line, g.key, g.line_text};
        }
        return out;
    };
    auto before = lines_of_gauges(base_), after = lines_of_gauges(config_);
    std::vector<line_change> out;
    for (const auto& [id, now] : after) {
        auto was = before.find(id);
        if (was == before.end()) out.push_back({now.key, id.first, now.line, std::nullopt, now.text});
        else if (was->second.text != now.text) out.push_back({now.key, id.first, now.line, was->second.text, now.text});
    }
    for (const auto& [id, was] : before) {
        if (!after.contains(id)) out.push_back({was.key, id.first, was.line, was.text, std::nullopt});
    }
    // Removed lines carry numbers from the base text and the others from the current text, so two
    // entries can share a number. The stable sort then keeps the changed or added one first.
    std::ranges::stable_sort(out, {}, &line_change::line);
    return out;
}

// The whole file is compared byte for byte before anything is written, the backup included.
void panel_document::save(const std::filesystem::path& file) {
    bool readable = false;
    std::string on_disk = read_bytes(file, readable);
    if (!readable || on_disk != base_.text) {
        throw panel_changed_error(file.string() + (readable ? " changed on disk" : " is gone") +
                                  " since it was read: nothing written; load it again to edit what it holds now");
    }
    // The base has just been found equal to the disk, so it serves as the backup's content. A
    // failed backup throws here, before the file itself is touched, and leaves the flag unset for
    // the next try.
    if (!backed_up_) {
        write_file_atomically(file.string() + ".bak", base_.text);
        backed_up_ = true;
    }
    write_file_atomically(file, config_.text);
    // Only after the write succeeded: if it throws, the edits still show as changes and a later
    // save still compares with the old base.
    base_ = config_;
}

void write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
    std::error_code error;
    // A rename onto a link would replace the link itself, so the file it points to is the one
    // written. If it cannot be resolved, the path is used as given.
    fs::path file = fs::is_symlink(target, error) ? fs::canonical(target, error) : target;
    if (error) file = target;
    fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::random_device random;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", random());
    // In the same folder, because a rename cannot cross file systems. The random suffix keeps two
    // writers from sharing a temporary file.
    fs::path temporary = dir / ("." + file.filename().string() + ".tmp-" + suffix);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw panel_write_error("cannot write " + file.string() + ": no file can be made in " + dir.string());
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk may show only now; the stream is tested after
        // it for that reason.
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            throw panel_write_error("cannot write " + file.string() + ": the disk took only part of it; nothing changed");
        }
    }
    // Permissions are set before the rename, so the file does not appear under its name with
    // default ones. A failure here does not stop the write.
    auto status = fs::status(file, error);
    if (!error && fs::is_regular_file(status)) fs::permissions(temporary, status.permissions(), error);
    fs::rename(temporary, file, error);
    if (error) {
        std::error_code ignored;
        // A separate error code, so that the clean-up does not overwrite the reason the rename
        // failed.
        fs::remove(temporary, ignored);
        throw panel_write_error("cannot write " + file.string() + ": " + error.message());
    }
}

}  // namespace bench
