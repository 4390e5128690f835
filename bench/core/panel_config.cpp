/*
 * Reads a panel configuration into windows, virtual cockpits, gauges, holes and a list of
 * warnings. The reader goes line by line: a section header sets the current kind, and that kind
 * decides what a key means. Closing a section, at the next header or at the end of the text, sorts
 * its gauges and checks their numbering. Titles and windows are kept by number and joined at the
 * end, so either may come first in the file. An odd line is warned of and passed over, while going
 * past a limit throws. The helpers for single lines and numbered names also serve callers outside
 * the reader.
 */
#include "bench/core/panel_config.h"

#include "bench/core/text_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace bench {
namespace {

// Works on positions rather than text, so the result still says where in the line the field lies.
// A span of blanks only becomes an empty span at its own end.
text_span trimmed(std::string_view line, text_span s) {
    while (s.begin < s.end && is_blank(line[s.begin])) ++s.begin;
    while (s.end > s.begin && is_blank(line[s.end - 1])) --s.end;
    return s;
}

std::string_view view(std::string_view line, text_span s) { return line.substr(s.begin, s.size()); }

// Where a // or ; comment starts in a value, or its size.
std::size_t comment_start(std::string_view value, std::size_t from = 0) {
    // A search that finds nothing gives npos, which is larger than any size, so the minimum falls
    // back to the value's end. For "1,2 ; note" the result is 4.
    std::size_t slashes = value.find("//", from), semicolon = value.find(';', from);
    return std::min({slashes, semicolon, value.size()});
}

// Gives at least one field, even for an empty value, so callers may read the first without a test.
// "a,,b," gives four: a, an empty one, b and an empty one. The fields are views into the value.
std::vector<std::string_view> split_fields(std::string_view value) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        std::size_t comma = value.find(',', start);
        out.push_back(
            trim_blanks(value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

std::string window_section(int number) { return "[" + numbered_key("Window", number) + "]"; }

// Good for one read(): the results are moved out of the members at the end. The text is held as a
// view and must outlive the reader.
class reader {
public:
    reader(std::string_view text, std::string where) : text_(text), where_(std::move(where)) {}

    panel_config read() {
        // The kept text is the whole input, byte order mark included; only the view walked below
        // skips the mark.
        panel_config config{.where = where_, .text = std::string(text_)};
        std::string_view body = text_;
        skip_byte_order_mark(body);
        for (std::size_t start = 0; start < body.size();) {
            // The last line may lack a newline: npos is then cut to the body's size. A newline at
            // the very end adds no extra empty line, so "a\nb\n" counts two.
            std::size_t end = std::min(body.find('\n', start), body.size());
            std::string_view raw = body.substr(start, end - start);
            if (raw.ends_with('\r')) raw.remove_suffix(1);
            ++line_;
            take(raw);
            start = end + 1;
        }
        // The last section has no header after it to close it, so its gauges would otherwise stay
        // unsorted and unchecked.
        finish_section();
        // The map gives the windows in rising number, whatever their order in the file. An empty
        // title counts as none, and window 3 is then called "Window 3".
        for (auto& [number, window] : windows_) {
            if (auto title = titles_.find(number); title != titles_.end()) window.title = title->second.text;
            if (window.title.empty()) window.title = "Window " + std::to_string(number);
            config.windows.push_back(std::move(window));
        }
        for (const auto& [number, title] : titles_) {
            // The windows have been moved out by now, but their numbers are still keys of the map,
            // which is all this looks at.
            if (!windows_.contains(number)) {
                warn(title.line, numbered_key("Window", number) + " names no " + window_section(number) +
                                     " section: the title is passed over");
            }
        }
        for (auto& [number, vc] : vcockpits_) config.vcockpits.push_back(std::move(vc));
        // Gap and title warnings are raised after later lines have been read, so they arrive out
        // of order. The stable sort keeps the order of warnings about the same line.
        std::ranges::stable_sort(warnings_, {}, &config_warning::line);
        if (unlisted_) {
            // Added after the sort and past the limit, so that it stands last and the limit cannot
            // swallow it.
            warnings_.push_back({where_, line_,
                                 std::to_string(unlisted_) + " more odd lines are not listed (at most " +
                                     std::to_string(MAX_CONFIG_WARNINGS) + " are): mend those above first"});
        }
        config.warnings = std::move(warnings_);
        return config;
    }

private:
    // Keys are read in titles, window and vcockpit only. none holds before the first header, other
    // is a section this reader has no use for, and passed_over is a repeated one.
    enum class section_kind { none, titles, window, vcockpit, other, passed_over };

    [[noreturn]] void fail(const std::string& message) const {
        throw panel_config_error(where_ + ":" + std::to_string(line_) + ": " + message);
    }
    void warn(int line, const std::string& message) {
        // Past the limit warnings are only counted, so a file full of odd lines cannot make the
        // list grow without end.
        if (warnings_.size() < MAX_CONFIG_WARNINGS) warnings_.push_back({where_, line, message});
        else ++unlisted_;
    }
    void warn(const std::string& message) { warn(line_, message); }

    void take(std::string_view raw) {
        std::string_view line = trim_blanks(raw);
        // Has to come before comments are dropped, since a hole is written as a comment line.
        // Inside a window, a comment that is not a hole is skipped without a warning.
        if (line.starts_with("//") && kind_ == section_kind::window) {
            if (std::optional<panel_hole> h = read_hole_line(raw)) hole(std::move(*h));
            return;
        }
        if (line.empty() || line.starts_with(";") || line.starts_with("//")) return;
        if (line.front() == '[') {
            auto close = line.find(']');
            if (close == std::string_view::npos) {
                warn("malformed section header " + excerpt(line) + ": expected [NAME]; the line is passed over");
                return;
            }
            // Text after the closing bracket is ignored, so "[Window00] ; main" opens Window00.
            section(trim_blanks(line.substr(1, close - 1)));
            return;
        }
        // The first equals sign splits the line; later ones belong to the value.
        auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            warn("neither KEY=VALUE nor [SECTION]: " + excerpt(line) + " is passed over");
            return;
        }
        std::string_view key = trim_blanks(line.substr(0, equals));
        if (key.empty()) {
            warn("no key before '=' in " + excerpt(line) + ": the line is passed over");
            return;
        }
        // The untrimmed line goes along too, because a gauge keeps it as written.
        entry(key, trim_blanks(line.substr(equals + 1)), raw);
    }

    void section(std::string_view name) {
        // Must run before the kind and the current window change, as it works on the section being
        // left.
        finish_section();
        // Repeated keys are looked for within one section only, so each window can have its own
        // gauge00.
        keys_.clear();
        // Lower case makes [WINDOW00] and [Window00] the same section.
        std::string id = lower_ascii(name);
        if (auto first = sections_.find(id); first != sections_.end()) {
            warn("[" + std::string(name) + "] appears again (first at line " + std::to_string(first->second) +
                 "): only the first is read, this one is passed over");
            kind_ = section_kind::passed_over;
            return;
        }
        sections_.emplace(id, line_);
        kind_ = section_kind::other;
        if (id == "window titles") {
            kind_ = section_kind::titles;
        } else if (auto number = numbered_name(id, "window")) {
            // Tested before the insertion below; the repeat check above has already returned for a
            // window seen before.
            if (windows_.size() >= MAX_CONFIG_WINDOWS) {
                fail("more than " + std::to_string(MAX_CONFIG_WINDOWS) + " windows: a configuration holds at most " +
                     std::to_string(MAX_CONFIG_WINDOWS));
            }
            kind_ = section_kind::window;
            // Always a new entry: repeats were caught above, and numbered_name() accepts just one
            // spelling of each number. A map does not move its elements, so the pointer holds
            // while more windows are added.
            window_ = &windows_[*number];
            window_->number = *number;
            window_->line = line_;
        } else if (auto vc = numbered_name(id, "vcockpit")) {
            kind_ = section_kind::vcockpit;
            vcockpit_ = &vcockpits_[*vc];
            vcockpit_->number = *vc;
            vcockpit_->line = line_;
        } else if (id.starts_with("window") || id.starts_with("vcockpit")) {
            std::string prefix = id.starts_with("window") ? "Window" : "Vcockpit";
            warn("[" + std::string(name) + "] is not read as a " + (prefix == "Window" ? "window" : "virtual cockpit") +
                 ": such a section is [" + prefix + "NN], NN of two digits ([" + prefix + "00], [" + prefix +
                 "01], ...)");
        }
    }

    // Gauges in slot order, and a warning where the numbering skips one.
    void finish_section() {
        auto order = [&](std::vector<gauge_placement>& gauges, const std::vector<unreadable_gauge>& unreadable) {
            std::ranges::sort(gauges, {}, &gauge_placement::slot);
            std::map<int, std::pair<int, std::string>> slots;  // slot: line, key
            for (const gauge_placement& g : gauges) slots.try_emplace(g.slot, g.line, g.key);
            // Gauges that were left out still hold their slots, so a line already warned of does
            // not raise a second warning about a gap.
            for (const unreadable_gauge& g : unreadable) slots.try_emplace(g.slot, g.line, g.key);
            int expected = 0;
            for (const auto& [slot, where] : slots) {
                // One warning for each gap, however wide: with gauge00, gauge01 and gauge04, slot
                // 4 is met where 2 was expected, and the text names gauge03 as missing.
                if (slot > expected) {
                    warn(where.first, where.second + ": there is no " + numbered_key("gauge", slot - 1) +
                                          " before it; number a window's gauges from gauge00 on without gaps");
                }
                expected = slot + 1;
            }
        };
        if (kind_ == section_kind::window && window_) order(window_->gauges, window_->unreadable);
        if (kind_ == section_kind::vcockpit && vcockpit_) order(vcockpit_->gauges, vcockpit_->unreadable);
        // Cleared so that nothing reaches the closed section through these pointers; section()
        // sets one again for a window or virtual cockpit.
        window_ = nullptr;
        vcockpit_ = nullptr;
    }

    void entry(std::string_view key, std::string_view value, std::string_view raw) {
        if (kind_ == section_kind::none || kind_ == section_kind::other || kind_ == section_kind::passed_over) return;
        std::string id = lower_ascii(key);
        if (auto first = keys_.find(id); first != keys_.end()) {
            warn(std::string(key) + " appears again in this section (first at line " + std::to_string(first->second) +
                 "): the first is used, this line is passed over");
            return;
        }
        // Noted before the value is looked at, so a first line that proves unreadable still makes
        // a later one with the same key a repeat.
        keys_.emplace(id, line_);
        if (kind_ == section_kind::titles) {
            if (auto number = numbered_name(id, "window")) {
                titles_[*number] = {line_, std::string(value)};  // the whole text: "Engine; Fuel"
            } else if (id.starts_with("window")) {
                warn(std::string(key) +
                     " is not read as a window title: write WindowNN, NN of two digits (Window00, Window01, ...)");
            }
            return;
        }
        // Gauges are read alike in windows and virtual cockpits.
        if (id.starts_with("gauge")) {
            auto slot = numbered_name(id, "gauge");
            if (!slot) {
                warn(std::string(key) +
                     " is not read as a gauge: write gaugeNN, NN of two digits (gauge00, gauge01, ...)");
                return;
            }
            gauge(*slot, key, value, raw);
            return;
        }
        // A virtual cockpit's keys other than gauges end here without a warning.
        if (kind_ == section_kind::window) window_key(id, key, value);
    }

    // ---- Numbers ----

    // A whole number; none where the text is not one. Past the limit: an error.
    std::optional<int64_t> whole(std::string_view text, const std::string& what) {
        text = trim_blanks(text);
        std::string_view digits = text.starts_with('+') || text.starts_with('-') ? text.substr(1) : text;
        if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        // Leading zeros go first, so 0000000012 is not taken for a number that is too long. For
        // all zeros the search finds nothing, the rest is empty and the value stays 0.
        std::string_view significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
        int64_t v = 0;
        // More than nine significant digits are past the limit whatever they are, so they are
        // never converted and cannot overflow.
        if (significant.size() <= 9) std::from_chars(significant.data(), significant.data() + significant.size(), v);
        if (significant.size() > 9 || v > MAX_CONFIG_NUMBER) beyond(text, what);
        return text.starts_with('-') ? -v : v;
    }

    std::optional<double> decimal(std::string_view text, const std::string& what) {
        text = trim_blanks(text);
        // std::from_chars does not accept a leading plus, so it is taken off here.
        std::string_view body = text.starts_with('+') ? text.substr(1) : text;
        // The character test keeps out "inf" and "nan", which std::from_chars would read as
        // numbers.
        if (body.empty() || !std::ranges::all_of(body, [](char c) {
                return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+';
            })) {
            return std::nullopt;
        }
        double v = 0;
        auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), v);
        // A result out of range can be too large or too small, and the sign of the exponent tells
        // which: 1e999 is past the limit and throws, 1e-999 only counts as unreadable.
        bool tiny = body.find("e-") != std::string_view::npos || body.find("E-") != std::string_view::npos;
        if (error == std::errc::result_out_of_range && !tiny) beyond(text, what);
        // The whole text must be used up, so "1-2" is refused although its start is a number.
        if (error != std::errc() || end != body.data() + body.size() || !std::isfinite(v)) return std::nullopt;
        if (std::fabs(v) > static_cast<double>(MAX_CONFIG_NUMBER)) beyond(text, what);
        return v;
    }

    [[noreturn]] void beyond(std::string_view text, const std::string& what) {
        // Throws, so one number past the limit ends the reading of the whole configuration, where
        // an unreadable one costs a single line.
        fail(what + " " + excerpt(text, 40) +
             " is beyond the limit: numbers of a configuration lie within -1000000 to 1000000");
    }

    // ---- Windows ----

    void window_key(const std::string& id, std::string_view key, std::string_view full) {
        // Not null here: the kind is window only after section() has set the pointer.
        panel_window& w = *window_;
        // A comment may follow every value but a title.
        std::string_view value = trim_blanks(full.substr(0, comment_start(full)));
        std::string k(key);
        // Returns nothing, so "return passed_over(...)" warns and leaves in one step, before the
        // window's field is touched.
        auto passed_over = [&](const std::string& expected) {
            warn(k + " " + excerpt(full) + " cannot be read: expected " + expected + "; the line is passed over");
        };
        std::vector<std::string_view> f = split_fields(value);
        // Only whole numbers above 0 are collected, so a count short of the fields means one was
        // bad: "500,x" gives one number for two fields. There is always a first field, so the
        // first number exists once the counts agree.
        if (id == "size_mm") {
            std::vector<int64_t> n;
            for (std::string_view field : f) {
                if (auto v = whole(field, k); v && *v > 0) n.push_back(*v);
            }
            if (f.size() > 2 || n.size() != f.size()) return passed_over("WIDTH[,HEIGHT], whole numbers above 0");
            w.width = static_cast<int32_t>(n[0]);
            if (n.size() == 2) w.height = static_cast<int32_t>(n[1]);
        } else if (id == "position") {
            auto p = f.size() == 1 ? whole(f[0], k) : std::nullopt;
            if (!p || *p < 0 || *p > 8) return passed_over("0 to 8 (top left, top centre, ..., bottom right)");
            w.position = static_cast<int>(*p);
        } else if (id == "window_pos" || id == "window_size") {
            std::optional<double> x = f.size() == 2 ? decimal(f[0], k) : std::nullopt;
            std::optional<double> y = f.size() == 2 ? decimal(f[1], k) : std::nullopt;
            // Both keys share the parsing, but only a size must be above 0; a position may be zero
            // or negative.
            bool size = id == "window_size";
            if (!x || !y || (size && (*x <= 0 || *y <= 0))) {
                return passed_over(size ? "WIDTH,HEIGHT as fractions of the screen above 0 (0.32,0.55)"
                                        : "X,Y as fractions of the screen (0.68,0.00)");
            }
            (size ? w.window_size : w.window_pos) = fraction_pair{*x, *y};
        } else if (id == "window_size_ratio") {
            auto r = f.size() == 1 ? decimal(f[0], k) : std::nullopt;
            if (!r || *r <= 0) return passed_over("a number above 0");
            w.size_ratio = *r;
        } else if (id == "visible") {
            auto v = f.size() == 1 ? whole(f[0], k) : std::nullopt;
            if (!v || (*v != 0 && *v != 1)) return passed_over("0 or 1");
            w.visible = *v == 1;
        } else if (id == "zorder") {
            auto z = f.size() == 1 ? whole(f[0], k) : std::nullopt;
            if (!z) return passed_over("a whole number");
            w.zorder = static_cast<int>(*z);
        } else if (id == "background_color") {
            // Collected apart and stored only once all three parts are good, so a bad line never
            // leaves half a colour in the window. The loop stops at the first bad part.
            colour c{};
            bool ok = f.size() == 3;
            for (std::size_t i = 0; ok && i < 3; ++i) {
                auto v = whole(f[i], k);
                ok = v && *v >= 0 && *v <= 255;
                if (ok) c[i] = static_cast<uint8_t>(*v);
            }
            if (!ok) return passed_over("R,G,B, each 0 to 255");
            w.background_color = c;
        } else if (id == "file" || id == "file_1024") {
            if (value.empty()) return passed_over("the name of a bitmap in the panel's folder");
            (id == "file" ? w.file : w.file_1024) = std::string(value);
            (id == "file" ? w.file_line : w.file_1024_line) = line_;
        } else if (id == "ident") {
            // A key that matches none of these names is passed over without a warning.
            w.ident = std::string(value);
        }
    }

    // ---- Gauges ----

    void gauge(int slot, std::string_view key, std::string_view value, std::string_view raw) {
        // Counts over the whole configuration rather than per window, and includes gauges later
        // left out as well as holes.
        if (gauges_read_ >= MAX_CONFIG_GAUGES) {
            fail("more than " + std::to_string(MAX_CONFIG_GAUGES) + " gauges: a configuration holds at most " +
                 std::to_string(MAX_CONFIG_GAUGES));
        }
        ++gauges_read_;
        auto& gauges = kind_ == section_kind::window ? window_->gauges : vcockpit_->gauges;
        auto& unreadable = kind_ == section_kind::window ? window_->unreadable : vcockpit_->unreadable;
        std::string k(key);
        std::string text(raw);
        // Never empty here, as take() has already found an equals sign in this line.
        std::optional<gauge_line_parts> parts = split_gauge_line(raw);
        std::vector<std::string_view> f;
        for (text_span s : parts->text) f.push_back(view(raw, s));
        std::string name = f.empty() ? "" : std::string(f[0]);
        // Besides warning, it keeps the line, the name and the reason, and finish_section() uses
        // the slot when it looks for gaps.
        auto leave_out = [&](const std::string& why) {
            warn(k + " " + excerpt(trim_blanks(value)) + " is left out: " + why +
                 " (expected FILE!GAUGE, X, Y[, WIDTH[, HEIGHT]])");
            unreadable.push_back({k, slot, line_, text, name, why});
        };
        gauge_placement g{.key = k, .slot = slot, .line = line_, .line_text = text};
        // Without a '!' the whole field is the file and the gauge name stays empty, which is
        // accepted. "Mod!" and "Mod!a!b" are left out.
        auto bang = name.find('!');
        g.file = std::string(trim_blanks(std::string_view(name).substr(0, bang)));
        if (bang != std::string::npos) g.gauge = std::string(trim_blanks(std::string_view(name).substr(bang + 1)));
        if (g.file.empty()) return leave_out("no module file name before the first comma");
        if (bang != std::string::npos && (g.gauge.empty() || g.gauge.find('!') != std::string::npos)) {
            return leave_out("no gauge name after the '!'");
        }
        // The index is the field's place in the line, with 0 standing for the name.
        static constexpr const char* FIELD[] = {"", "X", "Y", "WIDTH", "HEIGHT"};
        if (f.size() < 3) return leave_out(f.size() < 2 ? "no X" : "no Y");
        std::optional<int64_t> n[5];
        // Fields after HEIGHT are ignored. In "gauge00=Mod!Alt, 10, 20,, 50" field 3 is empty, so
        // the width stays unset and the height is 50.
        for (std::size_t i = 1; i < std::min<std::size_t>(f.size(), 5); ++i) {
            if (f[i].empty()) continue;  // an empty field is absent: ", 300,,"
            n[i] = whole(f[i], k + " " + FIELD[i]);
            if (!n[i]) return leave_out(std::string(FIELD[i]) + " " + excerpt(f[i], 40) + " is not a whole number");
            if (i >= 3 && *n[i] <= 0)
                return leave_out(std::string(FIELD[i]) + " " + std::to_string(*n[i]) + " is not above 0");
        }
        // An empty X or Y passed the loop as absent, but unlike the sizes these two are required.
        // They may be negative.
        if (!n[1]) return leave_out("X is empty");
        if (!n[2]) return leave_out("Y is empty");
        // whole() has held each number to the configuration's limit, so it fits in 32 bits.
        g.x = static_cast<int32_t>(*n[1]);
        g.y = static_cast<int32_t>(*n[2]);
        if (n[3]) g.width = static_cast<int32_t>(*n[3]);
        if (n[4]) g.height = static_cast<int32_t>(*n[4]);
        gauges.push_back(std::move(g));
    }

    void hole(panel_hole h) {
        // Holes draw on the same count as gauges, so the two together cannot pass the limit.
        if (gauges_read_ >= MAX_CONFIG_GAUGES) {
            fail("more than " + std::to_string(MAX_CONFIG_GAUGES) +
                 " gauges and holes: a configuration holds at most " + std::to_string(MAX_CONFIG_GAUGES));
        }
        ++gauges_read_;
        // read_hole_line() sees one line alone and leaves its number at 0; it is filled in here.
        h.line = line_;
        window_->holes.push_back(std::move(h));
    }

    std::string_view text_;
    std::string where_;
    int line_ = 0;
    section_kind kind_ = section_kind::none;
    // This and the next point into the maps below, and are null where no such section is open.
    panel_window* window_ = nullptr;
    panel_vcockpit* vcockpit_ = nullptr;
    std::map<std::string, int> sections_;  // lower-case name: line
    std::map<std::string, int> keys_;      // of the current section
    std::map<int, panel_window> windows_;
    std::map<int, panel_vcockpit> vcockpits_;
    struct title {
        int line = 0;
        std::string text;
    };
    std::map<int, title> titles_;
    std::vector<config_warning> warnings_;
    std::size_t gauges_read_ = 0;
    std::size_t unlisted_ = 0;
};

}  // namespace

// Takes lines such as "//gauge05=<Clock>, 10, 20, 80, 80". Whatever else a comment holds gives no
// result and no warning, since it is just a comment. All four numbers are required, and a trailing
// comment on the line makes it no hole.
std::optional<panel_hole> read_hole_line(std::string_view raw) {
    std::string_view line = trim_blanks(raw);
    if (!line.starts_with("//")) return std::nullopt;
    line = trim_blanks(line.substr(2));
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string key(trim_blanks(line.substr(0, equals)));
    std::optional<int> slot = numbered_name(lower_ascii(key), "gauge");
    if (!slot) return std::nullopt;
    std::vector<std::string_view> f = split_fields(line.substr(equals + 1));
    // At least three characters means at least one between the angle brackets.
    if (f.size() != 5 || !f[0].starts_with('<') || !f[0].ends_with('>') || f[0].size() < 3) return std::nullopt;
    std::string label(trim_blanks(f[0].substr(1, f[0].size() - 2)));
    if (label.empty() || label.find_first_of("<>") != std::string::npos) return std::nullopt;
    int32_t n[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        std::string_view digits = f[i + 1].starts_with('-') ? f[i + 1].substr(1) : f[i + 1];
        // Six digits at most keep the value within 999999, so the conversion below cannot
        // overflow.
        if (digits.empty() || digits.size() > 6 ||
            !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        int v = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), v);
        n[i] = f[i + 1].starts_with('-') ? -v : v;
    }
    if (n[2] <= 0 || n[3] <= 0) return std::nullopt;
    return panel_hole{.key = key,
                      .slot = *slot,
                      .line = 0,
                      .line_text = std::string(raw),
                      .label = label,
                      .x = n[0],
                      .y = n[1],
                      .width = n[2],
                      .height = n[3]};
}

const panel_window* panel_config::window(int number) const {
    // The pointer goes into the windows vector and holds only until that vector changes; null
    // means no window has this number.
    for (const panel_window& w : windows) {
        if (w.number == number) return &w;
    }
    return nullptr;
}

// The name must already be in lower case. "gauge07" gives 7 and "gauge123" gives 123, while
// "gauge7" and "gauge012" give nothing, so each number has one spelling.
std::optional<int> numbered_name(std::string_view lower_name, std::string_view prefix) {
    if (!lower_name.starts_with(prefix)) return std::nullopt;
    std::string_view digits = lower_name.substr(prefix.size());
    if (digits.size() < 2 || digits.size() > 4 ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    if (digits.size() > 2 && digits.front() == '0')
        return std::nullopt;  // "%02d" writes no more than two with a 0 first
    int n = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return n;
}

std::string numbered_key(std::string_view prefix, int number) {
    std::string digits = std::to_string(number);
    // Pads to two digits only: 7 becomes 07 and 123 stays as it is, the same spellings
    // numbered_name() accepts.
    return std::string(prefix) + (digits.size() < 2 ? "0" : "") + digits;
}

std::optional<gauge_line_parts> split_gauge_line(std::string_view line) {
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    gauge_line_parts p;
    p.key = trimmed(line, {0, equals});
    p.equals = equals;
    // Looked for only after the equals sign, so that key and value are split before any comment is
    // cut.
    p.comment = comment_start(line, equals + 1);
    for (std::size_t start = equals + 1;;) {
        // A comma inside the comment, or none at all, is pulled back to the comment's start and
        // ends the last field. In "gauge00=A!B, 5 ; x, y" the fields are "A!B" and "5".
        std::size_t comma = std::min(line.find(',', start), p.comment);
        // Both forms are kept, with and without the blanks around them, and at matching indices.
        p.raw.push_back({start, comma});
        p.text.push_back(trimmed(line, {start, comma}));
        if (comma >= p.comment) break;
        start = comma + 1;
    }
    return p;
}

std::vector<listed_gauge> list_gauges(const panel_config& config) {
    std::vector<listed_gauge> out;
    auto take = [&](const std::vector<gauge_placement>& gauges, int number, bool vc, const std::string& title) {
        for (const gauge_placement& g : gauges)
            out.push_back({.window = number, .virtual_cockpit = vc, .window_title = title, .placement = g});
    };
    for (const panel_window& w : config.windows) take(w.gauges, w.number, false, w.title);
    // Virtual cockpits follow all the windows and carry no title; the flag tells them apart from a
    // window with the same number.
    for (const panel_vcockpit& vc : config.vcockpits) take(vc.gauges, vc.number, true, "");
    return out;
}

gauge_listing read_gauge_listing(const std::filesystem::path& file) {
    panel_config config = read_panel_config(file);
    return {.where = config.where, .gauges = list_gauges(config), .warnings = std::move(config.warnings)};
}

bool plain_module_name(const std::string& name) {
    // Slashes, backslashes and colons are not among the accepted characters, and a leading dot is
    // refused, so the name cannot be "..", a hidden file or a path.
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    return std::ranges::all_of(name, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.' || c == ' ';
    });
}

panel_config parse_panel_config(std::string_view text, const std::string& where) {
    try {
        check_text(text, where);
    } catch (const text_file_error& e) {
        // Rethrown under this reader's own error type, so text that fails the check is reported in
        // the same way as a configuration past its limits.
        throw panel_config_error(e.what());
    }
    return reader(text, where).read();
}

panel_config read_panel_config(const std::filesystem::path& file) {
    try {
        // The size limit goes into the read itself; a failure to read the file comes out as
        // panel_config_error like the rest.
        std::string text = read_text_file(file, "panel configuration", MAX_CONFIG_BYTES);
        return parse_panel_config(text, file.string());
    } catch (const text_file_error& e) {
        throw panel_config_error(e.what());
    }
}

}  // namespace bench
