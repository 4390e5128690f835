// Every bitmap every shipped module carries, as its gauge declares it: id, size and colour
// depth. The one table the shipped files are held against (and resources/art/check_bitmaps.py
// the drawn bitmaps); a gauge's rows are added with its module. Its gauges are those of the
// one list, gauges/gauge_list.inc, as the check below holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace bitmap_table {

// Holds a compile-time table of bitmap facts and ties it to the shared gauge list. Rows are plain
// constants that callers read through one span. The gauge names are generated separately from the
// list file, and two compile-time checks compare the two sets in both directions, so including
// this header is enough to run them. The checks look at names alone; ids, sizes and depths are
// left to whoever reads the rows.
struct bitmap_row {
    const char* gauge;
    // Unique only together with the gauge name: 256 occurs under several gauges, so a lookup needs
    // both.
    uint32_t id;
    int32_t width;
    int32_t height;
    uint16_t bits;  // 8: palette; 24: true colour, no palette
};

// The array has no written bound, so adding a row needs no count changed elsewhere. A gauge with
// several bitmaps repeats its name on each row, spelled exactly as in the list.
inline constexpr bitmap_row ROWS[] = {
    {"QK_Quill_Transponder", 256, 498, 140, 8},
    {"QK_Tarn_AdfPnl", 256, 330, 157, 8},
    {"QK_Tarn_COM_Pnl", 256, 347, 171, 8},
    {"QK_Tarn_NavFreq_Pnl", 256, 347, 171, 8},

    {"QK_Tarn_AP_Pnl", 4352, 27, 19, 8},
    {"QK_Tarn_AP_Pnl", 4353, 27, 19, 8},
    {"QK_Tarn_AP_Pnl", 4608, 27, 19, 8},
    {"QK_Tarn_AP_Pnl", 4609, 27, 19, 8},
    {"QK_Tarn_AP_Pnl", 4864, 27, 19, 8},
    {"QK_Tarn_AP_Pnl", 4865, 27, 19, 8},
    {"QK_Tarn_AP_Pnl", 5120, 27, 19, 8},
    {"QK_Tarn_AP_Pnl", 5121, 27, 19, 8},
    {"QK_Tarn_AP_Pnl", 5632, 25, 24, 8},
    {"QK_Tarn_AP_Pnl", 5633, 25, 24, 8},
    {"QK_Tarn_AP_Pnl", 5888, 33, 33, 8},
    {"QK_Tarn_AP_Pnl", 5889, 33, 33, 8},
    {"QK_Tarn_AP_Pnl", 6144, 300, 137, 8},

    {"QK_Tarn_OMI", 256, 250, 104, 8},
    {"QK_Tarn_OMI", 4352, 250, 104, 24},  // the module's one true-colour picture
    {"QK_Tarn_OMI", 4353, 250, 104, 8},
    {"QK_Tarn_OMI", 4354, 250, 104, 8},

    {"QK_Tarn_Magnetos2", 4352, 120, 120, 8},
    {"QK_Tarn_Magnetos2", 4353, 120, 120, 8},
    {"QK_Tarn_Magnetos2", 4354, 120, 120, 8},
    {"QK_Tarn_Magnetos2", 4355, 120, 120, 8},
    {"QK_Tarn_Magnetos2", 4608, 120, 120, 8},
    {"QK_Tarn_Magnetos2", 4609, 120, 120, 8},
    {"QK_Tarn_Magnetos2", 4610, 120, 120, 8},
    {"QK_Tarn_Magnetos2", 4611, 120, 120, 8},
    {"QK_Tarn_Magnetos2", 5376, 354, 143, 8},

    {"QKV_Vardo_RPM1", 4608, 135, 20, 8},
    {"QKV_Vardo_RPM1", 5376, 302, 302, 8},
    {"QKV_Vardo_RPM2", 4608, 135, 20, 8},
    {"QKV_Vardo_RPM2", 5376, 302, 302, 8},

    {"QK_Pell_map1", 4608, 135, 20, 8},
    {"QK_Pell_map1", 4864, 50, 12, 8},
    {"QK_Pell_map1", 5120, 302, 302, 8},
    {"QK_Pell_map2", 4608, 135, 20, 8},
    {"QK_Pell_map2", 4864, 50, 12, 8},
    {"QK_Pell_map2", 5120, 302, 302, 8},

    {"QK_Mell_Oil_Press12", 5376, 116, 116, 8},
    {"QK_Mell_Oil_Press12", 5632, 36, 6, 8},
    {"QK_Mell_Oil_Press12", 5888, 36, 6, 8},
    {"QK_Mell_Oil_Temp12", 5120, 116, 116, 8},
    {"QK_Mell_Oil_Temp12", 5376, 36, 6, 8},
    {"QK_Mell_Oil_Temp12", 5632, 36, 6, 8},

    {"QK_Vardo_PwrQuadr", 256, 137, 225, 8},
    {"QK_Vardo_PwrQuadr", 4352, 28, 124, 8},
    {"QK_Vardo_PwrQuadr", 4608, 22, 128, 8},
    {"QK_Vardo_PwrQuadr", 4864, 25, 97, 8},
    {"QK_Vardo_PwrQuadr", 5120, 27, 100, 8},
    {"QK_Vardo_PwrQuadr", 5376, 21, 56, 8},
    {"QK_Vardo_PwrQuadr", 5632, 21, 56, 8},
    {"QK_Vardo_PwrQuadr", 5888, 15, 40, 8},
    {"QK_Vardo_PwrQuadr", 6144, 15, 40, 8},

    {"QK_Vardo_TriploL", 256, 112, 112, 8},
    {"QK_Vardo_TriploL", 4352, 25, 3, 8},
    {"QK_Vardo_TriploL", 4608, 29, 10, 8},
    {"QK_Vardo_TriploL", 4864, 29, 10, 8},
    {"QK_Vardo_TriploR", 256, 112, 112, 8},
    {"QK_Vardo_TriploR", 4352, 25, 3, 8},
    {"QK_Vardo_TriploR", 4608, 29, 10, 8},
    {"QK_Vardo_TriploR", 4864, 29, 10, 8},

    {"QK_Vardo_ctrls", 256, 240, 182, 8},
    {"QK_Vardo_ctrls", 4352, 129, 150, 8},
    {"QK_Vardo_ctrls", 4353, 129, 150, 8},
    {"QK_Vardo_ctrls", 4354, 129, 150, 8},
    {"QK_Vardo_ctrls", 4355, 129, 150, 8},
    {"QK_Vardo_ctrls", 4356, 129, 150, 8},
    {"QK_Vardo_ctrls", 4608, 50, 80, 8},
    {"QK_Vardo_ctrls", 4609, 50, 80, 8},

    {"QK_Mell_FlapsInd", 4352, 61, 9, 8},
    {"QK_Mell_FlapsInd", 4864, 133, 134, 8},

    {"QK_VardoPrk", 256, 80, 80, 8},
    {"QK_VardoPrk", 4352, 80, 80, 8},
    {"QK_VardoPrk", 4353, 80, 80, 8},

    {"QK_Osk_StallWng", 256, 49, 31, 8},
    {"QK_Osk_StallWng", 257, 49, 31, 8},
};

// The span takes its length from the array and points at static storage, so it stays valid for the
// whole run and copies no rows.
inline constexpr std::span<const bitmap_row> rows() { return ROWS; }

// Each GAUGE entry of the included list becomes one quoted name followed by a comma; the group and
// title are dropped. GAUGE must be defined before the include, and undefining it afterwards lets
// another header expand the same list differently.
inline constexpr std::string_view LISTED_GAUGES[] = {
#define GAUGE(group, gauge, title) #gauge,
#include "gauges/gauge_list.inc"
#undef GAUGE
};

// Compares whole names, case included, so a prefix such as QK_Tarn does not match QK_Tarn_OMI.
constexpr bool is_listed(std::string_view gauge) {
    return std::find(std::begin(LISTED_GAUGES), std::end(LISTED_GAUGES), gauge) != std::end(LISTED_GAUGES);
}
// Because the argument is a string_view, == compares characters, not pointer addresses. One
// matching row is enough: QK_Osk_StallWng passes on its row 256 without reaching 257.
constexpr bool has_rows(std::string_view gauge) {
    return std::any_of(std::begin(ROWS), std::end(ROWS), [&](const bitmap_row& row) { return row.gauge == gauge; });
}
// Stops the build on a misspelt name in a row, or on rows left behind after their gauge leaves the
// list.
static_assert(std::all_of(std::begin(ROWS), std::end(ROWS), [](const bitmap_row& row) { return is_listed(row.gauge); }),
              "a row of the bitmap table names a gauge that gauges/gauge_list.inc does not list");
// The opposite direction: a gauge added to the list does not compile here until it has at least
// one row.
static_assert(std::all_of(std::begin(LISTED_GAUGES), std::end(LISTED_GAUGES), has_rows),
              "a gauge of gauges/gauge_list.inc has no rows in the bitmap table");

}  // namespace bitmap_table
