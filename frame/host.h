// Our declarations of the records the panel host reads from a gauge module, and of
// the callbacks it calls. Every record is packed to 4 bytes (a double inside a record
// is 4-byte aligned) and, where the host keeps fields of its own, declared at full size.
// The byte offsets the host relies on are asserted below for the 32-bit target.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define HOST_CALL __stdcall  // every host callback: the callee pops its arguments
#define HOST_TARGET_32 1
#else
#define HOST_CALL
// Other targets still compile these records, but the layout checks at the end are left out, since
// they count on 4-byte pointers.
#define HOST_TARGET_32 0
#endif

#pragma pack(push, 4)

// Named ahead because the records point at one another and the update callbacks take pointers to
// element types defined further down.
struct gauge_header;
struct element_header;
struct needle_element;
struct string_element;
struct slider_element;
struct icon_element;

struct pixel_point {
    int32_t x = 0;
    int32_t y = 0;
};

struct pixel_box {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// ---- Module linkage and host import records ----

inline constexpr uint32_t MODULE_ID = 0x13;
// Hexadecimal, so 2048, whereas the gauge header's version below is decimal 800 (0x320). The two
// numbers are not interchangeable.
inline constexpr uint32_t LINKAGE_VERSION = 0x800;
inline constexpr uint32_t GAUGE_HEADER_VERSION = 800;
inline constexpr uint32_t IMPORT_PANELS_ID = 0x0F;

using module_routine = void(HOST_CALL*)();

// Six 4-byte words and then the table at 0x18. The defaults let declaration.cpp build the whole
// record at compile time, so it is complete before any code of the module runs.
struct module_linkage {
    uint32_t module_id = 0;
    module_routine init = nullptr;
    module_routine deinit = nullptr;
    uint32_t flags = 0;
    uint32_t priority = 0;
    uint32_t version = 0;
    gauge_header* gauge_table[2] = {};  // the one gauge, then the null entry that ends the table
};

struct import_entry {
    uint32_t id = 0;
    void* pointer = nullptr;
};

// The entry with id 0 ends the list. Until the panels pointer is filled in, trigger_key_event and
// lookup_var of the frame would go through null, so neither may be called earlier, for instance
// from a static initializer.
struct import_record {
    import_entry panels = {};  // id 0x0F; the host writes its panels table address here
    import_entry end = {};
};

// ---- Module-variable record ----

union var_value {
    // All three members view the same eight bytes. That word is the low half of them holds on a
    // little-endian machine.
    double number;
    uint32_t word;  // the low 4 bytes: packed digits or flags
    uint8_t bytes[8];
};

// 4 + 4 + 4 + 8 + 8 = 28 bytes (0x1C). Without the 4-byte packing the compiler could align value
// to 8 and move it from 0x0C to 0x10, and every element that embeds this record would shift with
// it.
struct module_var {
    uint32_t token_id = 0;  // the only field a module sets
    void* host_pointer = nullptr;
    uint32_t host_type = 0;
    // Initialized through bytes so that all eight are zero, whichever member is read first.
    var_value value = {.bytes = {}};
    var_value previous = {.bytes = {}};
};

// ---- Panels function table (the host's; written into ImportTable before any callback) ----

using trigger_key_event_fn = int(HOST_CALL*)(uint32_t event_id, uint32_t value);
using lookup_var_fn = void(HOST_CALL*)(module_var* record);
using host_slot = void (*)();

// Position alone identifies a function here. 36 slots of 4 bytes put trigger_key_event at 0x90,
// and three more after it put lookup_var at 40 * 4 = 0xA0. The filler slots have a placeholder
// type and must not be called through it.
struct panels_table {
    host_slot slots_before_key_event[36];
    trigger_key_event_fn trigger_key_event;
    host_slot slots_between[3];
    lookup_var_fn lookup_var;
    host_slot slots_after_lookup[45];
};
// 36 + 1 + 3 + 1 + 45; at 4 bytes a slot that is the 0x158 bytes asserted below.
inline constexpr std::size_t PANELS_TABLE_SLOTS = 86;

// ---- Gauge header ----

enum service_id : int32_t {
    // The numbers are the host's and have gaps, so they cannot serve as indexes. The callback
    // receives a plain int32_t, which can also hold values not listed.
    SERVICE_PRE_INITIALIZE = 4,
    SERVICE_PRE_UPDATE = 6,
    SERVICE_PRE_DRAW = 10,
    SERVICE_PRE_KILL = 12,
};

using gauge_service_fn = void(HOST_CALL*)(gauge_header* gauge, int32_t service_id, uint32_t extra);
struct mouse_area;

// The gauge() helper fills the version, name, element list, width, mouse areas and service
// callback; the rest starts as zero. Fields may not be reordered or dropped, even unused ones,
// because the host finds each by its offset.
struct gauge_header {
    uint32_t version = 0;
    const char* name = nullptr;
    // Points to a variable that holds the first element, not to the element itself; gauge() passes
    // the address of first_element in the same gauge_decl.
    element_header** element_list = nullptr;
    // Seven pointers fill 0x0C to 0x28. gauge() leaves them null and sets service instead.
    void* old_routines[7] = {};  // query, install, initialize, update, generate, draw, kill
    uint32_t reserved_28 = 0;
    uint32_t size_x_mm = 0;
    uint32_t size_y_mm = 0;
    float x_adjust = 0;
    float y_adjust = 0;
    uint32_t reserved_3c[2] = {};
    pixel_point position = {};
    uint32_t reserved_4c = 0;
    mouse_area* mouse_areas = nullptr;
    gauge_service_fn service = nullptr;
    uint32_t user_data = 0;
    const char* parameters = nullptr;
    const char* usage = nullptr;
    uint32_t host_64[4] = {};
    // Starts at 0x74, which is not a multiple of 8: only the packing lets doubles sit there.
    double user_area[10] = {};
    uint32_t flags = 0;
    uint32_t host_c8[13] = {};
};

// ---- Elements ----

enum element_kind : uint32_t {
    // The kind must agree with the record that the header begins, since the header carries no
    // other mark of its type. The helpers in frame/gauge.h pair the two.
    ELEMENT_STATIC_IMAGE = 0,
    ELEMENT_NEEDLE = 1,
    ELEMENT_STRING = 2,
    ELEMENT_SLIDER = 3,
    ELEMENT_ICON = 4,
};

// Separate bits, combined with OR: the plain set in frame/gauge.h is 0x1 | 0x2 | 0x80 = 0x83, and
// the luminous one 0x4083. IMAGE_BRIGHT is in neither; set_bright adds it later.
enum image_flag : uint32_t {
    IMAGE_TRANSPARENT = 0x1,
    IMAGE_ERASE = 0x2,
    IMAGE_BRIGHT = 0x4,
    IMAGE_BILINEAR_COLOR = 0x80,
    IMAGE_LUMINOUS = 0x4000,
};

struct failure_record {
    uint32_t key = 0;
    uint32_t action = 0;
    uint32_t reserved = 0;
};

// Elements are chained through this small list rather than directly: a header's next points here,
// and next here points to the following header. The last element's header has a null next instead.
struct next_list {
    element_header* next = nullptr;
    element_header* end = nullptr;  // always null: a list holds one element
};

// Must stay the first member of each element, so that the element and its header share one
// address. Its 0x3C bytes are the offset at which each kind's own fields begin.
struct element_header {
    element_kind kind = ELEMENT_STATIC_IMAGE;
    // String elements have no bitmap and are declared with -1.
    int32_t bitmap_id = 0;
    pixel_point position = {};
    pixel_point previous_position = {};
    pixel_point pivot = {};
    gauge_header* gauge = nullptr;
    element_header* previous = nullptr;
    next_list* next = nullptr;
    failure_record* failures = nullptr;
    uint32_t image_flags = 0;
    uint32_t flags2 = 0;
    uint32_t reserved = 0;
};

struct static_image_element {
    element_header header = {};
    uint32_t host_3c[9] = {};
};

// Links a point to a value and an angle in degrees; a needle's table is an array of these, 24
// bytes apart.
struct nonlinearity_row {
    pixel_point point = {};
    double value = 0;
    double degrees = 0;
};

using needle_update_fn = double(HOST_CALL*)(needle_element*);
using string_update_fn = double(HOST_CALL*)(string_element*);
using slider_update_fn = double(HOST_CALL*)(slider_element*);
using icon_update_fn = double(HOST_CALL*)(icon_element*);

// The source record fills 0x3C to 0x58, right after the header. Fields named host_ with a number
// hold space at that hexadecimal offset: host_7c has 25 words, 100 bytes, which bring update to
// 0xE0.
struct needle_element {
    element_header header = {};
    module_var source = {};
    void* source_fn = nullptr;
    void* display_fn = nullptr;
    void* angle_fn = nullptr;
    void* lag_fn = nullptr;
    pixel_point reference = {};
    nonlinearity_row* table = nullptr;
    // The table is a bare pointer, so this count must match the length of the array.
    uint32_t table_rows = 0;
    uint32_t max_degrees_per_tick = 0;
    uint32_t host_7c[25] = {};
    needle_update_fn update = nullptr;
    uint32_t host_e4[2] = {};
};

// Three 28-byte sources run from 0x3C to 0x90. The declaring helper sets a token for the first
// only.
struct string_element {
    element_header header = {};
    module_var sources[3] = {};
    uint32_t host_90[10] = {};
    char* text = nullptr;  // the host's buffer
    uint32_t host_bc = 0;
    int32_t box_width = 0;
    int32_t box_height = 0;
    uint32_t host_c8[2] = {};
    uint32_t fore_color = 0;
    uint32_t back_color = 0;
    uint32_t highlight_color = 0;
    uint32_t host_dc[7] = {};
    // Held inside the record, not pointed to: 32 bytes with the NUL, the limit font_name checks at
    // compile time.
    char font_face[32] = {};
    uint32_t font_weight = 0;
    uint8_t char_set = 0;
    // Written out so that the one-byte char_set visibly takes a full word and the next field stays
    // at 0x120.
    uint8_t char_set_padding[3] = {};
    uint32_t after_char_set_1 = 0;
    // The helper's 0x4240 makes that capacity 16960.
    uint32_t after_char_set_2 = 0;  // its low 16 bits: the text capacity in characters
    uint32_t host_128[4] = {};
    string_update_fn update = nullptr;
    uint32_t host_13c[2] = {};
};

// Each axis has the same run of source, one host word and scale, the second starting at 0x68. Both
// scales sit at offsets the packing has to allow: x_scale at 0x5C is no multiple of 8.
struct slider_element {
    element_header header = {};
    module_var x_source = {};
    uint32_t host_58 = 0;
    double x_scale = 0;
    uint32_t host_64 = 0;
    module_var y_source = {};
    uint32_t host_84 = 0;
    double y_scale = 0;
    uint32_t host_90[6] = {};
    slider_update_fn x_update = nullptr;
    slider_update_fn y_update = nullptr;
    uint32_t host_b0[4] = {};
};

// The frames are consecutive bitmap ids starting at the header's bitmap_id, so an icon with id 40
// and a frame_count of 3 uses 40, 41 and 42.
struct icon_element {
    element_header header = {};
    module_var source = {};
    uint32_t host_58 = 0;
    uint32_t switch_type = 0;
    uint32_t switch_count = 0;
    double scale = 0;
    int32_t offset = 0;
    uint32_t frame_count = 0;
    uint32_t host_74[4] = {};
    icon_update_fn update = nullptr;
    uint32_t host_88 = 0;
};

// ---- Mouse areas ----

enum mouse_area_type : uint32_t {
    // Zero is also the default type of a mouse_area, so a default-initialized entry ends the list.
    // The list carries no count, which makes this entry necessary.
    MOUSE_END_OF_LIST = 0,
    MOUSE_PARENT = 1,
    MOUSE_CHILD = 2,
    MOUSE_END_OF_PARENT = 3,
    MOUSE_TOOLTIP = 4,
};

enum mouse_cursor : int32_t {
    CURSOR_NONE = -1,
    CURSOR_UP_ARROW = 1,
    CURSOR_DOWN_ARROW = 2,
    CURSOR_HAND = 5,
};

// Separate bits that one area may combine: a left click that repeats while held is 0x20000000 |
// 0x00200000 = 0x20200000.
enum mouse_flag : uint32_t {
    MOUSE_LEFT_SINGLE = 0x20000000,
    MOUSE_DOWN_REPEAT = 0x00200000,
    MOUSE_LEFT_DRAG = 0x00800000,
};

using mouse_callback_fn = int(HOST_CALL*)(pixel_point* point, uint32_t mouse_flags);

struct tooltip_args {
    uint32_t words[18] = {};
};

struct mouse_area {
    mouse_area_type type = MOUSE_END_OF_LIST;
    pixel_box box = {};
    int32_t cursor = CURSOR_NONE;
    uint32_t help_id = 0;
    uint32_t flags = 0;
    uint32_t event_id = 0;
    // Both pointers share offset 0x24, and type tells which is meant: tooltip_text for
    // MOUSE_TOOLTIP, callback for the others. Setting one replaces the other.
    union {
        mouse_callback_fn callback = nullptr;
        const char* tooltip_text;
    };
    void* argument = nullptr;
};

#pragma pack(pop)

#if HOST_TARGET_32
// The message names the field, such as "gauge_header.service", so a failed build shows which one
// moved. Checking at compile time matters because a shifted field would otherwise show only as the
// host reading the wrong bytes.
#define HOST_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)
#define HOST_SIZE(type, size) static_assert(sizeof(type) == (size), "size of " #type)

HOST_SIZE(module_linkage, 0x18 + 2 * 4);
HOST_AT(module_linkage, module_id, 0x00);
HOST_AT(module_linkage, init, 0x04);
HOST_AT(module_linkage, deinit, 0x08);
HOST_AT(module_linkage, flags, 0x0C);
HOST_AT(module_linkage, priority, 0x10);
HOST_AT(module_linkage, version, 0x14);
HOST_AT(module_linkage, gauge_table, 0x18);

HOST_SIZE(import_record, 16);
HOST_AT(import_record, panels, 0x00);
HOST_AT(import_record, end, 0x08);
HOST_AT(import_entry, pointer, 0x04);

HOST_SIZE(panels_table, 0x158);
// These two offsets guard the filler counts: one slot too many or too few would call a different
// host function.
HOST_AT(panels_table, trigger_key_event, 0x90);
HOST_AT(panels_table, lookup_var, 0xA0);

// The size covers the trailing host words too: 0xC8 + 13 * 4 = 0xFC.
HOST_SIZE(gauge_header, 0xFC);
HOST_AT(gauge_header, version, 0x00);
HOST_AT(gauge_header, name, 0x04);
HOST_AT(gauge_header, element_list, 0x08);
HOST_AT(gauge_header, old_routines, 0x0C);
HOST_AT(gauge_header, reserved_28, 0x28);
HOST_AT(gauge_header, size_x_mm, 0x2C);
HOST_AT(gauge_header, size_y_mm, 0x30);
HOST_AT(gauge_header, x_adjust, 0x34);
HOST_AT(gauge_header, y_adjust, 0x38);
HOST_AT(gauge_header, reserved_3c, 0x3C);
HOST_AT(gauge_header, position, 0x44);
HOST_AT(gauge_header, reserved_4c, 0x4C);
HOST_AT(gauge_header, mouse_areas, 0x50);
HOST_AT(gauge_header, service, 0x54);
HOST_AT(gauge_header, user_data, 0x58);
HOST_AT(gauge_header, parameters, 0x5C);
HOST_AT(gauge_header, usage, 0x60);
HOST_AT(gauge_header, user_area, 0x74);
HOST_AT(gauge_header, flags, 0xC4);

HOST_SIZE(element_header, 0x3C);
HOST_AT(element_header, kind, 0x00);
HOST_AT(element_header, bitmap_id, 0x04);
HOST_AT(element_header, position, 0x08);
HOST_AT(element_header, previous_position, 0x10);
HOST_AT(element_header, pivot, 0x18);
HOST_AT(element_header, gauge, 0x20);
HOST_AT(element_header, previous, 0x24);
HOST_AT(element_header, next, 0x28);
HOST_AT(element_header, failures, 0x2C);
HOST_AT(element_header, image_flags, 0x30);
HOST_AT(element_header, flags2, 0x34);
HOST_AT(element_header, reserved, 0x38);
HOST_SIZE(failure_record, 12);
HOST_SIZE(next_list, 8);

HOST_SIZE(module_var, 0x1C);
HOST_AT(module_var, token_id, 0x00);
HOST_AT(module_var, host_pointer, 0x04);
HOST_AT(module_var, host_type, 0x08);
HOST_AT(module_var, value, 0x0C);
HOST_AT(module_var, previous, 0x14);

HOST_SIZE(static_image_element, 0x60);

// A size check catches a wrong count in trailing filler, which no field offset would reveal:
// update at 0xE0, its 4 bytes and two host words end at 0xEC.
HOST_SIZE(needle_element, 0xEC);
HOST_AT(needle_element, source, 0x3C);
HOST_AT(needle_element, source_fn, 0x58);
HOST_AT(needle_element, display_fn, 0x5C);
HOST_AT(needle_element, angle_fn, 0x60);
HOST_AT(needle_element, lag_fn, 0x64);
HOST_AT(needle_element, reference, 0x68);
HOST_AT(needle_element, table, 0x70);
HOST_AT(needle_element, table_rows, 0x74);
HOST_AT(needle_element, max_degrees_per_tick, 0x78);
HOST_AT(needle_element, update, 0xE0);

HOST_SIZE(string_element, 0x144);
HOST_AT(string_element, sources, 0x3C);
HOST_AT(string_element, host_90, 0x90);
HOST_AT(string_element, text, 0xB8);
HOST_AT(string_element, box_width, 0xC0);
HOST_AT(string_element, box_height, 0xC4);
HOST_AT(string_element, fore_color, 0xD0);
HOST_AT(string_element, back_color, 0xD4);
HOST_AT(string_element, highlight_color, 0xD8);
HOST_AT(string_element, font_face, 0xF8);
HOST_AT(string_element, font_weight, 0x118);
HOST_AT(string_element, char_set, 0x11C);
HOST_AT(string_element, after_char_set_1, 0x120);
HOST_AT(string_element, after_char_set_2, 0x124);
HOST_AT(string_element, update, 0x138);

HOST_SIZE(slider_element, 0xC0);
HOST_AT(slider_element, x_source, 0x3C);
HOST_AT(slider_element, x_scale, 0x5C);
HOST_AT(slider_element, y_source, 0x68);
HOST_AT(slider_element, y_scale, 0x88);
HOST_AT(slider_element, x_update, 0xA8);
HOST_AT(slider_element, y_update, 0xAC);

HOST_SIZE(icon_element, 0x8C);
HOST_AT(icon_element, source, 0x3C);
HOST_AT(icon_element, switch_type, 0x5C);
HOST_AT(icon_element, switch_count, 0x60);
HOST_AT(icon_element, scale, 0x64);
HOST_AT(icon_element, offset, 0x6C);
HOST_AT(icon_element, frame_count, 0x70);
HOST_AT(icon_element, update, 0x84);

HOST_SIZE(nonlinearity_row, 0x18);
HOST_AT(nonlinearity_row, point, 0x00);
HOST_AT(nonlinearity_row, value, 0x08);
HOST_AT(nonlinearity_row, degrees, 0x10);

HOST_SIZE(mouse_area, 0x2C);
HOST_AT(mouse_area, type, 0x00);
HOST_AT(mouse_area, box, 0x04);
HOST_AT(mouse_area, cursor, 0x14);
HOST_AT(mouse_area, help_id, 0x18);
HOST_AT(mouse_area, flags, 0x1C);
HOST_AT(mouse_area, event_id, 0x20);
// Checked for both union members, as the host reads either from the same place.
HOST_AT(mouse_area, callback, 0x24);
HOST_AT(mouse_area, tooltip_text, 0x24);
HOST_AT(mouse_area, argument, 0x28);
HOST_SIZE(tooltip_args, 0x48);
HOST_SIZE(pixel_point, 8);

#undef HOST_AT
#undef HOST_SIZE
#endif
