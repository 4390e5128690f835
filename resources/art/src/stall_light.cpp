// Stall warning light: a dark plum lens lettered STALL in a black frame,
// unlit (the background, also the icon's frame 0) and lit red (frame 1).
#include "pictures.h"
#include "toolkit.h"

namespace art {
namespace {

constexpr int kUnlitId = 256;
constexpr int kLitId = 257;
constexpr int kW = 49, kH = 31;

constexpr Rect kFrame{0, 0, kW, kH};
constexpr Rect kLens{5, 5, kW - 10.0, kH - 10.0};
constexpr Point kLegendCentre{kW / 2.0, kH / 2.0 + 0.5};

const Rgb kFrameBlack = rgb8(18, 18, 20);  // stays clear of the transparent key
const Rgb kPlum = rgb8(62, 24, 46);
const Rgb kPlumLit = rgb8(92, 22, 40);
const Rgb kDarkLetter = rgb8(34, 12, 26);
const Rgb kRedLetter = rgb8(255, 52, 40);

const TextStyle kLegend{.size = 10.5, .bold = true, .letter_spacing = 0.6};

void draw_frame(cairo_t* cr) {
    Saved s(cr);
    rounded_rect(cr, kFrame, 3.5);
    set_colour(cr, kFrameBlack);
    cairo_fill(cr);
    // Bevel: a lit upper edge, a dark lower one, and a sunk lip round the lens.
    cairo_set_line_width(cr, 1.0);
    rounded_rect(cr, {0.5, 0.5, kW - 1.0, kH - 1.0}, 3);
    cairo_pattern_t* edge = cairo_pattern_create_linear(0, 0, 0, kH);
    cairo_pattern_add_color_stop_rgba(edge, 0, 1, 1, 1, 0.28);
    cairo_pattern_add_color_stop_rgba(edge, 0.5, 1, 1, 1, 0.06);
    cairo_pattern_add_color_stop_rgba(edge, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, edge);
    cairo_stroke(cr);
    cairo_pattern_destroy(edge);
    rounded_rect(cr, {kLens.x - 1.5, kLens.y - 1.5, kLens.w + 3, kLens.h + 3}, 2);
    cairo_pattern_t* lip = cairo_pattern_create_linear(0, kLens.y - 2, 0, kLens.y + kLens.h + 2);
    cairo_pattern_add_color_stop_rgba(lip, 0, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(lip, 1, 1, 1, 1, 0.22);
    cairo_set_source(cr, lip);
    cairo_stroke(cr);
    cairo_pattern_destroy(lip);
}

void draw_lens(cairo_t* cr, bool lit) {
    Saved s(cr);
    rounded_rect(cr, kLens, 1.5);
    cairo_clip_preserve(cr);
    const Rgb base = lit ? kPlumLit : kPlum;
    set_colour(cr, base);
    cairo_fill(cr);
    if (lit) {
        // The lamp behind the lens: brightest round the legend.
        cairo_pattern_t* glow = cairo_pattern_create_radial(kLegendCentre.x, kLegendCentre.y, 2,
                                                            kLegendCentre.x, kLegendCentre.y, 22);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.25, 0.2, 0.6);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.25, 0.2, 0.0);
        cairo_set_source(cr, glow);
        cairo_paint(cr);
        cairo_pattern_destroy(glow);
        // A soft halo: the legend spread a pixel each way, faintly.
        for (double dx : {-1.0, 0.0, 1.0}) {
            for (double dy : {-1.0, 0.0, 1.0}) {
                if (dx == 0 && dy == 0) continue;
                TextStyle halo = kLegend;
                halo.colour = mix(base, kRedLetter, 0.45);
                text(cr, "STALL", {kLegendCentre.x + dx, kLegendCentre.y + dy}, halo);
            }
        }
        TextStyle legend = kLegend;
        legend.colour = kRedLetter;
        text(cr, "STALL", kLegendCentre, legend);
    } else {
        // Engraved: a faint light line under each dark letter.
        TextStyle under = kLegend;
        under.colour = mix(base, rgb8(255, 255, 255), 0.10);
        text(cr, "STALL", {kLegendCentre.x, kLegendCentre.y + 0.6}, under);
        TextStyle legend = kLegend;
        legend.colour = kDarkLetter;
        text(cr, "STALL", kLegendCentre, legend);
    }
    // Glass: a sheen over the upper half and a shadow under the frame's top edge.
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, kLens.y, 0, kLens.y + kLens.h);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.16);
    cairo_pattern_add_color_stop_rgba(sheen, 0.45, 1, 1, 1, 0.04);
    cairo_pattern_add_color_stop_rgba(sheen, 0.5, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 0, 0, 0, 0.18);
    cairo_set_source(cr, sheen);
    cairo_paint(cr);
    cairo_pattern_destroy(sheen);
    cairo_rectangle(cr, kLens.x, kLens.y, kLens.w, 1.2);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
}

void draw_light(Canvas& c, bool lit) {
    draw_frame(c.cr());
    draw_lens(c.cr(), lit);
}

}  // namespace

GaugeArt stall_light_art() {
    GaugeArt art{"QK_Osk_StallWng", {}, {}};
    for (bool lit : {false, true}) {
        Picture p = new_picture(lit ? kLitId : kUnlitId, kW, kH);
        draw_light(*p.canvas, lit);
        art.pictures.push_back(std::move(p));
    }
    art.proofs.push_back({"unlit", kUnlitId, {{kUnlitId, 0, 0}}, {}, {}});
    art.proofs.push_back({"lit", kUnlitId, {{kLitId, 0, 0}}, {}, {}});
    return art;
}

}  // namespace art
