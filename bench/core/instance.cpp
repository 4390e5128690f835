/*
 * Runs one gauge's elements through the host's update cycle and turns pointer positions into calls
 * of the gauge's mouse callbacks. The constructor flattens the module's linked element chain into
 * two vectors with matching indices, one of states and one of text buffers, and each update cycle
 * walks both by that index. A mouse action starts with a press, whose report carries the area hit
 * to the repeats and moves that follow. Click, hold and drag are fixed sequences of those steps.
 * The element records and the area list stay in the module.
 */
#include "bench/core/instance.h"

#include <cstring>
#include <stdexcept>

namespace bench {
namespace {

constexpr std::size_t MAX_ELEMENTS = 256;
constexpr std::size_t MAX_MOUSE_AREAS = 256;

// In a wider type: a box's far edge or a point far off the gauge must not overflow.
bool contains(const pixel_box& box, pixel_point p) {
    // Far edges are outside: a box at x 10 with width 5 takes 10 to 14. A box whose width or
    // height is zero or less contains no point.
    return p.x >= box.x && int64_t{p.x} < int64_t{box.x} + box.width && p.y >= box.y &&
           int64_t{p.y} < int64_t{box.y} + box.height;
}

// The host works in 32 bits: a point far from the area gives the coordinate that 32-bit
// arithmetic wraps to (a drag's lever value wraps the same way), computed without overflow.
int32_t relative(int32_t coordinate, int32_t origin) {
    // A point left of or above the area gives a negative result: coordinate 5 with origin 20 is
    // -15, which passes through the unsigned type and comes back as -15.
    return static_cast<int32_t>(static_cast<uint32_t>(int64_t{coordinate} - origin));
}

}  // namespace

std::vector<element_header*> element_chain(const gauge_header& gauge) {
    std::vector<element_header*> chain;
    element_header* element = gauge.element_list ? *gauge.element_list : nullptr;
    while (element) {
        // Tested before the push, so a chain of exactly 256 passes and a 257th element throws; a
        // chain that loops back on itself ends here too.
        if (chain.size() == MAX_ELEMENTS) {
            throw std::runtime_error(std::string(gauge.name) + ": element chain has no end (more than 256 elements)");
        }
        chain.push_back(element);
        // The next element is two steps away: this element's link points to a record whose own
        // next field holds it. A null at either step ends the chain.
        element = element->next ? element->next->next : nullptr;
    }
    return chain;
}

std::span<mouse_area> mouse_list(const gauge_header& gauge) {
    if (!gauge.mouse_areas) return {};
    for (std::size_t i = 0; i < MAX_MOUSE_AREAS; ++i) {
        // The end entry is counted in, so a list that exists is never an empty span, and callers
        // must pick entries by type.
        if (gauge.mouse_areas[i].type == MOUSE_END_OF_LIST) return {gauge.mouse_areas, i + 1};
    }
    throw std::runtime_error(std::string(gauge.name) + ": mouse-area list has no end-of-list entry in 256 entries");
}

std::optional<std::string> tooltip_text(const gauge_header& gauge) {
    for (const mouse_area& area : mouse_list(gauge)) {
        // A tooltip entry with null text is skipped and the search goes on to later entries.
        if (area.type == MOUSE_TOOLTIP && area.tooltip_text) return std::string(area.tooltip_text);
    }
    return std::nullopt;
}

// Only the low 16 bits are the capacity, so it is at most 65535: 0x00010020 gives 32.
std::size_t text_capacity(const string_element& element) { return element.after_char_set_2 & 0xFFFF; }

gauge_instance::gauge_instance(loaded_module& module, panel_system& panel_host) : module_(module), host_(panel_host) {
    for (element_header* element : element_chain(module.gauge())) {
        states_.push_back({.element = element});
        std::vector<char> buffer;
        if (element->kind == ELEMENT_STRING) {
            std::size_t capacity = text_capacity(as<string_element>(element));
            // One byte more than the capacity leaves room for the terminator, and makes back()
            // valid even for a capacity of 0.
            buffer.assign(capacity + 1, '\0');
            states_.back().text.reserve(capacity);  // a cycle never allocates for its text
        }
        // Non-strings get an empty buffer so that the index of an element is the same in both
        // vectors.
        text_buffers_.push_back(std::move(buffer));
    }
}

void gauge_instance::service(int32_t service_id, uint32_t extra) {
    // Recorded before the null test, so the trace shows the service call even for a gauge without
    // a service callback.
    host_.record(trace_kind::service, service_id);
    if (gauge().service) gauge().service(&gauge(), service_id, extra);
}

void gauge_instance::update_cycle() {
    service(SERVICE_PRE_UPDATE);
    // This pass finishes before the first update callback runs, so a callback never sees another
    // element's sources half refreshed.
    for (std::size_t i = 0; i < states_.size(); ++i) {
        host_.record(trace_kind::refresh, static_cast<int64_t>(i));
        for_each_source(*states_[i].element, [&](module_var& var) {
            if (var.token_id != 0) host_.refresh(var);
        });
    }
    for (std::size_t i = 0; i < states_.size(); ++i) {
        element_state& state = states_[i];
        element_header* element = state.element;
        auto traced = [&] { host_.record(trace_kind::update, static_cast<int64_t>(i)); };
        switch (element->kind) {
        case ELEMENT_NEEDLE: {
            auto& needle = as<needle_element>(element);
            // Without a callback the state keeps its earlier value and no update is traced.
            if (!needle.update) break;
            traced();
            state.value = needle.update(&needle);
            break;
        }
        case ELEMENT_ICON: {
            auto& icon = as<icon_element>(element);
            if (!icon.update) break;
            traced();
            state.value = icon.update(&icon);
            break;
        }
        case ELEMENT_SLIDER: {
            auto& slider = as<slider_element>(element);
            // One trace entry per slider, even where both axes have a callback.
            if (slider.x_update || slider.y_update) traced();
            if (slider.x_update) state.x_value = slider.x_update(&slider);
            if (slider.y_update) state.y_value = slider.y_update(&slider);
            break;
        }
        case ELEMENT_STRING: {
            auto& string = as<string_element>(element);
            if (!string.update) break;
            traced();
            std::vector<char>& buffer = text_buffers_[i];
            string.text = buffer.data();  // the record is shared: hand over this instance's buffer
            state.value = string.update(&string);
            // A callback that fills the buffer to its last byte leaves no terminator, so one is
            // forced: with capacity 4, "ABCDE" is read back as "ABCD".
            buffer.back() = '\0';
            state.text.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
            break;
        }
        default: break;
        }
    }
    service(SERVICE_PRE_DRAW);
    ++cycles_;
}

mouse_report gauge_instance::area_at(pixel_point point) const {
    std::span<mouse_area> list = mouse_list(gauge());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].type == MOUSE_CHILD && contains(list[i].box, point)) {
            return {.area = &list[i], .index = static_cast<int>(i), .calls = 0};
        }
    }
    return {};
}

int gauge_instance::call_mouse(mouse_report& hit, pixel_point point, uint32_t flags) {
    // Every bit asked for must be set in the area's flags; otherwise nothing is called, traced or
    // counted.
    if (!hit.area || !hit.area->callback || (hit.area->flags & flags) != flags) return 0;
    pixel_point in_area{relative(point.x, hit.area->box.x), relative(point.y, hit.area->box.y)};
    host_.record(trace_kind::mouse, hit.index);
    hit.area->callback(&in_area, flags);
    ++hit.calls;
    return 1;
}

mouse_report gauge_instance::press(pixel_point point) {
    // The hit is returned even if the area takes no single clicks, so an area that only drags or
    // repeats can still be worked afterwards.
    mouse_report hit = area_at(point);
    call_mouse(hit, point, MOUSE_LEFT_SINGLE);
    return hit;
}

int gauge_instance::repeat(mouse_report& pressed, pixel_point point) {
    return call_mouse(pressed, point, MOUSE_DOWN_REPEAT);
}

int gauge_instance::move(mouse_report& pressed, pixel_point point) {
    return call_mouse(pressed, point, MOUSE_LEFT_DRAG);
}

mouse_report gauge_instance::click(pixel_point point) {
    mouse_report hit = press(point);
    // Copied first, because release() resets the report it is given.
    mouse_report report = hit;
    release(hit);
    return report;
}

mouse_report gauge_instance::hold(pixel_point point, int repeats) {
    mouse_report hit = press(point);
    for (int i = 0; i < repeats; ++i) repeat(hit, point);
    mouse_report report = hit;
    release(hit);
    return report;
}

mouse_report gauge_instance::drag(std::span<const pixel_point> points) {
    if (points.empty()) return {};
    mouse_report hit = press(points.front());
    // A single point leaves nothing to move through, so the drag is then just a click; three
    // points give one press and two moves.
    for (pixel_point point : points.subspan(1)) move(hit, point);
    mouse_report report = hit;
    release(hit);
    return report;
}

}  // namespace bench
