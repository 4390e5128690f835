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

// The chain from the header's element list, in drawing order.
std::vector<element_header*> element_chain(const gauge_header& gauge);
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
    // A left-button click: the callback runs once if its area takes single clicks.
    mouse_report click(pixel_point point);
    // The button held over the point: one click, then `repeats` repeats where the area repeats.
    mouse_report hold(pixel_point point, int repeats);
    // Button down at the first point, moved through the rest while held: each point goes to
    // the area hit at button-down, relative to it, even where it has left the area.
    mouse_report drag(std::span<const pixel_point> points);

private:
    void call_mouse(const mouse_report& hit, pixel_point point, uint32_t flags, mouse_report& out);

    loaded_module& module_;
    panel_system& host_;
    std::vector<element_state> states_;
    std::vector<std::vector<char>> text_buffers_;  // one per element; empty for non-strings
    int cycles_ = 0;
};

}  // namespace bench
