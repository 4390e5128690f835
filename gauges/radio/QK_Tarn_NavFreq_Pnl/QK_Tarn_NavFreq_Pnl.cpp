// VHF navigation radios 1 and 2. The design is the pair's, in
// ../vhf_radio/vhf_radio_gauge.inc; this file holds only the NAV panel's names, variables,
// boxes and events.
#include "gauges/radio/vhf_radio/vhf_radio_gauge.h"

namespace {

// Supplies the NAV pair's values to the shared VHF design and ties the design to the host through
// named callbacks. A constant table holds both radios' tokens, string boxes and click areas, and
// points to the callbacks declared ahead of it. After the design is included, the callback bodies
// hand each text request or click on to it, a click together with its area from the table. Keep
// that sequence, since the table needs the declarations and the bodies need the design.
double HOST_CALL nav1_frequency_text(string_element* string);
double HOST_CALL nav2_frequency_text(string_element* string);
int HOST_CALL nav1_outer_up(pixel_point*, uint32_t);
int HOST_CALL nav1_outer_down(pixel_point*, uint32_t);
int HOST_CALL nav1_inner_down(pixel_point*, uint32_t);
int HOST_CALL nav1_inner_up(pixel_point*, uint32_t);
int HOST_CALL nav2_outer_up(pixel_point*, uint32_t);
int HOST_CALL nav2_outer_down(pixel_point*, uint32_t);
int HOST_CALL nav2_inner_down(pixel_point*, uint32_t);
int HOST_CALL nav2_inner_up(pixel_point*, uint32_t);

// The unnamed namespace keeps this table apart from the COM module's, which has the same name. The
// inner areas go down first here, so the mouse-area list differs from the COM one. Both text boxes
// end at x = 349: 78 + 271 and 213 + 136.
constexpr vhf_radio_panel VHF_RADIO = {
    .gauge_name = "QK_Tarn_NavFreq_Pnl",
    .radio1 = {
        .frequency_token = 24,
        .text_position = {78, 40},
        .text_box_width = 271,
        .frequency_text = nav1_frequency_text,
        .outer_down = {.box = {49, 77, 24, 62}, .event = 65640, .callback = nav1_outer_down},
        .outer_up = {.box = {138, 83, 25, 58}, .event = 65641, .callback = nav1_outer_up},
        .inner_down = {.box = {77, 83, 19, 52}, .event = 65642, .callback = nav1_inner_down},
        .inner_up = {.box = {104, 82, 23, 55}, .event = 65643, .callback = nav1_inner_up},
    },
    .radio2 = {
        .frequency_token = 27,
        .text_position = {213, 40},
        .text_box_width = 136,
        .frequency_text = nav2_frequency_text,
        .outer_down = {.box = {190, 76, 27, 67}, .event = 65644, .callback = nav2_outer_down},
        .outer_up = {.box = {280, 79, 25, 64}, .event = 65645, .callback = nav2_outer_up},  // over the legend
        .inner_down = {.box = {222, 82, 23, 54}, .event = 65646, .callback = nav2_inner_down},
        .inner_up = {.box = {249, 80, 24, 63}, .event = 65647, .callback = nav2_inner_up},
    },
    .inner_order = INNER_DOWN_FIRST,
};

}  // namespace

#include "gauges/radio/vhf_radio/vhf_radio_gauge.inc"

namespace {

// The element is handed on untouched and the design's result goes back to the host as it is.
double HOST_CALL nav1_frequency_text(string_element* string) { return vhf_frequency_text(string); }
double HOST_CALL nav2_frequency_text(string_element* string) { return vhf_frequency_text(string); }

// Each click callback must name its own radio and area: this one passes radio 1's outer up area,
// hence event 65641.
int HOST_CALL nav1_outer_up(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio1.outer_up); }
int HOST_CALL nav1_outer_down(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio1.outer_down); }
int HOST_CALL nav1_inner_down(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio1.inner_down); }
int HOST_CALL nav1_inner_up(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio1.inner_up); }
int HOST_CALL nav2_outer_up(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio2.outer_up); }
int HOST_CALL nav2_outer_down(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio2.outer_down); }
// Passes radio 2's inner down area, event 65646; a changed event or box needs an edit in the table
// only.
int HOST_CALL nav2_inner_down(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio2.inner_down); }
int HOST_CALL nav2_inner_up(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio2.inner_up); }

}  // namespace
