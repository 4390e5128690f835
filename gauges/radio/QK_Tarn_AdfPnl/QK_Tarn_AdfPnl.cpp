// ADF control unit: the tuned frequency in kilohertz, one decimal, in the frequency window,
// stepped by six areas around the tune knob. The frequency comes from two host variables:
// the window's own source gives the three middle digits (token variable 16), and a record
// looked up at every pre-update gives the thousands and tenths digits (token variable 18).
// A click only asks the simulation to step the frequency.
#include "frame/gauge.h"
#include "frame/platform.h"
#include "frame/print.h"

namespace {

// ---- Bitmaps ----
enum : int32_t {
    ADF_FACE_BITMAP = 256,
};

// ---- Host variables and key events ----
enum : uint32_t {
    ADF_MIDDLE_DIGITS_VAR = 16,  // BCD: hundreds in bits 8 to 11, tens 4 to 7, units 0 to 3
    ADF_OUTER_DIGITS_VAR = 18,   // thousands in bits 8 to 11, tenths in bits 0 to 3
};

// Left to right along the knob; each up event and the down event below it differ by 18.
enum : uint32_t {
    ADF_TUNE_UP_LEFT = 65648,
    ADF_TUNE_UP_MIDDLE = 65649,
    ADF_TUNE_UP_RIGHT = 65650,
    ADF_TUNE_DOWN_LEFT = 65666,
    ADF_TUNE_DOWN_MIDDLE = 65667,
    ADF_TUNE_DOWN_RIGHT = 65668,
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

// Refreshed at every pre-update; read by adf_frequency_text.
constinit module_var adf_outer_digits_var = {.token_id = ADF_OUTER_DIGITS_VAR};

double HOST_CALL adf_frequency_text(string_element* string);

// ---- Elements, in drawing order ----
extern static_image_decl adf_face;
extern string_decl adf_frequency;

// clang-format off
constinit static_image_decl adf_face = static_image(adf_face, {
    .bitmap_id = ADF_FACE_BITMAP,
    .next = adf_frequency,
});

// The box reaches x = 332, past the right edge of the face; the text starts at its left
// edge, inside the frequency window.
constinit string_decl adf_frequency = string_element_of(adf_frequency, {
    .position = {142, 67},
    .box_width = 190,
    .box_height = 35,
    .source_token = ADF_MIDDLE_DIGITS_VAR,
    .style = FREQUENCY_STYLE,
    .update = adf_frequency_text,
});
// clang-format on

// ---- Mouse areas: three up along the knob's upper half, three down along its lower ----
// Each sends its one key event with the value 0.
constexpr uint32_t STEP_CLICK = MOUSE_LEFT_SINGLE | MOUSE_DOWN_REPEAT;  // repeats while held

// clang-format off
constinit mouse_area adf_mouse_areas[] = {
    mouse_parent(),
    mouse_child({.box = {295, 78, 33, 35}, .cursor = CURSOR_UP_ARROW, .flags = STEP_CLICK, .callback = sends<ADF_TUNE_UP_RIGHT>}),
    mouse_child({.box = {267, 79, 27, 36}, .cursor = CURSOR_UP_ARROW, .flags = STEP_CLICK, .callback = sends<ADF_TUNE_UP_MIDDLE>}),
    mouse_child({.box = {237, 119, 26, 34}, .cursor = CURSOR_DOWN_ARROW, .flags = STEP_CLICK, .callback = sends<ADF_TUNE_DOWN_MIDDLE>}),
    mouse_child({.box = {197, 113, 31, 39}, .cursor = CURSOR_DOWN_ARROW, .flags = STEP_CLICK, .callback = sends<ADF_TUNE_DOWN_LEFT>}),
    mouse_child({.box = {227, 79, 33, 38}, .cursor = CURSOR_UP_ARROW, .flags = STEP_CLICK, .callback = sends<ADF_TUNE_UP_LEFT>}),
    mouse_child({.box = {291, 115, 36, 38}, .cursor = CURSOR_DOWN_ARROW, .flags = STEP_CLICK, .callback = sends<ADF_TUNE_DOWN_RIGHT>}),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

// Runs at every pre-update, whether or not the sound module was found.
void adf_pre_update_lookups() { lookup_var(&adf_outer_digits_var); }

}  // namespace

// ---- The gauge: one lookup at every pre-update ----
// clang-format off
constinit gauge_decl module_gauge = gauge(module_gauge, {
    .name = "QK_Tarn_AdfPnl",
    .first_element = adf_face,
    .mouse_areas = adf_mouse_areas,
    .pre_update_lookups = adf_pre_update_lookups,
});
// clang-format on

namespace {

// ---- Update callback ----
constexpr char FREQUENCY_DIGITS[] = "%d%d%d%d.%d";

// Thousands, hundreds, tens, units, a point and tenths, each nibble written as a decimal
// number and the text read back as a number. A nibble above 9 is written as two digits and
// moves the digits to its left one place up; a frequency below 1000 loses its leading zero.
double HOST_CALL adf_frequency_text(string_element* string) {
    uint32_t middle = string->sources[0].value.word;   // bits 12 and above are ignored
    uint32_t outer = adf_outer_digits_var.value.word;  // as of the latest pre-update
    char text[16];
    static_assert(longest_digit_text(FREQUENCY_DIGITS) < sizeof text, "every nibble 15 still fits");
    wsprintfA(text, FREQUENCY_DIGITS, packed_digit(outer, 8), packed_digit(middle, 8), packed_digit(middle, 4),
              packed_digit(middle, 0), packed_digit(outer, 0));
    float frequency = static_cast<float>(read_number(text));
    set_bright(string->header);
    print_number(string->text, "%0.1f", static_cast<double>(frequency));
    return 0.0;
}

}  // namespace
