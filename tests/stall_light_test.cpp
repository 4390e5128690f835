// The stall warning light: its declaration as the bench reads it, an icon whose first
// frame is the background's own bitmap, lit from the host's variable; no clicks.
#include "bench/core/instance.h"
#include "declaration_check.h"
#include "test_environment.h"

#if !defined(_WIN32)
#include "bench/draw/render.h"
#include "resource_files.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

namespace {

using test_env::running_gauge;

constexpr const char* STALL_LIGHT = "QK_Osk_StallWng";
constexpr std::size_t LIGHT = 1;
constexpr uint32_t STALL_WARNING_TOKEN = 67;

class StallLight : public testing::Test {
protected:
    // Google Test builds a new fixture object for each test, so host variables, the key event log
    // and the module's image flags start afresh every time.
    running_gauge g{test_env::gauge_dir(), STALL_LIGHT};

    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    // The variable is set before the cycle because the cycle refreshes the element's value. What
    // comes back is the number the icon holds, not the bitmap chosen for it.
    double shows(double source) {
        g.host.variables().set_number(STALL_WARNING_TOKEN, source);
        g.gauge.update_cycle();
        return g.gauge.elements()[LIGHT].value;
    }
};

// Runs without start(): the icon's flags are compared with 0x83 as declared, and an update would
// already have turned them into 0x87.
TEST_F(StallLight, DeclarationReadsAsDeclared) {
    using namespace declaration_check;
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, STALL_LIGHT);
    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, 256, {0, 0}, {0, 0}, 0x83},
        {ELEMENT_ICON, 256, {0, 0}, {0, 0}, 0x83},  // frames 256 and 257: the background's own id first
    };
    const icon_row icons[] = {{STALL_WARNING_TOKEN, 2}};
    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_icons(chain, LIGHT, icons);
    expect_no_mouse_areas(header);
}

TEST_F(StallLight, LightShowsTheVariableAsItStands) {
    start();
    EXPECT_EQ(shows(0), 0.0) << "unlit";
    EXPECT_EQ(shows(1), 1.0) << "lit";
    EXPECT_EQ(shows(0), 0.0) << "and dark again";
    // None of these is a usable frame number, so rounding or limiting in the gauge would show
    // here: 0.5 must not become 0 or 1, nor -2 become 0.
    for (double value : {0.5, 3.0, -2.0}) EXPECT_EQ(shows(value), value) << "passed on unchanged";
    // NaN is unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(shows(std::numeric_limits<double>::quiet_NaN())));
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    EXPECT_EQ(chain[0]->image_flags, 0x83u);
    EXPECT_EQ(chain[LIGHT]->image_flags, 0x87u) << "the update adds bright";
}

TEST_F(StallLight, ClicksDoNothing) {
    // Lit before the first cycle, so that a click which altered the reading would show as a value
    // other than 1.
    g.host.variables().set_number(STALL_WARNING_TOKEN, 1);
    start();
    for (pixel_point p : {pixel_point{0, 0}, pixel_point{24, 15}, pixel_point{48, 30}}) {
        EXPECT_EQ(g.gauge.click(p).area, nullptr);
        g.gauge.update_cycle();
        EXPECT_EQ(g.gauge.elements()[LIGHT].value, 1.0);
    }
    EXPECT_TRUE(g.host.key_events().empty());
}

#if !defined(_WIN32)
// Frame 0 draws the background's bitmap over itself; frame 1 the lit bitmap, 257.
TEST_F(StallLight, EachFrameDrawsItsBitmap) {
    if (!std::filesystem::exists(resource_files::shipped_file(STALL_LIGHT))) {
        GTEST_SKIP() << "no " << STALL_LIGHT << ".gau in " << resource_files::shipped_dir() << ": run make first";
    }
    bench::bitmap_set bitmaps = bench::bitmap_set::from_module_file(resource_files::shipped_file(STALL_LIGHT));
    start();
    std::ostringstream warnings;
    bench::renderer renderer(bitmaps, warnings);
    for (double value : {0.0, 1.0}) {
        SCOPED_TRACE(value);
        // Called for its effect only: the elements must hold the new value before the renderer
        // turns them into layers.
        shows(value);
        std::vector<bench::layer> layers = renderer.layers(g.gauge.elements(), bench::view::day);
        // An assertion that stops the test, since the next lines index both layers.
        ASSERT_EQ(layers.size(), 2u);
        EXPECT_EQ(std::get<bench::image_layer>(layers[0]).bitmap_id, 256);
        EXPECT_EQ(std::get<bench::image_layer>(layers[1]).bitmap_id, value == 0 ? 256 : 257);
    }
    EXPECT_EQ(warnings.str(), "");
}

// The lit light's legend is bright red; the unlit one has none.
TEST(StallLightBitmaps, OnlyTheLitLightIsBrightRed) {
    if (!std::filesystem::exists(resource_files::shipped_file(STALL_LIGHT))) {
        GTEST_SKIP() << "no " << STALL_LIGHT << ".gau in " << resource_files::shipped_dir() << ": run make first";
    }
    bench::bitmap_set bitmaps = bench::bitmap_set::from_module_file(resource_files::shipped_file(STALL_LIGHT));
    auto bright_red = [&](int32_t id) {
        const bench::rgb_image* image = bitmaps.find(id);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
        // returns a count. A missing bitmap is reported here, and the loop below then runs over an
        // empty vector.
        EXPECT_NE(image, nullptr) << id;
        int count = 0;
        // A pixel counts when red is above 200 with green and blue both below 110, so white (255,
        // 255, 255) does not count.
        for (const bench::rgb& p : image ? image->pixels : std::vector<bench::rgb>{})
            count += p.r > 200 && p.g < 110 && p.b < 110;
        return count;
    };
    EXPECT_EQ(bright_red(256), 0);
    EXPECT_GT(bright_red(257), 40) << "the five letters";
}
#endif

}  // namespace
