// Stall warning light: a dark plum lens lettered STALL in a black frame,
// unlit (the background, also the icon's frame 0) and lit red (frame 1).
#include "pictures.h"
#include "toolkit.h"

namespace art {
namespace {

constexpr int UNLIT_ID = 256;
constexpr int LIT_ID = 257;
constexpr int W = 49, H = 31;

constexpr rect FRAME{0, 0, W, H};
constexpr rect LENS{5, 5, W - 10.0, H - 10.0};
constexpr point LEGEND_CENTRE{W / 2.0, H / 2.0 + 0.5};

const rgb FRAME_BLACK = rgb8(18, 18, 20);  // stays clear of the transparent key
const rgb PLUM = rgb8(62, 24, 46);
const rgb PLUM_LIT = rgb8(92, 22, 40);
const rgb DARK_LETTER = rgb8(34, 12, 26);
const rgb RED_LETTER = rgb8(255, 52, 40);

const text_style LEGEND{.size = 10.5, .bold = true, .letter_spacing = 0.6};

void draw_frame(cairo_t* cr) {
    saved s(cr);
    rounded_rect(cr, FRAME, 3.5);
    set_colour(cr, FRAME_BLACK);
    cairo_fill(cr);
    // Bevel: a lit upper edge, a dark lower one, and a sunk lip round the lens.
    cairo_set_line_width(cr, 1.0);
    rounded_rect(cr, {0.5, 0.5, W - 1.0, H - 1.0}, 3);
    cairo_pattern_t* edge = cairo_pattern_create_linear(0, 0, 0, H);
    cairo_pattern_add_color_stop_rgba(edge, 0, 1, 1, 1, 0.28);
    cairo_pattern_add_color_stop_rgba(edge, 0.5, 1, 1, 1, 0.06);
    cairo_pattern_add_color_stop_rgba(edge, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, edge);
    cairo_stroke(cr);
    cairo_pattern_destroy(edge);
    rounded_rect(cr, {LENS.x - 1.5, LENS.y - 1.5, LENS.w + 3, LENS.h + 3}, 2);
    cairo_pattern_t* lip = cairo_pattern_create_linear(0, LENS.y - 2, 0, LENS.y + LENS.h + 2);
    cairo_pattern_add_color_stop_rgba(lip, 0, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(lip, 1, 1, 1, 1, 0.22);
    cairo_set_source(cr, lip);
    cairo_stroke(cr);
    cairo_pattern_destroy(lip);
}

void draw_lens(cairo_t* cr, bool lit) {
    saved s(cr);
    rounded_rect(cr, LENS, 1.5);
    cairo_clip_preserve(cr);
    const rgb base = lit ? PLUM_LIT : PLUM;
    set_colour(cr, base);
    cairo_fill(cr);
    if (lit) {
        // The lamp behind the lens: brightest round the legend.
        cairo_pattern_t* glow =
            cairo_pattern_create_radial(LEGEND_CENTRE.x, LEGEND_CENTRE.y, 2, LEGEND_CENTRE.x, LEGEND_CENTRE.y, 22);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.25, 0.2, 0.6);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.25, 0.2, 0.0);
        cairo_set_source(cr, glow);
        cairo_paint(cr);
        cairo_pattern_destroy(glow);
        // A soft halo: the legend spread a pixel each way, faintly.
        for (double dx : {-1.0, 0.0, 1.0}) {
            for (double dy : {-1.0, 0.0, 1.0}) {
                if (dx == 0 && dy == 0) continue;
                text_style halo = LEGEND;
                halo.colour = mix(base, RED_LETTER, 0.45);
                text(cr, "STALL", {LEGEND_CENTRE.x + dx, LEGEND_CENTRE.y + dy}, halo);
            }
        }
        text_style legend = LEGEND;
        legend.colour = RED_LETTER;
        text(cr, "STALL", LEGEND_CENTRE, legend);
    } else {
        // Engraved: a faint light line under each dark letter.
        text_style under = LEGEND;
        under.colour = mix(base, rgb8(255, 255, 255), 0.10);
        text(cr, "STALL", {LEGEND_CENTRE.x, LEGEND_CENTRE.y + 0.6}, under);
        text_style legend = LEGEND;
        legend.colour = DARK_LETTER;
        text(cr, "STALL", LEGEND_CENTRE, legend);
    }
    // Glass: a sheen over the upper half and a shadow under the frame's top edge.
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, LENS.y, 0, LENS.y + LENS.h);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.16);
    cairo_pattern_add_color_stop_rgba(sheen, 0.45, 1, 1, 1, 0.04);
    cairo_pattern_add_color_stop_rgba(sheen, 0.5, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 0, 0, 0, 0.18);
    cairo_set_source(cr, sheen);
    cairo_paint(cr);
    cairo_pattern_destroy(sheen);
    cairo_rectangle(cr, LENS.x, LENS.y, LENS.w, 1.2);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
}

void draw_light(cairo_canvas& c, bool lit) {
    draw_frame(c.cr());
    draw_lens(c.cr(), lit);
}

}  // namespace

gauge_art stall_light_art() {
    gauge_art art{"QK_Osk_StallWng", {}, {}};
    for (bool lit : {false, true}) {
        picture p = new_picture(lit ? LIT_ID : UNLIT_ID, W, H);
        draw_light(*p.canvas, lit);
        art.pictures.push_back(std::move(p));
    }
    art.proofs.push_back({"unlit", UNLIT_ID, {{UNLIT_ID, 0, 0}}, {}, {}});
    art.proofs.push_back({"lit", UNLIT_ID, {{LIT_ID, 0, 0}}, {}, {}});
    return art;
}

}  // namespace art
