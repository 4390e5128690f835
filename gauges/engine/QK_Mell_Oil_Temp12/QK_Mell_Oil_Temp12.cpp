// Oil temperature indicator of engines 1 and 2. The layout is the pair's, in
// ../oil/oil_gauge.h; this file holds the temperature dial's bitmaps, tables and
// expression.
#include "gauges/engine/oil/oil_gauge.h"

#include <iterator>

namespace {

// ---- Bitmaps ----
enum : int32_t {
    OIL_TEMPERATURE_FACE_BITMAP = 5120,
    OIL_TEMPERATURE1_NEEDLE_BITMAP = 5376,  // the same needle twice
    OIL_TEMPERATURE2_NEEDLE_BITMAP = 5632,
};

// ---- Host variables: oil temperature in degrees Rankine, shown in degrees Celsius ----
enum : uint32_t {
    OIL_TEMPERATURE1_VAR = 416,
    OIL_TEMPERATURE2_VAR = 455,
};

double HOST_CALL oil_temperature(needle_element* needle);

// ---- Nonlinearity tables: (dial point, value); the host works out the angle ----
// -50 stands at the -50 mark at the bottom of the needle's own side; the rows rise through
// the 0 mark towards the middle, 50 a little above the centre line. The needles never pass
// the point of their 80 row, although the dial is marked up to 150.

// From the highest value down, as the left needle's scale is drawn.
// clang-format off
constinit nonlinearity_row oil_temperature1_table[] = {
    {.point = {54, 48}, .value = 80},
    {.point = {56, 52}, .value = 50},
    {.point = {56, 70}, .value = 20},
    {.point = {52, 81}, .value = 0},
    {.point = {41, 94}, .value = -50},
};

// From the lowest value up, as the right needle's scale is drawn.
constinit nonlinearity_row oil_temperature2_table[] = {
    {.point = {78, 94}, .value = -50},
    {.point = {67, 81}, .value = 0},
    {.point = {63, 71}, .value = 20},
    {.point = {63, 54}, .value = 50},
    {.point = {64, 50}, .value = 80},
};

constexpr oil_instrument TEMPERATURE = {
    .gauge_name = "QK_Mell_Oil_Temp12",
    .face_bitmap = OIL_TEMPERATURE_FACE_BITMAP,
    .needle_value = oil_temperature,
    .left = {
        .bitmap_id = OIL_TEMPERATURE1_NEEDLE_BITMAP,
        .source_token = OIL_TEMPERATURE1_VAR,
        .table = oil_temperature1_table,
        .table_rows = std::size(oil_temperature1_table),
    },
    .right = {
        .bitmap_id = OIL_TEMPERATURE2_NEEDLE_BITMAP,
        .source_token = OIL_TEMPERATURE2_VAR,
        .table = oil_temperature2_table,
        .table_rows = std::size(oil_temperature2_table),
    },
    .right_position = {91, 62},
};
// clang-format on

}  // namespace

constinit gauge_decl module_gauge = oil_gauge<TEMPERATURE>(module_gauge);

// ---- Update callback: the same expression for both needles, each on its own ----
namespace {

// Degrees Rankine to degrees Celsius.
double HOST_CALL oil_temperature(needle_element* needle) {
    set_bright(needle->header);
    double celsius = needle->source.value.number / 1.8 - 273;
    return limited_to(celsius, -50, 80);
}

}  // namespace
