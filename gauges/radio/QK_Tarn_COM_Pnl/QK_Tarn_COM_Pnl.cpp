// VHF communication radios 1 and 2. The design is the pair's, in
// ../vhf_radio/vhf_radio_gauge.inc; this file holds only the COM panel's names, variables,
// boxes and events.
#include "gauges/radio/vhf_radio/vhf_radio_gauge.h"

namespace {

// Fills in the shared VHF design for the COM pair: one constant table gives each radio its
// variable token, string box and four click areas with their events. The table names this module's
// callbacks; each passes its call straight to the design, the text ones with the string element,
// the click ones with their own area from the table. The order is fixed: the callbacks are
// declared before the table that points to them, the table stands before the included design, and
// the bodies come last because they call the design's functions.
double HOST_CALL com1_frequency_text(string_element* string);
double HOST_CALL com2_frequency_text(string_element* string);
int HOST_CALL com1_outer_up(pixel_point*, uint32_t);
int HOST_CALL com1_outer_down(pixel_point*, uint32_t);
int HOST_CALL com1_inner_up(pixel_point*, uint32_t);
int HOST_CALL com1_inner_down(pixel_point*, uint32_t);
int HOST_CALL com2_outer_up(pixel_point*, uint32_t);
int HOST_CALL com2_outer_down(pixel_point*, uint32_t);
int HOST_CALL com2_inner_up(pixel_point*, uint32_t);
int HOST_CALL com2_inner_down(pixel_point*, uint32_t);

// Designated initialisers must keep the order in which the structs declare their fields. When
// moving a text box, change its width too, so that it still ends at x = 349: 75 + 274 for radio 1,
// 209 + 140 for radio 2.
constexpr vhf_radio_panel VHF_RADIO = {
    .gauge_name = "QK_Tarn_COM_Pnl",
    .radio1 = {
        .frequency_token = 23,
        .text_position = {75, 40},
        .text_box_width = 274,
        .frequency_text = com1_frequency_text,
        .outer_down = {.box = {30, 77, 38, 67}, .event = 65636, .callback = com1_outer_down},  // over the legend
        .outer_up = {.box = {141, 79, 28, 69}, .event = 65637, .callback = com1_outer_up},
        .inner_down = {.box = {80, 76, 18, 77}, .event = 65638, .callback = com1_inner_down},
        .inner_up = {.box = {108, 77, 21, 79}, .event = 65639, .callback = com1_inner_up},
    },
    .radio2 = {
        .frequency_token = 870,
        .text_position = {209, 40},
        .text_box_width = 140,
        .frequency_text = com2_frequency_text,
        .outer_down = {.box = {180, 61, 34, 90}, .event = 66436, .callback = com2_outer_down},
        .outer_up = {.box = {280, 61, 34, 90}, .event = 66437, .callback = com2_outer_up},  // over the legend
        .inner_down = {.box = {226, 60, 22, 102}, .event = 66438, .callback = com2_inner_down},
        .inner_up = {.box = {254, 61, 23, 95}, .event = 66440, .callback = com2_inner_up},  // 66440, not 66439
    },
    .inner_order = INNER_UP_FIRST,
};

}  // namespace

#include "gauges/radio/vhf_radio/vhf_radio_gauge.inc"

namespace {

// Both radios share this body and no radio number is passed, so only the element can tell them
// apart.
double HOST_CALL com1_frequency_text(string_element* string) { return vhf_frequency_text(string); }
double HOST_CALL com2_frequency_text(string_element* string) { return vhf_frequency_text(string); }

// The point and flags are ignored, as the area alone decides the step; here it carries event
// 65637.
int HOST_CALL com1_outer_up(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio1.outer_up); }
int HOST_CALL com1_outer_down(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio1.outer_down); }
int HOST_CALL com1_inner_up(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio1.inner_up); }
int HOST_CALL com1_inner_down(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio1.inner_down); }
int HOST_CALL com2_outer_up(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio2.outer_up); }
int HOST_CALL com2_outer_down(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio2.outer_down); }
// Reads its event from the table, so the gap before 66440 needs no special case here.
int HOST_CALL com2_inner_up(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio2.inner_up); }
int HOST_CALL com2_inner_down(pixel_point*, uint32_t) { return vhf_step(VHF_RADIO.radio2.inner_down); }

}  // namespace
