// VHF frequency panel: two windows side by side, radio 1 on the left and radio 2 on the
// right, each showing its radio's frequency in megahertz with two decimals above a
// concentric knob with four step areas. The frequency lives in the host as four packed
// digits; the window is redrawn from it on every update, and a click only asks the
// simulation to step it.
//
// One design built twice, for the COM radios and for the NAV radios. A module states what
// differs as a vhf_radio_panel and declares its gauge from the design, which takes those
// values as its template argument:
//
//     namespace {
//     constexpr vhf_radio_panel COM_PANEL = { ...its values... };
//     }
//     constinit gauge_decl module_gauge = vhf_radio_gauge<COM_PANEL>(module_gauge);
#pragma once

#include "frame/gauge.h"
#include "frame/platform.h"
#include "frame/print.h"

#include <cstdint>

// One click area on or beside a knob, and its callback: sends<its key event>, value 0.
struct vhf_step_area {
    pixel_box box;
    mouse_callback_fn callback;
};

// One radio: its window and its knob's four areas. Left of the knob's centre steps down,
// right of it steps up; the outer areas lie beside the knob, the inner ones on it.
struct vhf_radio {
    uint32_t frequency_token;   // four BCD digits, tens of megahertz highest
    pixel_point text_position;  // top-left of the string box; the text starts inside the window
    int32_t text_box_width;     // every box ends at x = 349, two pixels past the face
    vhf_step_area outer_down;
    vhf_step_area outer_up;
    vhf_step_area inner_down;
    vhf_step_area inner_up;
};

// Where each knob's two inner areas stand in the mouse-area list, after its outer up and
// outer down areas. The COM and NAV modules have always listed them in opposite orders;
// no two areas of a panel overlap, so the order decides no click, and each module keeps its own.
enum vhf_inner_order { INNER_UP_FIRST, INNER_DOWN_FIRST };

struct vhf_radio_panel {
    const char* gauge_name;  // equals the module's file name
    vhf_radio radio1;        // left window
    vhf_radio radio2;        // right window
    vhf_inner_order inner_order;
};

namespace {

// ---- Bitmaps (the same id, size and layout in both modules; only the legends differ) ----
enum : int32_t {
    VHF_FACE_BITMAP = 256,
};

constexpr uint32_t WINDOW_COLOR = 0x000000;  // back and highlight

// clang-format off
constexpr string_style FREQUENCY_STYLE = {
    .fore_color = 0xD6D6D6,  // light grey
    .back_color = WINDOW_COLOR,
    .highlight_color = WINDOW_COLOR,
    .font_face = "Arial",
    .font_weight = 400,
};
// clang-format on

double HOST_CALL vhf_frequency_text(string_element* string);

// ---- Elements, in drawing order: the face, then the left window, then the right ----
// One module's element records, held together so that each can name the one after it.
struct vhf_element_records {
    static_image_decl face;
    string_decl radio1_frequency;
    string_decl radio2_frequency;
};

// clang-format off
template <const vhf_radio_panel& PANEL>
constinit vhf_element_records vhf_elements = {
    .face = static_image(vhf_elements<PANEL>.face, {
        .bitmap_id = VHF_FACE_BITMAP,
        .next = vhf_elements<PANEL>.radio1_frequency,
    }),
    .radio1_frequency = string_element_of(vhf_elements<PANEL>.radio1_frequency, {
        .position = PANEL.radio1.text_position,
        .box_width = PANEL.radio1.text_box_width,
        .box_height = 32,
        .source_token = PANEL.radio1.frequency_token,
        .style = FREQUENCY_STYLE,
        .update = vhf_frequency_text,
        .next = vhf_elements<PANEL>.radio2_frequency,
    }),
    .radio2_frequency = string_element_of(vhf_elements<PANEL>.radio2_frequency, {
        .position = PANEL.radio2.text_position,
        .box_width = PANEL.radio2.text_box_width,
        .box_height = 32,
        .source_token = PANEL.radio2.frequency_token,
        .style = FREQUENCY_STYLE,
        .update = vhf_frequency_text,
    }),
};
// clang-format on

// ---- Mouse areas: per knob outer up, outer down, then its two inner areas ----
constexpr uint32_t STEP_CLICK = MOUSE_LEFT_SINGLE | MOUSE_DOWN_REPEAT;  // repeats while held

constexpr mouse_area step_up(const vhf_step_area& area) {
    return mouse_child({.box = area.box, .cursor = CURSOR_UP_ARROW, .flags = STEP_CLICK, .callback = area.callback});
}
constexpr mouse_area step_down(const vhf_step_area& area) {
    return mouse_child({.box = area.box, .cursor = CURSOR_DOWN_ARROW, .flags = STEP_CLICK, .callback = area.callback});
}
constexpr mouse_area first_inner(const vhf_radio& radio, vhf_inner_order order) {
    return order == INNER_UP_FIRST ? step_up(radio.inner_up) : step_down(radio.inner_down);
}
constexpr mouse_area second_inner(const vhf_radio& radio, vhf_inner_order order) {
    return order == INNER_UP_FIRST ? step_down(radio.inner_down) : step_up(radio.inner_up);
}

// clang-format off
template <const vhf_radio_panel& PANEL>
constinit mouse_area vhf_mouse_areas[] = {
    mouse_parent(),
    step_up(PANEL.radio1.outer_up),
    step_down(PANEL.radio1.outer_down),
    first_inner(PANEL.radio1, PANEL.inner_order),
    second_inner(PANEL.radio1, PANEL.inner_order),
    step_up(PANEL.radio2.outer_up),
    step_down(PANEL.radio2.outer_down),
    first_inner(PANEL.radio2, PANEL.inner_order),
    second_inner(PANEL.radio2, PANEL.inner_order),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

// ---- The gauge: no hooks, the frame's service handler alone ----
template <const vhf_radio_panel& PANEL>
constexpr gauge_decl vhf_radio_gauge(gauge_decl& self) {
    // clang-format off
    return gauge(self, {
        .name = PANEL.gauge_name,
        .first_element = vhf_elements<PANEL>.face,
        .mouse_areas = vhf_mouse_areas<PANEL>,
    });
    // clang-format on
}

// ---- Update callback: the same for both windows, each on its own source ----
constexpr char FREQUENCY_DIGITS[] = "1%d%d.%d%d";  // the hundreds digit is not stored

// The leading 1, tens and units of megahertz, a point, tenths and hundredths, each nibble
// written as a decimal number and the text read back as a number. A nibble above 9 is
// written as two digits: in one of the last two places it lengthens the fraction, and the
// print rounds it back to two decimals.
double HOST_CALL vhf_frequency_text(string_element* string) {
    uint32_t frequency = string->sources[0].value.word;  // bits 16 and above are ignored
    char text[16];
    static_assert(longest_digit_text(FREQUENCY_DIGITS) < sizeof text, "every nibble 15 still fits");
    wsprintfA(text, FREQUENCY_DIGITS, packed_digit(frequency, 12), packed_digit(frequency, 8),
              packed_digit(frequency, 4), packed_digit(frequency, 0));
    float megahertz = static_cast<float>(read_number(text));
    set_bright(string->header);
    print_number(string->text, "%0.2f", static_cast<double>(megahertz));
    return 0.0;
}

}  // namespace
