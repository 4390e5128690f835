// VHF navigation radios 1 and 2. The design is the pair's, in
// ../vhf_radio/vhf_radio_gauge.h; this file holds only the NAV panel's names, variables,
// boxes and events.
#include "gauges/radio/vhf_radio/vhf_radio_gauge.h"

namespace {

// clang-format off
constexpr vhf_radio_panel NAV_PANEL = {
    .gauge_name = "QK_Tarn_NavFreq_Pnl",
    .radio1 = {
        .frequency_token = 24,
        .text_position = {78, 40},
        .text_box_width = 271,
        .outer_down = {.box = {49, 77, 24, 62}, .callback = sends<65640>},
        .outer_up = {.box = {138, 83, 25, 58}, .callback = sends<65641>},
        .inner_down = {.box = {77, 83, 19, 52}, .callback = sends<65642>},
        .inner_up = {.box = {104, 82, 23, 55}, .callback = sends<65643>},
    },
    .radio2 = {
        .frequency_token = 27,
        .text_position = {213, 40},
        .text_box_width = 136,
        .outer_down = {.box = {190, 76, 27, 67}, .callback = sends<65644>},
        .outer_up = {.box = {280, 79, 25, 64}, .callback = sends<65645>},  // over the legend
        .inner_down = {.box = {222, 82, 23, 54}, .callback = sends<65646>},
        .inner_up = {.box = {249, 80, 24, 63}, .callback = sends<65647>},
    },
    .inner_order = INNER_DOWN_FIRST,
};
// clang-format on

}  // namespace

constinit gauge_decl module_gauge = vhf_radio_gauge<NAV_PANEL>(module_gauge);
