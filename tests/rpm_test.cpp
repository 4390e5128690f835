// The engine speed indicators of engines 1 and 2: the declaration as the bench reads it,
// the needle's limits, and where the bench points the needle through its table.
#include "bench/core/instance.h"
#include "declaration_check.h"
#include "engine_needles.h"
#include "test_environment.h"

#if !defined(_WIN32)
#include "bench/draw/render.h"
#include "resource_files.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace engine_needles;
using test_env::running_gauge;

// What differs between the two modules.
struct rpm_module {
    // Serves as the module to load, the name expected in its header, the key to its shipped file,
    // and the suffix of the test names.
    const char* name;
    uint32_t speed_token;
    double upper_limit;
    uint32_t other_engine_token;  // the other module's speed: it must move nothing here
};

// The two tokens are crossed between the rows: 390 drives engine 1 and must leave engine 2 alone,
// 429 the reverse. Change one row and the other must follow.
const rpm_module ENGINE1 = {"QKV_Vardo_RPM1", 390, 2450, 429};
const rpm_module ENGINE2 = {"QKV_Vardo_RPM2", 429, 2400, 390};

// Counts from 0, with the dial at 0; the renderer's warning counts from 1 and calls the same
// element #2.
constexpr std::size_t NEEDLE = 1;

void PrintTo(const rpm_module& m, std::ostream* out) { *out << m.name; }

// GoogleTest builds a new fixture for each test and module, so no needle value or key event
// carries over from one test to another.
class Rpm : public testing::TestWithParam<rpm_module> {
protected:
    // Must stay declared above g: members are initialized in declaration order, and g's
    // initializer reads m.name.
    const rpm_module& m = GetParam();
    running_gauge g{test_env::gauge_dir(), m.name};

    // Not part of the constructor, so that the declaration test can read the header before any
    // cycle has run.
    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    // The needle's value after one cycle with the engine's speed set.
    double shows(double speed) {
        // Set before the cycle, since the element's value is read straight after it.
        g.host.variables().set_number(m.speed_token, speed);
        g.gauge.update_cycle();
        return g.gauge.elements()[NEEDLE].value;
    }
};

// ---- Declaration ----

TEST_P(Rpm, DeclarationReadsAsDeclared) {
    using namespace declaration_check;
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, m.name);
    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, 5376, {0, 0}, {0, 0}, 0x83},
        {ELEMENT_NEEDLE, 4608, {150, 152}, {13, 10}, 0x4083},
    };
    // Each row pairs a dial point with the speed shown there. The last row, 1720, lies below both
    // engines' upper limits, so speeds above it still change the value but not the bearing.
    const needle_row needles[] = {
        {m.speed_token, {{{211, 38}, 0}, {{253, 72}, 528}, {{233, 239}, 1500}, {{190, 264}, 1720}}},
    };
    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_needles(chain, NEEDLE, needles);
    expect_no_mouse_areas(header);
}

// ---- The needle: the speed as it comes, limited to the engine's upper limit, then to 0 ----

TEST_P(Rpm, NeedleLimits) {
    start();
    const double upper = m.upper_limit;
    struct speed_case {
        const char* what;
        double speed;
        double shows;
    };
    // All cases run on one gauge without a restart, so each result must depend on its own speed
    // alone. The neighbouring doubles around the limit pin the exact switch: for engine 2, 2400
    // stays 2400 and the next double up gives 2400 too, while 2450 gives 2450 on engine 1 and 2400
    // on engine 2.
    const speed_case cases[] = {
        {"stopped", 0, 0},
        {"on the 528 row", 528, 528},
        {"the 15 mark", 1500, 1500},
        {"on the last row", 1720, 1720},
        {"cruise, beyond the last row", 2300, 2300},
        {"just under the limit", std::nextafter(upper, 0.0), std::nextafter(upper, 0.0)},
        {"at the limit", upper, upper},
        {"just over the limit", std::nextafter(upper, INF), upper},
        {"2400: at engine 2's limit, under engine 1's", 2400, 2400},
        {"2450: at engine 1's limit, over engine 2's", 2450, std::min(2450.0, upper)},
        {"2500", 2500, upper},
        {"huge", 1e300, upper},
        {"largest", std::numeric_limits<double>::max(), upper},
        {"infinite", INF, upper},
        {"negative", -1, 0},
        {"smallest negative", -std::numeric_limits<double>::denorm_min(), 0},
        {"minus infinity", -INF, 0},
        {"negative zero fails both limits", -0.0, -0.0},
        {"the smallest speed above 0", std::numeric_limits<double>::denorm_min(),
         std::numeric_limits<double>::denorm_min()},
    };
    for (const speed_case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_shows(shows(c.speed), c.shows);
    }
}

TEST_P(Rpm, SpeedThatIsNotANumberPassesUnchanged) {
    start();
    // A NaN compares false with both limits, so neither replaces it. It is also unequal to itself,
    // so a plain EXPECT_EQ could not check it.
    for (double nan : {NAN_WITH_PAYLOAD, NEGATIVE_NAN, std::numeric_limits<double>::quiet_NaN()}) {
        expect_shows(shows(nan), nan);
        expect_shows(shows(1500), 1500);  // and the next speed shows again
    }
}

TEST_P(Rpm, TheOtherEnginesSpeedMovesNothing) {
    start();
    shows(1200);
    // 2000 is within both limits and differs from 1200, so a needle that followed the wrong engine
    // would show it.
    g.host.variables().set_number(m.other_engine_token, 2000);
    g.gauge.update_cycle();
    EXPECT_EQ(g.gauge.elements()[NEEDLE].value, 1200.0);
}

TEST_P(Rpm, OnlyTheNeedleIsLuminousAndItIsBright) {
    start();
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    EXPECT_EQ(chain[0]->image_flags, 0x83u) << "the dial has no callback";
    // The declared 0x4083 with bit 0x4 added once the gauge has run; the dial keeps its declared
    // flags.
    EXPECT_EQ(chain[NEEDLE]->image_flags, 0x4087u);
}

TEST_P(Rpm, ClicksDoNothing) {
    start();
    // Among the points are the needle's declared position and the dial point of its 1500 row.
    for (pixel_point p : {pixel_point{0, 0}, pixel_point{150, 152}, pixel_point{233, 239}, pixel_point{301, 301}}) {
        EXPECT_EQ(g.gauge.click(p).calls, 0);
        EXPECT_EQ(g.gauge.click(p).area, nullptr);
    }
    EXPECT_TRUE(g.host.key_events().empty());
}

#if !defined(_WIN32)
// ---- Where the bench points the needle: each row at its dial point's bearing, linear by
// value between rows, held at the last row from 1720 up to the limit ----

TEST_P(Rpm, BenchPointsTheNeedleThroughItsTable) {
    start();
    const needle_element& needle = needle_at(g.gauge, NEEDLE);
    struct point_case {
        const char* what;
        double speed;
        double bearing;
    };
    // The halfway and quarter speeds follow from the rows: 528 + 0.5 * (1500 - 528) = 1014, and
    // 1500 + 0.25 * (1720 - 1500) = 1555.
    const point_case cases[] = {
        {"0, between the top mark and the 5 mark", 0, row_bearing(needle, 0)},
        {"528, a little past the 5 mark", 528, row_bearing(needle, 1)},
        {"1500, the 15 mark", 1500, row_bearing(needle, 2)},
        {"1720, between 17 and 18", 1720, row_bearing(needle, 3)},
        {"264, halfway between the first rows", 264, between_rows(needle, 0, 0.5)},
        {"1014, halfway from 528 to 1500", 1014, between_rows(needle, 1, 0.5)},
        {"1555, a quarter of the way from 1500 to 1720", 1555, between_rows(needle, 2, 0.25)},
        {"cruise holds at the last row", 2300, row_bearing(needle, 3)},
        {"the limit holds at the last row", m.upper_limit, row_bearing(needle, 3)},
        {"a negative speed shows 0", -300, row_bearing(needle, 0)},
    };
    for (const point_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<double> placed = bench::needle_bearing(needle, shows(c.speed));
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(placed);
        EXPECT_LT(apart(*placed, c.bearing), 1e-9) << *placed << " for " << c.bearing;
    }
    // The rows' bearings, as the dial is drawn, to the degree.
    const double drawn[] = {28, 52, 136, 160};
    // The cases above take their expected bearings from the same table, so this ties them to fixed
    // angles. Row 0 at (211, 38) lies 61 right of and 114 above (150, 152): atan(61 / 114) is
    // about 28.2 degrees clockwise from up, within 0.5 of 28.
    for (std::size_t row = 0; row < 4; ++row) EXPECT_LT(apart(row_bearing(needle, row), drawn[row]), 0.5) << row;
}

TEST_P(Rpm, NoNeedleIsDrawnForASpeedThatIsNotANumber) {
    if (!std::filesystem::exists(resource_files::shipped_file(m.name))) GTEST_SKIP() << "no .gau: run make first";
    start();
    bench::bitmap_set bitmaps = bench::bitmap_set::from_module_file(resource_files::shipped_file(m.name));
    std::ostringstream warnings;
    bench::renderer renderer(bitmaps, warnings);
    // Two cycles with one renderer, so the warning check below also proves that a repeated NaN is
    // reported only once.
    for (int cycle = 0; cycle < 2; ++cycle) {
        shows(NAN_WITH_PAYLOAD);
        std::vector<bench::layer> layers = renderer.layers(g.gauge.elements(), bench::view::day);
        // Fatal on a mismatch, because the next line indexes the first layer.
        ASSERT_EQ(layers.size(), 1u) << "the dial alone";
        EXPECT_EQ(std::get<bench::image_layer>(layers[0]).bitmap_id, 5376);
    }
    EXPECT_EQ(warnings.str(), std::string("bench: warning: ") + m.name +
                                  " element #2 (needle 4608): value is not a number; needle not drawn\n");
    // The same renderer goes on, so a NaN must not leave the needle hidden for good: dial and
    // needle make two layers.
    shows(1500);
    EXPECT_EQ(renderer.layers(g.gauge.elements(), bench::view::day).size(), 2u) << "drawn again for a number";
}
#endif

// GoogleTest accepts only letters, digits and underscores in these suffixes, and they must be
// unique; a new module's name has to meet both.
INSTANTIATE_TEST_SUITE_P(BothEngines, Rpm, testing::Values(ENGINE1, ENGINE2),
                         [](const testing::TestParamInfo<rpm_module>& info) { return std::string(info.param.name); });

}  // namespace
