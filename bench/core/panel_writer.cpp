#include "bench/core/panel_writer.h"

#include "bench/core/text_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace bench {
namespace {

namespace fs = std::filesystem;

// A line of the text: its content (without its end) and where the next line starts.
struct line_range {
    std::size_t begin = 0, end = 0, next = 0;
    std::string_view ending(std::string_view text) const { return text.substr(end, next - end); }
    // Only an LF ends a line: a CR alone after the file's last line ends nothing.
    bool ended(std::string_view text) const { return next > end && text[next - 1] == '\n'; }
};

// Lines as the reader numbers them and takes their content: a line ends in LF or CRLF; a
// CR before no LF, after the file's last line, is no part of its content and ends nothing,
// so that nothing is ever put after it on the same line.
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

void check_numbers(const gauge_numbers& n) {
    auto check = [](int64_t v, const char* what, int64_t low) {
        if (v < low || v > MAX_CONFIG_NUMBER) {
            throw panel_edit_error(panel_edit_error::malformed,
                                   std::string(what) + " " + std::to_string(v) + " is out of range: it must be " +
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
    auto bang = name.find('!');
    std::string file(name.substr(0, bang));
    std::string_view gauge = bang == std::string_view::npos ? std::string_view() : name.substr(bang + 1);
    bool gauge_ok =
        bang == std::string_view::npos || (!gauge.empty() && std::ranges::none_of(gauge, [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == ',' || c == ';' || c == '/' || c == '!' || c == 0x7F;
        }) && gauge.front() != ' ' && gauge.back() != ' ');
    if (!plain_module_name(file) || file.back() == ' ' || !gauge_ok) {
        throw panel_edit_error(
            panel_edit_error::malformed,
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
    std::size_t lead = text.begin - raw.begin;
    bool aligned = lead > 1 &&
                   std::all_of(line.begin() + static_cast<std::ptrdiff_t>(raw.begin),
                               line.begin() + static_cast<std::ptrdiff_t>(text.begin), [](char c) { return c == ' '; });
    if (text.empty() && raw.empty()) {
        line.insert(raw.begin, value);
    } else if (aligned) {
        std::size_t width = lead + text.size();
        std::size_t spaces = width > value.size() + 1 ? width - value.size() : 1;
        line.replace(raw.begin, text.end - raw.begin, std::string(spaces, ' ') + value);
    } else {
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

// The text an edit made, read as the reader reads a file: within its limits (the size
// too, which only a file's reading holds otherwise), else the edit is refused.
panel_config read_within_limits(std::string text, const std::string& where) {
    if (text.size() > MAX_CONFIG_BYTES) {
        throw panel_edit_error(panel_edit_error::malformed, "the edit would make the file " +
                                                                std::to_string(text.size()) +
                                                                " bytes: a panel configuration is at most " +
                                                                size_text(MAX_CONFIG_BYTES) + "; nothing changed");
    }
    try {
        return parse_panel_config(text, where);
    } catch (const panel_config_error& e) {
        throw panel_edit_error(panel_edit_error::malformed, std::string(e.what()) + "; nothing changed");
    }
}

// A window's settings, one bit each, as an edit may leave some of them loose.
enum setting : unsigned {
    title = 1 << 0,
    size = 1 << 1,
    file = 1 << 2,
    file_1024 = 1 << 3,
    position = 1 << 4,
    window_pos = 1 << 5,
    window_size = 1 << 6,
    size_ratio = 1 << 7,
    visible = 1 << 8,
    ident = 1 << 9,
    background_color = 1 << 10,
    zorder = 1 << 11,
    every_setting = (1 << 12) - 1,
};

// The settings each key an edit sets or clears changes: with position window_pos goes, with
// file file_1024.
unsigned settings_of_key(std::string_view key) {
    if (key == "window_pos") return window_pos;
    if (key == "window_size") return window_size;
    if (key == "size_mm") return size;
    if (key == "position") return position | window_pos;
    if (key == "visible") return visible;
    if (key == "ident") return ident;
    if (key == "zorder") return zorder;
    if (key == "file") return file | file_1024;
    return every_setting;
}

bool same_settings(const panel_window& a, const panel_window& b, unsigned loose) {
    auto pair = [](const std::optional<fraction_pair>& p) {
        return p ? std::optional(std::pair(p->x, p->y)) : std::nullopt;
    };
    auto held = [&](unsigned s) { return !(loose & s); };
    return (!held(title) || a.title == b.title) && (!held(size) || (a.width == b.width && a.height == b.height)) &&
           (!held(file) || a.file == b.file) && (!held(file_1024) || a.file_1024 == b.file_1024) &&
           (!held(position) || a.position == b.position) &&
           (!held(window_pos) || pair(a.window_pos) == pair(b.window_pos)) &&
           (!held(window_size) || pair(a.window_size) == pair(b.window_size)) &&
           (!held(size_ratio) || a.size_ratio == b.size_ratio) && (!held(visible) || a.visible == b.visible) &&
           (!held(ident) || a.ident == b.ident) &&
           (!held(background_color) || a.background_color == b.background_color) &&
           (!held(zorder) || a.zorder == b.zorder);
}

std::string section_name(bool vcockpit, int number) {
    return "[" + numbered_key(vcockpit ? "Vcockpit" : "Window", number) + "]";
}

}  // namespace

namespace {

// ---- Lines as the reader sees them ----

enum class line_kind { blank, comment, header, key, other };

struct line_shape {
    line_kind kind = line_kind::other;
    text_span name = {};  // a header's name within its brackets, a key line's key; trimmed
};

text_span trim_span(std::string_view line, text_span s) {
    while (s.begin < s.end && is_blank(line[s.begin])) ++s.begin;
    while (s.end > s.begin && is_blank(line[s.end - 1])) --s.end;
    return s;
}

line_shape shape_of(std::string_view line) {
    text_span all = trim_span(line, {0, line.size()});
    std::string_view t = line.substr(all.begin, all.size());
    if (t.empty()) return {line_kind::blank};
    if (t.starts_with(';') || t.starts_with("//")) return {line_kind::comment};
    if (t.front() == '[') {
        std::size_t close = t.find(']');
        if (close == std::string_view::npos) return {line_kind::other};  // passed over by the reader
        return {line_kind::header, trim_span(line, {all.begin + 1, all.begin + close})};
    }
    std::size_t equals = t.find('=');
    text_span key = equals == std::string_view::npos ? text_span{} : trim_span(line, {all.begin, all.begin + equals});
    if (key.empty()) return {line_kind::other};
    return {line_kind::key, key};
}

// A text's lines and what each is.
struct shaped_text {
    explicit shaped_text(std::string_view t) : text(t), lines(lines_of(t)) {
        shapes.reserve(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) shapes.push_back(shape_of(content(i)));
    }
    std::size_t size() const { return lines.size(); }
    std::string_view content(std::size_t i) const { return text.substr(lines[i].begin, lines[i].end - lines[i].begin); }
    line_kind kind(std::size_t i) const { return shapes[i].kind; }
    std::string_view name(std::size_t i) const {
        return content(i).substr(shapes[i].name.begin, shapes[i].name.size());
    }
    std::string lower_name(std::size_t i) const { return lower_ascii(name(i)); }
    bool is_key(std::size_t i, std::string_view lower_key) const {
        return kind(i) == line_kind::key && lower_name(i) == lower_key;
    }
    // The NN of a header's [<prefix>NN] or a key's <prefix>NN.
    std::optional<int> number(std::size_t i, std::string_view lower_prefix) const {
        if (kind(i) != line_kind::header && kind(i) != line_kind::key) return std::nullopt;
        return numbered_name(lower_name(i), lower_prefix);
    }
    // The first header of the section whose name is `lower` (as the reader takes the first), or size().
    std::size_t section(std::string_view lower) const {
        for (std::size_t i = 0; i < size(); ++i) {
            if (kind(i) == line_kind::header && lower_name(i) == lower) return i;
        }
        return size();
    }
    // The line after a section's last one: the next header, or size().
    std::size_t section_end(std::size_t header) const {
        std::size_t i = header + 1;
        while (i < size() && kind(i) != line_kind::header) ++i;
        return i;
    }
    // The last line of the section that is not blank or a comment: its header when it has none.
    std::size_t last_content(std::size_t header) const {
        std::size_t last = header;
        for (std::size_t i = header + 1, end = section_end(header); i < end; ++i) {
            if (kind(i) != line_kind::blank && kind(i) != line_kind::comment) last = i;
        }
        return last;
    }

    std::string_view text;
    std::vector<line_range> lines;
    std::vector<line_shape> shapes;
};

// The text rebuilt line by line: every line not touched keeps its bytes and its end; an
// inserted line ends like the line before it; a file that ended without a line end still does.
class line_editor {
public:
    explicit line_editor(const shaped_text& t) : t_(t), erased_(t.size(), false) {}
    void replace(std::size_t i, std::string content) { replaced_[i] = std::move(content); }
    void erase(std::size_t i) { erased_[i] = true; }
    // Before line i (size(): at the end), after what was inserted there before.
    void insert(std::size_t i, std::string content) { inserted_[i].push_back(std::move(content)); }
    bool erased(std::size_t i) const { return erased_[i]; }

    std::string text() const {
        std::string_view body = t_.text;
        std::size_t start = skip_byte_order_mark(body);
        std::string out(t_.text.substr(0, start));
        out.reserve(t_.text.size() + 256);
        std::string_view fallback = "\n";
        for (const line_range& l : t_.lines) {
            if (l.ended(t_.text)) {
                fallback = l.ending(t_.text);
                break;
            }
        }
        bool ended = t_.lines.empty() || t_.lines.back().ended(t_.text);
        // A bare CR after the last line: it stays at the end of the file.
        std::string_view dangling = ended ? std::string_view() : t_.lines.back().ending(t_.text);
        auto ending = [&](std::size_t i) {
            return i < t_.size() && t_.lines[i].ended(t_.text) ? t_.lines[i].ending(t_.text) : fallback;
        };
        std::size_t last_ending = 0;
        auto emit = [&](std::string_view content, std::string_view end) {
            out.append(content);
            out.append(end);
            last_ending = end.size();
        };
        auto replaced = replaced_.begin();
        auto inserted = inserted_.begin();
        for (std::size_t i = 0; i <= t_.size(); ++i) {
            if (inserted != inserted_.end() && inserted->first == i) {
                for (const std::string& s : inserted->second) emit(s, i > 0 ? ending(i - 1) : ending(i));
                ++inserted;
            }
            bool changed = replaced != replaced_.end() && replaced->first == i;
            if (i < t_.size() && !erased_[i])
                emit(changed ? std::string_view(replaced->second) : t_.content(i), ending(i));
            if (changed) ++replaced;
        }
        if (!ended) out.resize(out.size() - last_ending), out.append(dangling);
        return out;
    }

private:
    const shaped_text& t_;
    std::map<std::size_t, std::string> replaced_;
    std::vector<bool> erased_;
    std::map<std::size_t, std::vector<std::string>> inserted_;
};

// The line with the digits of its numbered name (after `prefix` letters) made `number`, as
// "%02d" writes it; every other byte kept, the name's case too.
// An empty hole's line (//gaugeNN=<LABEL>, ...) with its number moved by `by`: the holes
// keep following the window's gauges, so that a hole filled by hand leaves no gap.
std::string with_hole_moved(std::string_view line, const panel_hole& hole, int by) {
    std::string out(line);
    std::size_t slashes = out.find("//");
    std::size_t at = slashes == std::string::npos ? std::string::npos : out.find(hole.key, slashes + 2);
    if (at == std::string::npos) return out;
    out.replace(at, hole.key.size(), numbered_key(std::string_view(hole.key).substr(0, 5), hole.slot + by));
    return out;
}

std::string with_number(const shaped_text& t, std::size_t i, std::size_t prefix, int number) {
    std::string out(t.content(i));
    text_span name = t.shapes[i].name;
    out.replace(name.begin + prefix, name.size() - prefix, numbered_key("", number));
    return out;
}

constexpr std::size_t GAUGE_PREFIX = 5;   // "gauge"
constexpr std::size_t WINDOW_PREFIX = 6;  // "window"

// Where a key line's value lies: after '=' and its blanks, up to a comment (when `comment`)
// or the end, without blanks.
text_span value_span(std::string_view line, const line_shape& shape, bool comment) {
    std::size_t equals = line.find('=', shape.name.end);
    std::size_t end = line.size();
    if (comment) end = std::min({line.find("//", equals + 1), line.find(';', equals + 1), line.size()});
    return trim_span(line, {equals + 1, end});
}

// The key line with its value replaced; its spacing and a trailing comment kept.
std::string with_value(std::string_view line, const line_shape& shape, std::string_view value, bool comment) {
    std::string out(line);
    text_span v = value_span(line, shape, comment);
    if (!v.empty()) {
        out.replace(v.begin, v.size(), value);
        return out;
    }
    std::size_t equals = line.find('=', shape.name.end);
    std::size_t at = equals + 1 < line.size() && is_blank(line[equals + 1]) ? equals + 2 : equals + 1;
    std::string inserted(value);
    if (at < line.size() && !is_blank(line[at])) inserted += ' ';  // a comment follows
    out.insert(at, inserted);
    return out;
}

// A new key line spelled, spaced and indented like `model` (a key line), or key=value.
std::string key_line_like(const shaped_text& t, std::optional<std::size_t> model, std::string key,
                          std::string_view value) {
    if (!model) return key + "=" + std::string(value);
    std::string_view m = t.content(*model);
    text_span name = t.shapes[*model].name;
    std::string_view spelled = t.name(*model);
    bool capitals = std::ranges::any_of(spelled, [](char c) { return c >= 'A' && c <= 'Z'; }) &&
                    std::ranges::none_of(spelled, [](char c) { return c >= 'a' && c <= 'z'; });
    if (capitals) {
        for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    std::size_t equals = m.find('=', name.end);
    std::size_t value_at = equals + 1;
    while (value_at < m.size() && is_blank(m[value_at])) ++value_at;
    return std::string(m.substr(0, name.begin)) + key + std::string(m.substr(name.end, value_at - name.end)) +
           std::string(value);
}

bool control_character(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

std::string edited_key(std::string_view key) {
    std::string id = lower_ascii(trim_blanks(key));
    if (std::ranges::find(EDITED_WINDOW_KEYS, id) == EDITED_WINDOW_KEYS.end()) {
        std::string keys;
        for (std::size_t i = 0; i < EDITED_WINDOW_KEYS.size(); ++i) {
            keys += (i == 0                               ? ""
                     : i + 1 == EDITED_WINDOW_KEYS.size() ? " or "
                                                          : ", ") +
                    std::string(EDITED_WINDOW_KEYS[i]);
        }
        throw panel_edit_error(panel_edit_error::malformed,
                               excerpt(key, 40) + " is not a window key an edit sets: use " + keys);
    }
    return id;
}

// A bitmap's name as file= may give it: within the panel's folder.
bool name_within_folder(std::string_view name) {
    if (name.empty() || name.front() == '\\' || name.front() == '/' || name.find(':') != std::string_view::npos)
        return false;
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t cut = std::min(name.find_first_of("\\/", start), name.size());
        std::string_view part = name.substr(start, cut - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = cut + 1;
    }
    return true;
}

// A window key's value as the reader reads it; else panel_edit_error with the reader's reason.
void check_window_value(const std::string& id, std::string_view value) {
    auto refuse = [&](const std::string& why) {
        throw panel_edit_error(panel_edit_error::malformed, id + " " + excerpt(value, 60) + ": " + why);
    };
    if (value.empty()) refuse("no value: to clear the key, clear it");
    if (value.size() > MAX_WINDOW_VALUE_BYTES)
        refuse("longer than " + std::to_string(MAX_WINDOW_VALUE_BYTES) + " bytes");
    if (std::ranges::any_of(value, control_character)) refuse("a line end or another control character");
    if (value.find(';') != std::string_view::npos || value.find("//") != std::string_view::npos) {
        refuse("';' and '//' start a comment in a panel configuration");
    }
    if (id == "file" && !name_within_folder(value))
        refuse("not a name within the panel's folder (no drive, no leading \\ or /, no ..)");
    // The reader itself, on a window of this one line.
    const std::string where = "value";
    panel_config read;
    try {
        read = parse_panel_config("[Window00]\n" + id + "=" + std::string(value) + "\n", where);
    } catch (const panel_config_error& e) {
        std::string message = e.what();
        std::string head = where + ":2: ";
        throw panel_edit_error(panel_edit_error::malformed,
                               message.starts_with(head) ? message.substr(head.size()) : message);
    }
    if (!read.warnings.empty()) {
        std::string message = read.warnings.front().message;
        const std::string tail = "; the line is passed over";
        if (message.ends_with(tail)) message.resize(message.size() - tail.size());
        throw panel_edit_error(panel_edit_error::malformed, message);
    }
}

std::string checked_title(std::string_view title) {
    std::string_view t = trim_blanks(title);
    auto refuse = [&](const std::string& why) {
        throw panel_edit_error(panel_edit_error::malformed, "window title " + excerpt(title, 60) + ": " + why);
    };
    if (t.empty()) refuse("empty: give the window a title");
    if (t.size() > MAX_TITLE_BYTES) refuse("longer than " + std::to_string(MAX_TITLE_BYTES) + " bytes");
    if (std::ranges::any_of(t, control_character)) refuse("a line end or another control character");
    return std::string(t);
}

// ---- Telling the lines that changed ----

// A line as the change list sees it: what it is, where it stands, and what it is when the
// number of its key or section is left aside (so that a renumbered line is the same line).
struct told_line {
    std::string_view content;
    uint32_t name_begin = 0, name_size = 0;      // a key's or a header's name, within the content
    uint32_t digits_begin = 0, digits_size = 0;  // a numbered name's digits, left aside
    uint32_t section = 0;                        // index into told_text::sections; 0: before any section
    int32_t window = -1;
    line_kind kind = line_kind::other;
    bool numbered = false;

    std::string_view name() const { return content.substr(name_begin, name_size); }
    std::string_view before_digits() const { return content.substr(0, numbered ? digits_begin : content.size()); }
    std::string_view after_digits() const {
        return numbered ? content.substr(digits_begin + digits_size) : std::string_view();
    }
    bool same_as(const told_line& o) const {
        return numbered == o.numbered && before_digits() == o.before_digits() && after_digits() == o.after_digits();
    }
    std::size_t same_hash() const {
        std::hash<std::string_view> h;
        return h(before_digits()) * 31 + h(after_digits()) + numbered;
    }
};

struct told_text {
    explicit told_text(std::string_view text) {
        std::vector<line_range> ranges = lines_of(text);
        sections.emplace_back();
        bool titles = false;
        int window = -1;
        lines.reserve(ranges.size());
        for (const line_range& r : ranges) {
            std::string_view content = text.substr(r.begin, r.end - r.begin);
            line_shape shape = shape_of(content);
            told_line l{.content = content, .kind = shape.kind};
            std::optional<int> number;
            std::size_t prefix = 0;
            if (l.kind == line_kind::header || l.kind == line_kind::key) {
                l.name_begin = static_cast<uint32_t>(shape.name.begin);
                l.name_size = static_cast<uint32_t>(shape.name.size());
                std::string lower = lower_ascii(l.name());
                if (l.kind == line_kind::header) {
                    sections.push_back(l.name());
                    titles = lower == "window titles";
                    number = numbered_name(lower, "window");
                    window = number.value_or(-1);
                    prefix = WINDOW_PREFIX;
                } else {
                    number = numbered_name(lower, titles ? "window" : "gauge");
                    prefix = titles ? WINDOW_PREFIX : GAUGE_PREFIX;
                }
            }
            l.section = static_cast<uint32_t>(sections.size() - 1);
            l.window = titles ? (l.kind == line_kind::key ? number.value_or(-1) : -1) : window;
            if (number) {
                l.numbered = true;
                l.digits_begin = static_cast<uint32_t>(shape.name.begin + prefix);
                l.digits_size = static_cast<uint32_t>(shape.name.size() - prefix);
            }
            lines.push_back(l);
        }
    }
    std::string key_of(std::size_t i) const {
        const told_line& l = lines[i];
        if (l.kind == line_kind::header) return "[" + std::string(l.name()) + "]";
        return l.kind == line_kind::key ? std::string(l.name()) : std::string();
    }
    std::vector<std::string_view> sections;
    std::vector<told_line> lines;
};

constexpr std::size_t MAX_DIFF_CELLS = 1 << 20;  // past this a run of changed lines is told whole

using line_pairs = std::vector<std::pair<std::size_t, std::size_t>>;

// Pairs of equal lines (by `same`) of a[a0, a1) and b[b0, b1), in order: the common start
// and end, and between them the longest common run where it is small enough to find.
void matching_lines(const told_text& a, std::size_t a0, std::size_t a1, const told_text& b, std::size_t b0,
                    std::size_t b1, line_pairs& out) {
    auto equal = [&](std::size_t i, std::size_t j) { return a.lines[i].same_as(b.lines[j]); };
    std::size_t head = 0;
    while (a0 + head < a1 && b0 + head < b1 && equal(a0 + head, b0 + head)) ++head;
    std::size_t tail = 0;
    while (a0 + head + tail < a1 && b0 + head + tail < b1 && equal(a1 - 1 - tail, b1 - 1 - tail)) ++tail;
    for (std::size_t k = 0; k < head; ++k) out.emplace_back(a0 + k, b0 + k);
    std::size_t i0 = a0 + head, j0 = b0 + head, rows = a1 - tail - i0, cols = b1 - tail - j0;
    if (rows && cols && (rows + 1) * (cols + 1) <= MAX_DIFF_CELLS) {
        // Longest common subsequence, lengths from the end; equal heads are always matched.
        std::vector<uint16_t> length((rows + 1) * (cols + 1), 0);
        auto at = [&](std::size_t i, std::size_t j) -> uint16_t& { return length[i * (cols + 1) + j]; };
        for (std::size_t i = rows; i-- > 0;) {
            for (std::size_t j = cols; j-- > 0;) {
                at(i, j) = equal(i0 + i, j0 + j) ? static_cast<uint16_t>(at(i + 1, j + 1) + 1)
                                                 : std::max(at(i + 1, j), at(i, j + 1));
            }
        }
        for (std::size_t i = 0, j = 0; i < rows && j < cols;) {
            if (equal(i0 + i, j0 + j)) {
                out.emplace_back(i0 + i, j0 + j);
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    for (std::size_t k = tail; k > 0; --k) out.emplace_back(a1 - k, b1 - k);
}

// The lines before the first section, then each section from the blank and comment lines
// that lead up to its header (they belong to it rather than to the section before) to the
// lines that lead up to the next: [begin, end) of the text's lines, and, once asked for, the
// hashes of its lines sorted (for telling how alike two sections are).
struct block {
    std::size_t begin = 0, header = 0, end = 0;
    std::optional<std::vector<std::size_t>> hashes = {};
    const std::vector<std::size_t>& sorted_hashes(const told_text& t) {
        if (!hashes) {
            hashes.emplace();
            hashes->reserve(end - begin);
            for (std::size_t i = begin; i < end; ++i) hashes->push_back(t.lines[i].same_hash());
            std::ranges::sort(*hashes);
        }
        return *hashes;
    }
};

std::vector<block> blocks_of(const told_text& t) {
    std::vector<block> out(1);
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
        if (t.lines[i].kind != line_kind::header) continue;
        std::size_t lead = i;
        while (lead > out.back().header + (out.size() > 1) &&
               (t.lines[lead - 1].kind == line_kind::blank || t.lines[lead - 1].kind == line_kind::comment)) {
            --lead;
        }
        out.back().end = lead;
        out.push_back({.begin = lead, .header = i, .end = i});
    }
    out.back().end = t.lines.size();
    return out;
}

// Pairs of equal lines, section by section: a section of the base goes with the section
// of the text now whose header is the same (its number aside) and that holds the most of
// its lines, so that a window numbered down is the window it was, not the one removed.
line_pairs matching_sections(const told_text& a, const told_text& b) {
    std::vector<block> x = blocks_of(a), y = blocks_of(b);
    auto same_block = [&](const block& p, const block& q) {
        if (p.end - p.begin != q.end - q.begin) return false;
        for (std::size_t k = 0; k < p.end - p.begin; ++k) {
            if (!a.lines[p.begin + k].same_as(b.lines[q.begin + k])) return false;
        }
        return true;
    };
    std::size_t n = x.size(), m = y.size(), head = 1, tail = 0;  // the lines before any section go together
    while (head < n && head < m && same_block(x[head], y[head])) ++head;
    while (head + tail < n && head + tail < m && same_block(x[n - 1 - tail], y[m - 1 - tail])) ++tail;
    std::vector<std::pair<std::size_t, std::size_t>> together;
    for (std::size_t k = 0; k < head; ++k) together.emplace_back(k, k);
    std::size_t rows = n - head - tail, cols = m - head - tail;
    if (rows && cols && (rows + 1) * (cols + 1) <= MAX_DIFF_CELLS / 4) {
        auto alike = [&](std::size_t i, std::size_t j) -> std::size_t {
            block &p = x[head + i], &q = y[head + j];
            if (!a.lines[p.header].same_as(b.lines[q.header])) return 0;
            if (rows == 1 && cols == 1) return 1;  // the one section of each: nothing to weigh
            const std::vector<std::size_t>&ph = p.sorted_hashes(a), &qh = q.sorted_hashes(b);
            std::size_t shared = 0;  // their headers among them
            for (auto s = ph.begin(), t = qh.begin(); s != ph.end() && t != qh.end();) {
                if (*s < *t) ++s;
                else if (*t < *s) ++t;
                else ++shared, ++s, ++t;
            }
            return shared;
        };
        std::vector<std::size_t> best((rows + 1) * (cols + 1), 0), weight(rows * cols, 0);
        auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return best[i * (cols + 1) + j]; };
        for (std::size_t i = rows; i-- > 0;) {
            for (std::size_t j = cols; j-- > 0;) {
                std::size_t w = weight[i * cols + j] = alike(i, j);
                at(i, j) = std::max({at(i + 1, j), at(i, j + 1), w ? w + at(i + 1, j + 1) : 0});
            }
        }
        for (std::size_t i = 0, j = 0; i < rows && j < cols;) {
            std::size_t w = weight[i * cols + j];
            if (w && at(i, j) == w + at(i + 1, j + 1)) {
                together.emplace_back(head + i, head + j);
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    } else if (rows && cols) {
        // Too many sections changed to weigh against each other: their lines are matched as one run.
        line_pairs out;
        for (std::size_t k = 0; k < head; ++k) matching_lines(a, x[k].begin, x[k].end, b, y[k].begin, y[k].end, out);
        matching_lines(a, x[head].begin, x[n - 1 - tail].end, b, y[head].begin, y[m - 1 - tail].end, out);
        for (std::size_t k = tail; k > 0; --k)
            matching_lines(a, x[n - k].begin, x[n - k].end, b, y[m - k].begin, y[m - k].end, out);
        return out;
    }
    for (std::size_t k = tail; k > 0; --k) together.emplace_back(n - k, m - k);
    line_pairs out;
    for (const auto& [i, j] : together) matching_lines(a, x[i].begin, x[i].end, b, y[j].begin, y[j].end, out);
    return out;
}

// A gauge line's FILE!GAUGE, for pairing a line that was renumbered and changed.
std::string_view gauge_name_of(std::string_view line) {
    std::optional<gauge_line_parts> parts = split_gauge_line(line);
    if (!parts || parts->text.empty()) return {};
    return line.substr(parts->text[0].begin, parts->text[0].size());
}

}  // namespace

std::string line_change::text() const {
    bool header = key.starts_with('[');
    std::string out = "line " + std::to_string(line) + (section.empty() ? "" : " [" + section + "]") +
                      (key.empty() || header ? "" : " " + key);
    if (renumbered) return out + ": renumbered from " + was_key;
    if (!before) return out + ": added " + *after;
    if (!after) return out + ": removed " + *before;
    return out + (was_key.empty() ? "" : " (was " + was_key + ")") + ": " + *before + " -> " + *after;
}

std::string fraction_text(double value) {
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(MAX_CONFIG_NUMBER)) {
        throw panel_edit_error(panel_edit_error::malformed,
                               "a fraction of the screen must be a number within -1000000 to 1000000");
    }
    char digits[64];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 5);
    std::string out(digits, error == std::errc() ? end : digits);
    std::size_t point = out.find('.');
    while (point != std::string::npos && out.size() - point - 1 > 2 && out.back() == '0') out.pop_back();
    if (out == "-0.00") out = "0.00";
    return out;
}

std::string fraction_pair_text(fraction_pair pair) { return fraction_text(pair.x) + "," + fraction_text(pair.y); }

intended_layout::intended_layout(const panel_config& now) : gauges_(gauges_of(now)) {
    for (const panel_window& w : now.windows) {  // the settings only: the gauges are held above
        panel_window& kept = windows_[w.number].settings;
        kept.number = w.number, kept.line = w.line, kept.title = w.title, kept.width = w.width, kept.height = w.height;
        kept.file = w.file, kept.file_1024 = w.file_1024, kept.position = w.position, kept.window_pos = w.window_pos;
        kept.window_size = w.window_size, kept.size_ratio = w.size_ratio, kept.visible = w.visible,
        kept.ident = w.ident;
        kept.background_color = w.background_color, kept.zorder = w.zorder;
    }
}

std::map<intended_layout::gauge_id, intended_layout::gauge_facts> intended_layout::gauges_of(
    const panel_config& config) {
    std::map<gauge_id, gauge_facts> out;
    auto take = [&](bool vcockpit, int number, const std::vector<gauge_placement>& gauges,
                    const std::vector<unreadable_gauge>& unreadable) {
        for (const gauge_placement& g : gauges) {
            out[{vcockpit, number, lower_ascii(g.key)}] = {.readable = true,
                                                           .key = g.key,
                                                           .name = g.name(),
                                                           .x = g.x,
                                                           .y = g.y,
                                                           .width = g.width,
                                                           .height = g.height,
                                                           .line_text = g.line_text,
                                                           .line = g.line,
                                                           .slot = g.slot};
        }
        for (const unreadable_gauge& g : unreadable) {
            out[{vcockpit, number, lower_ascii(g.key)}] = {.readable = false,
                                                           .key = g.key,
                                                           .name = g.name,
                                                           .line_text = g.line_text,
                                                           .line = g.line,
                                                           .slot = g.slot};
        }
    };
    for (const panel_window& w : config.windows) take(false, w.number, w.gauges, w.unreadable);
    for (const panel_vcockpit& v : config.vcockpits) take(true, v.number, v.gauges, v.unreadable);
    return out;
}

intended_layout& intended_layout::moved(int window, std::string_view key, const gauge_numbers& numbers) {
    gauge_facts& g = gauges_.at({false, window, lower_ascii(key)});
    g.x = numbers.x;
    g.y = numbers.y;
    if (numbers.width) g.width = numbers.width;
    if (numbers.height) g.height = numbers.height;
    g.line_text.reset();
    return *this;
}

intended_layout& intended_layout::added(int window, std::string_view key, std::string_view name,
                                        const gauge_numbers& numbers) {
    // The name as the reader takes it apart: the file before the first '!', the gauge after.
    auto bang = name.find('!');
    std::string file(trim_blanks(name.substr(0, bang)));
    std::string gauge =
        bang == std::string_view::npos ? std::string() : std::string(trim_blanks(name.substr(bang + 1)));
    std::optional<int> slot = numbered_name(lower_ascii(key), "gauge");
    gauges_[{false, window, lower_ascii(key)}] = {.readable = true,
                                                  .key = std::string(key),
                                                  .name = gauge.empty() ? file : file + "!" + gauge,
                                                  .x = numbers.x,
                                                  .y = numbers.y,
                                                  .width = numbers.width,
                                                  .height = numbers.height,
                                                  .slot = slot.value_or(0)};
    return *this;
}

intended_layout& intended_layout::removed(int window, std::string_view key) {
    gauge_id id{false, window, lower_ascii(key)};
    if (auto g = gauges_.find(id); g != gauges_.end()) {
        removed_[id] = g->second.line_text.value_or("");
        gauges_.erase(g);
    }
    return *this;
}

intended_layout& intended_layout::replaced_by_another_line(int window, std::string_view key) {
    if (auto g = gauges_.find({false, window, lower_ascii(key)}); g != gauges_.end()) g->second.loose = true;
    return *this;
}

intended_layout& intended_layout::renumbered_after(int window, int slot) {
    std::vector<std::pair<gauge_id, gauge_facts>> moved;
    for (auto g = gauges_.begin(); g != gauges_.end();) {
        if (std::get<0>(g->first) || std::get<1>(g->first) != window || g->second.slot <= slot) {
            ++g;
            continue;
        }
        gauge_facts f = std::move(g->second);
        g = gauges_.erase(g);
        // The digits of the key only, as the line has them (GAUGE prefix and case kept).
        std::string digits = numbered_key("", f.slot - 1);
        f.key = f.key.substr(0, 5) + digits;
        if (f.line_text) {
            if (std::optional<gauge_line_parts> parts = split_gauge_line(*f.line_text)) {
                f.line_text->replace(parts->key.begin + 5, parts->key.size() - 5, digits);
            }
        }
        --f.slot;
        moved.push_back({{false, window, lower_ascii(f.key)}, std::move(f)});
    }
    for (auto& [id, f] : moved) gauges_[id] = std::move(f);
    return *this;
}

intended_layout& intended_layout::window_key_changed(int window, std::string_view key) {
    if (auto w = windows_.find(window); w != windows_.end()) w->second.loose |= settings_of_key(lower_ascii(key));
    return *this;
}

intended_layout& intended_layout::window_added(int number, std::string_view title) {
    window_facts& w = windows_[number];
    w.settings.number = number;
    w.settings.title = std::string(title);
    return *this;
}

intended_layout& intended_layout::window_removed(int number, bool replaced) {
    if (replaced) {  // what the section that stands in holds is not known here
        windows_[number].loose = every_setting;
        loose_windows_.push_back(number);
        return *this;
    }
    windows_.erase(number);
    std::map<int, window_facts> windows;
    for (auto& [n, w] : windows_) {
        if (n < number) {
            windows[n] = std::move(w);
            continue;
        }
        // A title the reader made up from the number is made up from the new one.
        if (w.settings.title == "Window " + std::to_string(n)) w.loose |= title;
        w.settings.number = n - 1;
        windows[n - 1] = std::move(w);
    }
    windows_ = std::move(windows);
    std::map<gauge_id, gauge_facts> gauges;
    for (auto& [id, g] : gauges_) {
        auto [vcockpit, n, key] = id;
        if (vcockpit || n < number) gauges[id] = std::move(g);
        else if (n > number) gauges[{false, n - 1, key}] = std::move(g);
    }
    gauges_ = std::move(gauges);
    return *this;
}

void intended_layout::check(const panel_config& after) const {
    auto refuse = [](int line, const std::string& what) {
        throw panel_edit_error(panel_edit_error::malformed,
                               "the edited text does not read back as meant" +
                                   (line ? " at line " + std::to_string(line) : std::string()) + ": " + what +
                                   "; nothing changed");
    };
    auto shown = [](const gauge_facts& g) {
        if (!g.readable) return std::string("a line that cannot be read");
        std::string numbers = std::to_string(g.x) + ", " + std::to_string(g.y);
        if (g.width || g.height) numbers += ", " + (g.width ? std::to_string(*g.width) : std::string());
        if (g.height) numbers += ", " + std::to_string(*g.height);
        return excerpt(g.name, 60) + " at " + numbers;
    };
    // Windows first: a section joined onto another line loses its window.
    for (const auto& [number, meant] : windows_) {
        const panel_window* now = after.window(number);
        if (!now) refuse(meant.settings.line, section_name(false, number) + " would be lost");
        if (!same_settings(meant.settings, *now, meant.loose))
            refuse(now->line, section_name(false, number) + " would have other settings");
    }
    for (const panel_window& w : after.windows) {
        if (!windows_.contains(w.number)) refuse(w.line, section_name(false, w.number) + " would appear");
    }
    auto loose_window = [&](const gauge_id& id) {
        return !std::get<0>(id) && std::ranges::find(loose_windows_, std::get<1>(id)) != loose_windows_.end();
    };
    std::map<gauge_id, gauge_facts> now = gauges_of(after);
    for (const auto& entry : gauges_) {
        const gauge_id& id = entry.first;  // not a structured binding: a lambda below takes it
        const gauge_facts& meant = entry.second;
        if (meant.loose || loose_window(id)) continue;
        auto where = [&] { return section_name(std::get<0>(id), std::get<1>(id)) + " " + meant.key; };
        auto found = now.find(id);
        if (found == now.end()) {
            refuse(meant.line, meant.line ? where() + " would be lost"
                                          : "the new line of " + where() + " does not read as a gauge line");
        }
        const gauge_facts& g = found->second;
        bool same =
            g.readable == meant.readable && g.name == meant.name &&
            (!g.readable || (g.x == meant.x && g.y == meant.y && g.width == meant.width && g.height == meant.height));
        if (!same) refuse(g.line, where() + " would read as " + shown(g) + ", not " + shown(meant));
        if (meant.line_text && g.line_text != *meant.line_text)
            refuse(g.line, where() + ": a line the edit does not change would change");
    }
    for (const auto& [id, g] : now) {
        if (gauges_.contains(id) || loose_window(id)) continue;
        std::string where = section_name(std::get<0>(id), std::get<1>(id)) + " " + g.key;
        auto gone = removed_.find(id);
        if (gone != removed_.end() && g.line_text == gone->second) refuse(g.line, where + " would still be there");
        // A second line of the key, passed over while the first stood, would come into use.
        if (gone != removed_.end())
            refuse(g.line, where + " is there again: the section holds that key twice; remove this line too by hand");
        refuse(g.line, where + " would appear");
    }
}

// base_ is declared first and so is initialised first: the copy is taken before the argument is
// moved from.
panel_document::panel_document(panel_config config) : base_(config), config_(std::move(config)) {}

const gauge_placement& panel_document::readable(int window, std::string_view key) const {
    const panel_window* w = config_.window(window);
    if (!w)
        throw panel_edit_error(panel_edit_error::not_found,
                               "the panel has no [" + numbered_key("Window", window) + "]");
    std::string id = lower_ascii(key);
    for (const gauge_placement& g : w->gauges) {
        if (lower_ascii(g.key) == id) return g;
    }
    for (const unreadable_gauge& g : w->unreadable) {
        if (lower_ascii(g.key) == id) {
            throw panel_edit_error(panel_edit_error::malformed, g.key + " at line " + std::to_string(g.line) +
                                                                    " cannot be read (" + g.reason +
                                                                    "): mend the line by hand first");
        }
    }
    throw panel_edit_error(panel_edit_error::not_found,
                           "[" + numbered_key("Window", window) + "] has no " + excerpt(key, 40) + " gauge line");
}

void panel_document::apply(std::string text, const intended_layout& meant) {
    panel_config next = read_within_limits(std::move(text), config_.where);
    meant.check(next);
    config_ = std::move(next);
}

void panel_document::restore(std::string text) { config_ = read_within_limits(std::move(text), config_.where); }

void panel_document::move(int window, std::string_view key, const gauge_numbers& numbers) {
    check_numbers(numbers);
    const gauge_placement& g = readable(window, key);
    std::string text = config_.text;
    line_range r = lines_of(text)[static_cast<std::size_t>(g.line - 1)];
    text.replace(r.begin, r.end - r.begin, with_numbers(text.substr(r.begin, r.end - r.begin), numbers));
    apply(std::move(text), intended_layout(config_).moved(window, key, numbers));
}

void panel_document::remove(int window, std::string_view key) {
    const panel_window& w = window_of(window);
    std::string id = lower_ascii(key);
    int line = 0, slot = 0;
    for (const gauge_placement& g : w.gauges) {
        if (lower_ascii(g.key) == id) std::tie(line, slot) = std::pair{g.line, g.slot};
    }
    for (const unreadable_gauge& g : w.unreadable) {
        if (lower_ascii(g.key) == id) std::tie(line, slot) = std::pair{g.line, g.slot};
    }
    if (!line) {
        throw panel_edit_error(panel_edit_error::not_found,
                               "[" + numbered_key("Window", window) + "] has no " + excerpt(key, 40) + " gauge line");
    }
    shaped_text t(config_.text);
    line_editor e(t);
    std::size_t at = static_cast<std::size_t>(line - 1), header = static_cast<std::size_t>(w.line - 1);
    e.erase(at);
    // The later gauges numbered down by one, so that no gap is left; unless another line
    // (one the reader passed over as a second of its key) still holds the number.
    std::vector<std::pair<std::size_t, int>> later;
    bool held = false;
    for (std::size_t i = header + 1, end = t.section_end(header); i < end; ++i) {
        std::optional<int> n = i == at ? std::nullopt : t.number(i, "gauge");
        if (n && *n == slot) held = true;
        if (n && *n > slot) later.emplace_back(i, *n);
    }
    intended_layout meant(config_);
    if (held) {
        meant.replaced_by_another_line(window, key);
    } else {
        meant.removed(window, key);
        for (const auto& [i, n] : later) e.replace(i, with_number(t, i, GAUGE_PREFIX, n - 1));
        for (const panel_hole& h : w.holes) {
            if (h.slot > slot)
                e.replace(static_cast<std::size_t>(h.line - 1),
                          with_hole_moved(t.content(static_cast<std::size_t>(h.line - 1)), h, -1));
        }
        meant.renumbered_after(window, slot);
    }
    apply(e.text(), meant);
}

std::string panel_document::add(int window, std::string_view name, const gauge_numbers& numbers) {
    check_numbers(numbers);
    check_name(name);
    const panel_window* w = config_.window(window);
    if (!w)
        throw panel_edit_error(panel_edit_error::not_found,
                               "the panel has no [" + numbered_key("Window", window) + "]");
    int next = 0, last_line = 0;
    std::string last_key;
    auto consider = [&](int slot, int line, const std::string& key) {
        next = std::max(next, slot + 1);
        if (line > last_line) {
            last_line = line;
            last_key = key;
        }
    };
    for (const gauge_placement& g : w->gauges) consider(g.slot, g.line, g.key);
    for (const unreadable_gauge& g : w->unreadable) consider(g.slot, g.line, g.key);
    if (next > 9999)
        throw panel_edit_error(panel_edit_error::malformed, "the window holds gauge9999: no gaugeNN is left after it");

    std::string text = config_.text;
    // The empty holes at the new number and after it move up one, each line's other bytes kept:
    // the last first, so that the earlier lines stand where they were found (holes are in line order).
    const std::vector<line_range> found = lines_of(text);
    for (auto h = w->holes.rbegin(); h != w->holes.rend(); ++h) {
        if (h->slot < next) continue;
        const line_range& r = found[static_cast<std::size_t>(h->line - 1)];
        text.replace(r.begin, r.end - r.begin,
                     with_hole_moved(std::string_view(text).substr(r.begin, r.end - r.begin), *h, 1));
    }
    std::vector<line_range> lines = lines_of(text);
    // After the window's last gauge line; without one, after its section's last key line.
    std::size_t after = static_cast<std::size_t>(last_line ? last_line : w->line);
    if (!last_line) {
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
        prefix = model.substr(parts.key.begin, 5);
        indent = model.substr(0, parts.key.begin);
        equals = model.substr(parts.key.end, parts.text[0].begin - parts.key.end);
        style = comma_style(model, parts);
    }
    std::string key = numbered_key(prefix, next);
    std::string line = indent + key + equals + std::string(name) + "," + style + std::to_string(numbers.x) + "," +
                       style + std::to_string(numbers.y);
    if (numbers.width || numbers.height) line += "," + style + (numbers.width ? std::to_string(*numbers.width) : "");
    if (numbers.height) line += "," + style + std::to_string(*numbers.height);

    const line_range& before = lines[after - 1];
    std::string ending(before.ending(text));
    if (!before.ended(text)) {  // the file's last line, without an end: it gets one, the new line none
        ending = "\n";
        for (const line_range& l : lines) {
            if (l.ended(text)) {
                ending = std::string(l.ending(text));
                break;
            }
        }
        // A bare CR ends no line for the reader: an LF after it makes it CRLF.
        if (before.next > before.end) ending = "\n";
        text.insert(before.next, ending + line);
    } else {
        text.insert(before.next, line + ending);
    }
    apply(std::move(text), intended_layout(config_).added(window, key, name, numbers));
    return key;
}

const panel_window& panel_document::window_of(int window) const {
    const panel_window* w = config_.window(window);
    if (!w)
        throw panel_edit_error(panel_edit_error::not_found,
                               "the panel has no [" + numbered_key("Window", window) + "]");
    return *w;
}

void panel_document::set_window_key(int window, std::string_view key, std::string_view raw_value) {
    std::string id = edited_key(key);
    std::string_view value = trim_blanks(raw_value);
    check_window_value(id, value);
    const panel_window& w = window_of(window);
    shaped_text t(config_.text);
    line_editor e(t);
    std::size_t header = static_cast<std::size_t>(w.line - 1), end = t.section_end(header);
    auto clear = [&](std::string_view other) {
        for (std::size_t i = header + 1; i < end; ++i) {
            if (t.is_key(i, other)) e.erase(i);
        }
    };
    std::optional<std::size_t> existing, last_key;
    for (std::size_t i = header + 1; i < end; ++i) {
        if (t.kind(i) != line_kind::key) continue;
        if (!existing && t.lower_name(i) == id) existing = i;
        if (!t.lower_name(i).starts_with("gauge")) last_key = i;
    }
    if (existing) {
        e.replace(*existing, with_value(t.content(*existing), t.shapes[*existing], value, true));
    } else {
        // Spelled like the window's own keys, else like another window's.
        std::optional<std::size_t> model = last_key;
        for (const panel_window& other : config_.windows) {
            if (model) break;
            std::size_t h = static_cast<std::size_t>(other.line - 1);
            for (std::size_t i = h + 1, end_of_other = t.section_end(h); i < end_of_other && !model; ++i) {
                if (t.kind(i) == line_kind::key && !t.lower_name(i).starts_with("gauge")) model = i;
            }
        }
        e.insert(last_key.value_or(header) + 1, key_line_like(t, model, id, value));
    }
    if (id == "position") clear("window_pos");  // window_pos prevails over position
    if (id == "file") clear("file_1024");       // shown instead of file= on a wide screen
    apply(e.text(), intended_layout(config_).window_key_changed(window, id));
}

void panel_document::clear_window_key(int window, std::string_view key) {
    std::string id = edited_key(key);
    const panel_window& w = window_of(window);
    shaped_text t(config_.text);
    line_editor e(t);
    std::size_t header = static_cast<std::size_t>(w.line - 1);
    bool any = false;
    for (std::size_t i = header + 1, end = t.section_end(header); i < end; ++i) {
        if (t.is_key(i, id) || (id == "file" && t.is_key(i, "file_1024"))) {
            e.erase(i);
            any = true;
        }
    }
    if (any) apply(e.text(), intended_layout(config_).window_key_changed(window, id));
}

int panel_document::add_window(std::string_view raw_title) {
    std::string title = checked_title(raw_title);
    int number = config_.windows.empty() ? 0 : config_.windows.back().number + 1;
    if (config_.windows.size() >= MAX_CONFIG_WINDOWS || number > 9999) {
        throw panel_edit_error(panel_edit_error::malformed, "no window can be added: a configuration holds at most " +
                                                                std::to_string(MAX_CONFIG_WINDOWS) +
                                                                " windows, numbered up to 9999");
    }
    shaped_text t(config_.text);
    line_editor e(t);
    // After the section of the window that stands last in the file, spelled like its header.
    const panel_window* last = nullptr;
    for (const panel_window& w : config_.windows) last = !last || w.line > last->line ? &w : last;
    std::string header = "[" + numbered_key("Window", number) + "]";
    std::size_t at = t.size();
    bool separated = t.size() > 0 && t.kind(t.size() - 1) != line_kind::blank;
    if (last) {
        std::size_t h = static_cast<std::size_t>(last->line - 1);
        header = with_number(t, h, WINDOW_PREFIX, number);
        at = t.last_content(h) + 1;
        separated = h > 0 && (t.kind(h - 1) == line_kind::blank || t.kind(h - 1) == line_kind::comment);
    }
    // Its title: a title line the number already has is given the title.
    std::string title_line;
    std::size_t titles = t.section("window titles");
    if (titles < t.size()) {
        std::optional<std::size_t> held, model;
        for (std::size_t i = titles + 1, end = t.section_end(titles); i < end; ++i) {
            if (t.kind(i) != line_kind::key) continue;
            if (!held && t.number(i, "window") == number) held = i;
            if (t.number(i, "window")) model = i;
        }
        if (held) {
            e.replace(*held, with_value(t.content(*held), t.shapes[*held], title, false));
        } else if (model) {
            std::string spelled = with_number(t, *model, WINDOW_PREFIX, number);
            e.insert(t.last_content(titles) + 1, with_value(spelled, shape_of(spelled), title, false));
        } else {
            e.insert(t.last_content(titles) + 1, numbered_key("Window", number) + "=" + title);
        }
    } else {
        // A title section of its own, before the file's first section.
        std::size_t first = 0;
        while (first < t.size() && t.kind(first) != line_kind::header) ++first;
        if (first == t.size() && first > 0 && t.kind(first - 1) != line_kind::blank) e.insert(first, "");
        e.insert(first, "[Window Titles]");
        e.insert(first, numbered_key("Window", number) + "=" + title);
        if (first < t.size()) e.insert(first, "");
        else separated = true;
    }
    if (separated) e.insert(at, "");
    e.insert(at, header);
    apply(e.text(), intended_layout(config_).window_added(number, title));
    return number;
}

void panel_document::remove_window(int window) {
    const panel_window& w = window_of(window);
    shaped_text t(config_.text);
    line_editor e(t);
    std::size_t header = static_cast<std::size_t>(w.line - 1), last = t.last_content(header);
    for (std::size_t i = header; i <= last; ++i) e.erase(i);
    // A blank line on each side of it: one of them goes with it.
    if (header > 0 && t.kind(header - 1) == line_kind::blank && last + 1 < t.size() &&
        t.kind(last + 1) == line_kind::blank) {
        e.erase(last + 1);
    }
    // A later section of the same name (passed over until now) takes the number: nothing moves.
    bool held = false;
    for (std::size_t i = 0; i < t.size(); ++i)
        held = held || (!e.erased(i) && t.kind(i) == line_kind::header && t.number(i, "window") == window);
    if (!held) {
        bool titles = false;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (e.erased(i)) continue;
            if (t.kind(i) == line_kind::header) titles = t.lower_name(i) == "window titles";
            bool numbered = t.kind(i) == line_kind::header || (titles && t.kind(i) == line_kind::key);
            std::optional<int> n = numbered ? t.number(i, "window") : std::nullopt;
            if (!n || *n < window) continue;
            if (*n == window) e.erase(i);  // its title
            else e.replace(i, with_number(t, i, WINDOW_PREFIX, *n - 1));
        }
    }
    apply(e.text(), intended_layout(config_).window_removed(window, held));
}

std::vector<line_change> panel_document::changes() const {
    const told_text a(base_.text), b(config_.text);
    auto change = [](const told_text& t, std::size_t i) {
        const told_line& l = t.lines[i];
        return line_change{.section = std::string(t.sections[l.section]),
                           .key = t.key_of(i),
                           .window = l.window,
                           .line = static_cast<int>(i + 1)};
    };
    std::vector<line_change> out;
    auto changed = [&](std::size_t i, std::size_t j) {
        line_change c = change(b, j);
        c.before = std::string(a.lines[i].content);
        c.after = std::string(b.lines[j].content);
        if (lower_ascii(a.lines[i].name()) != lower_ascii(b.lines[j].name())) c.was_key = a.key_of(i);
        c.renumbered = !c.was_key.empty() && a.lines[i].same_as(b.lines[j]);
        out.push_back(std::move(c));
    };
    // Between two lines that stayed, the lines that went and came: a line that came is the
    // one that went (in the same section of the run) with its key and gauge, else with its
    // gauge (its number aside), else with its key; the others were removed or added.
    auto run = [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
        auto sections_before = [](const told_text& t, std::size_t from, std::size_t to) {
            std::vector<std::size_t> n;
            std::size_t count = 0;
            for (std::size_t i = from; i < to; ++i) {
                if (t.lines[i].kind == line_kind::header) ++count;
                n.push_back(count);
            }
            return n;
        };
        std::vector<std::size_t> sa = sections_before(a, i0, i1), sb = sections_before(b, j0, j1);
        std::vector<std::optional<std::size_t>> partner(j1 - j0);
        std::vector<bool> taken(i1 - i0, false);
        auto pair_by = [&](auto&& same) {
            for (std::size_t j = j0; j < j1; ++j) {
                if (partner[j - j0] || (b.lines[j].kind != line_kind::key && b.lines[j].kind != line_kind::header))
                    continue;
                for (std::size_t i = i0; i < i1; ++i) {
                    if (taken[i - i0] || a.lines[i].kind != b.lines[j].kind || sa[i - i0] != sb[j - j0] || !same(i, j))
                        continue;
                    partner[j - j0] = i;
                    taken[i - i0] = true;
                    break;
                }
            }
        };
        auto gauge = [](const told_line& l) {
            return l.kind == line_kind::key && lower_ascii(l.name().substr(0, GAUGE_PREFIX)) == "gauge";
        };
        auto same_key = [&](std::size_t i, std::size_t j) {
            return lower_ascii(a.lines[i].name()) == lower_ascii(b.lines[j].name());
        };
        auto same_gauge = [&](std::size_t i, std::size_t j) {
            return gauge(a.lines[i]) && gauge(b.lines[j]) &&
                   gauge_name_of(a.lines[i].content) == gauge_name_of(b.lines[j].content);
        };
        pair_by(
            [&](std::size_t i, std::size_t j) { return same_key(i, j) && (!gauge(a.lines[i]) || same_gauge(i, j)); });
        pair_by(same_gauge);
        pair_by(same_key);
        for (std::size_t i = i0; i < i1; ++i) {
            if (taken[i - i0] || a.lines[i].kind == line_kind::blank) continue;
            line_change c = change(a, i);
            c.before = std::string(a.lines[i].content);
            out.push_back(std::move(c));
        }
        for (std::size_t j = j0; j < j1; ++j) {
            if (partner[j - j0]) {
                changed(*partner[j - j0], j);
            } else if (b.lines[j].kind != line_kind::blank) {
                line_change c = change(b, j);
                c.after = std::string(b.lines[j].content);
                out.push_back(std::move(c));
            }
        }
    };
    std::size_t i = 0, j = 0;
    for (const auto& [mi, mj] : matching_sections(a, b)) {
        if (mi > i || mj > j) run(i, mi, j, mj);
        if (a.lines[mi].content != b.lines[mj].content) changed(mi, mj);
        i = mi + 1;
        j = mj + 1;
    }
    if (i < a.lines.size() || j < b.lines.size()) run(i, a.lines.size(), j, b.lines.size());
    // In line order, a removed line before the line now at its number.
    std::ranges::stable_sort(out, [](const line_change& x, const line_change& y) {
        return std::pair{x.line, x.after.has_value()} < std::pair{y.line, y.after.has_value()};
    });
    return out;
}

file_write_report panel_document::save(const std::filesystem::path& file, const save_options& options) {
    // Read as the readers read: a name that became a pipe is not waited on.
    file_bytes on_disk = read_regular_file(file, MAX_CONFIG_BYTES);
    bool changed = on_disk.result != file_bytes::read || on_disk.bytes != base_.text;
    bool held_whole = on_disk.result == file_bytes::read || on_disk.result == file_bytes::missing;
    if (changed && !(options.over_changed && held_whole)) {
        std::string how = on_disk.result == file_bytes::missing ? " is gone"
                          : on_disk.result == file_bytes::directory || on_disk.result == file_bytes::not_regular
                              ? " is no longer a regular file"
                          : on_disk.result == file_bytes::unreadable ? " can no longer be read (" + on_disk.why + ")"
                          : on_disk.result == file_bytes::too_large
                              ? " is larger than " + size_text(MAX_CONFIG_BYTES) + " now"
                              : " changed on disk";
        throw panel_changed_error(file.string() + how +
                                  " since it was read: nothing written; load it again to edit what it holds now");
    }
    std::optional<backup_copy> backup;
    if (changed && on_disk.result == file_bytes::read)
        backup = backup_copy{fs::path(file) += ".bak", on_disk.bytes};  // what another program wrote
    else if (!changed && !backed_up_) backup = backup_copy{fs::path(file) += ".bak", base_.text};
    file_write_report report = write_file_atomically(file, config_.text, backup);
    backed_up_ = true;
    base_ = config_;
    return report;
}

std::vector<int> carried_lines(std::string_view before, std::string_view after) {
    std::vector<line_range> a = lines_of(before), b = lines_of(after);
    auto kept = [](char c) { return !(c >= '0' && c <= '9') && c != ' ' && c != '\t'; };
    auto bare = [&](std::string_view text, const line_range& l) {
        std::string out;
        for (char c : text.substr(l.begin, l.end - l.begin)) {
            if (kept(c)) out += c;
        }
        return out;
    };
    auto same = [&](const line_range& x, const line_range& y) {
        std::string_view a = before.substr(x.begin, x.end - x.begin), b = after.substr(y.begin, y.end - y.begin);
        if (a == b) return true;  // most lines: as they were
        std::size_t i = x.begin, j = y.begin;
        for (;;) {
            while (i < x.end && !kept(before[i])) ++i;
            while (j < y.end && !kept(after[j])) ++j;
            if (i == x.end || j == y.end) return i == x.end && j == y.end;
            if (before[i++] != after[j++]) return false;
        }
    };
    std::vector<int> out(a.size() + 1, 0);
    std::size_t start = 0;
    while (start < a.size() && start < b.size() && same(a[start], b[start])) {
        out[start + 1] = static_cast<int>(start + 1);
        ++start;
    }
    std::size_t end_a = a.size(), end_b = b.size();
    while (end_a > start && end_b > start && same(a[end_a - 1], b[end_b - 1])) {
        out[end_a] = static_cast<int>(end_b);
        --end_a, --end_b;
    }
    // Between them, in order: each line takes the next one of its kind not passed yet.
    std::map<std::string, std::vector<std::size_t>> waiting;  // bare text: lines of `after`, last first
    for (std::size_t j = end_b; j > start; --j) waiting[bare(after, b[j - 1])].push_back(j - 1);
    std::size_t passed = start;  // lines of `after` before this are taken or passed over
    for (std::size_t i = start; i < end_a; ++i) {
        auto found = waiting.find(bare(before, a[i]));
        if (found == waiting.end()) continue;
        std::vector<std::size_t>& lines = found->second;
        while (!lines.empty() && lines.back() < passed) lines.pop_back();
        if (lines.empty()) continue;
        out[i + 1] = static_cast<int>(lines.back() + 1);
        passed = lines.back() + 1;
        lines.pop_back();
    }
    return out;
}

}  // namespace bench
