// The manifold pressure indicators of engines 1 and 2: the declaration as the bench reads
// it, the main needle's conversion to inches of mercury with its limits, the sub-dial
// needle that shows its variable as it comes, and where the bench points both needles.
#include "bench/core/instance.h"
#include "declaration_check.h"
#include "engine_needles.h"
#include "test_environment.h"

#if !defined(_WIN32)
#include "bench/draw/render.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace engine_needles;
using test_env::running_gauge;

// What differs between the two modules.
struct manifold_module {
    const char* name;
    uint32_t pressure_token;
    uint32_t other_engine_token;  // the other module's pressure: it must move nothing here
};

// The two entries mirror each other: each module's own pressure token is the other's foreign one,
// which lets one test body check both for crossed variables.
const manifold_module ENGINE1 = {"QK_Pell_map1", 391, 430};
const manifold_module ENGINE2 = {"QK_Pell_map2", 430, 391};

constexpr uint32_t SUBDIAL_TOKEN = 460;  // the same in both modules
// Unscoped and based on size_t, so the names index the elements and the chain directly. Index 0 is
// the dial.
enum needle_index : std::size_t { MAIN = 1, SUBDIAL = 2 };
constexpr double PSF_PER_INCH = 70.726;  // pounds per square foot in one inch of mercury

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const manifold_module& m, std::ostream* out) { *out << m.name; }

class Manifold : public testing::TestWithParam<manifold_module> {
protected:
    // Must stay declared before g: members are initialised in declaration order, and g's
    // initialiser reads m.name.
    const manifold_module& m = GetParam();
    running_gauge g{test_env::gauge_dir(), m.name};

    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    // Sets the needle's source variable, runs one cycle and returns the element's value. The
    // variable stays set afterwards, so later cycles in the same test still see it.
    double shows(needle_index needle, double source) {
        g.host.variables().set_number(needle == MAIN ? m.pressure_token : SUBDIAL_TOKEN, source);
        g.gauge.update_cycle();
        return g.gauge.elements()[needle].value;
    }
};

// ---- Declaration ----

TEST_P(Manifold, DeclarationReadsAsDeclared) {
    using namespace declaration_check;
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, m.name);
    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, 5120, {0, 0}, {0, 0}, 0x83},
        {ELEMENT_NEEDLE, 4608, {150, 152}, {13, 10}, 0x83},
        {ELEMENT_NEEDLE, 4864, {150, 72}, {7, 4}, 0x83},
    };
    // Each row pairs a point on the dial with the value shown there. The main needle's values are
    // in inches, after conversion, not in the variable's pounds per square foot.
    const needle_row needles[] = {
        {m.pressure_token, {{{225, 60}, 0}, {{237, 230}, 30}, {{64, 232}, 50}}},
        {SUBDIAL_TOKEN, {{{150, 27}, 0}, {{145, 24}, 1370}}},
    };
    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_needles(chain, MAIN, needles);
    expect_no_mouse_areas(header);
}

// ---- Main needle: pounds per square foot to inches of mercury, limited to 0..50 ----

TEST_P(Manifold, MainNeedleInInchesOfMercury) {
    start();
    struct pressure_case {
        const char* what;
        double psf;
        double shows;
    };
    // Expected values use the same division as the conversion, so they match to the last bit. At
    // 3536.3 the quotient may round to just above 50, hence the min. The smallest negative
    // underflows to -0.0 in the division; that is not below 0, so the lower limit leaves its sign
    // alone, which shows that the limits act on the quotient and not on the source.
    const pressure_case cases[] = {
        {"30 inches", 2121.78, 2121.78 / PSF_PER_INCH},
        {"cruise, 24 inches", 1697.424, 1697.424 / PSF_PER_INCH},
        {"one inch", PSF_PER_INCH, 1},
        {"50 inches, the limit", 3536.3, std::min(3536.3 / PSF_PER_INCH, 50.0)},
        {"just over 50 inches", 3536.31, 50},
        {"about 56.6 inches", 4000, 50},
        {"huge", 1e300, 50},
        {"infinite", INF, 50},
        {"none", 0, 0},
        {"the smallest pressure above 0", std::numeric_limits<double>::denorm_min(), 0},
        {"negative", -100, 0},
        {"smallest negative", -std::numeric_limits<double>::denorm_min(), -0.0},
        {"minus infinity", -INF, 0},
        {"negative zero fails both limits", -0.0, -0.0},
    };
    for (const pressure_case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_shows(shows(MAIN, c.psf), c.shows);
    }
    // Plain numbers as a check that does not repeat the formula: 30 * 70.726 = 2121.78 and 50 *
    // 70.726 = 3536.3.
    EXPECT_NEAR(shows(MAIN, 2121.78), 30, 1e-12);
    EXPECT_NEAR(shows(MAIN, 3536.3), 50, 1e-12);
}

TEST_P(Manifold, MainNeedleSourceThatIsNotANumberPassesUnchanged) {
    start();
    // Comparisons with NaN are false, so neither limit takes hold and the quotient, itself a NaN,
    // comes through.
    for (double nan : {NAN_WITH_PAYLOAD, NEGATIVE_NAN}) {
        expect_shows(shows(MAIN, nan), nan / PSF_PER_INCH);
        EXPECT_TRUE(std::isnan(shows(MAIN, nan)));
    }
}

// ---- Sub-dial needle: the variable as it comes ----

TEST_P(Manifold, SubdialNeedleShowsItsVariableUnchanged) {
    start();
    // Values beyond the table's last row at 1370 and below its first at 0 are included because the
    // element must hold them unclamped; holding the needle at its end rows is left to the bench's
    // pointing, tested below.
    for (double v : {0.0, 685.0, 1370.0, 1370.5, 1e6, -5.0, -0.0, -1e308, std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::denorm_min(), INF, -INF, NAN_WITH_PAYLOAD, NEGATIVE_NAN}) {
        SCOPED_TRACE(testing::Message() << v);
        expect_shows(shows(SUBDIAL, v), v);
    }
}

TEST_P(Manifold, NeedlesMoveIndependently) {
    start();
    shows(MAIN, 2121.78);
    shows(SUBDIAL, 400);
    // Read by mistake, 3000 would move the main needle from 30 to about 42.4 inches.
    g.host.variables().set_number(m.other_engine_token, 3000);
    g.gauge.update_cycle();
    expect_shows(g.gauge.elements()[MAIN].value, 2121.78 / PSF_PER_INCH);
    EXPECT_EQ(g.gauge.elements()[SUBDIAL].value, 400.0);
    shows(SUBDIAL, -7);
    expect_shows(g.gauge.elements()[MAIN].value, 2121.78 / PSF_PER_INCH);
}

TEST_P(Manifold, NothingIsLuminousAndBothNeedlesAreBright) {
    start();
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    EXPECT_EQ(chain[0]->image_flags, 0x83u) << "the dial has no callback";
    EXPECT_EQ(chain[MAIN]->image_flags, 0x87u);
    EXPECT_EQ(chain[SUBDIAL]->image_flags, 0x87u);
}

TEST_P(Manifold, ClicksDoNothing) {
    start();
    // Two of the points are the needles' own positions on the dial, (150, 72) and (150, 152).
    for (pixel_point p : {pixel_point{0, 0}, pixel_point{150, 72}, pixel_point{150, 152}, pixel_point{301, 301}}) {
        EXPECT_EQ(g.gauge.click(p).calls, 0);
        EXPECT_EQ(g.gauge.click(p).area, nullptr);
    }
    EXPECT_TRUE(g.host.key_events().empty());
}

#if !defined(_WIN32)
// ---- Where the bench points the needles ----

TEST_P(Manifold, BenchPointsTheMainNeedleThroughItsTable) {
    start();
    const needle_element& needle = needle_at(g.gauge, MAIN);
    struct point_case {
        const char* what;
        double psf;
        double bearing;
    };
    // Bearings come from the table's rows at 0, 30 and 50 inches, linear in between: 24 inches is
    // 24/30 of the way along the first span, and 40 is (40 - 30) / (50 - 30) = 0.5 along the
    // second.
    const point_case cases[] = {
        {"0 stands at the 10 mark", 0, row_bearing(needle, 0)},
        {"a negative pressure too", -500, row_bearing(needle, 0)},
        {"30 inches at the 30 mark", 2121.78, row_bearing(needle, 1)},
        {"50 inches at the 50 mark", 3536.3, row_bearing(needle, 2)},
        {"10 inches, a third of the way from the 10 mark to the 30 mark", 10 * PSF_PER_INCH,
         between_rows(needle, 0, 1.0 / 3)},
        {"cruise, 24 inches", 1697.424, between_rows(needle, 0, 24.0 / 30)},
        {"40 inches, halfway from 30 to 50", 40 * PSF_PER_INCH, between_rows(needle, 1, 0.5)},
        {"never past the 50 mark", 4000, row_bearing(needle, 2)},
    };
    for (const point_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<double> placed = bench::needle_bearing(needle, shows(MAIN, c.psf));
        ASSERT_TRUE(placed);
        EXPECT_LT(apart(*placed, c.bearing), 1e-9) << *placed << " for " << c.bearing;
    }
    // Ties the rows to fixed angles, since the cases above take theirs from the same table. Row 0
    // lies 75 right of and 92 above the pivot, about 39 degrees clockwise from the top.
    const double drawn[] = {39, 132, 227};  // the rows' bearings, as the dial is drawn
    for (std::size_t row = 0; row < 3; ++row) EXPECT_LT(apart(row_bearing(needle, row), drawn[row]), 0.5) << row;
}

// Clockwise from the first row to the second: 354 degrees, not 6 back.
TEST_P(Manifold, BenchTurnsTheSubdialNeedleTheLongWayRound) {
    start();
    const needle_element& needle = needle_at(g.gauge, SUBDIAL);
    // The first row stands straight above the pivot, at bearing 0, so a value's bearing is simply
    // its share of this one: 685 of 1370 gives about 177 degrees. Turning the short way would put
    // it near 357 instead.
    const double last = row_bearing(needle, 1);
    EXPECT_LT(apart(last, 354), 0.5);
    struct point_case {
        const char* what;
        double value;
        double bearing;
    };
    const point_case cases[] = {
        {"0 at the 0 mark", 0, 0},
        {"1370, 6 degrees short of a full turn", 1370, last},
        {"halfway, on the far side", 685, last / 2},
        {"a tenth of the way", 137, last / 10},
        {"nine tenths", 1233, last * 0.9},
        {"beyond the last row, held there", 2000, last},
        {"far beyond", 1e300, last},
        {"below the first row, held at 0", -50, 0},
    };
    for (const point_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<double> placed = bench::needle_bearing(needle, shows(SUBDIAL, c.value));
        ASSERT_TRUE(placed);
        EXPECT_LT(apart(*placed, c.bearing), 1e-9) << *placed << " for " << c.bearing;
    }
    // The element itself holds the NaN, as the sub-dial does not filter it; the bench then returns
    // an empty optional instead of a bearing.
    EXPECT_FALSE(bench::needle_bearing(needle, shows(SUBDIAL, NAN_WITH_PAYLOAD))) << "no needle for no number";
}
#endif

// Runs every Manifold test once per module. The generator ends the test names with the module's
// name instead of an index; GoogleTest requires such names to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothEngines, Manifold, testing::Values(ENGINE1, ENGINE2),
                         [](const testing::TestParamInfo<manifold_module>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
