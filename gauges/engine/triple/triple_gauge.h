// Triple engine gauge: one dial with three needles, cylinder head temperature on the top
// scale, fuel pressure on the right and carburettor air on the left. Each needle shows one
// host variable held between its scale's ends (0 to 400, 0 to 2000, -60 to 80); the
// carb-air reading is raised while the engine's switch variable, looked up at every
// pre-update, is exactly 1.0. No clicks, no state beyond that one looked-up record.
//
// One design built twice, for the right engine and for the left. A module states what
// differs as a triple_engine and declares its gauge from the design, which takes those
// values as its template argument:
//
//     namespace {
//     constexpr triple_engine LEFT_ENGINE = { ...its values... };
//     }
//     constinit gauge_decl module_gauge = triple_gauge<LEFT_ENGINE>(module_gauge);
//
// The other pairs follow the same shape: <pair>_gauge.h with the values that differ as a
// struct and everything else written once over them.
#pragma once

#include "frame/gauge.h"

#include <cstdint>
#include <iterator>

struct triple_engine {
    const char* gauge_name;           // equals the module's file name
    uint32_t cht_token;               // source of the temperature needle
    uint32_t fuel_pressure_token;     // source of the fuel-pressure needle
    uint32_t carb_air_switch_token;   // carb_air_switch_var, looked up at every pre-update
    double carb_air_switch_addition;  // added to the carb-air reading when that switch is 1.0
    pixel_point carb_air_position;    // the carb-air needle's centre of rotation on the face
};

namespace {

// ---- Bitmaps (the same in both modules) ----
enum : int32_t {
    TRIPLE_FACE_BITMAP = 256,
    TRIPLE_CHT_NEEDLE_BITMAP = 4352,            // thin needle without hub
    TRIPLE_FUEL_PRESSURE_NEEDLE_BITMAP = 4608,  // hub and needle
    TRIPLE_CARB_AIR_NEEDLE_BITMAP = 4864,       // hub and needle
};

// ---- Host variables ----
enum : uint32_t {
    TRIPLE_CARB_AIR_TEMPERATURE_VAR = 341,  // degrees Celsius; the same variable in both modules
};

// Refreshed at every pre-update; read by triple_carb_air_value.
template <const triple_engine& ENGINE>
constinit module_var carb_air_switch_var = {.token_id = ENGINE.carb_air_switch_token};

double HOST_CALL triple_cht_value(needle_element* needle);
double HOST_CALL triple_fuel_pressure_value(needle_element* needle);
template <const triple_engine& ENGINE>
double HOST_CALL triple_carb_air_value(needle_element* needle);

// Declared with their row counts here, defined below: a table with another number of rows
// does not compile.
extern nonlinearity_row triple_cht_table[3];
extern nonlinearity_row triple_fuel_pressure_table[3];
extern nonlinearity_row triple_carb_air_table[3];

// ---- Elements, in drawing order; all luminous, and each needle callback adds bright ----
// One module's element records, held together so that each can name the one after it.
struct triple_element_records {
    static_image_decl face;
    needle_decl cht_needle;
    needle_decl fuel_pressure_needle;
    needle_decl carb_air_needle;
};

// clang-format off
template <const triple_engine& ENGINE>
constinit triple_element_records triple_elements = {
    .face = static_image(triple_elements<ENGINE>.face, {
        .bitmap_id = TRIPLE_FACE_BITMAP,
        .image_flags = IMAGE_FLAGS_LUMINOUS,
        .next = triple_elements<ENGINE>.cht_needle,
    }),
    // The pivot lies 20 pixels left of the bitmap: the needle is drawn only from 20 to 45
    // pixels out, just under the top scale.
    .cht_needle = needle(triple_elements<ENGINE>.cht_needle, {
        .bitmap_id = TRIPLE_CHT_NEEDLE_BITMAP,
        .position = {59, 52},
        .pivot = {-20, 2},
        .image_flags = IMAGE_FLAGS_LUMINOUS,
        .source_token = ENGINE.cht_token,
        .table = triple_cht_table,
        .table_rows = std::size(triple_cht_table),
        .update = triple_cht_value,
        .next = triple_elements<ENGINE>.fuel_pressure_needle,
    }),
    .fuel_pressure_needle = needle(triple_elements<ENGINE>.fuel_pressure_needle, {
        .bitmap_id = TRIPLE_FUEL_PRESSURE_NEEDLE_BITMAP,
        .position = {66, 74},
        .pivot = {5, 6},
        .image_flags = IMAGE_FLAGS_LUMINOUS,
        .source_token = ENGINE.fuel_pressure_token,
        .table = triple_fuel_pressure_table,
        .table_rows = std::size(triple_fuel_pressure_table),
        .update = triple_fuel_pressure_value,
        .next = triple_elements<ENGINE>.carb_air_needle,
    }),
    .carb_air_needle = needle(triple_elements<ENGINE>.carb_air_needle, {
        .bitmap_id = TRIPLE_CARB_AIR_NEEDLE_BITMAP,
        .position = ENGINE.carb_air_position,
        .pivot = {6, 7},
        .image_flags = IMAGE_FLAGS_LUMINOUS,
        .source_token = TRIPLE_CARB_AIR_TEMPERATURE_VAR,
        .table = triple_carb_air_table,
        .table_rows = std::size(triple_carb_air_table),
        .update = triple_carb_air_value<ENGINE>,
    }),
};

// ---- Nonlinearity tables: (dial point, value); the host works out the angle ----
constinit nonlinearity_row triple_cht_table[] = {
    {.point = {26, 29}, .value = 0},    // 0, left end of the top scale
    {.point = {59, 12}, .value = 200},  // 200, at the top
    {.point = {93, 29}, .value = 400},  // 400, right end
};

// Values fall along the rows, as the right scale is drawn: 20 at its upper end.
constinit nonlinearity_row triple_fuel_pressure_table[] = {
    {.point = {79, 55}, .value = 2000},  // the 20 mark
    {.point = {87, 86}, .value = 1000},  // the 10 mark
    {.point = {67, 103}, .value = 0},    // the 0 mark, at the bottom
};

// The same points in both modules; only the needle's position differs.
constinit nonlinearity_row triple_carb_air_table[] = {
    {.point = {48, 104}, .value = -60},  // the -60 mark, at the bottom
    {.point = {25, 76}, .value = 15},    // the long tick level with the pivot
    {.point = {49, 52}, .value = 80},    // the top end, beside the numeral 100
};

// ---- Mouse areas: none to click ----
constinit mouse_area triple_mouse_areas[] = {
    mouse_parent(),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

// Runs at every pre-update, whether or not the sound module was found.
template <const triple_engine& ENGINE>
void triple_pre_update_lookups() {
    lookup_var(&carb_air_switch_var<ENGINE>);
}

// ---- The gauge: one lookup at every pre-update ----
template <const triple_engine& ENGINE>
constexpr gauge_decl triple_gauge(gauge_decl& self) {
    // clang-format off
    return gauge(self, {
        .name = ENGINE.gauge_name,
        .first_element = triple_elements<ENGINE>.face,
        .mouse_areas = triple_mouse_areas,
        .pre_update_lookups = triple_pre_update_lookups<ENGINE>,
    });
    // clang-format on
}

// ---- Update callbacks ----
// Degrees Rankine to degrees Celsius.
double HOST_CALL triple_cht_value(needle_element* needle) {
    set_bright(needle->header);
    double celsius = needle->source.value.number / 1.8 - 273;
    return limited_to(celsius, 0, 400);
}

// Hundredths of a psi, shown as they come: 1000 stands at the 10 mark.
double HOST_CALL triple_fuel_pressure_value(needle_element* needle) {
    set_bright(needle->header);
    return limited_to(needle->source.value.number, 0, 2000);
}

// Only exactly 1.0 raises the reading; 0.999, 2.0 or a value that is not a number add
// nothing. The amount is added before the limits -60 and 80.
template <const triple_engine& ENGINE>
double HOST_CALL triple_carb_air_value(needle_element* needle) {
    set_bright(needle->header);
    double reading = needle->source.value.number - 15;
    if (carb_air_switch_var<ENGINE>.value.number == 1.0) reading += ENGINE.carb_air_switch_addition;
    return limited_to(reading, -60, 80);
}

}  // namespace
