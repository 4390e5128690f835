#include "bench/core/panel_config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace bench {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "window07" with prefix "window" gives 7; anything else, none.
std::optional<int> numbered(const std::string& key, std::string_view prefix) {
    if (!key.starts_with(prefix) || key.size() == prefix.size() || key.size() > prefix.size() + 4) return std::nullopt;
    int n = 0;
    for (char c : std::string_view(key).substr(prefix.size())) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<int32_t> integer(std::string_view text) {
    text = trim(text);
    std::string s(text);
    if (s.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < -1000000 || v > 1000000) return std::nullopt;
    return static_cast<int32_t>(v);
}

std::vector<std::string_view> fields(std::string_view value) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        std::size_t comma = value.find(',', start);
        out.push_back(trim(value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

class reader {
public:
    explicit reader(std::string where) : where_(std::move(where)) {}

    [[noreturn]] void fail(const std::string& message) const {
        throw panel_config_error(where_ + ":" + std::to_string(line_) + ": " + message);
    }

    panel_config read(std::string_view text) {
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            std::string_view raw = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            ++line_;
            take(raw);
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        panel_config config{.where = where_, .windows = {}};
        for (auto& [number, window] : windows_) {
            if (auto title = titles_.find(number); title != titles_.end()) window.title = title->second;
            if (window.title.empty()) window.title = "Window " + std::to_string(number);
            std::ranges::sort(window.gauges, {}, &gauge_placement::slot);
            config.windows.push_back(std::move(window));
        }
        return config;
    }

private:
    void take(std::string_view raw) {
        std::string_view line = raw;
        for (std::string_view comment : {"//", ";"}) {
            if (auto at = line.find(comment); at != std::string_view::npos) line = line.substr(0, at);
        }
        line = trim(line);
        if (line.empty()) return;
        if (line.front() == '[') {
            if (line.back() != ']') fail("malformed section header '" + std::string(line) + "': expected [NAME]");
            section(lower(trim(line.substr(1, line.size() - 2))));
            return;
        }
        auto equals = line.find('=');
        if (equals == std::string_view::npos || trim(line.substr(0, equals)).empty()) {
            fail("malformed line '" + std::string(line) + "': expected KEY=VALUE or [SECTION]");
        }
        entry(lower(trim(line.substr(0, equals))), trim(line.substr(equals + 1)));
    }

    void section(const std::string& name) {
        window_ = nullptr;
        in_titles_ = name == "window titles";
        if (auto number = numbered(name, "window")) {
            auto [it, added] = windows_.try_emplace(*number);
            if (!added) {
                fail("[" + name + "] appears twice (first at line " + std::to_string(it->second.line) +
                     "): give each window one section");
            }
            it->second.number = *number;
            it->second.line = line_;
            window_ = &it->second;
        }
    }

    void entry(const std::string& key, std::string_view value) {
        if (in_titles_) {
            if (auto number = numbered(key, "window")) titles_[*number] = std::string(value);
            return;
        }
        if (!window_) return;  // a section of the simulator's that the bench does not use
        if (key == "size_mm") {
            std::vector<std::string_view> f = fields(value);
            auto w = integer(f[0]);
            auto h = f.size() > 1 ? integer(f[1]) : std::optional<int32_t>(1);
            if (f.size() > 2 || !w || !h || *w <= 0 || *h <= 0) {
                fail("malformed size_mm '" + std::string(value) + "': expected WIDTH,HEIGHT as whole numbers above 0");
            }
            window_->width = *w;
            if (f.size() > 1) window_->height = *h;
        } else if (key == "position") {
            auto p = integer(value);
            if (!p || *p < 0 || *p > 8) fail("malformed position '" + std::string(value) + "': expected 0 to 8");
            window_->position = *p;
        } else if (key == "visible") {
            auto v = integer(value);
            if (!v || (*v != 0 && *v != 1)) fail("malformed visible '" + std::string(value) + "': expected 0 or 1");
            window_->visible = *v == 1;
        } else if (auto slot = numbered(key, "gauge")) {
            gauge(*slot, key, value);
        }
    }

    void gauge(int slot, const std::string& key, std::string_view value) {
        for (const gauge_placement& g : window_->gauges) {
            if (g.slot == slot) {
                std::string number = std::string(window_->number < 10 ? "0" : "") + std::to_string(window_->number);
                fail(key + " appears twice in [Window" + number + "] (first at line " +
                     std::to_string(g.line) + "): give each gauge its own number");
            }
        }
        std::vector<std::string_view> f = fields(value);
        auto usage = [&](const std::string& what) {
            fail("malformed " + key + " '" + std::string(value) + "': " + what +
                 " (expected FILE!GAUGE, X, Y[, WIDTH[, HEIGHT]])");
        };
        if (f.size() < 3) usage("too few fields");
        gauge_placement g{.slot = slot, .line = line_};
        std::string_view name = f[0];
        auto bang = name.find('!');
        g.file = std::string(trim(name.substr(0, bang)));
        g.gauge = bang == std::string_view::npos ? g.file : std::string(trim(name.substr(bang + 1)));
        if (g.file.empty() || g.gauge.empty() || g.gauge.find('!') != std::string::npos) usage("no gauge name");
        auto x = integer(f[1]), y = integer(f[2]);
        if (!x || !y) usage("X and Y must be whole numbers");
        g.x = *x;
        g.y = *y;
        // Fields after the height (a parameter some gauges take) are the simulator's.
        for (std::size_t i = 3; i < std::min<std::size_t>(f.size(), 5); ++i) {
            auto size = integer(f[i]);
            if (!size || *size <= 0) usage(i == 3 ? "WIDTH must be a whole number above 0" : "HEIGHT must be a whole number above 0");
            (i == 3 ? g.width : g.height) = *size;
        }
        window_->gauges.push_back(std::move(g));
    }

    std::string where_;
    int line_ = 0;
    bool in_titles_ = false;
    panel_window* window_ = nullptr;
    std::map<int, panel_window> windows_;
    std::map<int, std::string> titles_;
};

}  // namespace

bool plain_module_name(const std::string& name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    return std::ranges::all_of(name, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ' ';
    });
}

panel_config parse_panel_config(std::string_view text, const std::string& where) { return reader(where).read(text); }

panel_config read_panel_config(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw panel_config_error("cannot read panel configuration " + file.string() + ": name an existing file");
    std::ostringstream text;
    text << in.rdbuf();
    return parse_panel_config(text.str(), file.string());
}

pixel_box placed_box(const gauge_placement& placement, extent natural) {
    int32_t w = placement.width.value_or(natural.width);
    int32_t h = placement.height ? *placement.height
                : placement.width && natural.width > 0
                    ? static_cast<int32_t>(std::lround(static_cast<double>(w) * natural.height / natural.width))
                    : natural.height;
    return {placement.x, placement.y, w, h};
}

extent window_extent(const panel_window& window, std::span<const pixel_box> boxes) {
    extent e{};
    for (const pixel_box& b : boxes) {
        e.width = std::max(e.width, b.x + b.width);
        e.height = std::max(e.height, b.y + b.height);
    }
    return {window.width.value_or(std::max(e.width, 1)), window.height.value_or(std::max(e.height, 1))};
}

}  // namespace bench
