// The flap position indicator: its declaration as the bench reads it, the needle's value
// passed on unclamped, and where the bench turns the needle: clockwise from RET at the
// top round through the right and the bottom to EXT at the left, held there beyond.
#include "bench/core/instance.h"
#include "declaration_check.h"
#include "test_environment.h"

#if !defined(_WIN32)
#include "bench/draw/render.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using test_env::running_gauge;

constexpr const char* FLAPS_INDICATOR = "QK_Mell_FlapsInd";
constexpr std::size_t NEEDLE = 1;
constexpr uint32_t FLAP_POSITION_TOKEN = 329;
const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
const double INFINITE = std::numeric_limits<double>::infinity();

class FlapIndicator : public testing::Test {
protected:
    // A fresh gauge and host for each test, so variables and key events set in one test cannot
    // reach the next.
    running_gauge g{test_env::gauge_dir(), FLAPS_INDICATOR};

    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    // The variable must be set before the cycle, because the element's value is worked out during
    // the update and read back only afterwards.
    double shows(double source) {
        g.host.variables().set_number(FLAP_POSITION_TOKEN, source);
        g.gauge.update_cycle();
        return g.gauge.elements()[NEEDLE].value;
    }
};

TEST_F(FlapIndicator, DeclarationReadsAsDeclared) {
    using namespace declaration_check;
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, FLAPS_INDICATOR);
    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, 4864, {0, 0}, {0, 0}, 0x83},  // no bitmap 256: the dial is the background
        {ELEMENT_NEEDLE, 4352, {68, 68}, {8, 6}, 0x83},
    };
    const needle_row needles[] = {
        {FLAP_POSITION_TOKEN, {{{66, 11}, 0}, {{11, 65}, 16384}}},  // RET, EXT
    };
    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_needles(chain, NEEDLE, needles);
    expect_no_mouse_areas(header);
}

TEST_F(FlapIndicator, NeedleValueIsTheVariableUnclamped) {
    start();
    // The values outside 0 to 16384 matter most here: the table's limits must not touch the
    // element's value, only the needle's bearing.
    for (double value : {0.0, 4096.0, 8192.0, 16384.0, 8192.5, -100.0, -16384.0, 16400.0, 1e9, INFINITE, -INFINITE}) {
        EXPECT_EQ(shows(value), value);
    }
    // Tested apart from the loop because a NaN never compares equal, not even to itself.
    EXPECT_TRUE(std::isnan(shows(NOT_A_NUMBER)));
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    EXPECT_EQ(chain[0]->image_flags, 0x83u);
    EXPECT_EQ(chain[NEEDLE]->image_flags, 0x87u) << "the update adds bright";
}

TEST_F(FlapIndicator, ClicksDoNothing) {
    start();
    for (pixel_point p : {pixel_point{0, 0}, pixel_point{68, 68}, pixel_point{66, 11}, pixel_point{132, 133}}) {
        EXPECT_EQ(g.gauge.click(p).area, nullptr);
    }
    EXPECT_TRUE(g.host.key_events().empty());
}

#if !defined(_WIN32)
// Degrees clockwise from straight up of a dial point seen from the needle's position.
double bearing(pixel_point from, pixel_point to) {
    // The arguments are x first, then y, so that zero is straight up and angles grow clockwise; y
    // is subtracted the other way round because pixel rows count downward. From (68, 68) to (66,
    // 11) this is atan2(-2, 57), about -2.0, which the next line turns into 358.0.
    double b = std::atan2(to.x - from.x, from.y - to.y) * 180 / std::numbers::pi;
    return b < 0 ? b + 360 : b;
}

double apart(double a, double b) {
    // Takes the shorter way round the circle, so that 359.9 and 0.1 are 0.2 apart and not 359.8.
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST_F(FlapIndicator, NeedleTurnsClockwiseFromRetToExt) {
    const double ret = bearing({68, 68}, {66, 11});
    const double ext = bearing({68, 68}, {11, 65});
    EXPECT_NEAR(ret, 360 - 2.0, 0.1) << "2 degrees left of straight up";
    EXPECT_NEAR(ext, 270 + 3.0, 0.1) << "3 degrees above level";
    // Here ext - ret is about 273.0 - 358.0 = -85.0, the short way back anticlockwise; adding 360
    // gives the 275.0 degrees the needle really travels.
    const double sweep = ext - ret + 360;  // clockwise, the long way round
    struct row {
        const char* what;
        double value;
        double bearing;
    };
    // Bearings between the ends are linear in the value: a quarter is 358.0 + 68.8, wrapped to
    // about 66.8, and three quarters comes to about 204.3.
    const row rows[] = {
        {"RET", 0, ret},
        {"a quarter, on the right", 4096, std::fmod(ret + sweep / 4, 360)},
        {"half, lower right", 8192, std::fmod(ret + sweep / 2, 360)},
        {"three quarters, lower left", 12288, std::fmod(ret + sweep * 3 / 4, 360)},
        {"EXT", 16384, ext},
        {"below the table: held at RET", -100, ret},
        {"far below", -INFINITE, ret},
        {"above the table: held at EXT", 16400, ext},
        {"far above", 1e9, ext},
    };
    start();
    // The cast holds only while this index is a needle element, which the declaration test checks.
    const auto& needle = *reinterpret_cast<const needle_element*>(g.gauge.elements()[NEEDLE].element);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::optional<double> b = bench::needle_bearing(needle, shows(r.value));
        // Must stop the test on failure, since the next line dereferences the bearing.
        ASSERT_TRUE(b);
        EXPECT_LT(apart(*b, r.bearing), 1e-9) << *b << " for " << r.bearing;
    }
    // The rows share the sweep computed above, so this pins its direction separately: half way is
    // about 135.5, whereas the short way round would give about 315.5, in the upper left.
    EXPECT_GT(std::fmod(ret + sweep / 2, 360), 90.0) << "half flap points into the lower right";
    EXPECT_LT(std::fmod(ret + sweep / 2, 360), 180.0);
    EXPECT_FALSE(bench::needle_bearing(needle, shows(NOT_A_NUMBER))) << "no needle for a value that is not a number";
}
#endif

}  // namespace
