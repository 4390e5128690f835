// Engine speed indicator: one needle over a full-circle dial marked in hundreds of
// revolutions per minute. The needle shows the engine's speed, limited to 0 and the
// module's upper limit, and the host places it through a four-row table. No clicks,
// no state, no lookups of its own.
//
// One design built twice, for engine 1 and engine 2. A module states what differs as an
// rpm_engine and declares its gauge from the design, which takes those values as its
// template argument:
//
//     namespace {
//     constexpr rpm_engine ENGINE1 = { ...its values... };
//     }
//     constinit gauge_decl module_gauge = rpm_gauge<ENGINE1>(module_gauge);
#pragma once

#include "frame/gauge.h"

#include <cstdint>
#include <iterator>

struct rpm_engine {
    const char* gauge_name;  // equals the module's file name
    uint32_t speed_token;    // source of the needle: the engine's speed in revolutions per minute
    double upper_limit;      // the highest speed the needle is given
};

namespace {

// ---- Bitmaps (the same in both modules) ----
enum : int32_t {
    RPM_DIAL_BITMAP = 5376,
    RPM_NEEDLE_BITMAP = 4608,  // grey hub and long white needle
};

template <const rpm_engine& ENGINE>
double HOST_CALL rpm_needle_value(needle_element* needle);

// Declared with its row count here, defined below: a table with another number of rows
// does not compile.
extern nonlinearity_row rpm_table[4];

// ---- Elements, in drawing order; the needle alone is luminous ----
// One module's element records, held together so that each can name the one after it.
struct rpm_element_records {
    static_image_decl dial;
    needle_decl speed_needle;
};

// clang-format off
template <const rpm_engine& ENGINE>
constinit rpm_element_records rpm_elements = {
    .dial = static_image(rpm_elements<ENGINE>.dial, {
        .bitmap_id = RPM_DIAL_BITMAP,
        .next = rpm_elements<ENGINE>.speed_needle,
    }),
    .speed_needle = needle(rpm_elements<ENGINE>.speed_needle, {
        .bitmap_id = RPM_NEEDLE_BITMAP,
        .position = {150, 152},
        .pivot = {13, 10},
        .image_flags = IMAGE_FLAGS_LUMINOUS,
        .source_token = ENGINE.speed_token,
        .table = rpm_table,
        .table_rows = std::size(rpm_table),
        .update = rpm_needle_value<ENGINE>,
    }),
};

// ---- Nonlinearity table: (dial point, value); the host works out the angle ----
// The needle rests short of the 5 mark at 0 and stops between 17 and 18 at 1720: speeds
// above the last row, up to the module's upper limit (2450 or 2400), are passed on as they are.
constinit nonlinearity_row rpm_table[] = {
    {.point = {211, 38}, .value = 0},      // halfway from the top mark to 5
    {.point = {253, 72}, .value = 528},    // a little past the 5 mark
    {.point = {233, 239}, .value = 1500},  // the 15 mark, where the green arc begins
    {.point = {190, 264}, .value = 1720},  // between the 17 and 18 marks
};

// ---- Mouse areas: none to click ----
constinit mouse_area rpm_mouse_areas[] = {
    mouse_parent(),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

// ---- The gauge: no hooks, the frame's service handler alone ----
template <const rpm_engine& ENGINE>
constexpr gauge_decl rpm_gauge(gauge_decl& self) {
    // clang-format off
    return gauge(self, {
        .name = ENGINE.gauge_name,
        .first_element = rpm_elements<ENGINE>.dial,
        .mouse_areas = rpm_mouse_areas,
    });
    // clang-format on
}

// ---- Update callback ----
// Revolutions per minute, shown as they come.
template <const rpm_engine& ENGINE>
double HOST_CALL rpm_needle_value(needle_element* needle) {
    set_bright(needle->header);
    return limited_to(needle->source.value.number, 0, ENGINE.upper_limit);
}

}  // namespace
