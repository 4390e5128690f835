// The VHF frequency panel is one design built twice, for the COM radios and for the NAV
// radios. A module states only what differs between the two, then includes the design;
// everything but the gauge header is the module's own (an unnamed namespace):
//
//     #include "gauges/radio/vhf_radio/vhf_radio_gauge.h"
//     namespace {
//     ...declarations of its named callbacks...
//     constexpr vhf_radio_panel VHF_RADIO = { ...its values... };
//     }
//     #include "gauges/radio/vhf_radio/vhf_radio_gauge.inc"
//     namespace {
//     ...its named callbacks, each one line into the design...
//     }
#pragma once

#include "frame/host.h"

#include <cstdint>

// One click area on or beside a knob, and the key event its callback sends.
struct vhf_step_area {
    pixel_box box;
    uint32_t event;  // sent with value 0
    mouse_callback_fn callback;
};

// One radio: its window and its knob's four areas. Left of the knob's centre steps down,
// right of it steps up; the outer areas lie beside the knob, the inner ones on it.
struct vhf_radio {
    uint32_t frequency_token;  // four BCD digits, tens of megahertz highest
    pixel_point text_position;  // top-left of the string box; the text starts inside the window
    int32_t text_box_width;     // every box ends at x = 349, two pixels past the face
    string_update_fn frequency_text;
    vhf_step_area outer_down;
    vhf_step_area outer_up;
    vhf_step_area inner_down;
    vhf_step_area inner_up;
};

// Where each knob's two inner areas stand in the mouse-area list, after its outer up and
// outer down areas. The two modules differ here on purpose.
enum vhf_inner_order { INNER_UP_FIRST, INNER_DOWN_FIRST };

struct vhf_radio_panel {
    const char* gauge_name;  // equals the module's file name
    vhf_radio radio1;        // left window
    vhf_radio radio2;        // right window
    vhf_inner_order inner_order;
};
