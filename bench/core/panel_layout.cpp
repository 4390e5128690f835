/*
 * Turns a parsed panel configuration into pixel rectangles on a screen of a given size. Gauge
 * boxes and window sizes are first worked out in a window's own units, from the configuration, the
 * background bitmap or the reach of the gauges. lay_out_windows then scales the windows against
 * the first one, places and stacks them, and on_screen carries a box from window units to pixels
 * through the resulting window_place. Nothing is kept between calls.
 */
#include "bench/core/panel_layout.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numeric>

namespace bench {
namespace {

// Rounds a derived side and holds it at 1 or more, so that a very flat aspect never yields an
// empty side.
int32_t clamp_units(double v) {
    return static_cast<int32_t>(std::clamp<int64_t>(std::llround(v), 1, MAX_CONFIG_NUMBER));
}

int64_t rounded(double v) { return static_cast<int64_t>(std::llround(v)); }

}  // namespace

std::optional<extent> parse_screen(std::string_view text) {
    auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    auto number = [](std::string_view s) -> std::optional<int32_t> {
        int32_t v = 0;
        auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
        // from_chars stops at the first character it cannot use, so the end check is what refuses
        // "1920x1080x32" or a trailing blank.
        if (s.empty() || error != std::errc() || end != s.data() + s.size() || v < 1 || v > MAX_SCREEN_SIDE)
            return std::nullopt;
        return v;
    };
    auto w = number(text.substr(0, x)), h = number(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return extent{*w, *h};
}

pixel_box placed_box(const gauge_placement& p, extent natural) {
    int32_t w = p.width.value_or(natural.width), h = p.height.value_or(natural.height);
    // With one side given the other follows the natural aspect: width 100 on a natural 200 by 150
    // gives height 75.
    if (p.width && !p.height && natural.width > 0) h = clamp_units(double(*p.width) * natural.height / natural.width);
    if (p.height && !p.width && natural.height > 0) w = clamp_units(double(*p.height) * natural.width / natural.height);
    return {p.x, p.y, w, h};
}

std::optional<pixel_box> given_box(const gauge_placement& p) {
    if (!p.width || !p.height) return std::nullopt;
    return pixel_box{p.x, p.y, *p.width, *p.height};
}

extent reach_of(std::span<const pixel_box> boxes) {
    // Starting at 1 gives an empty list, or boxes wholly left of or above the origin, an extent of
    // 1 by 1. The sums are 64-bit and are capped before narrowing.
    int64_t w = 1, h = 1;
    for (const pixel_box& b : boxes) {
        w = std::max(w, int64_t{b.x} + b.width);
        h = std::max(h, int64_t{b.y} + b.height);
    }
    return {static_cast<int32_t>(std::min<int64_t>(w, 2 * MAX_CONFIG_NUMBER)),
            static_cast<int32_t>(std::min<int64_t>(h, 2 * MAX_CONFIG_NUMBER))};
}

box_cut cut_by(const pixel_box& box, extent area) {
    int64_t left = box.x, top = box.y, right = left + box.width, bottom = top + box.height;
    box_cut cut{.left = left<0, .top = top<0, .right = right> area.width, .bottom = bottom> area.height};
    if (box.width <= 0 || box.height <= 0) return cut;
    int64_t inside_w = std::max<int64_t>(0, std::min<int64_t>(right, area.width) - std::max<int64_t>(left, 0));
    int64_t inside_h = std::max<int64_t>(0, std::min<int64_t>(bottom, area.height) - std::max<int64_t>(top, 0));
    // The share of the box's area that is lost: x -10, y 90, 40 by 20 in an area of 100 by 100
    // keeps 30/40 and 10/20, so 0.625 is cut.
    cut.fraction = 1.0 - (double(inside_w) / box.width) * (double(inside_h) / box.height);
    return cut;
}

extent window_units(const panel_window& window, const window_facts& facts) {
    extent reach = reach_of(facts.boxes);
    if (window.width && window.height) return {*window.width, *window.height};
    // A width alone takes its height from the bitmap's aspect (400 with an 800 by 600 bitmap gives
    // 300), else from the gauges' reach.
    if (window.width) {
        if (facts.bitmap && facts.bitmap->width > 0) {
            return {*window.width, clamp_units(double(*window.width) * facts.bitmap->height / facts.bitmap->width)};
        }
        return {*window.width, reach.height};
    }
    if (facts.bitmap && facts.bitmap->width > 0 && facts.bitmap->height > 0) return *facts.bitmap;
    return reach;
}

std::vector<window_place> lay_out_windows(const panel_config& config, std::span<const window_facts> facts,
                                          extent screen) {
    std::vector<window_place> places;
    if (config.windows.empty()) return places;
    const double W = screen.width, H = screen.height;
    std::vector<extent> units;
    for (std::size_t i = 0; i < config.windows.size(); ++i) {
        // Facts pair with windows by index; a window past their end is measured without any.
        units.push_back(window_units(config.windows[i], i < facts.size() ? facts[i] : window_facts{}));
    }
    const double main_scale = W / units.front().width;  // the main window's units across the screen
    for (std::size_t i = 0; i < config.windows.size(); ++i) {
        const panel_window& w = config.windows[i];
        double width = 0, height = 0;
        if (w.window_size) {
            width = w.window_size->x * W;
            height = w.window_size->y * H;
        } else {
            width = units[i].width * main_scale * w.size_ratio;
            height = units[i].height * main_scale * w.size_ratio;
        }
        double x = 0, y = 0;
        if (w.window_pos) {
            x = w.window_pos->x * W;
            y = w.window_pos->y * H;
        } else {
            int p = w.position.value_or(DEFAULT_POSITION);
            // Column is p % 3 and row is p / 3, so 5 is the right edge at middle height. The
            // position must lie in 0 to 8 to stay inside the arrays.
            x = std::array<double, 3>{0, (W - width) / 2, W - width}[p % 3];
            y = std::array<double, 3>{0, (H - height) / 2, H - height}[p / 3];
        }
        // Doubles hold every value here exactly enough; only in range are they made whole.
        double reach = std::max({std::fabs(x), std::fabs(y), std::fabs(x + width), std::fabs(y + height)});
        // Checked before the conversions to int32_t below, which rely on the limit. The message
        // caps the figure at 1e15 to keep llround in range.
        if (!(reach <= static_cast<double>(MAX_WINDOW_REACH))) {
            throw panel_config_error(
                config.where + ":" + std::to_string(w.line) + ": [" + numbered_key("Window", w.number) + "] reaches " +
                std::to_string(rounded(std::min(reach, 1e15))) +
                " pixels from the screen's corner, past the limit of " + std::to_string(MAX_WINDOW_REACH) +
                ": make its size_mm, window_size or window_size_ratio smaller");
        }
        int64_t left = rounded(x), top = rounded(y);
        // Edges are rounded, not sizes, so windows that share an edge still meet: x 10.4 and width
        // 5.3 give 10 to 16, six pixels. Each side keeps at least one pixel.
        int64_t right = std::max(left + 1, rounded(x + width)), bottom = std::max(top + 1, rounded(y + height));
        places.push_back({.number = w.number,
                          .units = units[i],
                          .rect = {static_cast<int32_t>(left), static_cast<int32_t>(top),
                                   static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)},
                          .order = 0,
                          .visible = w.visible});
    }
    std::vector<std::size_t> stacking(places.size());
    std::iota(stacking.begin(), stacking.end(), 0);
    // Only the indices are sorted, so places stay in the configuration's order. Ties keep that
    // order too: zorders 5, none, 0 get ranks 2, 0, 1.
    std::ranges::stable_sort(stacking, {}, [&](std::size_t i) { return config.windows[i].zorder.value_or(0); });
    for (std::size_t rank = 0; rank < stacking.size(); ++rank) places[stacking[rank]].order = static_cast<int>(rank);
    return places;
}

screen_box on_screen(const window_place& window, const pixel_box& box) {
    // Each axis has its own scale, since window_size can stretch a window away from its units'
    // aspect. The result stays fractional.
    double sx = double(window.rect.width) / window.units.width, sy = double(window.rect.height) / window.units.height;
    return {window.rect.x + box.x * sx, window.rect.y + box.y * sy, box.width * sx, box.height * sy};
}

}  // namespace bench
