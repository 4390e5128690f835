// Transponder face: the four digits of the code (token variable 38, packed decimal) in four
// windows, each stepped up or down by a click on the right or left half of its knob.
// The gauge keeps nothing: a click only asks the simulation to change one digit, and the
// windows are redrawn from the host's variable on every update.
#include "frame/gauge.h"
#include "frame/platform.h"
#include "frame/print.h"

#include <cmath>

namespace {

// ---- Bitmaps ----
enum : int32_t {
    TRANSPONDER_FACE_BITMAP = 256,
};

// ---- Host variable and key events ----
enum : uint32_t {
    TRANSPONDER_CODE_VAR = 38,  // four BCD digits in the low 16 bits, thousands highest
};

enum : uint32_t {
    TRANSPONDER_THOUSANDS_UP = 65651,
    TRANSPONDER_HUNDREDS_UP = 65652,
    TRANSPONDER_TENS_UP = 65653,
    TRANSPONDER_UNITS_UP = 65654,
    TRANSPONDER_THOUSANDS_DOWN = 66455,
    TRANSPONDER_HUNDREDS_DOWN = 66456,
    TRANSPONDER_TENS_DOWN = 66457,
    TRANSPONDER_UNITS_DOWN = 66458,
};

constexpr uint32_t WINDOW_COLOR = 0x000000;  // back and highlight

// White on the black window; the thousands digit alone is drawn at weight 500.
constexpr string_style digit_style(uint32_t weight) {
    return {
        .fore_color = 0xFFFFFF,
        .back_color = WINDOW_COLOR,
        .highlight_color = WINDOW_COLOR,
        .font_face = "Times New Roman",
        .font_weight = weight,
    };
}

// The decimal place of the code a window shows, as the divisor that brings it to the units.
enum : int { THOUSANDS_PLACE = 1000, HUNDREDS_PLACE = 100, TENS_PLACE = 10, UNITS_PLACE = 1 };

template <int PLACE>
double HOST_CALL digit_text(string_element* string);

// ---- Elements, in drawing order ----
extern static_image_decl transponder_face;
extern string_decl transponder_thousands;
extern string_decl transponder_hundreds;
extern string_decl transponder_tens;
extern string_decl transponder_units;

// clang-format off
constinit static_image_decl transponder_face = static_image(transponder_face, {
    .bitmap_id = TRANSPONDER_FACE_BITMAP,
    .next = transponder_thousands,
});

// Every box ends at x = 500, two pixels past the face; each digit is drawn from the box's
// left edge, which lies over its window.
constinit string_decl transponder_thousands = string_element_of(transponder_thousands, {
    .position = {194, 50},
    .box_width = 306,
    .box_height = 34,
    .source_token = TRANSPONDER_CODE_VAR,
    .style = digit_style(500),
    .update = digit_text<THOUSANDS_PLACE>,
    .next = transponder_hundreds,
});

constinit string_decl transponder_hundreds = string_element_of(transponder_hundreds, {
    .position = {271, 50},
    .box_width = 229,
    .box_height = 34,
    .source_token = TRANSPONDER_CODE_VAR,
    .style = digit_style(400),
    .update = digit_text<HUNDREDS_PLACE>,
    .next = transponder_tens,
});

constinit string_decl transponder_tens = string_element_of(transponder_tens, {
    .position = {350, 50},
    .box_width = 150,
    .box_height = 34,
    .source_token = TRANSPONDER_CODE_VAR,
    .style = digit_style(400),
    .update = digit_text<TENS_PLACE>,
    .next = transponder_units,
});

constinit string_decl transponder_units = string_element_of(transponder_units, {
    .position = {427, 50},
    .box_width = 73,
    .box_height = 34,
    .source_token = TRANSPONDER_CODE_VAR,
    .style = digit_style(400),
    .update = digit_text<UNITS_PLACE>,
});
// clang-format on

// ---- Mouse areas: the down area on each knob's left half, the up area on its right ----
// Each sends its one key event with the value 0.
constexpr uint32_t STEP_CLICK = MOUSE_LEFT_SINGLE | MOUSE_DOWN_REPEAT;  // repeats while held

// clang-format off
constinit mouse_area transponder_mouse_areas[] = {
    mouse_parent(),
    mouse_child({.box = {358, 77, 23, 45}, .cursor = CURSOR_UP_ARROW, .flags = STEP_CLICK, .callback = sends<TRANSPONDER_TENS_UP>}),
    mouse_child({.box = {327, 75, 25, 48}, .cursor = CURSOR_DOWN_ARROW, .flags = STEP_CLICK, .callback = sends<TRANSPONDER_TENS_DOWN>}),
    mouse_child({.box = {199, 76, 24, 48}, .cursor = CURSOR_UP_ARROW, .flags = STEP_CLICK, .callback = sends<TRANSPONDER_THOUSANDS_UP>}),
    mouse_child({.box = {163, 75, 30, 50}, .cursor = CURSOR_DOWN_ARROW, .flags = STEP_CLICK, .callback = sends<TRANSPONDER_THOUSANDS_DOWN>}),
    mouse_child({.box = {278, 71, 26, 49}, .cursor = CURSOR_UP_ARROW, .flags = STEP_CLICK, .callback = sends<TRANSPONDER_HUNDREDS_UP>}),
    mouse_child({.box = {246, 70, 28, 54}, .cursor = CURSOR_DOWN_ARROW, .flags = STEP_CLICK, .callback = sends<TRANSPONDER_HUNDREDS_DOWN>}),
    mouse_child({.box = {438, 74, 25, 45}, .cursor = CURSOR_UP_ARROW, .flags = STEP_CLICK, .callback = sends<TRANSPONDER_UNITS_UP>}),
    mouse_child({.box = {406, 73, 26, 51}, .cursor = CURSOR_DOWN_ARROW, .flags = STEP_CLICK, .callback = sends<TRANSPONDER_UNITS_DOWN>}),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

}  // namespace

// ---- The gauge: no hooks, the frame's service handler alone ----
// clang-format off
constinit gauge_decl module_gauge = gauge(module_gauge, {
    .name = "QK_Quill_Transponder",
    .first_element = transponder_face,
    .mouse_areas = transponder_mouse_areas,
});
// clang-format on

namespace {

// ---- Update callback: one for the four windows, each its own decimal place ----

// One window's digit: the code's four nibbles written as decimal numbers, read back as a
// number, and the decimal place PLACE taken from it (the remainder by 10 x PLACE, divided
// by PLACE; for the units a division by 1 that changes nothing). A nibble above 9 is
// written as two digits, so its window shows a decimal place of the longer number.
template <int PLACE>
double HOST_CALL digit_text(string_element* string) {
    constexpr double modulus = 10.0 * PLACE;
    constexpr double divisor = PLACE;
    uint32_t code = string->sources[0].value.word;  // bits 16 and above are ignored
    char text[16];
    wsprintfA(text, "%d%d%d%d", packed_digit(code, 12), packed_digit(code, 8), packed_digit(code, 4),
              packed_digit(code, 0));
    float number = static_cast<float>(read_number(text));
    set_bright(string->header);
    float place = static_cast<float>(std::fmod(static_cast<double>(number), modulus) / divisor);
    print_number(string->text, "%0.0f", static_cast<double>(std::trunc(place)));
    return 0.0;
}

}  // namespace
