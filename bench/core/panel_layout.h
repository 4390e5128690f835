// The simulator's window layout: where each window of a panel configuration lies on the
// screen and in which order the windows overlap, and where each gauge lies on its window.
//
// The screen is a rectangle of pixels. The main window (the first) is as wide as the
// screen; a window without window_size takes its scale (screen width over the main
// window's size_mm width) times its own window_size_ratio; window_size gives a window's
// size as fractions of the screen, its units stretched onto it. window_pos places the top
// left corner at fractions of the screen (y downwards) and prevails over position= 0 to 8
// (top left ... bottom right; 7, bottom centre, where neither is given). Windows stack in
// number order, zorder (default 0) first, later over earlier. All arithmetic is in 64 bits
// or doubles within MAX_CONFIG_NUMBER and MAX_WINDOW_REACH.
#pragma once

#include "bench/core/extent.h"
#include "bench/core/panel_config.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace bench {

inline constexpr extent DEFAULT_SCREEN = {1024, 768};
inline constexpr int32_t MAX_SCREEN_SIDE = 8192;
inline constexpr int64_t MAX_WINDOW_REACH = 1 << 20;  // screen pixels from the screen's corner
inline constexpr int DEFAULT_POSITION = 7;            // bottom centre
inline constexpr int32_t FILE_1024_WIDTH = 1024;      // file_1024= from this screen width on

// "1024x768" as a screen; none where it is not WxH within 1 to MAX_SCREEN_SIDE.
std::optional<extent> parse_screen(std::string_view text);

// Where a gauge of natural size `natural` lies on its window, in the window's units: the
// width and height its line gives; one of them alone keeps the gauge's aspect; neither,
// the gauge's own size. A side worked out from the aspect is at most MAX_CONFIG_NUMBER.
pixel_box placed_box(const gauge_placement& placement, extent natural);
// The box where it can be worked out without the gauge: both sides given.
std::optional<pixel_box> given_box(const gauge_placement& placement);
// How far boxes reach right and down from the window's corner (at least 1 x 1).
extent reach_of(std::span<const pixel_box> boxes);

// How much of a box, in a window's units, lies outside the window's `area` from 0,0: the
// fraction of its area cut off (0 within, 1 wholly outside) and the edges it reaches past.
struct box_cut {
    double fraction = 0;
    bool left = false, top = false, right = false, bottom = false;
};
box_cut cut_by(const pixel_box& box, extent area);

// What the layout needs to know of a window besides its configuration.
struct window_facts {
    std::optional<extent> bitmap = {};  // its background's size in pixels
    std::vector<pixel_box> boxes = {};  // its gauges' boxes, in its units, where known
};

// A window's units: size_mm; with one value, the height from the background's aspect,
// else from the gauges' reach; without size_mm, the background's size, else the reach.
extent window_units(const panel_window& window, const window_facts& facts);

struct window_place {
    int number = 0;
    extent units = {};
    pixel_box rect = {};  // on the screen
    int order = 0;        // drawing order, 0 first
    bool visible = true;
};

// One place per window of `config`, in its order; `facts` likewise. Throws
// panel_config_error naming the window's line where a window reaches past the limit.
std::vector<window_place> lay_out_windows(const panel_config& config, std::span<const window_facts> facts,
                                          extent screen);

// A box in a window's units on the screen, in screen pixels (not rounded).
struct screen_box {
    double x = 0, y = 0, width = 0, height = 0;
};
screen_box on_screen(const window_place& window, const pixel_box& box);

}  // namespace bench
