/*
 * Paints the shaded parts of instrument pictures onto a caller's cairo context and works out where
 * values fall along a dial. Most painters build a path, then fill or stroke it with gradients,
 * layering from the back forwards, so the order of calls decides what covers what. Grain comes
 * from a seeded hash, so the same seed and size give the same speckle. The two scale classes
 * prepare their marks once in the constructor, and their `at` turns a value into a direction and
 * then a point. The line, band, tick and numeral drawing in the header rests on that point.
 */
#include "toolkit.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;

double deg(double d) { return d * PI / 180.0; }

// Integer hash for repeatable noise.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    // Unsigned arithmetic wraps, so large coordinates are fine here. The shifts below fold high
    // bits down into the low 16, the only bits noise01 keeps.
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// Keeps 16 bits and divides by 65535, so both 0 and 1 can occur. Callers subtract 0.5 to centre
// the result on zero.
double noise01(int x, int y, std::uint32_t seed) {
    return (hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) & 0xFFFF) / 65535.0;
}

}  // namespace

// `t` is not clamped: 0 gives `a`, 1 gives `b`, and values outside that range run past them.
rgb mix(rgb a, rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

rgb scaled(rgb c, double f) {
    return {std::clamp(c.r * f, 0.0, 1.0), std::clamp(c.g * f, 0.0, 1.0), std::clamp(c.b * f, 0.0, 1.0)};
}

void set_colour(cairo_t* cr, rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Appends a closed outline to the current path and leaves filling, stroking or clipping to the
// caller. The radius is cut to half the shorter side, so a 10 by 4 rectangle asked for radius 3
// gets 2 and its corner arcs never overlap.
void rounded_rect(cairo_t* cr, rect r, double radius) {
    const double rad = std::min({radius, r.w / 2, r.h / 2});
    // Drops the current point; otherwise cairo would join the first arc to wherever the previous
    // path ended.
    cairo_new_sub_path(cr);
    // The arcs go clockwise on screen from the top right corner. Cairo draws a straight line from
    // the end of one arc to the start of the next, which supplies the sides.
    cairo_arc(cr, r.x + r.w - rad, r.y + rad, rad, -PI / 2, 0);
    cairo_arc(cr, r.x + r.w - rad, r.y + r.h - rad, rad, 0, PI / 2);
    cairo_arc(cr, r.x + rad, r.y + r.h - rad, rad, PI / 2, PI);
    cairo_arc(cr, r.x + rad, r.y + rad, rad, PI, 3 * PI / 2);
    cairo_close_path(cr);
}

// Builds the grain in a canvas of its own and paints it at the user-space origin, not at the shape
// being textured. `width` and `height` must therefore reach the far edge of the clipped area.
void crinkle(cairo_t* cr, int width, int height, std::uint32_t seed, double strength) {
    // Two octaves of value noise: a fine grain and a coarser mottle.
    cairo_canvas grain(width, height);
    // Direct pixel access needs this flush before it and the mark_dirty call after it, or cairo
    // may work from stale contents.
    cairo_surface_flush(grain.surface());
    unsigned char* data = cairo_image_surface_get_data(grain.surface());
    const int stride = cairo_image_surface_get_stride(grain.surface());
    for (int y = 0; y < height; ++y) {
        // The stride is in bytes and may exceed four times the width, so each row is found from it
        // and not by counting pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            const double fine = noise01(x, y, seed) - 0.5;
            // The coarse layer has lattice points three pixels apart and blends the four around
            // each pixel. At x = 7, cx is 2 and fx is 1/3, so column 2 weighs two thirds and
            // column 3 one third. The shifted seed gives this layer a pattern different from the
            // fine one.
            const int cx = x / 3, cy = y / 3;
            const double fx = (x % 3) / 3.0, fy = (y % 3) / 3.0;
            const double c00 = noise01(cx, cy, seed + 7), c10 = noise01(cx + 1, cy, seed + 7);
            const double c01 = noise01(cx, cy + 1, seed + 7), c11 = noise01(cx + 1, cy + 1, seed + 7);
            const double coarse = (c00 * (1 - fx) + c10 * fx) * (1 - fy) + (c01 * (1 - fx) + c11 * fx) * fy - 0.5;
            // Both layers lie within 0.5 of zero, so the weighted sum stays within 0.725. At
            // strength 0.10 the largest alpha is 18 of 255; the clamp keeps alpha within a byte
            // when the strength is high.
            const double v = std::clamp((0.55 * fine + 0.9 * coarse) * strength, -1.0, 1.0);
            const auto a = static_cast<std::uint32_t>(std::lround(std::fabs(v) * 255));
            // Premultiplied: light speckles are white, dark ones black.
            row[x] = v > 0 ? (a << 24 | a << 16 | a << 8 | a) : (a << 24);
        }
    }
    cairo_surface_mark_dirty(grain.surface());
    saved s(cr);
    cairo_set_source_surface(cr, grain.surface(), 0, 0);
    cairo_paint(cr);
}

// Fills the shape, then turns the same path into a clip, so grain, sheen and bevel all stay inside
// the rounded corners.
void plate(cairo_t* cr, rect r, double radius, rgb base, std::uint32_t seed) {
    saved s(cr);
    rounded_rect(cr, r, radius);
    set_colour(cr, base);
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    // Grain starts at the origin, so it is sized to the plate's far corner: a plate at x = 10.5
    // and 20 wide needs 31 columns. The part left of and above the plate is clipped away.
    crinkle(cr, static_cast<int>(std::ceil(r.x + r.w)), static_cast<int>(std::ceil(r.y + r.h)), seed, 0.10);
    // A faint sheen from the upper left.
    cairo_pattern_t* sheen = cairo_pattern_create_linear(r.x, r.y, r.x + r.w * 0.6, r.y + r.h);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.06);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, sheen);
    cairo_paint(cr);
    // The context holds its own reference to its source pattern, so this releases only the local
    // one. The other painters follow the same rule.
    cairo_pattern_destroy(sheen);
    // Bevel: light top and left edges, dark bottom and right.
    cairo_set_line_width(cr, 1.0);
    // The outline is inset by half the line width, so the one-pixel stroke falls inside the clip
    // and is not cut in half.
    rounded_rect(cr, {r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1}, radius);
    cairo_pattern_t* edge = cairo_pattern_create_linear(r.x, r.y, r.x + r.w, r.y + r.h);
    cairo_pattern_add_color_stop_rgba(edge, 0, 1, 1, 1, 0.30);
    cairo_pattern_add_color_stop_rgba(edge, 0.5, 1, 1, 1, 0.05);
    cairo_pattern_add_color_stop_rgba(edge, 1, 0, 0, 0, 0.6);
    cairo_set_source(cr, edge);
    cairo_stroke(cr);
    cairo_pattern_destroy(edge);
}

// Draws the sink, the head and the slot in that order, each over the last. The sink reaches one
// pixel beyond `r`. A slot angle of 0 is horizontal, and larger angles turn clockwise because y
// runs down.
void screw(cairo_t* cr, point c, double r, double slot_degrees) {
    saved s(cr);
    // Countersink: a dark ring with a light lower lip.
    cairo_arc(cr, c.x, c.y, r + 1.0, 0, 2 * PI);
    cairo_pattern_t* sink = cairo_pattern_create_linear(c.x, c.y - r, c.x, c.y + r);
    cairo_pattern_add_color_stop_rgb(sink, 0, 0.04, 0.04, 0.045);
    cairo_pattern_add_color_stop_rgb(sink, 1, 0.32, 0.32, 0.34);
    cairo_set_source(cr, sink);
    cairo_fill(cr);
    cairo_pattern_destroy(sink);
    // Domed head.
    cairo_arc(cr, c.x, c.y, r, 0, 2 * PI);
    cairo_pattern_t* head = cairo_pattern_create_radial(c.x - r * 0.35, c.y - r * 0.4, r * 0.1, c.x, c.y, r * 1.05);
    cairo_pattern_add_color_stop_rgb(head, 0, 0.80, 0.80, 0.78);
    cairo_pattern_add_color_stop_rgb(head, 0.55, 0.50, 0.50, 0.50);
    cairo_pattern_add_color_stop_rgb(head, 1, 0.22, 0.22, 0.23);
    cairo_set_source(cr, head);
    cairo_fill(cr);
    cairo_pattern_destroy(head);
    // Slot with a lit far edge.
    const double a = deg(slot_degrees);
    // Half the slot's length as a vector. At 0.82 of the radius the ends stop short of the head's
    // edge.
    const double dx = std::cos(a) * r * 0.82, dy = std::sin(a) * r * 0.82;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // The minimum width keeps the slot visible on small heads; it takes over below a radius of
    // about 3.2.
    cairo_set_line_width(cr, std::max(0.9, r * 0.28));
    cairo_move_to(cr, c.x - dx, c.y - dy);
    cairo_line_to(cr, c.x + dx, c.y + dy);
    cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 0.6);
    // A vector at right angles to the slot, a fifth of the radius long. For a horizontal slot it
    // is (0, 0.2r), which puts the light line below the dark one.
    const double nx = -std::sin(a) * r * 0.2, ny = std::cos(a) * r * 0.2;
    cairo_move_to(cr, c.x - dx + nx, c.y - dy + ny);
    cairo_line_to(cr, c.x + dx + nx, c.y + dy + ny);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_stroke(cr);
}

void bezel(cairo_t* cr, point c, double outer, double inner) {
    saved s(cr);
    // Clears any leftover path, since the first arc would otherwise be joined to its current point
    // and the stray line would become part of the fill.
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, outer, 0, 2 * PI);
    // Runs opposite to the outer arc, so under cairo's default winding rule the middle stays open.
    // Both arcs meet the connecting line at angle 0, so it adds no visible area.
    cairo_arc_negative(cr, c.x, c.y, inner, 2 * PI, 0);
    cairo_pattern_t* ring = cairo_pattern_create_linear(c.x - outer, c.y - outer, c.x + outer, c.y + outer);
    cairo_pattern_add_color_stop_rgb(ring, 0, 0.30, 0.30, 0.32);
    cairo_pattern_add_color_stop_rgb(ring, 0.45, 0.11, 0.11, 0.12);
    cairo_pattern_add_color_stop_rgb(ring, 1, 0.05, 0.05, 0.055);
    cairo_set_source(cr, ring);
    cairo_fill(cr);
    cairo_pattern_destroy(ring);
    // Inner lip catches the light on the lower right.
    cairo_set_line_width(cr, 0.8);
    // Setting the radius half a line width in from the edge keeps the 0.8-pixel stroke on the
    // ring. The outer highlight does the same with `outer - 0.4`.
    cairo_arc(cr, c.x, c.y, inner + 0.4, 0, 2 * PI);
    cairo_pattern_t* lip = cairo_pattern_create_linear(c.x - inner, c.y - inner, c.x + inner, c.y + inner);
    cairo_pattern_add_color_stop_rgba(lip, 0, 0, 0, 0, 0.8);
    cairo_pattern_add_color_stop_rgba(lip, 1, 1, 1, 1, 0.35);
    cairo_set_source(cr, lip);
    cairo_stroke(cr);
    cairo_pattern_destroy(lip);
    // Outer edge highlight on the upper left.
    cairo_arc(cr, c.x, c.y, outer - 0.4, 0, 2 * PI);
    cairo_pattern_t* rim = cairo_pattern_create_linear(c.x - outer, c.y - outer, c.x + outer, c.y + outer);
    cairo_pattern_add_color_stop_rgba(rim, 0, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(rim, 0.6, 1, 1, 1, 0.0);
    cairo_set_source(cr, rim);
    cairo_stroke(cr);
    cairo_pattern_destroy(rim);
}

// `width` and `height` size the grain from the origin, so they must cover the disc's right and
// bottom edges. The clip then holds grain and shadow to the disc.
void dial_face(cairo_t* cr, int width, int height, point c, double r, std::uint32_t seed) {
    saved s(cr);
    cairo_arc(cr, c.x, c.y, r, 0, 2 * PI);
    set_colour(cr, colour::CRINKLE);
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    crinkle(cr, width, height, seed, 0.08);
    // The shadow begins at 85% of the radius and darkens to the rim: on a radius of 100, only the
    // outer 15 pixels are shaded.
    cairo_pattern_t* shadow = cairo_pattern_create_radial(c.x, c.y, r * 0.85, c.x, c.y, r);
    cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0.35);
    cairo_set_source(cr, shadow);
    cairo_paint(cr);
    cairo_pattern_destroy(shadow);
}

// Lays the string out with Pango, measures the marks it would leave, and shifts the origin so that
// their middle lands on `centre`. Numerals of differing shape thus sit evenly around a dial.
void text(cairo_t* cr, std::string_view s, point centre, const text_style& style) {
    saved saved(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Without metric hinting, glyph advances are not rounded to whole pixels, so small labels keep
    // their proportions.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    // The layout must be told that its context changed, or it may go on using measurements made
    // with the earlier font options.
    pango_layout_context_changed(layout);

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, style.serif ? "Liberation Serif" : "Liberation Sans");
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in device units, not points, so `style.size` means pixels whatever the
    // resolution setting.
    pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (style.letter_spacing != 0) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs,
                               pango_attr_letter_spacing_new(static_cast<int>(style.letter_spacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout, attrs);
        // The layout keeps its own reference to the list, and the list owns the inserted
        // attribute, so only the list is released here.
        pango_attr_list_unref(attrs);
    }
    // A string_view need not end in a null, while the -1 below makes Pango read up to one; hence
    // the copy.
    const std::string str(s);
    pango_layout_set_text(layout, str.c_str(), -1);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    // Pango measures in units of 1/PANGO_SCALE from the layout's origin. With ink starting at 1
    // and 10 wide, a centre at x = 50 puts the origin at 44, so the ink spans 45 to 55.
    const double ix = ink.x / double(PANGO_SCALE), iy = ink.y / double(PANGO_SCALE);
    const double iw = ink.width / double(PANGO_SCALE), ih = ink.height / double(PANGO_SCALE);
    // Trailing letter spacing is not ink; centring on the ink keeps labels true.
    cairo_move_to(cr, centre.x - ix - iw / 2, centre.y - iy - ih / 2);
    set_colour(cr, style.colour);
    pango_cairo_show_layout(cr, layout);
    cairo_new_path(cr);  // leave no current point for the next path
    g_object_unref(layout);
}

// Turns each mark into an angle and a distance from the pivot, stored at the mark's own index. The
// body reads `marks_` because `marks` has been moved from. Fewer than two marks throws, since
// interpolation needs a segment.
scale::scale(point pivot, std::vector<dial_mark> marks) : pivot_(pivot), marks_(std::move(marks)) {
    if (marks_.size() < 2) throw std::invalid_argument("a scale needs two marks or more");
    for (const dial_mark& m : marks_) {
        double a = std::atan2(m.y - pivot_.y, m.x - pivot_.x);
        // Takes the turn nearest the previous angle, so interpolation does not jump where atan2
        // wraps: 170 degrees followed by -170 is stored as 190. Neighbouring marks must therefore
        // lie less than half a turn apart.
        if (!angles_.empty()) a = angles_.back() + std::remainder(a - angles_.back(), 2 * PI);
        angles_.push_back(a);
        radii_.push_back(std::hypot(m.x - pivot_.x, m.y - pivot_.y));
    }
}

// Returns the index of the mark that starts the segment for a value; the next index is always
// valid. With marks at 0, 10 and 20, the value 15 gives 1, and 10 itself gives 0. Values beyond
// the ends get the first or last segment, so callers extrapolate.
std::size_t scale::segment(double value) const {
    // Marks run monotonically in value, rising or falling.
    const bool rising = marks_.back().value > marks_.front().value;
    std::size_t i = 0;
    while (i + 2 < marks_.size() && (rising ? value > marks_[i + 1].value : value < marks_[i + 1].value)) {
        ++i;
    }
    return i;
}

// Interpolates within the chosen segment: with 0 at 1.0 radian and 10 at 2.0, the value 4 gives
// 1.4. Neighbouring marks must differ in value, as their difference is the divisor.
double scale::angle(double value) const {
    const std::size_t i = segment(value);
    const double t = (value - marks_[i].value) / (marks_[i + 1].value - marks_[i].value);
    return angles_[i] + t * (angles_[i + 1] - angles_[i]);
}

double scale::radius(double value) const {
    const std::size_t i = segment(value);
    const double t = (value - marks_[i].value) / (marks_[i + 1].value - marks_[i].value);
    return radii_[i] + t * (radii_[i + 1] - radii_[i]);
}

// The offset lengthens the distance from the pivot, so it moves the point along the needle's own
// direction.
point scale::at(double value, double offset) const {
    const double a = angle(value), r = radius(value) + offset;
    return {pivot_.x + r * std::cos(a), pivot_.y + r * std::sin(a)};
}

// Swapping the arguments of atan2 and negating y makes 0 point straight up and angles grow
// clockwise. A dial point directly right of the pivot gives 90; one directly left gives -90,
// returned as 270.
bearing_mark table_mark(point pivot, point dial, double value) {
    const double b = std::atan2(dial.x - pivot.x, -(dial.y - pivot.y)) * 180.0 / PI;
    return {value, b < 0 ? b + 360.0 : b};
}

// Only `a` and `radius` are read for a circle; `b` just repeats the centre.
track circle_track(point centre, double radius) {
    return {.kind = track::CIRCLE, .a = centre, .b = centre, .radius = radius};
}

track line_track(point a, point b) { return {.kind = track::LINE, .a = a, .b = b, .radius = 0}; }

bearing_scale::bearing_scale(point pivot, std::vector<bearing_mark> marks, track track)
    : pivot_(pivot), marks_(std::move(marks)), track_(track) {
    if (marks_.size() < 2) throw std::invalid_argument("a scale needs two marks or more");
    for (std::size_t i = 1; i < marks_.size(); ++i) {
        // Clockwise from each mark to the next, as the host turns a needle between rows.
        const double span = std::fmod(marks_[i].bearing - marks_[i - 1].bearing + 720.0, 360.0);
        // Replaces the bearing by an unwrapped one, working from the mark before, which is already
        // unwrapped. Bearings 350 then 20 give a span of 30 and a stored 380. Equal bearings give
        // a span of 0, not a full turn.
        marks_[i].bearing = marks_[i - 1].bearing + span;
    }
}

// Picks the segment as `scale::segment` does and lets values beyond the ends extrapolate. With 0
// at 350 and 100 at 380, the value 50 gives 365; this needs no reduction, as at_bearing only takes
// its sine and cosine.
double bearing_scale::bearing(double value) const {
    const bool rising = marks_.back().value > marks_.front().value;
    std::size_t i = 0;
    while (i + 2 < marks_.size() && (rising ? value > marks_[i + 1].value : value < marks_[i + 1].value)) {
        ++i;
    }
    const bearing_mark &m0 = marks_[i], &m1 = marks_[i + 1];
    return m0.bearing + (value - m0.value) / (m1.value - m0.value) * (m1.bearing - m0.bearing);
}

point bearing_scale::at_bearing(double bearing_deg, double offset) const {
    const double a = bearing_deg * PI / 180.0;
    // Unit direction on a screen whose y runs down: bearing 0 is (0, -1) and bearing 90 is (1, 0).
    const point d{std::sin(a), -std::cos(a)};
    if (track_.kind == track::CIRCLE) {
        // The far crossing of the ray with the circle: the pivot lies inside it.
        const point c = track_.a;
        const double px = pivot_.x - c.x, py = pivot_.y - c.y;
        // Solves for the distance `s` along the ray; `d` has length 1, so the quadratic's leading
        // term drops out. With the centre at (0, 0), radius 10, pivot (3, 0) and bearing 90,
        // half_b is 3, disc is 100 and s is 7, which lands on (10, 0).
        const double half_b = d.x * px + d.y * py;
        const double disc = half_b * half_b - (px * px + py * py - track_.radius * track_.radius);
        const double s = -half_b + std::sqrt(std::max(disc, 0.0));
        const point p{pivot_.x + s * d.x, pivot_.y + s * d.y};
        // The offset scales the point outward from the circle's centre, not from the pivot, so
        // ticks stand square to the track even when the pivot is off centre.
        const double k = (track_.radius + offset) / track_.radius;
        return {c.x + (p.x - c.x) * k, c.y + (p.y - c.y) * k};
    }
    const point u{track_.b.x - track_.a.x, track_.b.y - track_.a.y};
    // Cross product of the ray and the line's direction. It is zero when they are parallel, and
    // also when both track points coincide, so no crossing can be computed.
    const double det = d.y * u.x - d.x * u.y;
    if (std::fabs(det) < 1e-12) throw std::invalid_argument("the ray runs along the track");
    const double rx = track_.a.x - pivot_.x, ry = track_.a.y - pivot_.y;
    // Distance along the ray to the line. For a pivot at (0, 0), bearing 0 and a level line
    // through (5, -10), `s` is 10 and the crossing is (0, -10).
    const double s = (ry * u.x - rx * u.y) / det;
    const point p{pivot_.x + s * d.x, pivot_.y + s * d.y};
    const double len = std::hypot(u.x, u.y);
    point n{-u.y / len, u.x / len};
    // A line has two normals; this picks the one facing away from the pivot, whichever order the
    // track's points were given in.
    if (n.x * (p.x - pivot_.x) + n.y * (p.y - pivot_.y) < 0) n = {-n.x, -n.y};
    return {p.x + n.x * offset, p.y + n.y * offset};
}

point bearing_scale::at(double value, double offset) const { return at_bearing(bearing(value), offset); }

// An offset moves a point by that many pixels square to the track, so the step from offset 0 to 1
// is itself the unit normal.
point bearing_scale::normal(double value) const {
    const point p = at(value, 0), q = at(value, 1);
    return {q.x - p.x, q.y - p.y};
}

void needle(cairo_t* cr, int width, point pivot, const needle_style& st) {
    saved s(cr);
    // The tail counts only when there is a hub. A pivot left of the bitmap starts the body at the
    // left edge, and the root width then applies there, not at the pivot.
    const double start = st.hub_radius > 0 ? pivot.x - st.tail : std::max(0.0, pivot.x);
    const double from = std::max(start, 0.0);
    const double tip = width;
    // Body: a long taper toward a pointed tip.
    const double taper_at = tip - 3.0;
    cairo_move_to(cr, from, pivot.y - st.root_width / 2);
    cairo_line_to(cr, taper_at, pivot.y - st.tip_width / 2);
    cairo_line_to(cr, tip, pivot.y);
    cairo_line_to(cr, taper_at, pivot.y + st.tip_width / 2);
    cairo_line_to(cr, from, pivot.y + st.root_width / 2);
    cairo_close_path(cr);
    set_colour(cr, st.colour);
    cairo_fill(cr);
    // The hub comes after the body so that it covers the needle where the two cross.
    if (st.hub_radius > 0) {
        cairo_arc(cr, pivot.x, pivot.y, st.hub_radius, 0, 2 * PI);
        cairo_pattern_t* hub = cairo_pattern_create_radial(pivot.x - st.hub_radius * 0.4, pivot.y - st.hub_radius * 0.4,
                                                           0.2, pivot.x, pivot.y, st.hub_radius);
        const rgb light = mix(st.hub_colour, rgb8(255, 255, 255), 0.45);
        const rgb dark = scaled(st.hub_colour, 0.55);
        cairo_pattern_add_color_stop_rgb(hub, 0, light.r, light.g, light.b);
        cairo_pattern_add_color_stop_rgb(hub, 1, dark.r, dark.g, dark.b);
        cairo_set_source(cr, hub);
        cairo_fill(cr);
        cairo_pattern_destroy(hub);
    }
}

void knurled_knob(cairo_t* cr, point c, double r, int grooves) {
    saved s(cr);
    // Drop shadow on the panel, down and to the right.
    cairo_arc(cr, c.x + r * 0.12, c.y + r * 0.16, r + 0.8, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
    // Skirt with knurling, lit from the upper left.
    cairo_arc(cr, c.x, c.y, r, 0, 2 * PI);
    cairo_pattern_t* skirt = cairo_pattern_create_linear(c.x - r, c.y - r, c.x + r, c.y + r);
    cairo_pattern_add_color_stop_rgb(skirt, 0, 0.62, 0.62, 0.64);
    cairo_pattern_add_color_stop_rgb(skirt, 0.45, 0.22, 0.22, 0.23);
    cairo_pattern_add_color_stop_rgb(skirt, 1, 0.10, 0.10, 0.11);
    cairo_set_source(cr, skirt);
    cairo_fill(cr);
    cairo_pattern_destroy(skirt);
    cairo_set_line_width(cr, 0.8);
    for (int k = 0; k < grooves; ++k) {
        // Spaces the grooves evenly: 24 of them stand 15 degrees apart. With a count of zero the
        // loop does not run, so nothing is divided by it.
        const double a = 2 * PI * k / grooves;
        // Grooves start at 0.78 of the radius, just outside the cap's 0.72, and stop short of the
        // skirt's edge. They gather in one path and are stroked together below.
        cairo_move_to(cr, c.x + std::cos(a) * r * 0.78, c.y + std::sin(a) * r * 0.78);
        cairo_line_to(cr, c.x + std::cos(a) * (r - 0.3), c.y + std::sin(a) * (r - 0.3));
    }
    cairo_set_source_rgba(cr, 0.03, 0.03, 0.03, 0.6);
    cairo_stroke(cr);
    // Cap: a shallow dome.
    const double cap = r * 0.72;
    cairo_arc(cr, c.x, c.y, cap, 0, 2 * PI);
    cairo_pattern_t* top =
        cairo_pattern_create_radial(c.x - cap * 0.35, c.y - cap * 0.45, cap * 0.05, c.x, c.y, cap * 1.05);
    cairo_pattern_add_color_stop_rgb(top, 0, 0.46, 0.46, 0.48);
    cairo_pattern_add_color_stop_rgb(top, 0.5, 0.20, 0.20, 0.21);
    cairo_pattern_add_color_stop_rgb(top, 1, 0.09, 0.09, 0.10);
    cairo_set_source(cr, top);
    cairo_fill(cr);
    cairo_pattern_destroy(top);
    // Bright rim on the lit side.
    cairo_arc(cr, c.x, c.y, r - 0.4, PI * 0.95, PI * 1.65);
    // Angles grow clockwise on screen, so this arc from 171 to 297 degrees runs from just below
    // the left side, over the upper left, to a little past the top.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
}

// The frame reaches two pixels beyond `r` on each side, so the panel needs that much room. Its
// radius grows by the same two pixels to keep the corners concentric with the glass.
void display_window(cairo_t* cr, rect r, double radius) {
    saved s(cr);
    // The cut-out in the panel: shaded above and left, a lit lip below and right.
    rounded_rect(cr, {r.x - 2, r.y - 2, r.w + 4, r.h + 4}, radius + 2);
    cairo_pattern_t* cut = cairo_pattern_create_linear(r.x, r.y - 2, r.x + r.w * 0.25, r.y + r.h + 2);
    cairo_pattern_add_color_stop_rgb(cut, 0, 0.07, 0.07, 0.08);
    cairo_pattern_add_color_stop_rgb(cut, 0.7, 0.13, 0.13, 0.14);
    cairo_pattern_add_color_stop_rgb(cut, 1, 0.44, 0.45, 0.47);
    cairo_set_source(cr, cut);
    cairo_fill(cr);
    cairo_pattern_destroy(cut);
    // Glass: near black, a little lighter toward the bottom.
    rounded_rect(cr, r, radius);
    cairo_pattern_t* glass = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h);
    cairo_pattern_add_color_stop_rgb(glass, 0, 0.035, 0.035, 0.04);
    cairo_pattern_add_color_stop_rgb(glass, 1, 0.07, 0.07, 0.08);
    cairo_set_source(cr, glass);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(glass);
    // The shadow and the reflection below have square corners; this clip trims them to the rounded
    // glass.
    cairo_clip(cr);
    // Inner shadow along the top edge.
    cairo_rectangle(cr, r.x, r.y, r.w, 3);
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, r.y, 0, r.y + 3);
    cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.8);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.0);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    // A soft slanted reflection over the upper left.
    cairo_move_to(cr, r.x, r.y);
    cairo_line_to(cr, r.x + r.w * 0.55, r.y);
    cairo_line_to(cr, r.x + r.w * 0.35, r.y + r.h * 0.45);
    cairo_line_to(cr, r.x, r.y + r.h * 0.45);
    cairo_close_path(cr);
    cairo_pattern_t* shine = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h * 0.45);
    cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, 0.07);
    cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, shine);
    cairo_fill(cr);
    cairo_pattern_destroy(shine);
}

// `top` and `bottom` are y positions, with `top` the smaller. Passing a `fade_from` at or below
// `bottom` leaves out the fade; with 40 and a bottom of 60, the last 20 pixels darken gradually.
void lever_stem(cairo_t* cr, double x, double top, double bottom, double width, double fade_from) {
    saved s(cr);
    cairo_rectangle(cr, x - width / 2, top, width, bottom - top);
    cairo_pattern_t* across = cairo_pattern_create_linear(x - width / 2, 0, x + width / 2, 0);
    cairo_pattern_add_color_stop_rgb(across, 0, 0.35, 0.36, 0.38);
    cairo_pattern_add_color_stop_rgb(across, 0.35, 0.88, 0.89, 0.90);
    cairo_pattern_add_color_stop_rgb(across, 1, 0.30, 0.31, 0.33);
    cairo_set_source(cr, across);
    cairo_fill(cr);
    cairo_pattern_destroy(across);
    if (fade_from < bottom) {
        // The stem sinks into its slot: darken it toward the bottom.
        cairo_rectangle(cr, x - width / 2, fade_from, width, bottom - fade_from);
        cairo_pattern_t* sink = cairo_pattern_create_linear(0, fade_from, 0, bottom);
        cairo_pattern_add_color_stop_rgba(sink, 0, 0.06, 0.06, 0.07, 0.0);
        cairo_pattern_add_color_stop_rgba(sink, 1, 0.06, 0.06, 0.07, 0.85);
        cairo_set_source(cr, sink);
        cairo_fill(cr);
        cairo_pattern_destroy(sink);
    }
}

void lever_knob(cairo_t* cr, rect r, rgb base, std::string_view letter, double letter_size) {
    saved s(cr);
    const double radius = std::min(r.w, r.h) * 0.32;
    rounded_rect(cr, r, radius);
    cairo_pattern_t* body = cairo_pattern_create_linear(r.x, r.y, r.x, r.y + r.h);
    const rgb light = mix(base, rgb8(255, 255, 255), 0.30);
    const rgb dark = scaled(base, 0.45);
    cairo_pattern_add_color_stop_rgb(body, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(body, 0.45, base.r, base.g, base.b);
    cairo_pattern_add_color_stop_rgb(body, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, body);
    // The outline is kept through both fills, so body, side shading and edge line share one path.
    // The stroke finally consumes it before the letter is drawn.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    // Rounded sides: shade toward both edges.
    cairo_pattern_t* sides = cairo_pattern_create_linear(r.x, 0, r.x + r.w, 0);
    cairo_pattern_add_color_stop_rgba(sides, 0, 0, 0, 0, 0.40);
    cairo_pattern_add_color_stop_rgba(sides, 0.3, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(sides, 0.7, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(sides, 1, 0, 0, 0, 0.45);
    cairo_set_source(cr, sides);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sides);
    set_colour(cr, scaled(base, 0.35));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    text(cr, letter, {r.x + r.w / 2, r.y + r.h / 2},
         {.size = letter_size, .bold = true, .colour = rgb8(250, 250, 245)});
}

void slot(cairo_t* cr, rect r) {
    saved s(cr);
    // Half the width as radius gives an upright slot semicircular ends; rounded_rect reduces it if
    // the slot is wider than it is tall.
    rounded_rect(cr, r, r.w / 2);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.055);
    cairo_fill(cr);
    // Lit lower lip, shaded upper lip.
    cairo_set_line_width(cr, 0.8);
    // The outline is pushed out by half the line width, and its radius with it, so the lip
    // surrounds the dark opening without covering it.
    rounded_rect(cr, {r.x - 0.4, r.y - 0.4, r.w + 0.8, r.h + 0.8}, r.w / 2 + 0.4);
    cairo_pattern_t* lip = cairo_pattern_create_linear(r.x, r.y, r.x + r.w, r.y + r.h);
    cairo_pattern_add_color_stop_rgba(lip, 0, 0, 0, 0, 0.6);
    cairo_pattern_add_color_stop_rgba(lip, 1, 1, 1, 1, 0.55);
    cairo_set_source(cr, lip);
    cairo_stroke(cr);
    cairo_pattern_destroy(lip);
}

}  // namespace art
