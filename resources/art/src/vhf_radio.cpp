// VHF frequency panels, COM and NAV: one face drawn twice, differing only in the vertical
// legends. The frequencies are string elements the host draws over the two windows, so
// the windows are left empty here.
#include "pictures.h"
#include "toolkit.h"

#include <numbers>
#include <string>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;

constexpr int FACE_ID = 256;
constexpr int FACE_W = 347, FACE_H = 171;

// One radio: its window, the knob below it and the vertical legend at the panel's edge.
struct radio {
    rect window;  // holds the widest frequency, three digits and two decimals
    point knob;
    double legend_x;
};
constexpr radio RADIOS[] = {
    {{66, 36, 106, 39}, {102, 106}, 35},
    {{203, 36, 106, 39}, {250, 106}, 312},
};

// What differs between the two modules' faces, and where each puts its text: the string
// boxes' left edges and heights as the modules declare them, inside the same windows.
struct module {
    const char* name;
    const char* kind;  // the legends read VHF <kind> 1 and VHF <kind> 2
    rect text_boxes[2];
    const char* proof_texts[2];
};
constexpr module COM{"QK_Tarn_COM_Pnl", "COM", {{75, 40, 274, 32}, {209, 40, 140, 32}}, {"118.00", "136.97"}};
constexpr module NAV{"QK_Tarn_NavFreq_Pnl", "NAV", {{78, 40, 271, 32}, {213, 40, 136, 32}}, {"108.10", "117.95"}};

constexpr double OUTER_KNOB = 26.5;
constexpr double INNER_KNOB = 15.5;

void concentric_knob(cairo_t* cr, point c) {
    // A shallow well in the panel under the outer knob.
    {
        saved s(cr);
        cairo_arc(cr, c.x, c.y, OUTER_KNOB + 2.5, 0, 2 * PI);
        cairo_pattern_t* well = cairo_pattern_create_linear(0, c.y - OUTER_KNOB, 0, c.y + OUTER_KNOB);
        cairo_pattern_add_color_stop_rgb(well, 0, 0.11, 0.11, 0.12);
        cairo_pattern_add_color_stop_rgb(well, 1, 0.38, 0.38, 0.40);
        cairo_set_source(cr, well);
        cairo_fill(cr);
        cairo_pattern_destroy(well);
    }
    knurled_knob(cr, c, OUTER_KNOB, 64);  // megahertz
    knurled_knob(cr, c, INNER_KNOB, 36);  // kilohertz
}

void legend(cairo_t* cr, const std::string& s, point centre) {
    saved saved(cr);
    cairo_translate(cr, centre.x, centre.y);
    cairo_rotate(cr, -PI / 2);  // reads from the bottom up
    text(cr, s, {0, 0}, {.size = 8.5, .bold = true, .letter_spacing = 1.4});
}

// The same seed for both: the faces differ in their legends alone.
constexpr std::uint32_t SEED = 1712;

void draw_face(cairo_canvas& c, const std::string& kind) {
    cairo_t* cr = c.cr();
    plate(cr, {0, 0, FACE_W, FACE_H}, 6, colour::PANEL_GREY, SEED);
    for (point p :
         {point{10, 10}, point{FACE_W - 10.0, 10}, point{10, FACE_H - 10.0}, point{FACE_W - 10.0, FACE_H - 10.0}}) {
        screw(cr, p, 4, p.y < 50 ? 25 : -40);
    }
    for (int i = 0; i < 2; ++i) {
        const radio& r = RADIOS[i];
        display_window(cr, r.window, 3);
        concentric_knob(cr, r.knob);
        legend(cr, "VHF " + kind + " " + std::to_string(i + 1), {r.legend_x, r.knob.y + 4});
    }
}

gauge_art vhf_art(const module& m) {
    gauge_art art{m.name, {}, {}};
    picture face = new_picture(FACE_ID, FACE_W, FACE_H);
    draw_face(*face.canvas, m.kind);
    art.pictures.push_back(std::move(face));
    proof proof{"frequencies", FACE_ID, {}, {}, {}};
    for (int i = 0; i < 2; ++i) {
        const rect& box = m.text_boxes[i];
        proof.texts.push_back({m.proof_texts[i], box.x, box.y, box.h});
        proof.boxes.push_back(RADIOS[i].window);
    }
    art.proofs.push_back(std::move(proof));
    return art;
}

}  // namespace

gauge_art com_radio_art() { return vhf_art(COM); }
gauge_art nav_radio_art() { return vhf_art(NAV); }

}  // namespace art
