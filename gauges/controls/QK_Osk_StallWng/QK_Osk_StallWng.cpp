// Stall warning light: a small lens lettered STALL that lights red while the host's
// stall warning is set. No click areas, no tooltip, nothing kept.
#include "frame/gauge.h"

namespace {

// ---- Bitmaps: the light's icon takes the background's own id as its first frame ----
enum : int32_t {
    UNLIT_LIGHT_BITMAP = 256,  // frame 0 draws it again over itself; frame 1 is 257, lit
};

// ---- Host variable: the icon's source ----
enum : uint32_t {
    STALL_WARNING_VAR = 67,  // 0 off, 1 on
};

double HOST_CALL stall_light_frame(icon_element* icon);

// ---- Elements, in drawing order ----
extern static_image_decl unlit_light;
extern icon_decl stall_light;

// clang-format off
constinit static_image_decl unlit_light = static_image(unlit_light, {
    .bitmap_id = UNLIT_LIGHT_BITMAP,
    .next = stall_light,
});

constinit icon_decl stall_light = icon(stall_light, {
    .bitmap_id = UNLIT_LIGHT_BITMAP,
    .position = {0, 0},
    .source_token = STALL_WARNING_VAR,
    .frame_count = 2,
    .update = stall_light_frame,
});

// ---- Mouse areas: none that take clicks ----
constinit mouse_area stall_light_mouse_areas[] = {
    mouse_parent(),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

}  // namespace

// ---- The gauge ----
// clang-format off
constinit gauge_decl module_gauge = gauge(module_gauge, {
    .name = "QK_Osk_StallWng",
    .first_element = unlit_light,
    .mouse_areas = stall_light_mouse_areas,
});
// clang-format on

namespace {

// ---- Update callback: the host's value as it stands, 0 unlit, 1 lit ----
double HOST_CALL stall_light_frame(icon_element* icon) {
    set_bright(icon->header);
    return icon->source.value.number;
}

}  // namespace
