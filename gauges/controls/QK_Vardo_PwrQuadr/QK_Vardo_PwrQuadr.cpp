// Power quadrant of a twin: throttles (T), propeller levers (P), mixture levers (M) and a
// pair of small H levers, engine 1's red on the left of each pair, engine 2's green on the
// right. Every lever is a slider drawn from its host variable alone. A click or a drag in
// a lever's strip sends the lever value for the point's height; the lever follows when
// the simulation changes the variable. The H levers only show their variables.
#include "frame/gauge.h"

namespace {

// ---- Bitmaps ----
enum : int32_t {
    QUADRANT_BITMAP = 256,
    THROTTLE1_BITMAP = 4352,
    THROTTLE2_BITMAP = 4608,
    PROPELLER1_BITMAP = 4864,
    PROPELLER2_BITMAP = 5120,
    MIXTURE1_BITMAP = 5376,
    MIXTURE2_BITMAP = 5632,
    H_LEVER1_BITMAP = 5888,
    H_LEVER2_BITMAP = 6144,
};

// ---- Host variables: each slider's vertical source ----
enum : uint32_t {
    THROTTLE1_VAR = 128,
    THROTTLE2_VAR = 163,
    PROPELLER1_VAR = 559,
    PROPELLER2_VAR = 569,
    MIXTURE1_VAR = 560,
    MIXTURE2_VAR = 570,
    H_LEVER1_VAR = 396,
    H_LEVER2_VAR = 435,
};

// ---- Key events: engine 1 takes the lower id of each pair ----
enum : uint32_t {
    THROTTLE1_SET = 65820,
    THROTTLE2_SET = 65821,
    PROPELLER1_SET = 65923,
    PROPELLER2_SET = 65924,
    MIXTURE1_SET = 65919,
    MIXTURE2_SET = 65920,
};

// Pixels per unit of value; negative: the lever moves up as its value grows.
constexpr double THROTTLE_SCALE = -41.0 / 16384;  // 16384 units: 41 pixels up
constexpr double PROPELLER_SCALE = -42.0;
constexpr double MIXTURE_SCALE = -40.0;
constexpr double H_LEVER_SCALE = 15.0;  // moves down

double HOST_CALL horizontal_value(slider_element* slider);
double HOST_CALL vertical_value(slider_element* slider);
double HOST_CALL unmarked_horizontal_value(slider_element* slider);
double HOST_CALL unmarked_vertical_value(slider_element* slider);

// ---- Elements, in drawing order; no lever has a horizontal source, none moves sideways ----
extern static_image_decl quadrant;
extern slider_decl throttle1_lever;
extern slider_decl throttle2_lever;
extern slider_decl propeller1_lever;
extern slider_decl propeller2_lever;
extern slider_decl mixture1_lever;
extern slider_decl mixture2_lever;
extern slider_decl h_lever1;
extern slider_decl h_lever2;

// clang-format off
constinit static_image_decl quadrant = static_image(quadrant, {
    .bitmap_id = QUADRANT_BITMAP,
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .next = throttle1_lever,
});

constinit slider_decl throttle1_lever = slider(throttle1_lever, {
    .bitmap_id = THROTTLE1_BITMAP,
    .position = {60, 47},
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .y_source_token = THROTTLE1_VAR,
    .y_scale = THROTTLE_SCALE,
    .x_update = horizontal_value,
    .y_update = vertical_value,
    .next = throttle2_lever,
});

constinit slider_decl throttle2_lever = slider(throttle2_lever, {
    .bitmap_id = THROTTLE2_BITMAP,
    .position = {75, 47},
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .y_source_token = THROTTLE2_VAR,
    .y_scale = THROTTLE_SCALE,
    .x_update = horizontal_value,
    .y_update = vertical_value,
    .next = propeller1_lever,
});

constinit slider_decl propeller1_lever = slider(propeller1_lever, {
    .bitmap_id = PROPELLER1_BITMAP,
    .position = {20, 78},
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .y_source_token = PROPELLER1_VAR,
    .y_scale = PROPELLER_SCALE,
    .x_update = horizontal_value,
    .y_update = vertical_value,
    .next = propeller2_lever,
});

constinit slider_decl propeller2_lever = slider(propeller2_lever, {
    .bitmap_id = PROPELLER2_BITMAP,
    .position = {40, 76},
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .y_source_token = PROPELLER2_VAR,
    .y_scale = PROPELLER_SCALE,
    .x_update = horizontal_value,
    .y_update = vertical_value,
    .next = mixture1_lever,
});

constinit slider_decl mixture1_lever = slider(mixture1_lever, {
    .bitmap_id = MIXTURE1_BITMAP,
    .position = {52, 143},
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .y_source_token = MIXTURE1_VAR,
    .y_scale = MIXTURE_SCALE,
    .x_update = horizontal_value,
    .y_update = vertical_value,
    .next = mixture2_lever,
});

constinit slider_decl mixture2_lever = slider(mixture2_lever, {
    .bitmap_id = MIXTURE2_BITMAP,
    .position = {84, 143},
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .y_source_token = MIXTURE2_VAR,
    .y_scale = MIXTURE_SCALE,
    .x_update = horizontal_value,
    .y_update = vertical_value,
    .next = h_lever1,
});

constinit slider_decl h_lever1 = slider(h_lever1, {
    .bitmap_id = H_LEVER1_BITMAP,
    .position = {103, 176},
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .y_source_token = H_LEVER1_VAR,
    .y_scale = H_LEVER_SCALE,
    .x_update = unmarked_horizontal_value,
    .y_update = unmarked_vertical_value,
    .next = h_lever2,
});

constinit slider_decl h_lever2 = slider(h_lever2, {
    .bitmap_id = H_LEVER2_BITMAP,
    .position = {112, 177},
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .y_source_token = H_LEVER2_VAR,
    .y_scale = H_LEVER_SCALE,
    .x_update = horizontal_value,
    .y_update = vertical_value,
});
// clang-format on

// ---- Mouse areas: one narrow vertical strip over each settable lever; none on the H levers ----
// Each sends its lever's event with the value for the point's height: set_lever<event, k, base>.
template <uint32_t EVENT, int32_t FACTOR, int32_t BASE>
int HOST_CALL set_lever(pixel_point* point, uint32_t);

constexpr uint32_t LEVER_CLICK = MOUSE_LEFT_SINGLE | MOUSE_LEFT_DRAG;  // click, and each point of a drag

// clang-format off
constinit mouse_area quadrant_mouse_areas[] = {
    mouse_parent(),
    mouse_tooltip("Power Quadrant"),
    mouse_child({.box = {66, 49, 11, 118}, .cursor = CURSOR_HAND, .flags = LEVER_CLICK, .callback = set_lever<THROTTLE1_SET, 139, 118>}),
    mouse_child({.box = {84, 54, 7, 111}, .cursor = CURSOR_HAND, .flags = LEVER_CLICK, .callback = set_lever<THROTTLE2_SET, 147, 111>}),
    mouse_child({.box = {27, 41, 12, 100}, .cursor = CURSOR_HAND, .flags = LEVER_CLICK, .callback = set_lever<PROPELLER1_SET, 100, 100>}),
    mouse_child({.box = {45, 43, 11, 123}, .cursor = CURSOR_HAND, .flags = LEVER_CLICK, .callback = set_lever<PROPELLER2_SET, 123, 123>}),
    // 57 rows high but its base is 55: its lowest row, y = 56, sends -298.
    mouse_child({.box = {59, 128, 7, 57}, .cursor = CURSOR_HAND, .flags = LEVER_CLICK, .callback = set_lever<MIXTURE1_SET, 298, 55>}),
    mouse_child({.box = {91, 129, 9, 57}, .cursor = CURSOR_HAND, .flags = LEVER_CLICK, .callback = set_lever<MIXTURE2_SET, 288, 57>}),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

}  // namespace

// ---- The gauge: no hooks, the frame's service handler alone ----
// clang-format off
constinit gauge_decl module_gauge = gauge(module_gauge, {
    .name = "QK_Vardo_PwrQuadr",
    .first_element = quadrant,
    .mouse_areas = quadrant_mouse_areas,
});
// clang-format on

namespace {

// ---- Update callbacks: each returns its source's value unchanged ----
double HOST_CALL horizontal_value(slider_element* slider) {
    set_bright(slider->header);
    return slider->x_source.value.number;
}

double HOST_CALL vertical_value(slider_element* slider) {
    set_bright(slider->header);
    return slider->y_source.value.number;
}

// Engine 1's H lever alone never marks itself bright. Kept because this gauge has always
// left it so, and the lever is luminous (0x4000): the bright mark is not what lights it at night.
double HOST_CALL unmarked_horizontal_value(slider_element* slider) { return slider->x_source.value.number; }
double HOST_CALL unmarked_vertical_value(slider_element* slider) { return slider->y_source.value.number; }

// ---- Mouse callbacks: the lever value k × (base − y) for the point's height in the strip ----
// 32-bit signed arithmetic, not clamped: any y the host passes, during a drag too, even
// outside the strip. Computed on the unsigned bits so an overflow wraps as the 32-bit
// two's complement int does instead of being undefined.
int32_t lever_value(int32_t factor, int32_t base, int32_t y) {
    uint32_t height = static_cast<uint32_t>(base) - static_cast<uint32_t>(y);
    return static_cast<int32_t>(static_cast<uint32_t>(factor) * height);
}

template <uint32_t EVENT, int32_t FACTOR, int32_t BASE>
int HOST_CALL set_lever(pixel_point* point, uint32_t) {
    trigger_key_event(EVENT, static_cast<uint32_t>(lever_value(FACTOR, BASE, point->y)));
    return 0;
}

}  // namespace
