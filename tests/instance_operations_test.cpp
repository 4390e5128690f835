// The left button as a gauge instance passes it, one operation at a time, as the command
// line's steps and the live panel both use it: a press finds its area and clicks it; repeats
// and moves go to that area only, relative to it, wrapped to 32 bits as the host computes;
// after the release nothing reaches it. Fixture areas: 4 repeats at 60,10 (10 x 10),
// 5 drags at 80,10 (10 x 30).
#include "fixture_gauge.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using bench::key_event;

struct InstanceOperations : testing::Test {
    void SetUp() override {
        g.gauge.initialize();
        g.gauge.update_cycle();
        g.host.clear_key_events();
    }
    test_env::running_gauge g{test_env::fixture_dir(), fixture_gauge::FIXTURE};
};

TEST_F(InstanceOperations, RepeatsAndMovesGoOnlyToThePressedAreaUntilItsRelease) {
    bench::mouse_report repeating = g.gauge.press({65, 15});
    EXPECT_EQ(repeating.index, 4);
    EXPECT_EQ(repeating.calls, 1);
    EXPECT_EQ(g.gauge.repeat(repeating, {65, 15}), 1);
    EXPECT_EQ(g.gauge.repeat(repeating, {200, 200}), 1) << "held, the pointer may wander off";
    EXPECT_EQ(g.gauge.move(repeating, {66, 16}), 0) << "the area does not drag";
    EXPECT_EQ(repeating.calls, 3);
    g.gauge.release(repeating);
    EXPECT_EQ(repeating.area, nullptr);
    EXPECT_EQ(g.gauge.repeat(repeating, {65, 15}), 0) << "released";
    EXPECT_EQ(
        g.host.key_events(),
        (std::vector<key_event>{{70002, MOUSE_LEFT_SINGLE}, {70002, MOUSE_DOWN_REPEAT}, {70002, MOUSE_DOWN_REPEAT}}));

    g.host.clear_key_events();
    bench::mouse_report dragging = g.gauge.press({85, 15});
    EXPECT_EQ(g.gauge.move(dragging, {85, 25}), 1);
    EXPECT_EQ(g.gauge.move(dragging, {85, INT32_MIN}), 1);
    EXPECT_EQ(g.gauge.repeat(dragging, {85, 25}), 0) << "the area does not repeat";
    std::vector<int32_t> ys;
    for (const key_event& e : g.host.key_events()) ys.push_back(static_cast<int32_t>(e.value));
    // INT32_MIN - 10 in the host's 32-bit arithmetic wraps to INT32_MAX - 9.
    EXPECT_EQ(ys, (std::vector<int32_t>{5, 15, INT32_MAX - 9}));

    g.host.clear_key_events();
    bench::mouse_report nothing = g.gauge.press({75, 15});
    EXPECT_EQ(nothing.area, nullptr);
    EXPECT_EQ(g.gauge.repeat(nothing, {65, 15}) + g.gauge.move(nothing, {85, 15}), 0) << "pressed on no area";
    EXPECT_TRUE(g.host.key_events().empty());
}

}  // namespace
