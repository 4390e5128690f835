// Reading a gauge's declaration back through the bench against the gauge's own tables: a
// test writes the expected rows as data and calls one check per table. The shape every
// module shares (gauge field, empty failure lists, next-lists) is the frame test's; these
// check the values particular to one gauge; and what the first update leaves in the flags.
#pragma once

#include "bench/core/instance.h"
#include "packed_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace declaration_check {

using packed_fields::by_value;

// Makes a point a std::pair, so one EXPECT_EQ compares both coordinates and a failure prints the
// two numbers together.
inline std::pair<int32_t, int32_t> xy(pixel_point p) { return {p.x, p.y}; }

// Compares byte by byte, so padding inside a record has to be zero too. A size of 0 gives true,
// which lets a name that fills its whole field pass.
inline bool all_zero(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

using bench::as;

// ---- The element chain ----

struct element_row {
    element_kind kind;
    int32_t bitmap;
    pixel_point position;
    pixel_point pivot;
    uint32_t image_flags;
};

// The chain, in drawing order, against the rows; returns it for the kind checks below.
inline std::vector<element_header*> expect_elements(const gauge_header& gauge, std::span<const element_row> rows) {
    std::vector<element_header*> chain = bench::element_chain(gauge);
    EXPECT_EQ(chain.size(), rows.size()) << "elements in the chain";
    for (std::size_t i = 0; i < std::min(chain.size(), rows.size()); ++i) {
        SCOPED_TRACE(testing::Message() << "element #" << i + 1);
        const element_header& e = *chain[i];
        EXPECT_EQ(e.kind, rows[i].kind);
        EXPECT_EQ(e.bitmap_id, rows[i].bitmap);
        EXPECT_EQ(xy(e.position), xy(rows[i].position));
        EXPECT_EQ(xy(e.pivot), xy(rows[i].pivot));
        EXPECT_EQ(e.image_flags, rows[i].image_flags);
        EXPECT_EQ(e.flags2, 0u);
        EXPECT_EQ(e.reserved, 0u);
    }
    return chain;
}

// ---- Needles: source and nonlinearity table ----

struct dial_row {
    pixel_point point;
    double value;
};

struct needle_row {
    uint32_t source;
    std::vector<dial_row> table;
};

// Elements first, first + 1, ... of the chain are needles, one per row.
inline void expect_needles(const std::vector<element_header*>& chain, std::size_t first,
                           std::span<const needle_row> rows) {
    // Keeps chain[first + i] inside the chain: with first 1 and two rows it needs at least three
    // elements. A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_LE(first + rows.size(), chain.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "needle, element #" << first + i + 1);
        // Fatal because the cast on the next line is meaningful only for a needle.
        ASSERT_EQ(chain[first + i]->kind, ELEMENT_NEEDLE);
        const auto& n = as<needle_element>(chain[first + i]);
        EXPECT_EQ(n.source.token_id, rows[i].source);
        // The four function pointers from here on must be null while update must be set. A needle
        // that declares one of the four cannot be described by a needle_row.
        EXPECT_EQ(by_value(n.source_fn), nullptr);
        EXPECT_EQ(by_value(n.display_fn), nullptr);
        EXPECT_EQ(by_value(n.angle_fn), nullptr);
        EXPECT_EQ(by_value(n.lag_fn), nullptr);
        EXPECT_EQ(n.max_degrees_per_tick, 0u);
        EXPECT_NE(n.update, nullptr);
        // Both table checks are fatal: the loop below indexes the gauge's table by the expected
        // row count, so a null or shorter table would be read out of bounds.
        ASSERT_NE(by_value(n.table), nullptr);
        ASSERT_EQ(n.table_rows, rows[i].table.size());
        for (std::size_t r = 0; r < rows[i].table.size(); ++r) {
            SCOPED_TRACE(testing::Message() << "table row " << r);
            EXPECT_EQ(xy(n.table[r].point), xy(rows[i].table[r].point));
            EXPECT_EQ(n.table[r].value, rows[i].table[r].value);
            // dial_row has no angle: a table row is expected to give its place by point alone and
            // leave degrees at 0.
            EXPECT_EQ(n.table[r].degrees, 0.0);
        }
    }
}

// ---- Strings: source, box, colours, font ----

struct string_row {
    uint32_t source;
    int32_t box_width;
    int32_t box_height;
    uint32_t fore;
    uint32_t back;
    uint32_t highlight;
    // Must not be null, and must be no longer than the record's font_face field, or the size
    // subtraction in the tail check would wrap round.
    const char* font;
    uint32_t weight;
};

inline void expect_strings(const std::vector<element_header*>& chain, std::size_t first,
                           std::span<const string_row> rows) {
    ASSERT_LE(first + rows.size(), chain.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "string, element #" << first + i + 1);
        ASSERT_EQ(chain[first + i]->kind, ELEMENT_STRING);
        const auto& s = as<string_element>(chain[first + i]);
        EXPECT_EQ(s.header.bitmap_id, -1);
        EXPECT_EQ(s.sources[0].token_id, rows[i].source);
        EXPECT_EQ(s.sources[1].token_id, 0u);
        EXPECT_EQ(s.sources[2].token_id, 0u);
        EXPECT_EQ(s.box_width, rows[i].box_width);
        EXPECT_EQ(s.box_height, rows[i].box_height);
        EXPECT_EQ(s.fore_color, rows[i].fore);
        EXPECT_EQ(s.back_color, rows[i].back);
        EXPECT_EQ(s.highlight_color, rows[i].highlight);
        EXPECT_EQ(std::string(s.font_face, strnlen(s.font_face, sizeof s.font_face)), rows[i].font);
        EXPECT_TRUE(all_zero(s.font_face + std::strlen(rows[i].font), sizeof s.font_face - std::strlen(rows[i].font)))
            << "the face name's field is NUL after the name";
        EXPECT_EQ(s.font_weight, rows[i].weight);
        EXPECT_EQ(s.char_set, 1u);
        EXPECT_EQ(s.after_char_set_1, 0u);
        EXPECT_EQ(s.after_char_set_2, 0x4240u);
        EXPECT_NE(s.update, nullptr);
    }
}

// Every string box from element `first` to the chain's end ends at x = `right`: the windows'
// text is aligned on that edge.
inline void expect_boxes_end_at(const std::vector<element_header*>& chain, std::size_t first, int32_t right) {
    for (std::size_t i = first; i < chain.size(); ++i) {
        const auto& s = as<string_element>(chain[i]);
        EXPECT_EQ(s.header.position.x + s.box_width, right)
            << "every box ends at x = " << right << ", element #" << i + 1;
    }
}

// After an update: the face as declared, every string window from element `first` to the
// chain's end made bright by its callback, which returns 0.
inline void expect_windows_bright(const bench::gauge_instance& gauge, std::size_t first) {
    std::vector<element_header*> chain = bench::element_chain(gauge.gauge());
    EXPECT_EQ(chain[0]->image_flags, 0x83u) << "the face has no callback";
    for (std::size_t i = first; i < chain.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "element #" << i + 1);
        EXPECT_EQ(chain[i]->image_flags, 0x87u);
        EXPECT_EQ(gauge.elements()[i].value, 0.0);
    }
}

// ---- Sliders: vertical source and scale; never a horizontal source ----

struct slider_row {
    uint32_t y_source;
    double y_scale;
};

inline void expect_sliders(const std::vector<element_header*>& chain, std::size_t first,
                           std::span<const slider_row> rows) {
    ASSERT_LE(first + rows.size(), chain.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "slider, element #" << first + i + 1);
        ASSERT_EQ(chain[first + i]->kind, ELEMENT_SLIDER);
        const auto& s = as<slider_element>(chain[first + i]);
        EXPECT_EQ(s.x_source.token_id, 0u);
        EXPECT_EQ(s.x_scale, 0.0);
        EXPECT_EQ(s.y_source.token_id, rows[i].y_source);
        EXPECT_EQ(s.y_scale, rows[i].y_scale);
        // Both callbacks must be set, the horizontal one too, although its source and scale are 0.
        EXPECT_NE(s.x_update, nullptr);
        EXPECT_NE(s.y_update, nullptr);
    }
}

// ---- Icons: source and frame count; switch type 3, scale and offset 0 in every module ----

struct icon_row {
    uint32_t source;  // 0: driven by the update callback alone
    uint32_t frames;
};

inline void expect_icons(const std::vector<element_header*>& chain, std::size_t first, std::span<const icon_row> rows) {
    ASSERT_LE(first + rows.size(), chain.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "icon, element #" << first + i + 1);
        ASSERT_EQ(chain[first + i]->kind, ELEMENT_ICON);
        const auto& icon = as<icon_element>(chain[first + i]);
        EXPECT_EQ(icon.source.token_id, rows[i].source);
        EXPECT_EQ(icon.frame_count, rows[i].frames);
        EXPECT_EQ(icon.switch_type, 3u);
        EXPECT_EQ(icon.switch_count, 0u);
        EXPECT_EQ(icon.scale, 0.0);
        EXPECT_EQ(icon.offset, 0);
        EXPECT_NE(icon.update, nullptr);
    }
}

// ---- The mouse-area list ----

struct area_row {
    mouse_area_type type;
    pixel_box box;
    int32_t cursor;
    uint32_t flags;
};

// The whole list, end-of-list entry included; `tooltip` is the text of the tooltip row.
inline void expect_mouse_areas(const gauge_header& gauge, std::span<const area_row> rows,
                               std::optional<std::string> tooltip) {
    std::span<mouse_area> list = bench::mouse_list(gauge);
    EXPECT_EQ(list.size(), rows.size()) << "entries in the mouse-area list";
    for (std::size_t i = 0; i < std::min(list.size(), rows.size()); ++i) {
        SCOPED_TRACE(testing::Message() << "mouse area " << i);
        const mouse_area& a = list[i];
        EXPECT_EQ(a.type, rows[i].type);
        // The box is compared member by member, so a failure names the side that is off.
        EXPECT_EQ(a.box.x, rows[i].box.x);
        EXPECT_EQ(a.box.y, rows[i].box.y);
        EXPECT_EQ(a.box.width, rows[i].box.width);
        EXPECT_EQ(a.box.height, rows[i].box.height);
        EXPECT_EQ(a.cursor, rows[i].cursor);
        EXPECT_EQ(a.flags, rows[i].flags);
        EXPECT_EQ(a.help_id, 0u);
        EXPECT_EQ(a.event_id, 0u) << "the callback sends the event itself";
        // Chosen by the type the gauge has, not the one the row expects: a wrong type is already
        // reported above, and the pointers are then held to the rules of the entry found.
        switch (a.type) {
        case MOUSE_CHILD:
            EXPECT_NE(by_value(a.callback), nullptr);
            EXPECT_EQ(by_value(a.argument), nullptr);
            break;
        case MOUSE_TOOLTIP:
            // Fatal, since building a std::string from a null pointer is undefined. It also skips
            // the remaining entries and the tooltip comparison at the end.
            ASSERT_NE(a.tooltip_text, nullptr);
            EXPECT_EQ(std::string(a.tooltip_text), tooltip.value_or("(no tooltip expected)"));
            ASSERT_NE(a.argument, nullptr);
            EXPECT_TRUE(all_zero(a.argument, sizeof(tooltip_args))) << "an empty argument list";
            break;
        // Entries such as the parent and the two end markers carry neither callback nor argument.
        default:
            EXPECT_EQ(by_value(a.callback), nullptr);
            EXPECT_EQ(by_value(a.argument), nullptr);
            break;
        }
    }
    // Covers what the loop cannot: a tooltip the test expects when the list has no tooltip entry.
    // Both sides must be empty for a gauge without one.
    EXPECT_EQ(bench::tooltip_text(gauge), tooltip);
}

// A gauge that takes no clicks: its list only the empty parent and the list's end, no tooltip.
inline void expect_no_mouse_areas(const gauge_header& gauge) {
    const area_row areas[] = {
        {MOUSE_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_END_OF_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_END_OF_LIST, {0, 0, 0, 0}, -1, 0},
    };
    expect_mouse_areas(gauge, areas, std::nullopt);
}

}  // namespace declaration_check
