// VHF communication radios 1 and 2. The design is the pair's, in
// ../vhf_radio/vhf_radio_gauge.h; this file holds only the COM panel's names, variables,
// boxes and events.
#include "gauges/radio/vhf_radio/vhf_radio_gauge.h"

namespace {

// clang-format off
constexpr vhf_radio_panel COM_PANEL = {
    .gauge_name = "QK_Tarn_COM_Pnl",
    .radio1 = {
        .frequency_token = 23,
        .text_position = {75, 40},
        .text_box_width = 274,
        .outer_down = {.box = {30, 77, 38, 67}, .callback = sends<65636>},  // over the legend
        .outer_up = {.box = {141, 79, 28, 69}, .callback = sends<65637>},
        .inner_down = {.box = {80, 76, 18, 77}, .callback = sends<65638>},
        .inner_up = {.box = {108, 77, 21, 79}, .callback = sends<65639>},
    },
    .radio2 = {
        .frequency_token = 870,
        .text_position = {209, 40},
        .text_box_width = 140,
        .outer_down = {.box = {180, 61, 34, 90}, .callback = sends<66436>},
        .outer_up = {.box = {280, 61, 34, 90}, .callback = sends<66437>},  // over the legend
        .inner_down = {.box = {226, 60, 22, 102}, .callback = sends<66438>},
        .inner_up = {.box = {254, 61, 23, 95}, .callback = sends<66440>},  // COM 2's kHz up: 66440, not the 66439 COM 1's run suggests
    },
    .inner_order = INNER_UP_FIRST,
};
// clang-format on

}  // namespace

constinit gauge_decl module_gauge = vhf_radio_gauge<COM_PANEL>(module_gauge);
