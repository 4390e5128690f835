// What the engine speed and manifold pressure dials share: a dark grey full-circle face
// in a grey bezel on black, 302 pixels square, and the long white needle with its grey
// hub that turns about the point just below the dial's centre.
#pragma once

#include "canvas.h"
#include "toolkit.h"

#include <cstdint>

namespace art::engine_dial {

constexpr int SIZE = 302;
constexpr point CENTRE{151, 151};  // of the bitmap, the bezel and the face
constexpr double FACE_RADIUS = 137;
constexpr double SCALE_RADIUS = 128;  // the outer end of the ticks, about CENTRE

// The needle's centre of rotation on the dial, as a pixel and as that pixel's centre.
constexpr point PIVOT_PIXEL{150, 152};
constexpr point PIVOT{150.5, 152.5};

constexpr int NEEDLE_W = 135, NEEDLE_H = 20;
constexpr point NEEDLE_PIVOT_PIXEL{13, 10};

// The bezel and the face, with the face's crinkle finish seeded by `seed`.
void face(cairo_canvas& c, std::uint32_t seed);

// The long needle: a grey hub with a short counterweight and a white blade to the right
// edge, symmetric about the pivot's row.
void long_needle(cairo_canvas& c);

// A grey domed hub, lit from the upper left.
void hub(cairo_t* cr, point at, double radius, rgb colour);

// The boss under the needle's hub.
void boss(cairo_t* cr, point at, double radius);

namespace style {
inline const text_style NUMERAL{.size = 23, .bold = true};
inline const text_style LEGEND{.size = 15, .bold = true, .letter_spacing = 2.0};
inline const text_style SMALL_LEGEND{.size = 10.5, .bold = true, .letter_spacing = 1.2};
}  // namespace style

}  // namespace art::engine_dial
