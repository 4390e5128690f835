#include "bench/core/panel_writer.h"

#include "bench/core/text_file.h"

#include <algorithm>
#include <map>

namespace bench {
namespace {

namespace fs = std::filesystem;

// A line of the text: its content (without its end) and where the next line starts.
struct line_range {
    std::size_t begin = 0, end = 0, next = 0;
    std::string_view ending(std::string_view text) const { return text.substr(end, next - end); }
};

// Lines as the reader numbers them: a line ends in LF or CRLF. A CR before no LF (the
// file's last line may end in one) ends nothing: it stays in the line, a blank to the
// reader, so that nothing is ever put after it on the same line.
std::vector<line_range> lines_of(std::string_view text) {
    std::vector<line_range> lines;
    std::string_view body = text;
    std::size_t start = skip_byte_order_mark(body);
    while (start < text.size()) {
        std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            lines.push_back({start, text.size(), text.size()});
            break;
        }
        std::size_t end = newline > start && text[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back({start, end, newline + 1});
        start = newline + 1;
    }
    return lines;
}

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
    auto bang = name.find('!');
    std::string file(name.substr(0, bang));
    std::string_view gauge = bang == std::string_view::npos ? std::string_view() : name.substr(bang + 1);
    bool gauge_ok = bang == std::string_view::npos ||
                    (!gauge.empty() && std::ranges::none_of(gauge, [](char c) {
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
    if (parts.raw.size() < 2) return " ";
    std::string lead(line.substr(parts.raw[1].begin, parts.text[1].begin - parts.raw[1].begin));
    return lead.size() > 1 ? " " : lead;
}

// A field's content replaced; where its blanks line it up in a column, the column kept.
void replace_field(std::string& line, text_span raw, text_span text, const std::string& value) {
    std::size_t lead = text.begin - raw.begin;
    bool aligned = lead > 1 && std::all_of(line.begin() + static_cast<std::ptrdiff_t>(raw.begin),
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

std::string with_numbers(std::string line, const gauge_numbers& n) {
    gauge_line_parts parts = *split_gauge_line(line);
    std::map<std::size_t, std::string> set = {{1, std::to_string(n.x)}, {2, std::to_string(n.y)}};
    if (n.width) set[3] = std::to_string(*n.width);
    if (n.height) set[4] = std::to_string(*n.height);
    std::string style = comma_style(line, parts);
    // Fields the line lacks go after its last one, before a comment.
    std::string appended;
    for (std::size_t i = parts.raw.size(); i <= set.rbegin()->first; ++i) {
        appended += "," + style + (set.contains(i) ? set[i] : "");
    }
    if (!appended.empty()) {
        std::size_t at = parts.text.back().empty() ? parts.raw.back().end : parts.text.back().end;
        line.insert(at, appended);
    }
    for (auto it = set.rbegin(); it != set.rend(); ++it) {
        if (it->first >= parts.raw.size()) continue;
        text_span raw = parts.raw[it->first], text = parts.text[it->first];
        std::string value = raw.empty() ? style + it->second : it->second;
        replace_field(line, raw, text, value);
    }
    return line;
}

// The text an edit made, read as the reader reads a file: within its limits (the size
// too, which only a file's reading holds otherwise), else the edit is refused.
panel_config read_within_limits(std::string text, const std::string& where) {
    if (text.size() > MAX_CONFIG_BYTES) {
        throw panel_edit_error(panel_edit_error::malformed, "the edit would make the file " + std::to_string(text.size()) +
                                                                " bytes: a panel configuration is at most " + size_text(MAX_CONFIG_BYTES) +
                                                                "; nothing changed");
    }
    try {
        return parse_panel_config(text, where);
    } catch (const panel_config_error& e) {
        throw panel_edit_error(panel_edit_error::malformed, std::string(e.what()) + "; nothing changed");
    }
}

bool same_settings(const panel_window& a, const panel_window& b) {
    auto pair = [](const std::optional<fraction_pair>& p) { return p ? std::optional(std::pair(p->x, p->y)) : std::nullopt; };
    return a.number == b.number && a.title == b.title && a.width == b.width && a.height == b.height && a.file == b.file &&
           a.file_1024 == b.file_1024 && a.position == b.position && pair(a.window_pos) == pair(b.window_pos) &&
           pair(a.window_size) == pair(b.window_size) && a.size_ratio == b.size_ratio && a.visible == b.visible &&
           a.ident == b.ident && a.background_color == b.background_color && a.zorder == b.zorder;
}

std::string section_name(bool vcockpit, int number) { return "[" + numbered_key(vcockpit ? "Vcockpit" : "Window", number) + "]"; }

}  // namespace

intended_layout::intended_layout(const panel_config& now) : gauges_(gauges_of(now)) {
    windows_.reserve(now.windows.size());
    for (const panel_window& w : now.windows) {  // the settings only: the gauges are held above
        panel_window& kept = windows_.emplace_back();
        kept.number = w.number, kept.line = w.line, kept.title = w.title, kept.width = w.width, kept.height = w.height;
        kept.file = w.file, kept.file_1024 = w.file_1024, kept.position = w.position, kept.window_pos = w.window_pos;
        kept.window_size = w.window_size, kept.size_ratio = w.size_ratio, kept.visible = w.visible, kept.ident = w.ident;
        kept.background_color = w.background_color, kept.zorder = w.zorder;
    }
}

std::map<intended_layout::gauge_id, intended_layout::gauge_facts> intended_layout::gauges_of(const panel_config& config) {
    std::map<gauge_id, gauge_facts> out;
    auto take = [&](bool vcockpit, int number, const std::vector<gauge_placement>& gauges, const std::vector<unreadable_gauge>& unreadable) {
        for (const gauge_placement& g : gauges) {
            out[{vcockpit, number, lower_ascii(g.key)}] = {.readable = true, .key = g.key, .name = g.name(), .x = g.x, .y = g.y,
                                                           .width = g.width, .height = g.height, .line_text = g.line_text, .line = g.line};
        }
        for (const unreadable_gauge& g : unreadable) {
            out[{vcockpit, number, lower_ascii(g.key)}] = {.readable = false, .key = g.key, .name = g.name, .line_text = g.line_text, .line = g.line};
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

intended_layout& intended_layout::added(int window, std::string_view key, std::string_view name, const gauge_numbers& numbers) {
    // The name as the reader takes it apart: the file before the first '!', the gauge after.
    auto bang = name.find('!');
    std::string file(trim_blanks(name.substr(0, bang)));
    std::string gauge = bang == std::string_view::npos ? std::string() : std::string(trim_blanks(name.substr(bang + 1)));
    gauges_[{false, window, lower_ascii(key)}] = {.readable = true, .key = std::string(key), .name = gauge.empty() ? file : file + "!" + gauge,
                                                  .x = numbers.x, .y = numbers.y, .width = numbers.width, .height = numbers.height};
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

void intended_layout::check(const panel_config& after) const {
    auto refuse = [](int line, const std::string& what) {
        throw panel_edit_error(panel_edit_error::malformed, "the edited text does not read back as meant" +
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
    for (const panel_window& meant : windows_) {
        const panel_window* now = after.window(meant.number);
        if (!now) refuse(meant.line, section_name(false, meant.number) + " would be lost");
        if (!same_settings(meant, *now)) refuse(now->line, section_name(false, meant.number) + " would have other settings");
    }
    if (after.windows.size() != windows_.size()) {
        for (const panel_window& w : after.windows) {
            auto kept = std::ranges::find(windows_, w.number, &panel_window::number);
            if (kept == windows_.end()) refuse(w.line, section_name(false, w.number) + " would appear");
        }
    }
    std::map<gauge_id, gauge_facts> now = gauges_of(after);
    for (const auto& entry : gauges_) {
        const gauge_id& id = entry.first;  // not a structured binding: a lambda below takes it
        const gauge_facts& meant = entry.second;
        auto where = [&] { return section_name(std::get<0>(id), std::get<1>(id)) + " " + meant.key; };
        auto found = now.find(id);
        if (found == now.end()) {
            refuse(meant.line, meant.line ? where() + " would be lost" : "the new line of " + where() + " does not read as a gauge line");
        }
        const gauge_facts& g = found->second;
        bool same = g.readable == meant.readable && g.name == meant.name &&
                    (!g.readable || (g.x == meant.x && g.y == meant.y && g.width == meant.width && g.height == meant.height));
        if (!same) refuse(g.line, where() + " would read as " + shown(g) + ", not " + shown(meant));
        if (meant.line_text && g.line_text != *meant.line_text) refuse(g.line, where() + ": a line the edit does not change would change");
    }
    for (const auto& [id, g] : now) {
        if (gauges_.contains(id)) continue;
        std::string where = section_name(std::get<0>(id), std::get<1>(id)) + " " + g.key;
        auto gone = removed_.find(id);
        if (gone != removed_.end() && g.line_text == gone->second) refuse(g.line, where + " would still be there");
        // A second line of the key, passed over while the first stood, would come into use.
        if (gone != removed_.end()) refuse(g.line, where + " is there again: the section holds that key twice; remove this line too by hand");
        refuse(g.line, where + " would appear");
    }
}

panel_document::panel_document(panel_config config) : base_(config), config_(std::move(config)) {}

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
    const panel_window* w = config_.window(window);
    if (!w) throw panel_edit_error(panel_edit_error::not_found, "the panel has no [" + numbered_key("Window", window) + "]");
    std::string id = lower_ascii(key);
    int line = 0;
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
    apply(std::move(text), intended_layout(config_).removed(window, key));
}

std::string panel_document::add(int window, std::string_view name, const gauge_numbers& numbers) {
    check_numbers(numbers);
    check_name(name);
    const panel_window* w = config_.window(window);
    if (!w) throw panel_edit_error(panel_edit_error::not_found, "the panel has no [" + numbered_key("Window", window) + "]");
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
    if (next > 9999) throw panel_edit_error(panel_edit_error::malformed, "the window holds gauge9999: no gaugeNN is left after it");

    std::string text = config_.text;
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
    std::string line = indent + key + equals + std::string(name) + "," + style + std::to_string(numbers.x) + "," + style +
                       std::to_string(numbers.y);
    if (numbers.width || numbers.height) line += "," + style + (numbers.width ? std::to_string(*numbers.width) : "");
    if (numbers.height) line += "," + style + std::to_string(*numbers.height);

    const line_range& before = lines[after - 1];
    std::string ending(before.ending(text));
    if (ending.empty()) {  // the file's last line, without an end: it gets one, the new line none
        for (const line_range& l : lines) {
            if (l.next > l.end) {
                ending = std::string(l.ending(text));
                break;
            }
        }
        if (ending.empty()) ending = "\n";
        // A bare CR ends no line for the reader: an LF after it makes it CRLF.
        if (before.end > before.begin && text[before.end - 1] == '\r') ending = "\n";
        text.insert(before.next, ending + line);
    } else {
        text.insert(before.next, line + ending);
    }
    apply(std::move(text), intended_layout(config_).added(window, key, name, numbers));
    return key;
}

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
    std::ranges::stable_sort(out, {}, &line_change::line);
    return out;
}

file_write_report panel_document::save(const std::filesystem::path& file) {
    // Read as the readers read: a name that became a pipe is not waited on.
    file_bytes on_disk = read_regular_file(file, MAX_CONFIG_BYTES);
    if (on_disk.result != file_bytes::read || on_disk.bytes != base_.text) {
        std::string how = on_disk.result == file_bytes::missing                                      ? " is gone"
                          : on_disk.result == file_bytes::directory || on_disk.result == file_bytes::not_regular ? " is no longer a regular file"
                          : on_disk.result == file_bytes::unreadable                                  ? " can no longer be read (" + on_disk.why + ")"
                                                                                                      : " changed on disk";
        throw panel_changed_error(file.string() + how + " since it was read: nothing written; load it again to edit what it holds now");
    }
    std::optional<backup_copy> backup;
    if (!backed_up_) backup = backup_copy{fs::path(file) += ".bak", base_.text};
    file_write_report report = write_file_atomically(file, config_.text, backup);
    backed_up_ = true;
    base_ = config_;
    return report;
}

}  // namespace bench
