// Magneto switch panel of a twin: one four-position rotary switch per engine.
// Clicking a position label sends that engine's magneto event and turns the knob to it.
// The knobs show the last position clicked here, never the simulation's own state,
// and start at BOTH from the first pre-draw on.
#include "frame/gauge.h"

namespace {

// ---- Bitmaps ----
enum : int32_t {
    PANEL_FACE_BITMAP = 5376,
    MAGNETO1_KNOB_BITMAP = 4352,  // frames 4352..4355: OFF, RT, LF, BOTH
    MAGNETO2_KNOB_BITMAP = 4608,  // frames 4608..4611
};

// ---- Key events, each sent with value 0: one per position of each switch ----
enum : uint32_t {
    MAGNETO1_OFF_EVENT = 65927,
    MAGNETO1_RIGHT_EVENT = 65928,
    MAGNETO1_LEFT_EVENT = 65929,
    MAGNETO1_BOTH_EVENT = 65930,
    MAGNETO2_OFF_EVENT = 65933,
    MAGNETO2_RIGHT_EVENT = 65934,
    MAGNETO2_LEFT_EVENT = 65935,
    MAGNETO2_BOTH_EVENT = 65936,
};

// ---- Switch positions: each equals the knob frame that shows it ----
enum : int32_t { MAGNETO_OFF = 0, MAGNETO_RIGHT = 1, MAGNETO_LEFT = 2, MAGNETO_BOTH = 3 };

constinit int32_t magneto1_position = MAGNETO_OFF;
constinit int32_t magneto2_position = MAGNETO_OFF;

template <int32_t& POSITION>
double HOST_CALL knob_frame(icon_element* icon);

// ---- Elements, in drawing order ----
extern static_image_decl panel_face;
extern icon_decl magneto1_knob;
extern icon_decl magneto2_knob;

// clang-format off
constinit static_image_decl panel_face = static_image(panel_face, {
    .bitmap_id = PANEL_FACE_BITMAP,
    .next = magneto1_knob,
});

// No source: each knob shows the position last clicked here. Knob centre (98, 70): the
// labels of switch 1 stand around it.
constinit icon_decl magneto1_knob = icon(magneto1_knob, {
    .bitmap_id = MAGNETO1_KNOB_BITMAP,
    .position = {38, 10},
    .frame_count = 4,
    .update = knob_frame<magneto1_position>,
    .next = magneto2_knob,
});

// Knob centre (243, 70).
constinit icon_decl magneto2_knob = icon(magneto2_knob, {
    .bitmap_id = MAGNETO2_KNOB_BITMAP,
    .position = {183, 10},
    .frame_count = 4,
    .update = knob_frame<magneto2_position>,
});
// clang-format on

// ---- Mouse areas: one per position label ----
// Each sends its switch's event for the position and turns the knob to it.
template <uint32_t EVENT, int32_t& POSITION, int32_t VALUE>
int HOST_CALL select_position(pixel_point*, uint32_t);

// clang-format off
constinit mouse_area magnetos_mouse_areas[] = {
    mouse_parent(),
    mouse_tooltip("Magnetos"),
    mouse_child({.box = {3, 52, 43, 38}, .cursor = CURSOR_HAND, .flags = MOUSE_LEFT_SINGLE,
                 .callback = select_position<MAGNETO1_OFF_EVENT, magneto1_position, MAGNETO_OFF>}),
    mouse_child({.box = {28, 1, 38, 30}, .cursor = CURSOR_HAND, .flags = MOUSE_LEFT_SINGLE,
                 .callback = select_position<MAGNETO1_RIGHT_EVENT, magneto1_position, MAGNETO_RIGHT>}),
    mouse_child({.box = {78, 0, 39, 30}, .cursor = CURSOR_HAND, .flags = MOUSE_LEFT_SINGLE,
                 .callback = select_position<MAGNETO1_LEFT_EVENT, magneto1_position, MAGNETO_LEFT>}),
    mouse_child({.box = {125, 1, 46, 29}, .cursor = CURSOR_HAND, .flags = MOUSE_LEFT_SINGLE,
                 .callback = select_position<MAGNETO1_BOTH_EVENT, magneto1_position, MAGNETO_BOTH>}),
    mouse_child({.box = {155, 56, 33, 53}, .cursor = CURSOR_HAND, .flags = MOUSE_LEFT_SINGLE,
                 .callback = select_position<MAGNETO2_OFF_EVENT, magneto2_position, MAGNETO_OFF>}),
    mouse_child({.box = {186, 0, 29, 32}, .cursor = CURSOR_HAND, .flags = MOUSE_LEFT_SINGLE,
                 .callback = select_position<MAGNETO2_RIGHT_EVENT, magneto2_position, MAGNETO_RIGHT>}),
    mouse_child({.box = {226, 0, 34, 32}, .cursor = CURSOR_HAND, .flags = MOUSE_LEFT_SINGLE,
                 .callback = select_position<MAGNETO2_LEFT_EVENT, magneto2_position, MAGNETO_LEFT>}),
    mouse_child({.box = {267, 1, 50, 34}, .cursor = CURSOR_HAND, .flags = MOUSE_LEFT_SINGLE,
                 .callback = select_position<MAGNETO2_BOTH_EVENT, magneto2_position, MAGNETO_BOTH>}),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

void magnetos_first_draw();

}  // namespace

// ---- The gauge: the knobs' initial positions at the first pre-draw ----
// clang-format off
constinit gauge_decl module_gauge = gauge(module_gauge, {
    .name = "QK_Tarn_Magnetos2",
    .first_element = panel_face,
    .mouse_areas = magnetos_mouse_areas,
    .first_draw_assignments = magnetos_first_draw,
});
// clang-format on

namespace {

// Both knobs start at BOTH; nothing is sent to the simulation for it.
void magnetos_first_draw() {
    magneto1_position = MAGNETO_BOTH;
    magneto2_position = MAGNETO_BOTH;
}

// ---- Update callback: the knob shows the position its switch holds ----
template <int32_t& POSITION>
double HOST_CALL knob_frame(icon_element* icon) {
    set_bright(icon->header);
    return static_cast<double>(POSITION);
}

// ---- Mouse callback: the event goes out even when the knob already shows the position ----
template <uint32_t EVENT, int32_t& POSITION, int32_t VALUE>
int HOST_CALL select_position(pixel_point*, uint32_t) {
    trigger_key_event(EVENT, 0);
    POSITION = VALUE;
    return 0;
}

}  // namespace
