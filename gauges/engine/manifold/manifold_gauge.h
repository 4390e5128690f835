// Manifold pressure indicator: a main needle over a dial marked in inches of mercury and
// a small needle on a sub-dial in the upper part of the face. The main needle shows the
// engine's manifold pressure, converted from pounds per square foot and limited to 0 to
// 50; the small one shows a second variable, common to both engines, as it comes. No
// clicks, no state, no lookups of its own.
//
// One design built twice, for engine 1 and engine 2. A module states what differs as a
// manifold_engine and declares its gauge from the design, which takes those values as its
// template argument:
//
//     namespace {
//     constexpr manifold_engine ENGINE1 = { ...its values... };
//     }
//     constinit gauge_decl module_gauge = manifold_gauge<ENGINE1>(module_gauge);
#pragma once

#include "frame/gauge.h"

#include <cstdint>
#include <iterator>

struct manifold_engine {
    const char* gauge_name;   // equals the module's file name
    uint32_t pressure_token;  // source of the main needle, in pounds per square foot
};

namespace {

// ---- Bitmaps (the same in both modules) ----
enum : int32_t {
    MANIFOLD_DIAL_BITMAP = 5120,
    MANIFOLD_NEEDLE_BITMAP = 4608,  // grey hub and long white needle
    SUBDIAL_NEEDLE_BITMAP = 4864,   // small grey hub and short white needle
};

// ---- Host variables ----
enum : uint32_t {
    SUBDIAL_VAR = 460,  // the same variable in both modules
};

double HOST_CALL manifold_pressure_value(needle_element* needle);
double HOST_CALL subdial_value(needle_element* needle);

// Declared with their row counts here, defined below: a table with another number of rows
// does not compile.
extern nonlinearity_row manifold_pressure_table[3];
extern nonlinearity_row subdial_table[2];

// ---- Elements, in drawing order; none luminous ----
// One module's element records, held together so that each can name the one after it.
struct manifold_element_records {
    static_image_decl dial;
    needle_decl pressure_needle;
    needle_decl subdial_needle;
};

// clang-format off
template <const manifold_engine& ENGINE>
constinit manifold_element_records manifold_elements = {
    .dial = static_image(manifold_elements<ENGINE>.dial, {
        .bitmap_id = MANIFOLD_DIAL_BITMAP,
        .next = manifold_elements<ENGINE>.pressure_needle,
    }),
    .pressure_needle = needle(manifold_elements<ENGINE>.pressure_needle, {
        .bitmap_id = MANIFOLD_NEEDLE_BITMAP,
        .position = {150, 152},
        .pivot = {13, 10},
        .source_token = ENGINE.pressure_token,
        .table = manifold_pressure_table,
        .table_rows = std::size(manifold_pressure_table),
        .update = manifold_pressure_value,
        .next = manifold_elements<ENGINE>.subdial_needle,
    }),
    .subdial_needle = needle(manifold_elements<ENGINE>.subdial_needle, {
        .bitmap_id = SUBDIAL_NEEDLE_BITMAP,
        .position = {150, 72},
        .pivot = {7, 4},
        .source_token = SUBDIAL_VAR,
        .table = subdial_table,
        .table_rows = std::size(subdial_table),
        .update = subdial_value,
    }),
};

// ---- Nonlinearity tables: (dial point, value); the host works out the angle ----
// 0 stands at the 10 mark: the values 0 to 30 are spread over the span from the 10 mark
// to the 30 mark, so 10 inches does not stand at the 10 mark.
constinit nonlinearity_row manifold_pressure_table[] = {
    {.point = {225, 60}, .value = 0},    // the 10 mark
    {.point = {237, 230}, .value = 30},  // the 30 mark, where the green arc begins
    {.point = {64, 232}, .value = 50},   // the 50 mark
};

// Clockwise from the first row to the second is 354 degrees: a little short of a full turn.
constinit nonlinearity_row subdial_table[] = {
    {.point = {150, 27}, .value = 0},     // the 0 mark, at the top
    {.point = {145, 24}, .value = 1370},  // 6 degrees short of the 0 mark
};

// ---- Mouse areas: none to click ----
constinit mouse_area manifold_mouse_areas[] = {
    mouse_parent(),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

// ---- The gauge: no hooks, the frame's service handler alone ----
template <const manifold_engine& ENGINE>
constexpr gauge_decl manifold_gauge(gauge_decl& self) {
    // clang-format off
    return gauge(self, {
        .name = ENGINE.gauge_name,
        .first_element = manifold_elements<ENGINE>.dial,
        .mouse_areas = manifold_mouse_areas,
    });
    // clang-format on
}

// ---- Update callbacks ----
constexpr double POUNDS_PER_SQUARE_FOOT_PER_INCH_OF_MERCURY = 70.726;

// Pounds per square foot to inches of mercury. The needle never passes the 50 mark,
// although the dial reaches 70.
double HOST_CALL manifold_pressure_value(needle_element* needle) {
    set_bright(needle->header);
    double inches = needle->source.value.number / POUNDS_PER_SQUARE_FOOT_PER_INCH_OF_MERCURY;
    return limited_to(inches, 0, 50);
}

// No conversion and no limits: whatever its size or sign.
double HOST_CALL subdial_value(needle_element* needle) {
    set_bright(needle->header);
    return needle->source.value.number;
}

}  // namespace
