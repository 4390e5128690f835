// Power quadrant: the quadrant body and its eight levers (throttle,
// propeller, mixture and carburettor-heat "H" per engine). Engine 1's levers
// have red knobs, engine 2's green.
#include "pictures.h"
#include "toolkit.h"

#include <optional>

namespace art {
namespace {

constexpr int BODY_ID = 256;
constexpr int BODY_W = 137, BODY_H = 225;
constexpr double BODY_TOP = 109;  // rows above are see-through: knobs travel there
constexpr double BODY_LEFT = 10, BODY_RIGHT = 124, BODY_BOTTOM = 220;
constexpr double GREEN_RIGHT = 56;    // green propeller block, left of the silver box
constexpr double SILVER_RIGHT = 103;  // silver quadrant box
constexpr double H_BOX_TOP = 170;     // the H box at the lower right
constexpr double SLOT_TOP = 113, SLOT_BOTTOM = 202;
constexpr double H_SLOT_TOP = 178, H_SLOT_BOTTOM = 216;

const rgb ENGINE1 = colour::RED;
const rgb ENGINE2 = colour::GREEN;

enum class knob_style { knob_on_top, knob_below };

struct lever {
    int id;
    int w, h;
    point position;             // slider position on the body at value 0
    std::optional<rect> strip;  // click strip; the stem runs down its middle
    double stem_x;              // in the bitmap, when there is no strip
    double first_row;           // rows above this are black
    knob_style style;
    rgb colour;
    const char* letter;
    double knob_w, knob_h;
    double stem_w;
    double travel;  // pixels the lever moves at value 1 (negative: up)
};

constexpr double THROTTLE_TRAVEL = -41, PROP_TRAVEL = -42, MIXTURE_TRAVEL = -40, H_TRAVEL = 15;

// clang-format off
const lever LEVERS[] = {
    {4352, 28, 124, {60, 47}, rect{66, 49, 11, 118}, 0, 0, knob_style::knob_on_top, ENGINE1, "T", 16, 15, 3.6, THROTTLE_TRAVEL},
    {4608, 22, 128, {75, 47}, rect{84, 54, 7, 111}, 0, 0, knob_style::knob_on_top, ENGINE2, "T", 16, 15, 3.6, THROTTLE_TRAVEL},
    {4864, 25, 97, {20, 78}, rect{27, 41, 12, 100}, 0, 0, knob_style::knob_on_top, ENGINE1, "P", 15, 13, 3.2, PROP_TRAVEL},
    {5120, 27, 100, {40, 76}, rect{45, 43, 11, 123}, 0, 0, knob_style::knob_on_top, ENGINE2, "P", 15, 13, 3.2, PROP_TRAVEL},
    {5376, 21, 56, {52, 143}, rect{59, 128, 7, 57}, 0, 24, knob_style::knob_below, ENGINE1, "M", 17, 14, 3.0, MIXTURE_TRAVEL},
    {5632, 21, 56, {84, 143}, rect{91, 129, 9, 57}, 0, 24, knob_style::knob_below, ENGINE2, "M", 17, 14, 3.0, MIXTURE_TRAVEL},
    {5888, 15, 40, {103, 176}, std::nullopt, 7.5, 19, knob_style::knob_below, ENGINE1, "H", 9, 11, 2.4, H_TRAVEL},
    {6144, 15, 40, {112, 177}, std::nullopt, 7.5, 17, knob_style::knob_below, ENGINE2, "H", 9, 11, 2.4, H_TRAVEL},
};
// clang-format on

// Global x of a lever's stem.
double stem_x(const lever& l) { return l.strip ? l.strip->x + l.strip->w / 2 : l.position.x + l.stem_x; }

void draw_body(cairo_canvas& c) {
    cairo_t* cr = c.cr();
    const double h = BODY_BOTTOM - BODY_TOP;
    plate(cr, {BODY_LEFT, BODY_TOP, GREEN_RIGHT - BODY_LEFT, h}, 3, rgb8(30, 78, 46), 9256);
    {
        // Brushed silver box.
        saved s(cr);
        const rect r{GREEN_RIGHT, BODY_TOP, SILVER_RIGHT - GREEN_RIGHT, h};
        rounded_rect(cr, r, 2.5);
        cairo_pattern_t* metal = cairo_pattern_create_linear(r.x, 0, r.x + r.w, 0);
        cairo_pattern_add_color_stop_rgb(metal, 0, 0.56, 0.57, 0.59);
        cairo_pattern_add_color_stop_rgb(metal, 0.3, 0.80, 0.81, 0.82);
        cairo_pattern_add_color_stop_rgb(metal, 0.7, 0.70, 0.71, 0.73);
        cairo_pattern_add_color_stop_rgb(metal, 1, 0.48, 0.49, 0.51);
        cairo_set_source(cr, metal);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(metal);
        cairo_clip(cr);
        crinkle(cr, BODY_W, BODY_H, 9356, 0.06);
        cairo_set_line_width(cr, 1.0);
        rounded_rect(cr, {r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1}, 2.5);
        cairo_set_source_rgba(cr, 0.2, 0.2, 0.22, 0.8);
        cairo_stroke(cr);
    }
    plate(cr, {SILVER_RIGHT, H_BOX_TOP, BODY_RIGHT - SILVER_RIGHT, BODY_BOTTOM - H_BOX_TOP}, 2.5, rgb8(112, 114, 118),
          9456);

    for (const lever& l : LEVERS) {
        const double x = stem_x(l);
        const bool h_lever = l.travel > 0;
        const double top = h_lever ? H_SLOT_TOP : SLOT_TOP;
        const double bottom = h_lever ? H_SLOT_BOTTOM : SLOT_BOTTOM;
        slot(cr, {x - 2.6, top, 5.2, bottom - top});
    }
}

void draw_lever(cairo_canvas& c, const lever& l) {
    cairo_t* cr = c.cr();
    const double x = stem_x(l) - l.position.x;
    const rect knob_top{x - l.knob_w / 2, 0.5, l.knob_w, l.knob_h};
    const rect knob_low{x - l.knob_w / 2, l.h - 0.5 - l.knob_h, l.knob_w, l.knob_h};
    if (l.style == knob_style::knob_on_top) {
        // A long stem from under the knob down into its slot.
        lever_stem(cr, x, knob_top.y + knob_top.h - 1, l.h, l.stem_w, l.h - 22);
        lever_knob(cr, knob_top, l.colour, l.letter, l.knob_h * 0.62);
    } else {
        // A short stem rises from the knob into the slot above it.
        lever_stem(cr, x, l.first_row, knob_low.y + 1, l.stem_w, l.first_row);
        {
            saved s(cr);
            cairo_rectangle(cr, x - l.stem_w / 2, l.first_row, l.stem_w, 5);
            cairo_pattern_t* sink = cairo_pattern_create_linear(0, l.first_row, 0, l.first_row + 5);
            cairo_pattern_add_color_stop_rgba(sink, 0, 0.06, 0.06, 0.07, 0.85);
            cairo_pattern_add_color_stop_rgba(sink, 1, 0.06, 0.06, 0.07, 0.0);
            cairo_set_source(cr, sink);
            cairo_fill(cr);
            cairo_pattern_destroy(sink);
        }
        lever_knob(cr, knob_low, l.colour, l.letter, l.knob_h * 0.62);
    }
}

}  // namespace

gauge_art power_quadrant_art() {
    gauge_art art{"QK_Vardo_PwrQuadr", {}, {}};
    picture body = new_picture(BODY_ID, BODY_W, BODY_H);
    draw_body(*body.canvas);
    art.pictures.push_back(std::move(body));
    for (const lever& l : LEVERS) {
        picture p = new_picture(l.id, l.w, l.h);
        draw_lever(*p.canvas, l);
        art.pictures.push_back(std::move(p));
    }
    for (double value : {0.0, 1.0}) {
        proof proof{value == 0 ? "levers_at_0" : "levers_at_1", BODY_ID, {}, {}, {}};
        for (const lever& l : LEVERS) {
            proof.placements.push_back({l.id, l.position.x, l.position.y + l.travel * value});
            if (l.strip) proof.boxes.push_back(*l.strip);
        }
        art.proofs.push_back(std::move(proof));
    }
    return art;
}

}  // namespace art
