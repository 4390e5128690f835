// The flap and gear panel: its declaration as the bench reads it, the flap lever's five
// pictures binned from its variable, the gear lever shown as its variable stands, and the
// three click areas, each sending its one event while the pictures wait for the host.
#include "bench/core/instance.h"
#include "declaration_check.h"
#include "test_environment.h"

#if !defined(_WIN32)
#include "bench/draw/render.h"
#include "resource_files.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using bench::key_event;
using test_env::running_gauge;

constexpr const char* CONTROLS = "QK_Vardo_ctrls";
constexpr std::size_t FLAP_LEVER = 1;  // element indices in the chain
constexpr std::size_t GEAR_LEVER = 2;
constexpr uint32_t FLAP_LEVER_TOKEN = 328;
constexpr uint32_t GEAR_LEVER_TOKEN = 331;
constexpr uint32_t FLAP_DOWN = 65758;
constexpr uint32_t FLAP_UP = 65759;
constexpr uint32_t GEAR_TOGGLE = 65570;
constexpr double FULL = 16384;
const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
const double INFINITE = std::numeric_limits<double>::infinity();

class FlapGear : public testing::Test {
protected:
    running_gauge g{test_env::gauge_dir(), CONTROLS};

    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    void set(uint32_t token, double value) { g.host.variables().set_number(token, value); }
    double shown(std::size_t element) const { return g.gauge.elements()[element].value; }
    // The element's value after one cycle with its source set.
    double shows(std::size_t element, double source) {
        set(element == FLAP_LEVER ? FLAP_LEVER_TOKEN : GEAR_LEVER_TOKEN, source);
        g.gauge.update_cycle();
        return shown(element);
    }
};

// ---- Declaration ----

TEST_F(FlapGear, DeclarationReadsAsDeclared) {
    using namespace declaration_check;
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, CONTROLS);

    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, 256, {0, 0}, {0, 0}, 0x4083},
        {ELEMENT_ICON, 4352, {5, 18}, {0, 0}, 0x4083},
        {ELEMENT_ICON, 4608, {170, 50}, {0, 0}, 0x4083},
    };
    const icon_row icons[] = {
        {FLAP_LEVER_TOKEN, 5},
        {GEAR_LEVER_TOKEN, 2},
    };
    const area_row areas[] = {
        {MOUSE_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_TOOLTIP, {0, 0, 0, 0}, -1, 0},
        {MOUSE_CHILD, {19, 75, 102, 66}, 1, 0x20000000},  // below the lever: more flap, up arrow
        {MOUSE_CHILD, {19, 1, 104, 66}, 2, 0x20000000},   // above it: less flap, down arrow
        {MOUSE_CHILD, {173, 47, 55, 77}, 5, 0x20000000},
        {MOUSE_END_OF_PARENT, {0, 0, 0, 0}, -1, 0},
        {MOUSE_END_OF_LIST, {0, 0, 0, 0}, -1, 0},
    };
    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_icons(chain, FLAP_LEVER, icons);
    expect_mouse_areas(header, areas, "Flap and gear panel");
}

// ---- The flap lever: strict tests against three, two and one fifth of full travel ----

TEST_F(FlapGear, FlapLeverFrames) {
    struct row {
        const char* what;
        double value;
        double frame;
    };
    const double fifth = FULL / 5, two_fifths = FULL * 2 / 5, three_fifths = FULL * 3 / 5;
    const row rows[] = {
        {"fully raised", 0, 0},
        {"a quarter", 4096, 1},
        {"half", 8192, 2},
        {"three quarters", 12288, 3},
        {"fully lowered", 16384, 4},
        {"one fifth itself", 3276.8, 0},
        {"just past one fifth", 3277, 1},
        {"the next double past one fifth", std::nextafter(fifth, INFINITE), 1},
        {"two fifths itself", two_fifths, 1},
        {"the next double past two fifths", std::nextafter(two_fifths, INFINITE), 2},
        {"three fifths itself", 9830.4, 2},
        {"the next double past three fifths", std::nextafter(three_fifths, INFINITE), 3},
        {"four fifths: no test of its own", 13107.2, 3},
        {"just short of full travel", 16383, 3},
        {"the double just short of full travel", std::nextafter(FULL, 0.0), 3},
        {"the double just past full travel", std::nextafter(FULL, INFINITE), 3},
        {"beyond full travel", 16400, 3},
        {"far beyond", 1e12, 3},
        {"infinite", INFINITE, 3},
        {"just below zero", -0.5, 0},
        {"negative", -16384, 0},
        {"minus infinite", -INFINITE, 0},
        {"not a number: every test fails", NOT_A_NUMBER, 0},
    };
    EXPECT_EQ(fifth, 3276.8);
    EXPECT_EQ(two_fifths, 6553.6);
    EXPECT_EQ(three_fifths, 9830.4);
    start();
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.what << " (" << r.value << ")");
        EXPECT_EQ(shows(FLAP_LEVER, r.value), r.frame);
    }
}

// ---- The gear lever: its variable as it stands ----

TEST_F(FlapGear, GearLeverShowsItsVariableAsItStands) {
    start();
    EXPECT_EQ(shows(GEAR_LEVER, 0), 0.0) << "up";
    EXPECT_EQ(shows(GEAR_LEVER, 1), 1.0) << "down";
    for (double value : {0.5, 2.0, -1.0, 1e9, INFINITE}) {
        EXPECT_EQ(shows(GEAR_LEVER, value), value) << "passed on unchanged";
    }
    EXPECT_TRUE(std::isnan(shows(GEAR_LEVER, NOT_A_NUMBER)));
}

TEST_F(FlapGear, BothLeversAreBright) {
    start();
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    EXPECT_EQ(chain[0]->image_flags, 0x4083u) << "the panel has no callback";
    EXPECT_EQ(chain[FLAP_LEVER]->image_flags, 0x4087u);
    EXPECT_EQ(chain[GEAR_LEVER]->image_flags, 0x4087u);
}

// ---- Clicks: each area sends its one event with 0; the gaps send nothing ----

TEST_F(FlapGear, EachPointSendsItsAreasEventOrNothing) {
    struct row {
        const char* what;
        pixel_point point;
        std::optional<uint32_t> event;
    };
    const row rows[] = {
        {"below the lever", {70, 108}, FLAP_DOWN},
        {"below the lever, top left corner", {19, 75}, FLAP_DOWN},
        {"below the lever, bottom right corner", {120, 140}, FLAP_DOWN},
        {"above the lever", {70, 34}, FLAP_UP},
        {"above the lever, top left corner", {19, 1}, FLAP_UP},
        {"above the lever, bottom right corner", {122, 66}, FLAP_UP},
        {"on the gear lever", {200, 85}, GEAR_TOGGLE},
        {"gear lever, top left corner", {173, 47}, GEAR_TOGGLE},
        {"gear lever, bottom right corner", {227, 123}, GEAR_TOGGLE},
        {"between the flap areas, first row", {60, 67}, std::nullopt},
        {"between the flap areas, last row", {60, 74}, std::nullopt},
        {"between the flap areas, at the pivot's side", {110, 70}, std::nullopt},
        {"on the right-hand round button", {189, 139}, std::nullopt},
        {"on the placard below row 140", {90, 160}, std::nullopt},
        {"left of both flap areas", {18, 30}, std::nullopt},
        {"right of the upper flap area", {123, 30}, std::nullopt},
        {"right of the lower flap area", {121, 100}, std::nullopt},
        {"below the lower flap area", {60, 141}, std::nullopt},
        {"above the upper flap area", {60, 0}, std::nullopt},
        {"on the white disc", {147, 94}, std::nullopt},
        {"left of the gear lever", {172, 85}, std::nullopt},
        {"right of the gear lever", {228, 85}, std::nullopt},
        {"above the gear lever", {200, 46}, std::nullopt},
        {"below the gear lever", {200, 124}, std::nullopt},
        {"the far corner", {239, 181}, std::nullopt},
    };
    start();
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        g.host.clear_key_events();
        bench::mouse_report hit = g.gauge.click(r.point);
        if (r.event) {
            EXPECT_EQ(hit.calls, 1);
            EXPECT_EQ(g.host.key_events(), (std::vector<key_event>{{*r.event, 0}}));
        } else {
            EXPECT_EQ(hit.area, nullptr);
            EXPECT_TRUE(g.host.key_events().empty());
        }
    }
}

// A click only asks: the pictures stay until the host's variables change.
TEST_F(FlapGear, PicturesFollowTheHostNotTheClicks) {
    set(FLAP_LEVER_TOKEN, 8192);
    set(GEAR_LEVER_TOKEN, 0);
    start();
    const pixel_point below_the_lever{70, 108}, above_the_lever{70, 34}, gear{200, 85};
    for (pixel_point p : {below_the_lever, below_the_lever, above_the_lever, gear, gear}) {
        g.gauge.click(p);
        g.gauge.update_cycle();
        EXPECT_EQ(shown(FLAP_LEVER), 2.0);
        EXPECT_EQ(shown(GEAR_LEVER), 0.0);
    }
    EXPECT_EQ(
        g.host.key_events(),
        (std::vector<key_event>{{FLAP_DOWN, 0}, {FLAP_DOWN, 0}, {FLAP_UP, 0}, {GEAR_TOGGLE, 0}, {GEAR_TOGGLE, 0}}));
    EXPECT_EQ(shows(FLAP_LEVER, 12288), 3.0);
    EXPECT_EQ(shows(GEAR_LEVER, 1), 1.0);
}

// The gear event is the same whichever way the lever stands.
TEST_F(FlapGear, GearEventIsTheSameUpAndDown) {
    start();
    for (double position : {0.0, 1.0}) {
        SCOPED_TRACE(position);
        set(GEAR_LEVER_TOKEN, position);
        g.gauge.update_cycle();
        g.host.clear_key_events();
        g.gauge.click({200, 85});
        EXPECT_EQ(g.host.key_events(), (std::vector<key_event>{{GEAR_TOGGLE, 0}}));
    }
}

#if !defined(_WIN32)
// ---- The pictures line up with the panel under them ----

class FlapGearPictures : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(resource_files::shipped_file(CONTROLS))) {
            GTEST_SKIP() << "no " << CONTROLS << ".gau in " << resource_files::shipped_dir() << ": run make first";
        }
        bitmaps.emplace(bench::bitmap_set::from_module_file(resource_files::shipped_file(CONTROLS)));
    }
    const bench::rgb_image& image(int32_t id) const {
        const bench::rgb_image* found = bitmaps->find(id);
        if (!found) throw std::runtime_error("no bitmap " + std::to_string(id));
        return *found;
    }
    // Each picture has its own palette: the same colour may come out a few steps apart.
    static bool alike(const bench::rgb& a, const bench::rgb& b) {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) <= 8;
    }
    std::optional<bench::bitmap_set> bitmaps;
};

// The five flap lever pictures swing about one point: the pivot boss at (108, 72) is the
// same in each, with its dark pin centred there.
TEST_F(FlapGearPictures, FlapLeverFramesShareTheirPivot) {
    const pixel_point pivot{108, 72};
    const bench::rgb_image& first = image(4352);
    double sx = 0, sy = 0, pin = 0;
    for (int32_t y = pivot.y - 3; y <= pivot.y + 3; ++y) {
        for (int32_t x = pivot.x - 3; x <= pivot.x + 3; ++x) {
            const bench::rgb& p = first.at(x, y);
            if (std::hypot(x - pivot.x, y - pivot.y) > 3 || std::max({p.r, p.g, p.b}) >= 80) continue;
            sx += x;
            sy += y;
            ++pin;
        }
    }
    ASSERT_GT(pin, 4) << "the pin";
    EXPECT_NEAR(sx / pin, pivot.x, 0.5);
    EXPECT_NEAR(sy / pin, pivot.y, 0.5);
    for (int32_t frame = 1; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        const bench::rgb_image& other = image(4352 + frame);
        int differing = 0;
        for (int32_t y = pivot.y - 4; y <= pivot.y + 4; ++y) {
            for (int32_t x = pivot.x - 4; x <= pivot.x + 4; ++x) {
                if (std::hypot(x - pivot.x, y - pivot.y) > 4.5) continue;
                differing += !alike(first.at(x, y), other.at(x, y)) || other.at(x, y) == bench::rgb{};
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// Either gear picture, placed at (170, 50), repeats the gate plate the panel carries
// there: inside the plate's rim, away from the two places the knob stands, it shows what
// the panel shows. (The rim itself is smoothed against the see-through surround.)
TEST_F(FlapGearPictures, GearFramesLieOverThePanelsGate) {
    const bench::rgb_image& panel = image(256);
    const pixel_point at{170, 50};
    const pixel_box inside_the_rim{5, 3, 40, 67};
    const pixel_point detents[] = {{14, 16}, {35, 56}};  // where the wheel stands, up and down
    for (int32_t frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        const bench::rgb_image& gear = image(4608 + frame);
        int compared = 0, differing = 0;
        for (int32_t y = inside_the_rim.y; y < inside_the_rim.y + inside_the_rim.height; ++y) {
            for (int32_t x = inside_the_rim.x; x < inside_the_rim.x + inside_the_rim.width; ++x) {
                bool near_a_detent = std::any_of(std::begin(detents), std::end(detents),
                                                 [&](pixel_point d) { return std::hypot(x - d.x, y - d.y) < 15; });
                if (near_a_detent) continue;
                ++compared;
                differing += !alike(gear.at(x, y), panel.at(at.x + x, at.y + y));
            }
        }
        EXPECT_GT(compared, 1200) << "most of the gate plate";
        EXPECT_EQ(differing, 0);
    }
}
#endif

}  // namespace
