// Every gauge module's pictures, one source file per module.
#pragma once

#include "canvas.h"
#include "toolkit.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace art {

struct picture {
    int id;                                // bitmap resource id, also the file name
    std::unique_ptr<cairo_canvas> canvas;  // drawn at exactly the size the module declares
    int bits = 8;                          // 8: palette; 24: true colour, no palette
    int copy_of = 0;                       // not 0: pixel for pixel that earlier picture, no canvas
    std::string file = {};                 // not empty: the file's name instead of <id>.bmp (panel backgrounds)
};

// A composite for checking the art: one element bitmap placed on the
// background the way the host places it.
struct placement {
    int id;
    double x, y;  // element position on the background
    double pivot_x = 0, pivot_y = 0;
    double toward_x = 0, toward_y = 0;  // needles: the dial point they point at
    bool needle = false;
};

struct proof_text {
    std::string text;
    double x, y;  // top-left of the string box
    double height;
};

struct proof {
    std::string name;
    int background;
    std::vector<placement> placements;
    std::vector<proof_text> texts;
    std::vector<rect> boxes;  // click areas, outlined
};

struct gauge_art {
    std::string module;  // the folder under resources/ (a gauge's, or a panel folder's path)
    std::vector<picture> pictures;
    std::vector<proof> proofs;
};

picture new_picture(int id, int width, int height);
// A picture written under its own file name: a panel window's background.
picture named_picture(const std::string& file, int width, int height, int bits);
// A 24-bit picture that repeats an earlier picture of the same set pixel for pixel.
picture true_colour_copy(int id, int of);

gauge_art magneto_art();
gauge_art transponder_art();
gauge_art adf_art();
gauge_art com_radio_art();
gauge_art nav_radio_art();
gauge_art triple_right_art();
gauge_art triple_left_art();
gauge_art power_quadrant_art();
gauge_art flap_gear_art();
gauge_art flap_indicator_art();
gauge_art parking_brake_art();
gauge_art stall_light_art();
gauge_art autopilot_art();
gauge_art marker_lights_art();
gauge_art rpm1_art();
gauge_art rpm2_art();
gauge_art manifold1_art();
gauge_art manifold2_art();
gauge_art oil_pressure_art();
gauge_art oil_temperature_art();
// The backgrounds of the panel folder resources/panel/twin.
gauge_art twin_panel_art();
// The release's panel folder: the backgrounds of the windows of resources/release/panel/panel.cfg.
gauge_art release_panel_art(const std::filesystem::path& resources);

}  // namespace art
