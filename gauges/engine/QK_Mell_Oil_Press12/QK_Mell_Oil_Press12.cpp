// Oil pressure indicator of engines 1 and 2. The layout is the pair's, in
// ../oil/oil_gauge.h; this file holds the pressure dial's bitmaps, tables and expression.
#include "gauges/engine/oil/oil_gauge.h"

#include <iterator>

namespace {

// ---- Bitmaps ----
enum : int32_t {
    OIL_PRESSURE_FACE_BITMAP = 5376,
    OIL_PRESSURE1_NEEDLE_BITMAP = 5632,  // the same needle twice
    OIL_PRESSURE2_NEEDLE_BITMAP = 5888,
};

// ---- Host variables: oil pressure in the host's units, shown unconverted ----
enum : uint32_t {
    OIL_PRESSURE1_VAR = 562,
    OIL_PRESSURE2_VAR = 572,
};

double HOST_CALL oil_pressure(needle_element* needle);

// ---- Nonlinearity tables: (dial point, value); the host works out the angle ----
// The needles never pass the point of their 16384 row, in the middle of the face,
// although the dial is marked up to 150.

// From the highest value down, as the left needle's scale is drawn.
// clang-format off
constinit nonlinearity_row oil_pressure1_table[] = {
    {.point = {55, 48}, .value = 16384},  // the middle, a little above row 1
    {.point = {55, 54}, .value = 8176},   // the middle, just above the centre line
    {.point = {41, 94}, .value = 0},      // the 0 mark at the lower left
};

// From the lowest value up, as the right needle's scale is drawn.
constinit nonlinearity_row oil_pressure2_table[] = {
    {.point = {78, 95}, .value = 0},      // the 0 mark at the lower right
    {.point = {63, 53}, .value = 8176},   // the middle, just above the centre line
    {.point = {65, 48}, .value = 16384},  // the middle, a little above row 1
};

constexpr oil_instrument PRESSURE = {
    .gauge_name = "QK_Mell_Oil_Press12",
    .face_bitmap = OIL_PRESSURE_FACE_BITMAP,
    .needle_value = oil_pressure,
    .left = {
        .bitmap_id = OIL_PRESSURE1_NEEDLE_BITMAP,
        .source_token = OIL_PRESSURE1_VAR,
        .table = oil_pressure1_table,
        .table_rows = std::size(oil_pressure1_table),
    },
    .right = {
        .bitmap_id = OIL_PRESSURE2_NEEDLE_BITMAP,
        .source_token = OIL_PRESSURE2_VAR,
        .table = oil_pressure2_table,
        .table_rows = std::size(oil_pressure2_table),
    },
    .right_position = {92, 62},
};
// clang-format on

}  // namespace

constinit gauge_decl module_gauge = oil_gauge<PRESSURE>(module_gauge);

// ---- Update callback: the same expression for both needles, each on its own ----
namespace {

double HOST_CALL oil_pressure(needle_element* needle) {
    set_bright(needle->header);
    return limited_to(needle->source.value.number, 0, 16384);
}

}  // namespace
