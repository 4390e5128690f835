// The dual oil instruments, pressure and temperature, each for engines 1 and 2: the
// declarations as the bench reads them, the two needle expressions with their limits,
// and where the bench points each needle through its table.
#include "bench/core/instance.h"
#include "declaration_check.h"
#include "engine_needles.h"
#include "test_environment.h"

#if !defined(_WIN32)
#include "bench/draw/render.h"
#include "resource_files.h"

#include <sstream>
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace engine_needles;
using declaration_check::dial_row;
using test_env::running_gauge;

// Two modules go through one set of tests, each described by a record that holds what is expected
// of it: bitmaps, tokens, tables, bearings and value cases. A test starts the gauge, puts source
// numbers into the host's variables, runs an update cycle and reads the value left in the needle's
// element. Outside Windows the path goes on from that value to a bearing on the dial and to the
// layers of a picture. The fixture builds a new gauge for each test, so no source or value carries
// over from one to the next.
struct value_case {
    const char* what;
    double source;
    double shows;  // by the declared expression, computed here in double
};

// What the two modules declare; they share only the layout.
struct oil_module {
    const char* name;
    int32_t face_bitmap;
    int32_t left_bitmap, right_bitmap;
    pixel_point right_position;
    uint32_t left_token, right_token;
    // The left table runs from the highest value down, the right one from the lowest up; tests
    // that need an end row pick it by side.
    std::vector<dial_row> left_table, right_table;
    // Parallel to the tables: one bearing for each row, in the same order.
    std::vector<double> left_bearings, right_bearings;  // each row's, as the dial is drawn
    // Both needles run through these. The first three are also used by index, so they must stay
    // within the limits and differ from one another.
    std::vector<value_case> cases;
    double over_the_limit;  // a source whose value the upper limit holds
};

// The smallest positive double. Its negative is the closest value below zero, and so the tightest
// test of the lower limit.
constexpr double TINY = std::numeric_limits<double>::denorm_min();

// Degrees Rankine to degrees Celsius: divided by 1.8, then 273 off (not 273.15).
constexpr double celsius(double rankine) { return rankine / 1.8 - 273; }

// clang-format off
const oil_module PRESSURE = {
    .name = "QK_Mell_Oil_Press12",
    .face_bitmap = 5376,
    .left_bitmap = 5632,
    .right_bitmap = 5888,
    .right_position = {92, 62},
    .left_token = 562,
    .right_token = 572,
    .left_table = {{{55, 48}, 16384}, {{55, 54}, 8176}, {{41, 94}, 0}},
    .right_table = {{{78, 95}, 0}, {{63, 53}, 8176}, {{65, 48}, 16384}},
    .left_bearings = {66, 76, 151},
    .right_bearings = {203, 287, 297},
    .cases = {
        {"none", 0, 0},
        {"the middle row", 8176, 8176},
        {"cruise", 12000, 12000},
        {"just under the limit", std::nextafter(16384.0, 0.0), std::nextafter(16384.0, 0.0)},
        {"at the limit", 16384, 16384},
        {"just over the limit", std::nextafter(16384.0, INF), 16384},
        {"20000", 20000, 16384},
        {"huge", 1e300, 16384},
        {"infinite", INF, 16384},
        {"negative", -1, 0},
        {"smallest negative", -TINY, 0},
        {"minus infinity", -INF, 0},
        {"negative zero fails both limits", -0.0, -0.0},
    },
    .over_the_limit = 20000,
};
// clang-format on

// clang-format off
const oil_module TEMPERATURE = {
    .name = "QK_Mell_Oil_Temp12",
    .face_bitmap = 5120,
    .left_bitmap = 5376,
    .right_bitmap = 5632,
    .right_position = {91, 62},
    .left_token = 416,
    .right_token = 455,
    .left_table = {{{54, 48}, 80}, {{56, 52}, 50}, {{56, 70}, 20}, {{52, 81}, 0}, {{41, 94}, -50}},
    .right_table = {{{78, 94}, -50}, {{67, 81}, 0}, {{63, 71}, 20}, {{63, 54}, 50}, {{64, 50}, 80}},
    .left_bearings = {66, 73, 104, 123, 151},
    .right_bearings = {202, 232, 252, 286, 294},
    .cases = {
        {"0 degrees", 491.4, celsius(491.4)},
        {"20 degrees", 527.4, celsius(527.4)},
        {"50 degrees", 581.4, celsius(581.4)},
        {"cruise, 70 degrees", 617.4, celsius(617.4)},
        {"80 degrees", 635.4, std::min(celsius(635.4), 80.0)},
        {"just over 80", 635.5, 80},
        {"127 degrees, although the dial reaches 150", 720, 80},
        {"huge", 1e300, 80},
        {"infinite", INF, 80},
        {"-50 degrees", 401.4, std::max(celsius(401.4), -50.0)},
        {"-60 degrees", 383.4, -50},
        {"none", 0, -50},
        {"negative", -10, -50},
        {"minus infinity", -INF, -50},
    },
    .over_the_limit = 720,
};
// clang-format on

enum needle_index : std::size_t { LEFT = 1, RIGHT = 2 };

// GoogleTest finds this by the type's namespace, and prints the name in place of the record's raw
// bytes.
void PrintTo(const oil_module& m, std::ostream* out) { *out << m.name; }

class Oil : public testing::TestWithParam<oil_module> {
protected:
    // Must stay declared before g, which is constructed from m.name: members are initialized in
    // the order of their declaration.
    const oil_module& m = GetParam();
    running_gauge g{test_env::gauge_dir(), m.name};

    // Initializes the gauge and runs a first cycle, so that a test begins with computed values
    // rather than the declared state.
    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    uint32_t token(needle_index needle) const { return needle == LEFT ? m.left_token : m.right_token; }
    // Stores the source without running a cycle, so a test can change both needles' sources and
    // have one cycle take them together.
    void set(needle_index needle, double source) { g.host.variables().set_number(token(needle), source); }
    // The face is element 0, so LEFT and RIGHT serve directly as element indexes.
    double value(needle_index needle) const { return g.gauge.elements()[needle].value; }
    double shows(needle_index needle, double source) {
        set(needle, source);
        g.gauge.update_cycle();
        return value(needle);
    }
};

// ---- Declaration ----

TEST_P(Oil, DeclarationReadsAsDeclared) {
    using namespace declaration_check;
    // The gauge is deliberately not started here: after a cycle the needles' flags no longer read
    // 0x83.
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, m.name);
    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, m.face_bitmap, {0, 0}, {0, 0}, 0x83},
        {ELEMENT_NEEDLE, m.left_bitmap, {23, 62}, {4, 4}, 0x83},
        {ELEMENT_NEEDLE, m.right_bitmap, m.right_position, {4, 4}, 0x83},
    };
    const needle_row needles[] = {{m.left_token, m.left_table}, {m.right_token, m.right_table}};
    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_needles(chain, LEFT, needles);
    expect_no_mouse_areas(header);
}

// ---- The needles: each module's one expression, on each needle ----

TEST_P(Oil, NeedleValues) {
    start();
    for (needle_index needle : {LEFT, RIGHT}) {
        // The cases run one after another on the same gauge, so each must replace the value the
        // one before it left.
        for (const value_case& c : m.cases) {
            SCOPED_TRACE(testing::Message() << (needle == LEFT ? "left: " : "right: ") << c.what);
            expect_shows(shows(needle, c.source), c.shows);
        }
    }
}

// The values as the dial reads them, for the conversion points of the temperature needles.
TEST(OilTemperature, ConversionPoints) {
    running_gauge g(test_env::gauge_dir(), TEMPERATURE.name);
    g.gauge.initialize();
    struct point {
        double rankine, celsius;
    };
    // The Celsius values are written out instead of computed with celsius(), so a mistake in that
    // function would show here. For example, 635.4 / 1.8 is 353, and 273 off leaves 80. The
    // sources are not exact in binary, hence the small tolerance.
    for (point p : {point{491.4, 0}, point{527.4, 20}, point{581.4, 50}, point{635.4, 80}, point{401.4, -50}}) {
        g.host.variables().set_number(TEMPERATURE.left_token, p.rankine);
        g.host.variables().set_number(TEMPERATURE.right_token, p.rankine);
        g.gauge.update_cycle();
        EXPECT_NEAR(g.gauge.elements()[LEFT].value, p.celsius, 1e-9) << p.rankine;
        EXPECT_NEAR(g.gauge.elements()[RIGHT].value, p.celsius, 1e-9) << p.rankine;
    }
}

TEST_P(Oil, SourceThatIsNotANumberPassesUnchanged) {
    start();
    // This compares pointers, not text. It works because the suite's parameter is a copy of
    // TEMPERATURE and carries the same name pointer.
    const bool converts = m.name == TEMPERATURE.name;
    for (needle_index needle : {LEFT, RIGHT}) {
        for (double nan : {NAN_WITH_PAYLOAD, NEGATIVE_NAN}) {
            // A NaN compares false with both limits, so neither of them replaces it.
            double shown = shows(needle, nan);
            EXPECT_TRUE(std::isnan(shown));
            // The pressure value goes through no arithmetic, so its bits must survive. The
            // temperature value is divided and subtracted from, which may alter them, so there it
            // need only still be a NaN.
            if (!converts) {
                EXPECT_TRUE(same_bits(shown, nan)) << "not even its payload changes";
            }
        }
    }
}

TEST_P(Oil, TheTwoNeedlesMoveIndependently) {
    start();
    // For pressure, left goes to 8176 and right to 12000; then left drops to 0 while right must
    // still show 12000, although another cycle has run.
    shows(LEFT, m.cases[1].source);
    shows(RIGHT, m.cases[2].source);
    expect_shows(value(LEFT), m.cases[1].shows);
    expect_shows(value(RIGHT), m.cases[2].shows);
    shows(LEFT, m.cases[0].source);
    expect_shows(value(LEFT), m.cases[0].shows);
    SCOPED_TRACE("the right needle stays");
    expect_shows(value(RIGHT), m.cases[2].shows);
}

TEST_P(Oil, NothingIsLuminousAndBothNeedlesAreBright) {
    start();
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    EXPECT_EQ(chain[0]->image_flags, 0x83u) << "the face has no callback";
    // The declared 0x83 with bit 0x04 added once the gauge has run; the face keeps its declared
    // flags.
    EXPECT_EQ(chain[LEFT]->image_flags, 0x87u);
    EXPECT_EQ(chain[RIGHT]->image_flags, 0x87u);
}

TEST_P(Oil, ClicksDoNothing) {
    start();
    // Both outer corners of the 116 by 116 picture, the left needle's position and a point near
    // the middle.
    for (pixel_point p : {pixel_point{0, 0}, pixel_point{23, 62}, pixel_point{58, 58}, pixel_point{115, 115}}) {
        EXPECT_EQ(g.gauge.click(p).calls, 0);
        EXPECT_EQ(g.gauge.click(p).area, nullptr);
    }
    EXPECT_TRUE(g.host.key_events().empty());
}

#if !defined(_WIN32)
// ---- Where the bench points the needles: each row at its dial point's bearing, linear by
// value between rows whichever way the values run, held at the end rows beyond ----

TEST_P(Oil, BenchPointsEachNeedleThroughItsTable) {
    start();
    for (needle_index side : {LEFT, RIGHT}) {
        SCOPED_TRACE(side == LEFT ? "left needle" : "right needle");
        const needle_element& needle = needle_at(g.gauge, side);
        const std::vector<dial_row>& table = side == LEFT ? m.left_table : m.right_table;
        const std::vector<double>& drawn = side == LEFT ? m.left_bearings : m.right_bearings;
        // A failed ASSERT in here leaves the lambda alone, so the remaining rows are still
        // checked.
        auto expect_points = [&](double value, double bearing, const std::string& what) {
            std::optional<double> placed = bench::needle_bearing(needle, value);
            ASSERT_TRUE(placed) << what;
            EXPECT_LT(apart(*placed, bearing), 1e-9) << what << ": " << *placed << " for " << bearing;
        };
        for (std::size_t r = 0; r < table.size(); ++r) {
            expect_points(table[r].value, row_bearing(needle, r), "row " + std::to_string(r));
            // The drawn bearings are whole degrees, so half a degree is allowed; the bench's own
            // result must match the row's computed bearing far more closely.
            EXPECT_LT(apart(row_bearing(needle, r), drawn[r]), 0.5) << "row " << r << " as drawn";
            if (r + 1 < table.size()) {
                // A quarter, not the middle, shows up an interpolation that runs the wrong way.
                // Between the left pressure rows 16384 and 8176 it is 16384 - 8208 / 4 = 14332.
                double quarter = table[r].value + (table[r + 1].value - table[r].value) / 4;
                expect_points(quarter, between_rows(needle, r, 0.25), "a quarter past row " + std::to_string(r));
            }
        }
        // Beyond the table, held at the row with the nearest extreme value: the highest row
        // is the left table's first and the right table's last.
        const std::size_t highest = side == LEFT ? 0 : table.size() - 1;
        // The opposite end of the table: with three rows, highest 0 gives lowest 2, and highest 2
        // gives lowest 0.
        const std::size_t lowest = table.size() - 1 - highest;
        // The value goes straight to the bench, past the gauge's own limits, so it is the table's
        // end that has to hold it. Doubling lands above the table because both highest values are
        // positive.
        expect_points(table[highest].value * 2, row_bearing(needle, highest), "far above");
        expect_points(-1e9, row_bearing(needle, lowest), "far below");
    }
}

// The needles never pass the point of their highest row, although the dials reach 150.
TEST_P(Oil, LimitsHoldTheNeedlesAtTheirEndRows) {
    start();
    for (needle_index side : {LEFT, RIGHT}) {
        const needle_element& needle = needle_at(g.gauge, side);
        const std::size_t highest = side == LEFT ? 0 : needle.table_rows - 1;
        // Here the source passes through the gauge first: a pressure of 20000 becomes 16384, and
        // that value is then placed on the dial.
        std::optional<double> top = bench::needle_bearing(needle, shows(side, m.over_the_limit));
        std::optional<double> bottom = bench::needle_bearing(needle, shows(side, -INF));
        // Both must hold a bearing before they are dereferenced below.
        ASSERT_TRUE(top && bottom);
        EXPECT_LT(apart(*top, row_bearing(needle, highest)), 1e-9);
        EXPECT_LT(apart(*bottom, row_bearing(needle, needle.table_rows - 1 - highest)), 1e-9);
    }
}

// A needle whose value is not a number is left out of the picture; the other one is drawn.
TEST_P(Oil, OnlyTheNeedleWithoutANumberIsLeftOut) {
    // The bitmaps are read from the built module file, which the other tests in this file do not
    // ask for.
    if (!std::filesystem::exists(resource_files::shipped_file(m.name))) GTEST_SKIP() << "no .gau: run make first";
    start();
    bench::bitmap_set bitmaps = bench::bitmap_set::from_module_file(resource_files::shipped_file(m.name));
    std::ostringstream warnings;
    bench::renderer renderer(bitmaps, warnings);
    set(LEFT, NAN_WITH_PAYLOAD);
    set(RIGHT, m.cases[1].source);
    g.gauge.update_cycle();
    std::vector<bench::layer> layers = renderer.layers(g.gauge.elements(), bench::view::day);
    // Three elements less the left needle. The check is fatal because the next lines index both
    // layers.
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(std::get<bench::image_layer>(layers[0]).bitmap_id, m.face_bitmap);
    EXPECT_EQ(std::get<bench::image_layer>(layers[1]).bitmap_id, m.right_bitmap);
    // Comparing the whole text also proves that the warning came once and that nothing else was
    // reported. The message counts elements from one, so the left needle, index 1, is #2.
    EXPECT_EQ(warnings.str(), "bench: warning: " + std::string(m.name) + " element #2 (needle " +
                                  std::to_string(m.left_bitmap) + "): value is not a number; needle not drawn\n");
    EXPECT_NO_THROW(renderer.paint(layers, {116, 116}));
}
#endif

// The parameters are copies of the two records. Their names become part of the test names, so they
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothInstruments, Oil, testing::Values(PRESSURE, TEMPERATURE),
                         [](const testing::TestParamInfo<oil_module>& info) { return std::string(info.param.name); });

}  // namespace
