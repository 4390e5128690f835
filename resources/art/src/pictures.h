// Every gauge module's pictures, one source file per module.
#pragma once

#include "canvas.h"
#include "toolkit.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace art {

struct Picture {
    int id;                          // bitmap resource id, also the file name
    std::unique_ptr<Canvas> canvas;  // drawn at exactly the size the module declares
    int bits = 8;                    // 8: palette; 24: true colour, no palette
    int copy_of = 0;                 // not 0: pixel for pixel that earlier picture, no canvas
    std::string file = {};           // not empty: the file's name instead of <id>.bmp (panel backgrounds)
};

// A composite for checking the art: one element bitmap placed on the
// background the way the host places it.
struct Placement {
    int id;
    double x, y;                 // element position on the background
    double pivot_x = 0, pivot_y = 0;
    double toward_x = 0, toward_y = 0;  // needles: the dial point they point at
    bool needle = false;
};

struct ProofText {
    std::string text;
    double x, y;       // top-left of the string box
    double height;
};

struct Proof {
    std::string name;
    int background;
    std::vector<Placement> placements;
    std::vector<ProofText> texts;
    std::vector<Rect> boxes;  // click areas, outlined
};

struct GaugeArt {
    std::string module;  // the folder under resources/ (a gauge's, or a panel folder's path)
    std::vector<Picture> pictures;
    std::vector<Proof> proofs;
};

Picture new_picture(int id, int width, int height);
// A picture written under its own file name: a panel window's background.
Picture named_picture(const std::string& file, int width, int height, int bits);
// A 24-bit picture that repeats an earlier picture of the same set pixel for pixel.
Picture true_colour_copy(int id, int of);

GaugeArt magneto_art();
GaugeArt transponder_art();
GaugeArt adf_art();
GaugeArt com_radio_art();
GaugeArt nav_radio_art();
GaugeArt triple_right_art();
GaugeArt triple_left_art();
GaugeArt power_quadrant_art();
GaugeArt flap_gear_art();
GaugeArt flap_indicator_art();
GaugeArt parking_brake_art();
GaugeArt stall_light_art();
GaugeArt autopilot_art();
GaugeArt marker_lights_art();
GaugeArt rpm1_art();
GaugeArt rpm2_art();
GaugeArt manifold1_art();
GaugeArt manifold2_art();
GaugeArt oil_pressure_art();
GaugeArt oil_temperature_art();
// The backgrounds of the panel folder resources/panel/twin.
GaugeArt twin_panel_art();
// The release's panel folder: the backgrounds of the windows of resources/release/panel/panel.cfg.
GaugeArt release_panel_art(const std::filesystem::path& resources);

}  // namespace art
