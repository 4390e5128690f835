#include "bench/draw/panel.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace bench {
namespace {

constexpr int32_t MARGIN = 24;
constexpr int32_t GAP = 32;
constexpr int32_t LABEL_HEIGHT = 24;
constexpr int32_t ROW_WIDTH = 1100;  // rows wrap past this, unless a gauge alone is wider

struct spot {
    int32_t x = 0;
    int32_t y = 0;
};

void label(cairo_t* cr, const std::string& text, int32_t x, int32_t y, int32_t width, double light) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 10");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    int text_width = 0, text_height = 0;
    pango_layout_get_pixel_size(layout, &text_width, &text_height);
    cairo_set_source_rgb(cr, 0.80 * light, 0.80 * light, 0.78 * light);
    cairo_move_to(cr, x + std::max(0, (width - text_width) / 2), y + (LABEL_HEIGHT - text_height) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

constexpr int32_t TITLE_HEIGHT = 24;

void fill_panel(cairo_t* cr, double light) {
    cairo_set_source_rgb(cr, 0.16 * light, 0.17 * light, 0.18 * light);  // the panel, a dark grey
}

}  // namespace

picture compose_panel(std::span<const panel_item> items, view v) {
    std::vector<spot> spots;
    int32_t x = MARGIN, y = MARGIN, row_height = 0, width = MARGIN, widest = 0;
    for (const panel_item& item : items) widest = std::max(widest, item.gauge->width());
    int32_t row_limit = std::max(ROW_WIDTH, widest + 2 * MARGIN);
    for (const panel_item& item : items) {
        int32_t w = item.gauge->width();
        if (x > MARGIN && x + w + MARGIN > row_limit) {
            x = MARGIN;
            y += row_height + GAP;
            row_height = 0;
        }
        spots.push_back({x, y});
        row_height = std::max(row_height, item.gauge->height() + LABEL_HEIGHT);
        width = std::max(width, x + w + MARGIN);
        x += w + GAP;
    }
    picture out(width, y + row_height + MARGIN);
    cairo_t* cr = cairo_create(out.surface());
    double light = v == view::night ? 0.35 : 1.0;
    fill_panel(cr, light);
    cairo_paint(cr);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const picture& gauge = *items[i].gauge;
        cairo_set_source_surface(cr, gauge.surface(), spots[i].x, spots[i].y);
        cairo_paint(cr);
        label(cr, items[i].name, spots[i].x, spots[i].y + gauge.height(), gauge.width(), light);
    }
    cairo_destroy(cr);
    return out;
}

picture compose_windows(std::span<const window_picture> windows, view v) {
    bool titled = windows.size() > 1;
    int32_t width = 1, height = 0;
    for (const window_picture& w : windows) {
        width = std::max(width, w.size.width);
        height += w.size.height + (titled ? TITLE_HEIGHT : 0);
    }
    picture out(width, std::max(height, 1));
    cairo_t* cr = cairo_create(out.surface());
    double light = v == view::night ? 0.35 : 1.0;
    cairo_set_source_rgb(cr, 0.05 * light, 0.05 * light, 0.05 * light);  // between windows
    cairo_paint(cr);
    int32_t top = 0;
    for (const window_picture& w : windows) {
        if (titled) {
            label(cr, w.title, 0, top, w.size.width, light);
            top += TITLE_HEIGHT;
        }
        cairo_save(cr);
        cairo_rectangle(cr, 0, top, w.size.width, w.size.height);
        cairo_clip(cr);
        fill_panel(cr, light);
        cairo_paint(cr);
        for (const placed_picture& g : w.gauges) {
            if (!g.gauge || g.gauge->width() <= 0 || g.gauge->height() <= 0) continue;
            cairo_save(cr);
            cairo_translate(cr, g.box.x, top + g.box.y);
            cairo_scale(cr, static_cast<double>(g.box.width) / g.gauge->width(),
                        static_cast<double>(g.box.height) / g.gauge->height());
            cairo_set_source_surface(cr, g.gauge->surface(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_restore(cr);
        top += w.size.height;
    }
    cairo_destroy(cr);
    return out;
}

}  // namespace bench
