// Clicking a gauge's child areas through the bench: each area sends exactly its one key
// event, with value 0, wherever in the area the click lands. The check every clickable
// gauge's test shares.
#pragma once

#include "bench/core/instance.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace click_check {

// The top-left corner, the middle and the bottom-right corner of a box.
inline std::array<pixel_point, 3> points_of(const pixel_box& box) {
    return {{{box.x, box.y},
             {box.x + box.width / 2, box.y + box.height / 2},
             {box.x + box.width - 1, box.y + box.height - 1}}};
}

enum class overlaps { none, earlier_area_wins };

// A click on each of the three points of area `area` (its place in the mouse-area list)
// reaches that area and sends exactly `event` with value 0. With `earlier_area_wins`, a
// point that an area earlier in the list also holds is left out, except the middle,
// which must be the area's own.
inline void expect_area_sends(bench::gauge_instance& gauge, bench::panel_system& host, int area, uint32_t event,
                              overlaps where = overlaps::none) {
    const pixel_box box = bench::mouse_list(gauge.gauge())[area].box;
    const std::array<pixel_point, 3> points = points_of(box);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const pixel_point p = points[i];
        SCOPED_TRACE(testing::Message() << "area " << area << ", event " << event << ", at " << p.x << "," << p.y);
        bool middle = i == 1;
        if (where == overlaps::earlier_area_wins && !middle && gauge.area_at(p).index != area) continue;
        host.clear_key_events();
        bench::mouse_report hit = gauge.click(p);
        EXPECT_EQ(hit.index, area);
        EXPECT_EQ(hit.calls, 1);
        EXPECT_EQ(host.key_events(), (std::vector<bench::key_event>{{event, 0}}));
    }
}

}  // namespace click_check
