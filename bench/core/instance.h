// One instance of a loaded gauge: the service calls and update cycles the host runs,
// the text buffers it owns, and the mouse actions it passes through the area list.
// Several instances of one module share its declaration and its module-global state.
#pragma once

#include "bench/core/panel_system.h"
#include "bench/core/module.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bench {

// What the host drew an element with in the latest update.
struct element_state {
    element_header* element = nullptr;
    double value = 0.0;    // needle value, icon frame, or the string callback's result
    double x_value = 0.0;  // sliders
    double y_value = 0.0;
    std::string text = {};  // strings: the buffer after the callback
};

// An element's whole record from its header, for the record of the element's kind: the
// caller has looked at the kind.
template <typename Record>
const Record& as(const element_header* header) {
    return *reinterpret_cast<const Record*>(header);
}
template <typename Record>
Record& as(element_header* header) {
    return *reinterpret_cast<Record*>(header);
}

// The chain from the header's element list, in drawing order.
std::vector<element_header*> element_chain(const gauge_header& gauge);

// Calls read(module_var&) for each variable record the element reads, in the order the host
// refreshes them before its update callback; a static image reads none. Records whose token
// is 0 read nothing, and are passed all the same.
template <typename Read>
void for_each_source(element_header& element, Read&& read) {
    switch (element.kind) {
    case ELEMENT_NEEDLE: read(as<needle_element>(&element).source); break;
    case ELEMENT_STRING:
        for (module_var& var : as<string_element>(&element).sources) read(var);
        break;
    case ELEMENT_SLIDER:
        read(as<slider_element>(&element).x_source);
        read(as<slider_element>(&element).y_source);
        break;
    case ELEMENT_ICON: read(as<icon_element>(&element).source); break;
    default: break;
    }
}
// The mouse-area list up to and including its end-of-list entry.
std::span<mouse_area> mouse_list(const gauge_header& gauge);
std::optional<std::string> tooltip_text(const gauge_header& gauge);
// A string element's buffer capacity in characters, as the element declares it.
std::size_t text_capacity(const string_element& element);

struct mouse_report {
    const mouse_area* area = nullptr;  // the child area hit, or null
    int index = -1;                    // its place in the list
    int calls = 0;                     // callback calls made
};

class gauge_instance {
public:
    gauge_instance(loaded_module& module, panel_system& panel_host);

    void service(int32_t service_id, uint32_t extra = 0);
    void initialize() { service(SERVICE_PRE_INITIALIZE); }
    void kill() { service(SERVICE_PRE_KILL); }
    // Pre-update, refresh of every element's sources, every update callback, pre-draw.
    void update_cycle();
    int cycles() const { return cycles_; }

    const std::vector<element_state>& elements() const { return states_; }
    loaded_module& module() const { return module_; }
    gauge_header& gauge() const { return module_.gauge(); }

    // The first child area, in list order, that contains the point.
    mouse_report area_at(pixel_point point) const;

    // The left button as the host passes it, one operation at a time. press() finds the
    // area under the point and calls it once if it takes single clicks; what it returns is
    // the pressed area, which the later operations go to, relative to it, even where the
    // pointer has left it (the host works in 32 bits: a far point wraps as it would there).
    mouse_report press(pixel_point point);
    // The button still down: one call where the pressed area repeats. Returns the calls made.
    int repeat(mouse_report& pressed, pixel_point point);
    // The pointer moved with the button down: one call where the pressed area drags.
    int move(mouse_report& pressed, pixel_point point);
    // The button up: the host sends nothing for it; the area is no longer pressed.
    void release(mouse_report& pressed) { pressed = {}; }

    // A left-button click: press and release.
    mouse_report click(pixel_point point);
    // The button held over the point: the press, then `repeats` repeats, then the release.
    mouse_report hold(pixel_point point, int repeats);
    // Pressed at the first point, moved through the rest, released.
    mouse_report drag(std::span<const pixel_point> points);

private:
    int call_mouse(mouse_report& hit, pixel_point point, uint32_t flags);

    loaded_module& module_;
    panel_system& host_;
    std::vector<element_state> states_;
    std::vector<std::vector<char>> text_buffers_;  // one per element; empty for non-strings
    int cycles_ = 0;
};

}  // namespace bench
