// Dual oil instrument: one face with two crossing scales and two needles, the left for
// engine 1 and the right for engine 2. The left needle turns about a point near the left
// edge of the face and swings counter-clockwise from the bottom mark at the lower left up
// towards the middle as its value rises; the right needle mirrors it from the right edge,
// swinging clockwise. No clicks, no state, no lookups of their own.
//
// One layout built twice, for oil pressure and for oil temperature. A module states its
// dial, its tables and its expression as an oil_instrument and declares its gauge from
// the layout, which takes those values as its template argument:
//
//     namespace {
//     ...its bitmaps, its two tables, its update callback declared...
//     constexpr oil_instrument PRESSURE = { ...its values... };
//     }
//     constinit gauge_decl module_gauge = oil_gauge<PRESSURE>(module_gauge);
//     namespace {
//     ...its update callback...
//     }
#pragma once

#include "frame/gauge.h"

#include <cstdint>

struct oil_needle {
    int32_t bitmap_id;
    uint32_t source_token;
    nonlinearity_row* table;
    uint32_t table_rows;
};

struct oil_instrument {
    const char* gauge_name;  // equals the module's file name
    int32_t face_bitmap;
    needle_update_fn needle_value;  // both needles': the one expression of the module
    oil_needle left;                // engine 1
    oil_needle right;               // engine 2
    pixel_point right_position;     // the right needle's centre of rotation on the face
};

namespace {

// ---- Elements, in drawing order; none luminous ----
// One module's element records, held together so that each can name the one after it.
struct oil_element_records {
    static_image_decl face;
    needle_decl left_needle;
    needle_decl right_needle;
};

// clang-format off
template <const oil_instrument& INSTRUMENT>
constinit oil_element_records oil_elements = {
    .face = static_image(oil_elements<INSTRUMENT>.face, {
        .bitmap_id = INSTRUMENT.face_bitmap,
        .next = oil_elements<INSTRUMENT>.left_needle,
    }),
    .left_needle = needle(oil_elements<INSTRUMENT>.left_needle, {
        .bitmap_id = INSTRUMENT.left.bitmap_id,
        .position = {23, 62},
        .pivot = {4, 4},
        .source_token = INSTRUMENT.left.source_token,
        .table = INSTRUMENT.left.table,
        .table_rows = INSTRUMENT.left.table_rows,
        .update = INSTRUMENT.needle_value,
        .next = oil_elements<INSTRUMENT>.right_needle,
    }),
    .right_needle = needle(oil_elements<INSTRUMENT>.right_needle, {
        .bitmap_id = INSTRUMENT.right.bitmap_id,
        .position = INSTRUMENT.right_position,
        .pivot = {4, 4},
        .source_token = INSTRUMENT.right.source_token,
        .table = INSTRUMENT.right.table,
        .table_rows = INSTRUMENT.right.table_rows,
        .update = INSTRUMENT.needle_value,
    }),
};

// ---- Mouse areas: none to click ----
constinit mouse_area oil_mouse_areas[] = {
    mouse_parent(),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

// ---- The gauge: no hooks, the frame's service handler alone ----
template <const oil_instrument& INSTRUMENT>
constexpr gauge_decl oil_gauge(gauge_decl& self) {
    // clang-format off
    return gauge(self, {
        .name = INSTRUMENT.gauge_name,
        .first_element = oil_elements<INSTRUMENT>.face,
        .mouse_areas = oil_mouse_areas,
    });
    // clang-format on
}

}  // namespace
