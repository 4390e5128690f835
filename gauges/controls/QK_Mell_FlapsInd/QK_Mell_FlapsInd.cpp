// Flap position indicator: one needle on a round dial, RET at the top and EXT at the
// left, showing the host's flap position through a table of two rows. No click areas,
// no tooltip, nothing kept.
#include "frame/gauge.h"

#include <iterator>

namespace {

// ---- Bitmaps: the dial is the background; there is no bitmap 256 ----
enum : int32_t {
    DIAL_BITMAP = 4864,
    NEEDLE_BITMAP = 4352,  // pointing right; its ground fills the bitmap and turns with it
};

// ---- Host variable: the needle's source ----
enum : uint32_t {
    FLAP_POSITION_VAR = 329,  // 0 retracted .. 16384 fully extended
};

double HOST_CALL flap_needle_value(needle_element* needle);

// Declared with its row count here, defined below: a table of another size does not compile.
extern nonlinearity_row flap_needle_table[2];

// ---- Elements, in drawing order ----
extern static_image_decl dial;
extern needle_decl flap_needle;

// clang-format off
constinit static_image_decl dial = static_image(dial, {
    .bitmap_id = DIAL_BITMAP,
    .next = flap_needle,
});

// The needle's point (8, 6), beside its ring's centre, turns about the face's centre.
constinit needle_decl flap_needle = needle(flap_needle, {
    .bitmap_id = NEEDLE_BITMAP,
    .position = {68, 68},
    .pivot = {8, 6},
    .source_token = FLAP_POSITION_VAR,
    .table = flap_needle_table,
    .table_rows = std::size(flap_needle_table),
    .update = flap_needle_value,
});

// ---- Nonlinearity table: 0 at the RET mark, 16384 at the EXT mark; the 1/4, 1/2 and
// 3/4 marks have no rows of their own ----
constinit nonlinearity_row flap_needle_table[] = {
    {.point = {66, 11}, .value = 0},      // RET, 2 degrees left of straight up
    {.point = {11, 65}, .value = 16384},  // EXT, 3 degrees above level
};

// ---- Mouse areas: none that take clicks ----
constinit mouse_area flaps_indicator_mouse_areas[] = {
    mouse_parent(),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

}  // namespace

// ---- The gauge ----
// clang-format off
constinit gauge_decl module_gauge = gauge(module_gauge, {
    .name = "QK_Mell_FlapsInd",
    .first_element = dial,
    .mouse_areas = flaps_indicator_mouse_areas,
});
// clang-format on

namespace {

// ---- Update callback: the host's value unclamped; beyond the table is the host's ----
double HOST_CALL flap_needle_value(needle_element* needle) {
    set_bright(needle->header);
    return needle->source.value.number;
}

}  // namespace
