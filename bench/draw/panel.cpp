/*
 * Paints finished gauge pictures onto larger ones with Cairo and Pango: labelled rows, or a whole
 * screen of overlapping windows. The rows are measured completely before the picture is created,
 * since its size depends on them. For a screen, shown_windows first decides which windows matter;
 * those are then painted from first to last, each inside its own clip, as background, gauges and
 * outlines. The night factor dims panels, labels and window backgrounds, while gauge pictures are
 * painted as they come, so they must have been rendered for the same view beforehand.
 */
#include "bench/draw/panel.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <memory>

namespace bench {
namespace {

constexpr int32_t MARGIN = 24;
// Pixels between neighbours, used both across a row and between rows.
constexpr int32_t GAP = 32;
constexpr int32_t LABEL_HEIGHT = 24;
constexpr int32_t ROW_WIDTH = 1100;  // rows wrap past this, unless a gauge alone is wider

struct spot {
    int32_t x = 0;
    int32_t y = 0;
};

// Centres the text in the strip of LABEL_HEIGHT pixels whose top is y.
void label(cairo_t* cr, const std::string& text, int32_t x, int32_t y, int32_t width, double light) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 10");
    pango_layout_set_font_description(layout, font);
    // The layout keeps its own copy of the description, so this one can go at once.
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    int text_width = 0, text_height = 0;
    pango_layout_get_pixel_size(layout, &text_width, &text_height);
    cairo_set_source_rgb(cr, 0.80 * light, 0.80 * light, 0.78 * light);
    // A name wider than its gauge starts at the gauge's left edge and runs over to the right:
    // width 100 with text 60 starts 20 in, width 40 with text 60 starts at 0.
    cairo_move_to(cr, x + std::max(0, (width - text_width) / 2), y + (LABEL_HEIGHT - text_height) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// Sets the source colour and paints nothing; the caller follows with cairo_paint.
void fill_panel(cairo_t* cr, double light) {
    cairo_set_source_rgb(cr, PANEL_GREY[0] * light, PANEL_GREY[1] * light, PANEL_GREY[2] * light);
}

}  // namespace

// Each item's gauge pointer is dereferenced unchecked, so it must not be null, and the pictures
// must outlive the call.
picture compose_panel(std::span<const panel_item> items, view v) {
    std::vector<spot> spots;
    int32_t x = MARGIN, y = MARGIN, row_height = 0, width = MARGIN, widest = 0;
    for (const panel_item& item : items) widest = std::max(widest, item.gauge->width());
    // A gauge 1300 wide raises the limit to 1348, so every row may then grow to that width.
    int32_t row_limit = std::max(ROW_WIDTH, widest + 2 * MARGIN);
    for (const panel_item& item : items) {
        int32_t w = item.gauge->width();
        // The test on x keeps a row's first gauge from wrapping and leaving an empty row. With
        // widths 500, 500 and 300, the second starts at 556 and ends at 1080 with its margin,
        // within 1100; the third would start at 1088 and so opens a new row.
        if (x > MARGIN && x + w + MARGIN > row_limit) {
            x = MARGIN;
            y += row_height + GAP;
            row_height = 0;
        }
        spots.push_back({x, y});
        // The label counts towards the height, so the next row starts below the tallest gauge with
        // its name.
        row_height = std::max(row_height, item.gauge->height() + LABEL_HEIGHT);
        width = std::max(width, x + w + MARGIN);
        x += w + GAP;
    }
    // With no items this is still a valid picture, 24 by 48 pixels of bare panel.
    picture out(width, y + row_height + MARGIN);
    cairo_t* cr = cairo_create(out.surface());
    double light = v == view::night ? NIGHT_LIGHT_BACKGROUND : 1.0;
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

namespace {

// What shows through a panel where it has no pixels: a plain sky over a plain ground.
void outside_view(cairo_t* cr, extent screen, double light) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, screen.height);
    cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.36 * light, 0.55 * light, 0.80 * light);
    cairo_pattern_add_color_stop_rgb(sky, 0.55, 0.70 * light, 0.79 * light, 0.88 * light);
    // A second stop at the same offset makes a hard horizon instead of a blend; stops at one
    // offset apply in the order added, so sky must come before ground. On a screen 1000 high the
    // edge is at 550.
    cairo_pattern_add_color_stop_rgb(sky, 0.55, 0.42 * light, 0.45 * light, 0.33 * light);
    cairo_pattern_add_color_stop_rgb(sky, 1.0, 0.28 * light, 0.31 * light, 0.22 * light);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    // The context holds its own reference to the pattern until its source changes.
    cairo_pattern_destroy(sky);
}

struct surface_release {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using surface_ptr = std::unique_ptr<cairo_surface_t, surface_release>;

// Premultiplied ARGB: pure black is clear, every other colour opaque, darkened by `light`.
surface_ptr image_surface(const rgb_image& image, double light) {
    surface_ptr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    // Cairo requires a flush before its pixels are touched directly, and cairo_surface_mark_dirty
    // afterwards so that it notices the change.
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    int stride = cairo_image_surface_get_stride(s.get());
    for (int32_t y = 0; y < image.height; ++y) {
        // The stride is in bytes and may exceed four per pixel, so rows are stepped in bytes. The
        // wider type keeps y * stride from overflowing int on large images.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int32_t x = 0; x < image.width; ++x) {
            const rgb& c = image.at(x, y);
            auto dim = [&](uint8_t v) { return static_cast<uint32_t>(v * light + 0.5); };
            // The test uses the colour before dimming, so a near-black stays opaque: (1, 1, 1) at
            // light 0.35 rounds to 0 but is stored as 0xFF000000. As alpha is either 0 or 255, no
            // further premultiplying is needed.
            row[x] = c == rgb{0, 0, 0} ? 0u : 0xFF000000u | dim(c.r) << 16 | dim(c.g) << 8 | dim(c.b);
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

struct region_release {
    void operator()(cairo_region_t* r) const { cairo_region_destroy(r); }
};
using region_ptr = std::unique_ptr<cairo_region_t, region_release>;

// compose_screen divides by the units, so a window without positive units must be ruled out here.
bool drawn(const screen_window& w) {
    return w.rect.width > 0 && w.rect.height > 0 && w.units.width > 0 && w.units.height > 0;
}

// An empty bitmap counts as none: its size is a divisor when stretching, and the window falls back
// to its fill or the panel grey.
bool has_bitmap(const screen_window& w) { return w.background && w.background->width > 0 && w.background->height > 0; }

}  // namespace

// The outline of a gauge the bench lacks, in the page's colour for it, its name inside
// from the top left, clipped to the box.
void outline(cairo_t* cr, double x, double y, double width, double height, const std::string& name) {
    // The save and restore keep the clip, the dashes and the line width from reaching whatever is
    // drawn next.
    cairo_save(cr);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xB3 / 255.0, 0x6A / 255.0);
    cairo_set_line_width(cr, 1.5);
    const double dash[] = {5, 3};
    cairo_set_dash(cr, dash, 2, 0);
    // cairo_clip used up the first path, so the rectangle is given again. The inset of 0.75 is
    // half the line width, which keeps the whole stroke inside the clip; the max stops tiny boxes
    // from getting a negative size.
    cairo_rectangle(cr, x + 0.75, y + 0.75, std::max(0.0, width - 1.5), std::max(0.0, height - 1.5));
    cairo_stroke(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 9");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, name.c_str(), -1);
    // Pango measures in units of 1/PANGO_SCALE pixel. At least one pixel is kept because a
    // negative width would turn wrapping off.
    pango_layout_set_width(layout, static_cast<int>(std::max(1.0, width - 6) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    cairo_move_to(cr, x + 3, y + 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
}

picture compose_screen(extent screen, std::span<const screen_window> windows, view v) {
    picture out(screen.width, screen.height);
    cairo_t* cr = cairo_create(out.surface());
    double light = v == view::night ? NIGHT_LIGHT_BACKGROUND : 1.0;
    outside_view(cr, screen, v == view::night ? 0.12 : 1.0);
    std::vector<bool> shown = shown_windows(screen, windows);
    // Each bitmap made a surface once, however many windows show it, and let go after its last.
    std::map<const rgb_image*, std::size_t> last_use;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // Later windows overwrite earlier ones, so each bitmap ends up with the index of the last
        // shown window using it.
        if (shown[i] && has_bitmap(windows[i])) last_use[windows[i].background] = i;
    }
    std::map<const rgb_image*, surface_ptr> surfaces;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const screen_window& w = windows[i];
        if (!shown[i]) continue;
        cairo_save(cr);
        cairo_rectangle(cr, w.rect.x, w.rect.y, w.rect.width, w.rect.height);
        cairo_clip(cr);
        if (has_bitmap(w)) {
            // A reference to the map's slot: null the first time a bitmap is met, and filled in
            // place for later windows.
            surface_ptr& bitmap = surfaces[w.background];
            if (!bitmap) bitmap = image_surface(*w.background, light);
            // An inner save, so that the bitmap's stretching does not carry over to the gauges
            // below.
            cairo_save(cr);
            cairo_translate(cr, w.rect.x, w.rect.y);
            cairo_scale(cr, double(w.rect.width) / w.background->width, double(w.rect.height) / w.background->height);
            cairo_set_source_surface(cr, bitmap.get(), 0, 0);
            // The filter belongs to the current source pattern, so it must be set after the source
            // and again for each new one.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            cairo_restore(cr);
            // This destroys the surface that `bitmap` refers to, so the reference must not be used
            // after this point.
            if (last_use[w.background] == i) surfaces.erase(w.background);
        } else if (w.fill) {
            cairo_set_source_rgb(cr, (*w.fill)[0] / 255.0 * light, (*w.fill)[1] / 255.0 * light,
                                 (*w.fill)[2] / 255.0 * light);
            cairo_paint(cr);
        } else {
            fill_panel(cr, light);
            cairo_paint(cr);
        }
        // Screen pixels per window unit: a window 800 pixels wide with 400 units has sx = 2.
        double sx = double(w.rect.width) / w.units.width, sy = double(w.rect.height) / w.units.height;
        for (const placed_picture& g : w.gauges) {
            if (!g.gauge || g.gauge->width() <= 0 || g.gauge->height() <= 0 || g.box.width <= 0 || g.box.height <= 0)
                continue;
            cairo_save(cr);
            cairo_translate(cr, w.rect.x + g.box.x * sx, w.rect.y + g.box.y * sy);
            // The picture is stretched to its box and the box to the window at once: a box 100
            // units wide at sx = 2, holding a picture 50 pixels wide, scales by 4.
            cairo_scale(cr, g.box.width * sx / g.gauge->width(), g.box.height * sy / g.gauge->height());
            cairo_set_source_surface(cr, g.gauge->surface(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        for (const placed_outline& o : w.outlines) {
            if (o.box.width <= 0 || o.box.height <= 0) continue;
            // The box is converted here instead of scaling the context, so line width, dashes and
            // text keep their size in screen pixels.
            outline(cr, w.rect.x + o.box.x * sx, w.rect.y + o.box.y * sy, o.box.width * sx, o.box.height * sy, o.label);
        }
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    return out;
}

// A window with a bitmap hides nothing: pure black shows through it, and its edges blend. A
// window that shows is drawn whole, clipped as ever to its rectangle: a clip of another shape
// would move the bitmaps' sampling by a shade.
std::vector<bool> shown_windows(extent screen, std::span<const screen_window> windows) {
    std::vector<bool> shown(windows.size(), false);
    region_ptr covered(cairo_region_create());
    // Goes from the topmost window down, so `covered` holds what the windows above already hide.
    for (std::size_t i = windows.size(); i-- > 0;) {
        const screen_window& w = windows[i];
        if (!drawn(w)) continue;
        // Clipped to the screen first: the rectangle's numbers may lie far outside it.
        int64_t left = std::max<int64_t>(w.rect.x, 0), top = std::max<int64_t>(w.rect.y, 0);
        int64_t right = std::min<int64_t>(int64_t{w.rect.x} + w.rect.width, screen.width);
        int64_t bottom = std::min<int64_t>(int64_t{w.rect.y} + w.rect.height, screen.height);
        if (right <= left || bottom <= top) continue;
        cairo_rectangle_int_t on_screen = {static_cast<int>(left), static_cast<int>(top),
                                           static_cast<int>(right - left), static_cast<int>(bottom - top)};
        // The test is against the union, so several filled windows can hide one together even if
        // none of them does alone.
        if (cairo_region_contains_rectangle(covered.get(), &on_screen) == CAIRO_REGION_OVERLAP_IN) continue;
        if (!has_bitmap(w)) cairo_region_union_rectangle(covered.get(), &on_screen);
        shown[i] = true;
    }
    return shown;
}

picture background_picture(const rgb_image& image) {
    picture out(image.width, image.height);
    surface_ptr s = image_surface(image, 1.0);
    cairo_t* cr = cairo_create(out.surface());
    // SOURCE replaces the pixels including their alpha; the default operator would blend the clear
    // ones over what is already there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, s.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

}  // namespace bench
