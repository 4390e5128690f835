// What every gauge module declares the same way. A gauge file defines `module_gauge`
// and its elements with the helpers below; the frame supplies Linkage, ImportTable,
// the service handler and the library entry. `module_gauge` is the one name of a gauge
// file the frame reaches: everything else in it is the file's own (an unnamed namespace).
//
// Each element is declared as a bundle: the host record first, then the element's own
// empty failure list and next-element list, which the record points into. The helpers
// take the bundle being declared so that those addresses are fixed at compile time.
#pragma once

#include "frame/host.h"

// Image flags every element is declared with: transparency, erase, bilinear colour.
inline constexpr uint32_t IMAGE_FLAGS_PLAIN = IMAGE_TRANSPARENT | IMAGE_ERASE | IMAGE_BILINEAR_COLOR;
inline constexpr uint32_t IMAGE_FLAGS_LUMINOUS = IMAGE_FLAGS_PLAIN | IMAGE_LUMINOUS;

// ---- Element bundles ----

// Aligned for a pointer, wherever a bundle lies (alone or beside others in one record): the
// host records are packed to 4 bytes, so natively only this keeps the header's pointers at
// 8-byte addresses, where the bench reads them. The 32-bit build is unchanged (4 bytes).
template <typename Record>
struct alignas(alignof(void*)) element_decl {
    Record record;
    failure_record failures;  // empty: one all-zero terminating record
    next_list next;
};

using static_image_decl = element_decl<static_image_element>;
using needle_decl = element_decl<needle_element>;
using string_decl = element_decl<string_element>;
using slider_decl = element_decl<slider_element>;
using icon_decl = element_decl<icon_element>;

// The element that follows in the chain, or none for the last one.
struct element_ref {
    element_header* header = nullptr;
    constexpr element_ref() = default;
    template <typename Record>
    constexpr element_ref(element_decl<Record>& decl) : header(&decl.record.header) {}
};

struct gauge_decl {
    gauge_header record;
    element_header* first_element;     // the one-word variable the header's element list names
    void (*pre_update_lookups)();      // calls lookup_var on the gauge's own records, or null
    void (*first_draw_assignments)();  // the gauge's one-time initial values, or null
};

// The module's one gauge; every gauge file defines it.
extern gauge_decl module_gauge;

namespace frame::detail {
template <typename Record>
constexpr element_header common(element_decl<Record>& self, element_kind kind, int32_t bitmap_id, pixel_point position,
                                pixel_point pivot, element_ref next, uint32_t image_flags) {
    return {
        .kind = kind,
        .bitmap_id = bitmap_id,
        .position = position,
        .pivot = pivot,
        .gauge = &module_gauge.record,
        .previous = nullptr,
        .next = next.header ? &self.next : nullptr,
        .failures = &self.failures,
        .image_flags = image_flags,
    };
}

template <typename Record>
constexpr element_decl<Record> bundle(Record record, element_ref next) {
    return {.record = record, .failures = {}, .next = {.next = next.header, .end = nullptr}};
}
}  // namespace frame::detail

// ---- Static image ----

struct static_image_fields {
    int32_t bitmap_id;
    pixel_point position = {};
    uint32_t image_flags = IMAGE_FLAGS_PLAIN;
    element_ref next = {};
};

constexpr static_image_decl static_image(static_image_decl& self, static_image_fields fields) {
    return frame::detail::bundle(
        static_image_element{.header = frame::detail::common(self, ELEMENT_STATIC_IMAGE, fields.bitmap_id,
                                                             fields.position, {}, fields.next, fields.image_flags)},
        fields.next);
}

// ---- Needle ----

struct needle_fields {
    int32_t bitmap_id;
    pixel_point position;  // the point on the face about which the needle turns
    pixel_point pivot;     // the point of the needle bitmap that lies there
    uint32_t image_flags = IMAGE_FLAGS_PLAIN;
    uint32_t source_token = 0;
    nonlinearity_row* table = nullptr;
    uint32_t table_rows = 0;
    needle_update_fn update = nullptr;
    element_ref next = {};
};

constexpr needle_decl needle(needle_decl& self, needle_fields fields) {
    return frame::detail::bundle(
        needle_element{
            .header = frame::detail::common(self, ELEMENT_NEEDLE, fields.bitmap_id, fields.position, fields.pivot,
                                            fields.next, fields.image_flags),
            .source = {.token_id = fields.source_token},
            .table = fields.table,
            .table_rows = fields.table_rows,
            .max_degrees_per_tick = 0,
            .update = fields.update,
        },
        fields.next);
}

// ---- String ----

inline constexpr uint8_t STRING_CHAR_SET = 1;
inline constexpr uint32_t STRING_AFTER_CHAR_SET_2 = 0x4240;  // low 16 bits: buffer capacity

struct font_name {
    char text[32] = {};
    template <std::size_t N>
    consteval font_name(const char (&name)[N]) {
        static_assert(N <= 32, "a font face name fits 31 characters and its NUL");
        for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
    }
};

// How a string element's text looks; a gauge declares each of its styles once.
struct string_style {
    uint32_t fore_color;
    uint32_t back_color;
    uint32_t highlight_color;
    font_name font_face;
    uint32_t font_weight;
};

struct string_fields {
    pixel_point position;  // top-left corner of the text box
    int32_t box_width;
    int32_t box_height;
    uint32_t image_flags = IMAGE_FLAGS_PLAIN;
    uint32_t source_token = 0;  // first source; the second and third are always none
    string_style style;
    string_update_fn update = nullptr;
    element_ref next = {};
};

constexpr string_decl string_element_of(string_decl& self, string_fields fields) {
    string_element record{
        .header = frame::detail::common(self, ELEMENT_STRING, -1, fields.position, {}, fields.next, fields.image_flags),
        .sources = {{.token_id = fields.source_token}, {}, {}},
        .box_width = fields.box_width,
        .box_height = fields.box_height,
        .fore_color = fields.style.fore_color,
        .back_color = fields.style.back_color,
        .highlight_color = fields.style.highlight_color,
        .font_weight = fields.style.font_weight,
        .char_set = STRING_CHAR_SET,
        .after_char_set_1 = 0,
        .after_char_set_2 = STRING_AFTER_CHAR_SET_2,
        .update = fields.update,
    };
    for (std::size_t i = 0; i < sizeof record.font_face; ++i) record.font_face[i] = fields.style.font_face.text[i];
    return frame::detail::bundle(record, fields.next);
}

// ---- Slider ----

struct slider_fields {
    int32_t bitmap_id;
    pixel_point position;
    uint32_t image_flags = IMAGE_FLAGS_PLAIN;
    uint32_t x_source_token = 0;
    double x_scale = 0.0;
    uint32_t y_source_token = 0;
    double y_scale = 0.0;
    slider_update_fn x_update = nullptr;
    slider_update_fn y_update = nullptr;
    element_ref next = {};
};

constexpr slider_decl slider(slider_decl& self, slider_fields fields) {
    return frame::detail::bundle(
        slider_element{
            .header = frame::detail::common(self, ELEMENT_SLIDER, fields.bitmap_id, fields.position, {}, fields.next,
                                            fields.image_flags),
            .x_source = {.token_id = fields.x_source_token},
            .x_scale = fields.x_scale,
            .y_source = {.token_id = fields.y_source_token},
            .y_scale = fields.y_scale,
            .x_update = fields.x_update,
            .y_update = fields.y_update,
        },
        fields.next);
}

// ---- Icon ----

inline constexpr uint32_t ICON_SWITCH_TYPE = 3;

struct icon_fields {
    int32_t bitmap_id;  // the first frame; frame i has id bitmap_id + i
    pixel_point position;
    uint32_t image_flags = IMAGE_FLAGS_PLAIN;
    uint32_t source_token = 0;  // 0: driven by the update callback alone
    uint32_t frame_count;
    icon_update_fn update = nullptr;
    element_ref next = {};
};

constexpr icon_decl icon(icon_decl& self, icon_fields fields) {
    return frame::detail::bundle(
        icon_element{
            .header = frame::detail::common(self, ELEMENT_ICON, fields.bitmap_id, fields.position, {}, fields.next,
                                            fields.image_flags),
            .source = {.token_id = fields.source_token},
            .switch_type = ICON_SWITCH_TYPE,
            .switch_count = 0,
            .scale = 0.0,
            .offset = 0,
            .frame_count = fields.frame_count,
            .update = fields.update,
        },
        fields.next);
}

// ---- Mouse-area list ----

namespace frame {
extern tooltip_args empty_tooltip_args;  // a tooltip without placeholders
}

constexpr mouse_area mouse_parent() {
    return {.type = MOUSE_PARENT, .box = {}, .cursor = CURSOR_NONE, .callback = nullptr};
}

constexpr mouse_area mouse_tooltip(const char* text) {
    return {.type = MOUSE_TOOLTIP,
            .box = {},
            .cursor = CURSOR_NONE,
            .tooltip_text = text,
            .argument = &frame::empty_tooltip_args};
}

struct mouse_child_fields {
    pixel_box box;
    mouse_cursor cursor;
    uint32_t flags;
    mouse_callback_fn callback;
};

constexpr mouse_area mouse_child(mouse_child_fields fields) {
    return {.type = MOUSE_CHILD,
            .box = fields.box,
            .cursor = fields.cursor,
            .help_id = 0,
            .flags = fields.flags,
            .event_id = 0,
            .callback = fields.callback,
            .argument = nullptr};
}

constexpr mouse_area mouse_end_of_parent() {
    return {.type = MOUSE_END_OF_PARENT, .box = {}, .cursor = CURSOR_NONE, .callback = nullptr};
}

constexpr mouse_area mouse_end_of_list() {
    return {.type = MOUSE_END_OF_LIST, .box = {}, .cursor = CURSOR_NONE, .callback = nullptr};
}

// ---- The gauge ----

inline constexpr uint32_t GAUGE_SIZE_X_MM = 100;

void HOST_CALL gauge_service(gauge_header* gauge, int32_t service_id, uint32_t extra);

struct gauge_fields {
    const char* name;           // equals the module's file name without extension
    element_ref first_element;  // the background static image
    mouse_area* mouse_areas;
    void (*pre_update_lookups)() = nullptr;
    void (*first_draw_assignments)() = nullptr;
};

// clang-format off
constexpr gauge_decl gauge(gauge_decl& self, gauge_fields fields) {
    return {
        .record = {
            .version = GAUGE_HEADER_VERSION,
            .name = fields.name,
            .element_list = &self.first_element,
            .size_x_mm = GAUGE_SIZE_X_MM,
            .mouse_areas = fields.mouse_areas,
            .service = gauge_service,
        },
        .first_element = fields.first_element.header,
        .pre_update_lookups = fields.pre_update_lookups,
        .first_draw_assignments = fields.first_draw_assignments,
    };
}
// clang-format on

// ---- The host, as gauge code reaches it ----

void trigger_key_event(uint32_t event_id, uint32_t value);
void lookup_var(module_var* record);

inline void set_bright(element_header& header) { header.image_flags |= IMAGE_BRIGHT; }

// `value` held between `lower` and `upper`, the upper limit applied first and then the
// lower: a value that is not a number fails both tests and passes unchanged, and where
// `upper` lies below `lower` every number comes out as `lower`.
inline double limited_to(double value, double lower, double upper) {
    if (value > upper) value = upper;
    if (lower > value) value = lower;
    return value;
}

// ---- Mouse callbacks the frame writes once ----

// A mouse callback that sends key event EVENT with VALUE and does nothing else: it reads
// neither the point nor the mouse flags, and returns the 0 the host expects of a mouse
// callback. A mouse-area list names it: `.callback = sends<GEAR_LEVER_TOGGLE>`.
template <uint32_t EVENT, uint32_t VALUE = 0>
int HOST_CALL sends(pixel_point*, uint32_t) {
    trigger_key_event(EVENT, VALUE);
    return 0;
}
