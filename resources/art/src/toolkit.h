// Drawing toolkit shared by every gauge's pictures: colours, plates and
// bezels, screws, dial scales laid through fixed dial points, numerals,
// needles, knobs and lever parts. All sizes are in bitmap pixels.
#pragma once

#include "canvas.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace art {

struct rgb {
    double r, g, b;
};

constexpr rgb rgb8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
rgb mix(rgb a, rgb b, double t);
rgb scaled(rgb c, double factor);
void set_colour(cairo_t* cr, rgb c, double alpha = 1.0);

// The house style. Dark colours stay clear of (0,0,0), the transparent key.
namespace colour {
inline constexpr rgb CRINKLE = rgb8(20, 20, 22);     // instrument faces
inline constexpr rgb PLATE = rgb8(28, 28, 31);       // panel plates
inline constexpr rgb PANEL_GREY = rgb8(66, 68, 71);  // radio fronts
inline constexpr rgb MARKING = rgb8(238, 238, 230);  // numerals, ticks, labels
inline constexpr rgb CREAM = rgb8(242, 232, 196);    // needles
inline constexpr rgb RED = rgb8(206, 34, 28);
inline constexpr rgb YELLOW = rgb8(236, 198, 36);
inline constexpr rgb GREEN = rgb8(34, 150, 60);
inline constexpr rgb STEEL = rgb8(150, 153, 158);
inline constexpr rgb KNOB_BLACK = rgb8(24, 24, 26);
}  // namespace colour

struct point {
    double x, y;
};

struct rect {
    double x, y, w, h;
};

void rounded_rect(cairo_t* cr, rect r, double radius);

// Fine speckled crinkle finish over the current clip.
void crinkle(cairo_t* cr, int width, int height, std::uint32_t seed, double strength);

// A flat plate with a crinkle finish and a soft bevelled edge.
void plate(cairo_t* cr, rect r, double radius, rgb base, std::uint32_t seed);

// A slotted screw head sunk into the plate.
void screw(cairo_t* cr, point centre, double radius, double slot_degrees);

// A black anodised bezel ring between two radii.
void bezel(cairo_t* cr, point centre, double outer, double inner);

// A crinkle-finished round dial face with a faint inner shadow.
void dial_face(cairo_t* cr, int width, int height, point centre, double radius, std::uint32_t seed);

// Text centred (by its ink) on a point, in Liberation Sans.
struct text_style {
    double size = 8;  // pixel height of the em
    bool bold = true;
    rgb colour = colour::MARKING;
    double letter_spacing = 0;  // pixels between letters
    bool serif = false;
};
void text(cairo_t* cr, std::string_view s, point centre, const text_style& style);

// A dial mark fixed by the needle table: the point on the face and the value
// that the needle shows when it points there.
struct dial_mark {
    double x, y, value;
};

// Drawing along a scale: lines, bands, ticks and numerals placed through the scale's
// `at(value, offset)`, the one thing each kind of scale defines for itself. Curves are
// drawn as `LINE_STEPS` or `BAND_STEPS` straight pieces.
template <typename Derived, int LINE_STEPS, int BAND_STEPS>
class scale_drawing {
public:
    void line(cairo_t* cr, double from, double to, double offset, double width, rgb c) const {
        saved s(cr);
        for (int k = 0; k <= LINE_STEPS; ++k) {
            const point p = self().at(from + (to - from) * k / LINE_STEPS, offset);
            if (k == 0) cairo_move_to(cr, p.x, p.y);
            else cairo_line_to(cr, p.x, p.y);
        }
        stroke(cr, width, c);
    }
    void band(cairo_t* cr, double from, double to, double inner, double outer, rgb c) const {
        saved s(cr);
        for (int k = 0; k <= BAND_STEPS; ++k) {
            const point p = self().at(from + (to - from) * k / BAND_STEPS, outer);
            if (k == 0) cairo_move_to(cr, p.x, p.y);
            else cairo_line_to(cr, p.x, p.y);
        }
        for (int k = BAND_STEPS; k >= 0; --k) {
            const point p = self().at(from + (to - from) * k / BAND_STEPS, inner);
            cairo_line_to(cr, p.x, p.y);
        }
        cairo_close_path(cr);
        set_colour(cr, c);
        cairo_fill(cr);
    }
    // A tick from `inner` to `outer` pixels out from the scale line.
    void tick(cairo_t* cr, double value, double inner, double outer, double width, rgb c) const {
        saved s(cr);
        const point a = self().at(value, inner), b = self().at(value, outer);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        stroke(cr, width, c);
    }
    void numeral(cairo_t* cr, double value, std::string_view s, double offset, const text_style& style) const {
        text(cr, s, self().at(value, offset), style);
    }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
    static void stroke(cairo_t* cr, double width, rgb c) {
        cairo_set_line_width(cr, width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        set_colour(cr, c);
        cairo_stroke(cr);
    }
};

// A scale laid around a needle pivot through a row of fixed marks. Between
// marks the bearing runs linearly with the value (as the host interpolates
// needles) and the radius runs linearly with the bearing, so the scale passes
// exactly through every mark however far each lies from the pivot.
class scale : public scale_drawing<scale, 96, 64> {
public:
    scale(point pivot, std::vector<dial_mark> marks);

    double angle(double value) const;  // screen angle, radians, from +x toward +y
    double radius(double value) const;
    // The point at a value, `offset` pixels out from the scale line.
    point at(double value, double offset = 0) const;

private:
    std::size_t segment(double value) const;

    point pivot_;
    std::vector<dial_mark> marks_;
    std::vector<double> angles_;  // unwrapped
    std::vector<double> radii_;
};

// A scale read the way the host reads a needle table. Each mark stands at a bearing seen
// from the needle's pivot (degrees clockwise from straight up); from each mark to the next
// the scale turns clockwise, linearly with the value, so a mark for any value lies where
// the needle drawn for that value points. The scale line itself lies on a track: the
// point at a bearing is where the ray from the pivot meets it, wherever the track runs.
struct bearing_mark {
    double value, bearing;
};
// A table row's mark: the bearing of its dial point (a pixel, like the pivot) seen from
// the pivot pixel.
bearing_mark table_mark(point pivot_pixel, point dial_pixel, double value);

// Where the ray from the pivot at a bearing meets the track, `offset` pixels out from it
// (away from the pivot's side for a line, away from the centre for a circle).
struct track {
    enum shape { CIRCLE, LINE } kind;
    point a;        // circle: its centre; line: a point on it
    point b;        // line: a second point
    double radius;  // circle
};
track circle_track(point centre, double radius);
track line_track(point a, point b);

class bearing_scale : public scale_drawing<bearing_scale, 128, 96> {
public:
    // `pivot` is the needle's centre of rotation (a pixel centre); marks in clockwise
    // order, with values rising or falling along them. Beyond the end marks the scale
    // runs on at the rate of the end segment.
    bearing_scale(point pivot, std::vector<bearing_mark> marks, track track);

    double bearing(double value) const;  // degrees, unwrapped: may pass 360
    point at(double value, double offset = 0) const;
    // Where the track lies at a bearing, whatever value stands there.
    point at_bearing(double bearing, double offset = 0) const;
    // The unit vector out from the track at a value's point.
    point normal(double value) const;

private:
    point pivot_;
    std::vector<bearing_mark> marks_;  // bearings unwrapped, each clockwise of the one before
    track track_;
};

// Needle bitmaps: drawn pointing to +x with the pivot at `pivot` (which may
// lie left of the bitmap).
struct needle_style {
    double root_width = 2.0;  // at the hub end
    double tip_width = 1.0;
    double hub_radius = 0;  // 0: no hub
    double tail = 0;        // counterweight length behind the hub
    rgb colour = colour::CREAM;
    rgb hub_colour = rgb8(120, 122, 126);
};
void needle(cairo_t* cr, int width, point pivot, const needle_style& style);

// A knurled round knob seen from the front.
void knurled_knob(cairo_t* cr, point centre, double radius, int grooves);

// A black display window sunk into the panel: a dark frame, near-black glass (never the
// transparent key) and a faint reflection across its upper part. The host draws the
// window's text over it.
void display_window(cairo_t* cr, rect r, double radius);

// Lever parts for control quadrants.
void lever_stem(cairo_t* cr, double x, double top, double bottom, double width, double fade_from);
void lever_knob(cairo_t* cr, rect r, rgb base, std::string_view letter, double letter_size);
void slot(cairo_t* cr, rect r);

}  // namespace art
