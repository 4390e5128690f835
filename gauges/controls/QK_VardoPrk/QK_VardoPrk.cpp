// Parking brake handle: the T-handle pushed in or pulled out, from the host's parking
// brake variable. A click anywhere on the handle sends the parking brake event, which
// sets the brake when it is released and releases it when it is set. The gauge keeps
// nothing: the handle follows the host's variable on the next update.
#include "frame/gauge.h"

namespace {

// ---- Bitmaps ----
enum : int32_t {
    HOUSING_BITMAP = 256,
    HANDLE_BITMAP = 4352,  // frames 4352, 4353: pushed in (released), pulled out (set)
};

// ---- Host variable and key event ----
enum : uint32_t {
    PARKING_BRAKE_VAR = 323,  // 0 released, 1 set
};

enum : uint32_t {
    PARKING_BRAKE_TOGGLE = 65752,  // the same event in either position
};

double HOST_CALL parking_brake_frame(icon_element* icon);

// ---- Elements, in drawing order ----
extern static_image_decl housing;
extern icon_decl handle;

// clang-format off
constinit static_image_decl housing = static_image(housing, {
    .bitmap_id = HOUSING_BITMAP,
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .next = handle,
});

constinit icon_decl handle = icon(handle, {
    .bitmap_id = HANDLE_BITMAP,
    .position = {0, 0},
    .image_flags = IMAGE_FLAGS_LUMINOUS,
    .source_token = PARKING_BRAKE_VAR,
    .frame_count = 2,
    .update = parking_brake_frame,
});

// ---- Mouse areas: the whole handle but for a margin of 5 columns left, 1 right, 2 rows top and bottom ----
// The event goes out whichever way the handle stands.
constinit mouse_area parking_brake_mouse_areas[] = {
    mouse_parent(),
    mouse_tooltip("Parking Brake"),
    mouse_child({.box = {5, 2, 74, 76}, .cursor = CURSOR_HAND, .flags = MOUSE_LEFT_SINGLE, .callback = sends<PARKING_BRAKE_TOGGLE>}),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

}  // namespace

// ---- The gauge ----
// clang-format off
constinit gauge_decl module_gauge = gauge(module_gauge, {
    .name = "QK_VardoPrk",
    .first_element = housing,
    .mouse_areas = parking_brake_mouse_areas,
});
// clang-format on

namespace {

// ---- Update callback: the host's value as it stands, 0 in, 1 out ----
double HOST_CALL parking_brake_frame(icon_element* icon) {
    set_bright(icon->header);
    return icon->source.value.number;
}

}  // namespace
