// Marker beacon lights O, M and I. One picture of all three covers the gauge, chosen by
// the marker state: all dark, O lit, or M lit. No click areas, no state, no key events.
#include "frame/gauge.h"

namespace {

// ---- Bitmaps ----
enum : int32_t {
    MARKER_FACE_BITMAP = 256,
    MARKER_LIGHTS_BITMAP = 4352,  // frames 4352 all dark (24 bits), 4353 O lit, 4354 M lit
};

// ---- Host variable ----
enum : uint32_t {
    MARKER_STATE_VAR = 354,  // 0 no marker, 1 outer, 2 middle
};

double HOST_CALL marker_lights_frame(icon_element* icon);

// ---- Elements, in drawing order ----
extern static_image_decl marker_face;
extern icon_decl marker_lights;

// clang-format off
constinit static_image_decl marker_face = static_image(marker_face, {
    .bitmap_id = MARKER_FACE_BITMAP,
    .next = marker_lights,
});

constinit icon_decl marker_lights = icon(marker_lights, {
    .bitmap_id = MARKER_LIGHTS_BITMAP,
    .position = {0, 0},
    .source_token = MARKER_STATE_VAR,
    .frame_count = 3,
    .update = marker_lights_frame,
});

// ---- Mouse areas: none beyond the parent ----
constinit mouse_area marker_mouse_areas[] = {
    mouse_parent(),
    mouse_end_of_parent(),
    mouse_end_of_list(),
};
// clang-format on

}  // namespace

// ---- The gauge: no hooks, the frame's service handler alone ----
// clang-format off
constinit gauge_decl module_gauge = gauge(module_gauge, {
    .name = "QK_Tarn_OMI",
    .first_element = marker_face,
    .mouse_areas = marker_mouse_areas,
});
// clang-format on

namespace {

// ---- Update callback ----
// The state is the frame, unchanged: a fraction, a negative value or 3 (which no frame
// shows; the I light is never lit) is passed on for the host to draw as it does.
double HOST_CALL marker_lights_frame(icon_element* icon) {
    set_bright(icon->header);
    return icon->source.value.number;
}

}  // namespace
