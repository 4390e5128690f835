/*
 * Turns a loaded gauge module, a running gauge instance and the panel's key events into plain
 * text. The declaration report walks the element chain of the module's gauge header and then its
 * mouse areas, and hands each element to one helper that adds the lines its kind calls for. The
 * state report reads what a gauge instance holds now, so its text depends on the cycles already
 * run. Each report is built in its own string stream and returned whole, which leaves the printing
 * to the caller.
 */
#include "bench/cli/describe.h"
#include "bench/core/text.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace bench {
namespace {

// Seventeen significant digits let a double be read back unchanged, so two unequal numbers print
// differently: 0.5 gives 0.5, while 0.1 gives 0.10000000000000001. The longest such text, with
// sign, point and a three-digit exponent, is 24 characters and fits the buffer.
std::string number(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string point(pixel_point p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

std::string box(const pixel_box& b) {
    return std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.width) + ", " +
           std::to_string(b.height);
}

// The first line needs the element header alone; the switch on the kind then decides which type
// as<> views the element as. The index counts from 0 and is shown from 1. A kind without a case
// gets the first line and nothing more.
void describe_element(std::ostream& out, std::size_t index, const element_header* e) {
    out << "  #" << index + 1 << " " << element_kind_name(e->kind) << "  bitmap " << e->bitmap_id << "  position "
        << point(e->position) << "  pivot " << point(e->pivot) << "  image flags " << hex(e->image_flags) << "\n";
    switch (e->kind) {
    case ELEMENT_NEEDLE: {
        const auto& n = as<needle_element>(e);
        out << "      source token " << n.source.token_id << "  table " << n.table_rows << " rows\n";
        // The null test comes first, so a needle without a table prints no rows whatever row count
        // it declares.
        for (uint32_t r = 0; n.table && r < n.table_rows; ++r) {
            out << "        row " << r << ": point " << point(n.table[r].point) << "  value "
                << number(n.table[r].value) << "  degrees " << number(n.table[r].degrees) << "\n";
        }
        break;
    }
    case ELEMENT_STRING: {
        const auto& s = as<string_element>(e);
        // The face name sits in a fixed array that may be filled to its last byte. strnlen stops
        // at the array's size, so a name without a terminator is not read past its end.
        out << "      sources " << s.sources[0].token_id << ", " << s.sources[1].token_id << ", "
            << s.sources[2].token_id << "  box " << s.box_width << " x " << s.box_height << "  font \""
            << std::string(s.font_face, ::strnlen(s.font_face, sizeof s.font_face)) << "\" weight " << s.font_weight
            << " char set " << unsigned(s.char_set) << "\n"
            << "      colours fore " << hex(s.fore_color) << " back " << hex(s.back_color) << " highlight "
            << hex(s.highlight_color) << "  after char set " << s.after_char_set_1 << ", " << hex(s.after_char_set_2)
            << " (text capacity " << text_capacity(s) << ")\n";
        break;
    }
    case ELEMENT_SLIDER: {
        const auto& s = as<slider_element>(e);
        out << "      x source token " << s.x_source.token_id << " scale " << number(s.x_scale) << "  y source token "
            << s.y_source.token_id << " scale " << number(s.y_scale) << "\n";
        break;
    }
    case ELEMENT_ICON: {
        const auto& i = as<icon_element>(e);
        // The frames are reported as consecutive bitmaps starting at the element's own id, so the
        // last is id plus count less one: id 100 with 4 frames reads as 100 to 103.
        out << "      source token " << i.source.token_id << "  frames " << i.frame_count << " (bitmaps "
            << e->bitmap_id << " to " << e->bitmap_id + int32_t(i.frame_count) - 1 << ")  switch type " << i.switch_type
            << "  scale " << number(i.scale) << "  offset " << i.offset << "\n";
        break;
    }
    default: break;
    }
}

}  // namespace

// Returns string literals, so the pointer stays valid for the whole run. A type outside the five
// still gets a name, and a report on an odd list can go on.
const char* mouse_area_type_name(uint32_t type) {
    switch (type) {
    case MOUSE_END_OF_LIST: return "end of list";
    case MOUSE_PARENT: return "parent";
    case MOUSE_CHILD: return "child";
    case MOUSE_END_OF_PARENT: return "end of parent";
    case MOUSE_TOOLTIP: return "tooltip";
    default: return "unknown type";
    }
}

std::string describe_declaration(const loaded_module& module) {
    const gauge_header& g = module.gauge();
    std::ostringstream out;
    out << "gauge " << g.name << "  (" << module.file().string() << ")\n"
        << "  module id " << hex(module.linkage().module_id) << "  linkage version " << hex(module.linkage().version)
        << "  header version " << g.version << "  size " << g.size_x_mm << " mm\n";
    std::vector<element_header*> chain = element_chain(g);
    out << "elements, in drawing order (" << chain.size() << "):\n";
    for (std::size_t i = 0; i < chain.size(); ++i) describe_element(out, i, chain[i]);
    std::span<mouse_area> areas = mouse_list(g);
    out << "mouse areas (" << areas.size() << "):\n";
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const mouse_area& a = areas[i];
        // Areas are numbered from 0, by their index in the list, unlike the elements above, which
        // are numbered from 1.
        out << "  " << i << " " << mouse_area_type_name(a.type) << "  box " << box(a.box) << "  cursor " << a.cursor
            << "  flags " << hex(a.flags);
        if (a.type == MOUSE_TOOLTIP) {
            // The text pointer may be null, and a null char pointer must not be streamed, so such
            // an area prints empty quotes.
            out << "  text \"" << (a.tooltip_text ? a.tooltip_text : "") << "\"";
        } else if (a.type == MOUSE_CHILD) {
            out << "  event id " << a.event_id << (a.callback ? "  callback" : "  no callback");
        }
        out << "\n";
    }
    std::optional<std::string> tip = tooltip_text(g);
    // The quotes tell an empty tooltip, printed as a pair of quotes, from one that is absent,
    // printed as the bare word none.
    out << "tooltip: " << (tip ? "\"" + *tip + "\"" : std::string("none")) << "\n";
    return out.str();
}

std::string describe_state(const gauge_instance& gauge) {
    std::ostringstream out;
    out << "after cycle " << gauge.cycles() << ":\n";
    const auto& states = gauge.elements();
    for (std::size_t i = 0; i < states.size(); ++i) {
        const element_state& s = states[i];
        // The kind in the element's header decides which fields of the state are read: a needle
        // and an icon share value, a slider uses x_value and y_value, a string its text.
        out << "  #" << i + 1 << " " << element_kind_name(s.element->kind) << " " << s.element->bitmap_id;
        switch (s.element->kind) {
        case ELEMENT_NEEDLE: out << "  value " << number(s.value); break;
        case ELEMENT_ICON: out << "  frame " << number(s.value); break;
        case ELEMENT_SLIDER: out << "  x " << number(s.x_value) << "  y " << number(s.y_value); break;
        case ELEMENT_STRING: out << "  text \"" << s.text << "\""; break;
        default: break;
        }
        out << "  image flags " << hex(s.element->image_flags) << "\n";
    }
    return out.str();
}

std::string describe_key_events(const panel_system& panel_host) {
    std::ostringstream out;
    out << "key events (" << panel_host.key_events().size() << "):\n";
    for (const key_event& e : panel_host.key_events()) {
        // The value is shown as a signed number, so a word of 0xFFFFFFFF prints as -1.
        out << "  " << e.id << " value " << static_cast<int32_t>(e.value) << "\n";
    }
    return out.str();
}

}  // namespace bench
