// Flap and gear control panel: the flap lever in five pictures, binned from its host
// variable, and the gear lever up or down. A click above the flap lever asks for less
// flap, one below it for more, one on the gear lever for its other position. The gauge
// keeps nothing: the pictures follow the host's variables on the next update.
#include "frame/gauge.h"

namespace {

// ---- Bitmaps ----
enum : int32_t {
    PANEL_BITMAP = 256,
    FLAP_LEVER_BITMAP = 4352,  // frames 4352..4356: fully raised to fully lowered
    GEAR_LEVER_BITMAP = 4608,  // frames 4608, 4609: up, down
};

// ---- Host variables: the icons' sources ----
enum : uint32_t {
    FLAP_LEVER_VAR = 328,  // 0 fully raised .. 16384 fully lowered
    GEAR_LEVER_VAR = 331,  // 0 up, 1 down
};

// ---- Key events, each sent with the value 0 ----
enum : uint32_t {
    FLAP_LEVER_DOWN = 65758,  // more flap: the lever's value rises toward 16384
    FLAP_LEVER_UP = 65759,    // less flap: toward 0
    GEAR_LEVER_TOGGLE = 65570,
};

constexpr double FLAP_LEVER_FULL = 16384.0;

double HOST_CALL flap_lever_frame(icon_element* icon);
double HOST_CALL gear_lever_frame(icon_element* icon);

// ---- Elements, in drawing order ----
extern static_image_decl panel;
extern icon_decl flap_lever;
extern icon_decl gear_lever;

// clang-format off
constinit static_image_decl panel = static_image(panel, {
    .bitmap_id = PANEL_BITMAP,
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .next = flap_lever,
});

// All five pictures swing about the stem's right end, (108, 72) in the picture.
constinit icon_decl flap_lever = icon(flap_lever, {
    .bitmap_id = FLAP_LEVER_BITMAP,
    .position = {5, 18},
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .source_token = FLAP_LEVER_VAR,
    .frame_count = 5,
    .update = flap_lever_frame,
    .next = gear_lever,
});

constinit icon_decl gear_lever = icon(gear_lever, {
    .bitmap_id = GEAR_LEVER_BITMAP,
    .position = {170, 50},
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .source_token = GEAR_LEVER_VAR,
    .frame_count = 2,
    .update = gear_lever_frame,
});

// ---- Mouse areas: rows 67 to 74 between the two flap areas belong to neither ----
// Each area sends its one event; the lever moves when the host says so. The area below the
// lever raises its value and shows the up arrow; the one above, the down arrow.
constinit mouse_area controls_mouse_areas[] = {
    mouse_parent(),
    mouse_tooltip("Flap and gear panel"),
    mouse_child({.box = {19, 75, 102, 66}, .cursor = CURSOR_UP_ARROW, .flags = MOUSE_LEFT_SINGLE, .callback = sends<FLAP_LEVER_DOWN>}),
    mouse_child({.box = {19, 1, 104, 66}, .cursor = CURSOR_DOWN_ARROW, .flags = MOUSE_LEFT_SINGLE, .callback = sends<FLAP_LEVER_UP>}),
    mouse_child({.box = {173, 47, 55, 77}, .cursor = CURSOR_HAND, .flags = MOUSE_LEFT_SINGLE, .callback = sends<GEAR_LEVER_TOGGLE>}),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

}  // namespace

// ---- The gauge ----
// clang-format off
constinit gauge_decl module_gauge = gauge(module_gauge, {
    .name = "QK_Vardo_ctrls",
    .first_element = panel,
    .mouse_areas = controls_mouse_areas,
});
// clang-format on

namespace {

// ---- Update callbacks ----

// Strict tests against three, two and one fifth of full travel; there is none at four
// fifths, so only full travel itself shows the fully lowered picture, and every other
// value above three fifths (beyond full travel too) shows frame 3. A value that is not
// a number fails every test and shows frame 0.
double HOST_CALL flap_lever_frame(icon_element* icon) {
    set_bright(icon->header);
    const double v = icon->source.value.number;
    if (v == FLAP_LEVER_FULL) return 4.0;
    if (v > FLAP_LEVER_FULL * 3 / 5) return 3.0;
    if (v > FLAP_LEVER_FULL * 2 / 5) return 2.0;
    if (v > FLAP_LEVER_FULL / 5) return 1.0;
    return 0.0;
}

// The host's value as it stands: 0 up, 1 down.
double HOST_CALL gear_lever_frame(icon_element* icon) {
    set_bright(icon->header);
    return icon->source.value.number;
}

}  // namespace
