// Autopilot control panel: six mode lights (four buttons, two hold knobs), the altitude,
// vertical-speed and heading settings in three windows, and twelve control areas that
// each send one key event. Everything lives in the host: the gauge keeps nothing and
// changes nothing itself, so lights and windows follow the host's variables alone.
#include "frame/gauge.h"
#include "frame/print.h"

namespace {

// ---- Bitmaps: each light has two frames, unlit at the base id and lit after it ----
enum : int32_t {
    AP_FACE_BITMAP = 6144,
    AP_MASTER_BUTTON_BITMAP = 4352,
    AP_ALT_BUTTON_BITMAP = 4608,
    AP_NAV_BUTTON_BITMAP = 4864,
    AP_APP_BUTTON_BITMAP = 5120,
    AP_VS_HOLD_KNOB_BITMAP = 5632,
    AP_HDG_HOLD_KNOB_BITMAP = 5888,
};

// ---- Host variables, read by the host as the elements' sources ----
enum : uint32_t {
    AP_MASTER_VAR = 103,    // autopilot on: A/P button lit
    AP_ALT_HOLD_VAR = 108,  // altitude hold on: ALT button lit
    AP_NAV_VAR = 105,       // NAV mode on: NAV button lit
    AP_APP_VAR = 112,       // approach mode on: APP button lit
    AP_VS_HOLD_VAR = 119,   // vertical-speed hold on: VS HOLD knob lit
    AP_HDG_HOLD_VAR = 106,  // heading hold on: HDG HOLD knob lit
    AP_ALT_SETTING_VAR = 109,
    AP_VS_SETTING_VAR = 120,
    AP_HDG_SETTING_VAR = 107,
};

// ---- Key events, one per control, all sent with value 0 ----
enum : uint32_t {
    AP_MASTER_BUTTON_EVENT = 65580,
    AP_ALT_BUTTON_EVENT = 65799,
    AP_NAV_BUTTON_EVENT = 65729,
    AP_APP_BUTTON_EVENT = 65724,
    AP_VS_HOLD_KNOB_EVENT = 65890,
    AP_WHEEL_UP_EVENT = 65894,
    AP_WHEEL_DOWN_EVENT = 65895,
    AP_ALT_SET_UP_EVENT = 65892,
    AP_ALT_SET_DOWN_EVENT = 65893,
    AP_HDG_UP_EVENT = 65879,
    AP_HDG_DOWN_EVENT = 65880,
    AP_HDG_HOLD_KNOB_EVENT = 65725,
};

constexpr uint32_t WINDOW_COLOR = 0x000000;  // back and highlight
constexpr int32_t SETTING_BOX_HEIGHT = 24;

// clang-format off
constexpr string_style SETTING_STYLE = {
    .fore_color = 0x0080FF,  // orange (0x00BBGGRR)
    .back_color = WINDOW_COLOR,
    .highlight_color = WINDOW_COLOR,
    .font_face = "Quartz",
    .font_weight = 100,
};
// clang-format on

// How each window prints its setting: rounded to a whole number and padded with zeros to
// five, four and three characters, a minus sign counting toward the width.
constexpr char ALT_SETTING_FORMAT[] = "%05.0f";
constexpr char VS_SETTING_FORMAT[] = "%04.0f";
constexpr char HDG_SETTING_FORMAT[] = "%03.0f";

double HOST_CALL light_frame(icon_element* icon);
template <const char* FORMAT>
double HOST_CALL setting_text(string_element* string);

// ---- Elements, in drawing order ----
extern static_image_decl ap_face;
extern icon_decl ap_master_lamp;
extern icon_decl ap_alt_lamp;
extern icon_decl ap_nav_lamp;
extern icon_decl ap_app_lamp;
extern icon_decl ap_vs_hold_lamp;
extern icon_decl ap_hdg_hold_lamp;
extern string_decl ap_alt_window;
extern string_decl ap_vs_window;
extern string_decl ap_hdg_window;

// clang-format off
constinit static_image_decl ap_face = static_image(ap_face, {
    .bitmap_id = AP_FACE_BITMAP,
    .next = ap_master_lamp,
});

// The four buttons, A/P and ALT above NAV and APP.
constinit icon_decl ap_master_lamp = icon(ap_master_lamp, {
    .bitmap_id = AP_MASTER_BUTTON_BITMAP,
    .position = {181, 68},
    .source_token = AP_MASTER_VAR,
    .frame_count = 2,
    .update = light_frame,
    .next = ap_alt_lamp,
});

constinit icon_decl ap_alt_lamp = icon(ap_alt_lamp, {
    .bitmap_id = AP_ALT_BUTTON_BITMAP,
    .position = {208, 68},
    .source_token = AP_ALT_HOLD_VAR,
    .frame_count = 2,
    .update = light_frame,
    .next = ap_nav_lamp,
});

constinit icon_decl ap_nav_lamp = icon(ap_nav_lamp, {
    .bitmap_id = AP_NAV_BUTTON_BITMAP,
    .position = {181, 88},
    .source_token = AP_NAV_VAR,
    .frame_count = 2,
    .update = light_frame,
    .next = ap_app_lamp,
});

constinit icon_decl ap_app_lamp = icon(ap_app_lamp, {
    .bitmap_id = AP_APP_BUTTON_BITMAP,
    .position = {208, 88},
    .source_token = AP_APP_VAR,
    .frame_count = 2,
    .update = light_frame,
    .next = ap_vs_hold_lamp,
});

// The two hold knobs, under the VS and the HDG window.
constinit icon_decl ap_vs_hold_lamp = icon(ap_vs_hold_lamp, {
    .bitmap_id = AP_VS_HOLD_KNOB_BITMAP,
    .position = {63, 81},
    .source_token = AP_VS_HOLD_VAR,
    .frame_count = 2,
    .update = light_frame,
    .next = ap_hdg_hold_lamp,
});

constinit icon_decl ap_hdg_hold_lamp = icon(ap_hdg_hold_lamp, {
    .bitmap_id = AP_HDG_HOLD_KNOB_BITMAP,
    .position = {249, 84},
    .source_token = AP_HDG_HOLD_VAR,
    .frame_count = 2,
    .update = light_frame,
    .next = ap_alt_window,
});

// Every box ends at x = 302, two pixels past the face; the text starts at the box's
// left edge, inside its window.
constinit string_decl ap_alt_window = string_element_of(ap_alt_window, {
    .position = {114, 61},
    .box_width = 188,
    .box_height = SETTING_BOX_HEIGHT,
    .source_token = AP_ALT_SETTING_VAR,
    .style = SETTING_STYLE,
    .update = setting_text<ALT_SETTING_FORMAT>,
    .next = ap_vs_window,
});

constinit string_decl ap_vs_window = string_element_of(ap_vs_window, {
    .position = {60, 61},
    .box_width = 242,
    .box_height = SETTING_BOX_HEIGHT,
    .source_token = AP_VS_SETTING_VAR,
    .style = SETTING_STYLE,
    .update = setting_text<VS_SETTING_FORMAT>,
    .next = ap_hdg_window,
});

constinit string_decl ap_hdg_window = string_element_of(ap_hdg_window, {
    .position = {250, 66},
    .box_width = 52,
    .box_height = SETTING_BOX_HEIGHT,
    .source_token = AP_HDG_SETTING_VAR,
    .style = SETTING_STYLE,
    .update = setting_text<HDG_SETTING_FORMAT>,
});
// clang-format on

// ---- Mouse areas: buttons and hold knobs take a click, the stepping areas repeat ----
// Each sends its one key event with the value 0.
constexpr uint32_t PUSH_CLICK = MOUSE_LEFT_SINGLE;
constexpr uint32_t STEP_CLICK = MOUSE_LEFT_SINGLE | MOUSE_DOWN_REPEAT;  // repeats while held

// The HDG HOLD area overlaps the HDG - area (x 258 to 261) and the HDG + area (x 266 to
// 271) and comes after both in the list; which of two overlapping areas a click reaches
// is the host's rule, so the order is kept as it is.
// clang-format off
constinit mouse_area ap_mouse_areas[] = {
    mouse_parent(),
    mouse_tooltip("Autopilot "),  // the trailing blank is the gauge's own
    mouse_child({.box = {182, 58, 23, 26}, .cursor = CURSOR_HAND, .flags = PUSH_CLICK, .callback = sends<AP_MASTER_BUTTON_EVENT>}),
    mouse_child({.box = {209, 58, 25, 29}, .cursor = CURSOR_HAND, .flags = PUSH_CLICK, .callback = sends<AP_ALT_BUTTON_EVENT>}),
    mouse_child({.box = {182, 89, 22, 32}, .cursor = CURSOR_HAND, .flags = PUSH_CLICK, .callback = sends<AP_NAV_BUTTON_EVENT>}),
    mouse_child({.box = {211, 88, 19, 33}, .cursor = CURSOR_HAND, .flags = PUSH_CLICK, .callback = sends<AP_APP_BUTTON_EVENT>}),
    mouse_child({.box = {136, 75, 17, 56}, .cursor = CURSOR_UP_ARROW, .flags = STEP_CLICK, .callback = sends<AP_ALT_SET_UP_EVENT>}),
    mouse_child({.box = {266, 79, 22, 43}, .cursor = CURSOR_UP_ARROW, .flags = STEP_CLICK, .callback = sends<AP_HDG_UP_EVENT>}),
    mouse_child({.box = {242, 77, 20, 53}, .cursor = CURSOR_DOWN_ARROW, .flags = STEP_CLICK, .callback = sends<AP_HDG_DOWN_EVENT>}),
    mouse_child({.box = {258, 85, 14, 53}, .cursor = CURSOR_HAND, .flags = PUSH_CLICK, .callback = sends<AP_HDG_HOLD_KNOB_EVENT>}),
    mouse_child({.box = {111, 64, 21, 55}, .cursor = CURSOR_DOWN_ARROW, .flags = STEP_CLICK, .callback = sends<AP_ALT_SET_DOWN_EVENT>}),
    mouse_child({.box = {24, 37, 21, 43}, .cursor = CURSOR_DOWN_ARROW, .flags = STEP_CLICK, .callback = sends<AP_WHEEL_DOWN_EVENT>}),
    mouse_child({.box = {21, 81, 24, 39}, .cursor = CURSOR_UP_ARROW, .flags = STEP_CLICK, .callback = sends<AP_WHEEL_UP_EVENT>}),
    mouse_child({.box = {64, 81, 24, 23}, .cursor = CURSOR_HAND, .flags = PUSH_CLICK, .callback = sends<AP_VS_HOLD_KNOB_EVENT>}),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

}  // namespace

// ---- The gauge: no hooks, the frame's service handler alone ----
// clang-format off
constinit gauge_decl module_gauge = gauge(module_gauge, {
    .name = "QK_Tarn_AP_Pnl",
    .first_element = ap_face,
    .mouse_areas = ap_mouse_areas,
});
// clang-format on

namespace {

// ---- Update callbacks: one for the six lights, one for the three windows ----

// A light shows its variable as the frame, unchanged: 0 unlit, 1 lit.
double HOST_CALL light_frame(icon_element* icon) {
    set_bright(icon->header);
    return icon->source.value.number;
}

// A setting is held in single precision before it is printed with FORMAT (16777217 shows
// 16777216).
template <const char* FORMAT>
double HOST_CALL setting_text(string_element* string) {
    float setting = static_cast<float>(string->sources[0].value.number);
    set_bright(string->header);
    print_number(string->text, FORMAT, static_cast<double>(setting));
    return 0.0;
}

}  // namespace
