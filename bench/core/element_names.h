// The names the bench gives element kinds and mouse cursors, in its messages, its listings
// and its answers to the page: one table each, so that every reader spells them alike.
#pragma once

#include "frame/host.h"

#include <array>
#include <cstdint>
#include <string>

namespace bench {

struct element_kind_names {
    int32_t kind;
    const char* name;  // in messages and listings
    const char* key;   // in the page's answers, which draw.js matches
};

inline constexpr std::array<element_kind_names, 5> ELEMENT_KIND_NAMES = {{
    {ELEMENT_STATIC_IMAGE, "static image", "static"},
    {ELEMENT_NEEDLE, "needle", "needle"},
    {ELEMENT_STRING, "string", "string"},
    {ELEMENT_SLIDER, "slider", "slider"},
    {ELEMENT_ICON, "icon", "icon"},
}};

struct cursor_names {
    int32_t cursor;
    const char* name;  // in listings and in the page's answers, which screen.js matches
};

inline constexpr std::array<cursor_names, 4> CURSOR_NAMES = {{
    {CURSOR_NONE, "none"},
    {CURSOR_UP_ARROW, "up"},
    {CURSOR_DOWN_ARROW, "down"},
    {CURSOR_HAND, "hand"},
}};

// The name of a kind the simulator knows, or nullptr.
constexpr const element_kind_names* find_element_kind(int64_t kind) {
    for (const element_kind_names& k : ELEMENT_KIND_NAMES)
        if (k.kind == kind) return &k;
    return nullptr;
}

// "needle"; "unknown kind" for a kind the simulator does not know.
constexpr const char* element_kind_name(int64_t kind) {
    const element_kind_names* k = find_element_kind(kind);
    return k ? k->name : "unknown kind";
}

// "static" as the page's answers say it; "other" for a kind the simulator does not know.
constexpr const char* element_kind_key(int64_t kind) {
    const element_kind_names* k = find_element_kind(kind);
    return k ? k->key : "other";
}

// "up"; "other" for a cursor the simulator does not know, which the page shows as no cursor.
constexpr const char* cursor_name(int32_t cursor) {
    for (const cursor_names& c : CURSOR_NAMES)
        if (c.cursor == cursor) return c.name;
    return "other";
}

// "0 static image, 1 needle, ...": the kinds the simulator knows, for a message.
inline std::string known_element_kinds() {
    std::string out;
    for (const element_kind_names& k : ELEMENT_KIND_NAMES)
        out += (out.empty() ? "" : ", ") + std::to_string(k.kind) + " " + k.name;
    return out;
}

}  // namespace bench
