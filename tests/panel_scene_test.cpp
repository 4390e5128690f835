// A panel arranged as bench panel and the page show it: a gauge partly outside its window
// is warned of with how much of it is cut off; a gauge the bench lacks keeps its place as an
// outline (its box, or a square of 40 units) and its reason names the directories it was
// looked for in as the panel's folder holds them, never by the build's whole path; the
// screen draws those outlines labelled with the gauge's name.
#if !defined(_WIN32)

#include "bench/core/module.h"
#include "bench/draw/panel_arranger.h"
#include "bench/draw/panel.h"
#include "resource_files.h"
#include "scratch_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* TRANSPONDER = "QK_Quill_Transponder";

class PanelScene : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(resource_files::shipped_file(TRANSPONDER))) GTEST_SKIP() << "run make first";
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    bench::panel_scene arrange(const std::string& text, const fs::path& gau = resource_files::shipped_dir(),
                               const fs::path& modules = test_env::gauge_dir()) {
        scratch_files::write(dir / "panel.cfg", text);
        config = bench::read_panel_config(dir / "panel.cfg");
        loader = std::make_unique<bench::gauge_loader>(modules, gau, host, log);
        backgrounds = std::make_unique<bench::background_cache>(dir);
        return bench::arrange_panel(config, *loader, *backgrounds, {1024, 768});
    }
    std::vector<std::string> warnings_at(const bench::panel_scene& scene, int line) {
        std::vector<std::string> out;
        for (const bench::config_warning& w : scene.warnings) {
            if (w.line == line) out.push_back(w.message);
        }
        return out;
    }

    fs::path dir = scratch_files::path("panel-scene");
    bench::panel_config config;
    bench::panel_system host;
    std::ostringstream log;
    std::unique_ptr<bench::gauge_loader> loader;
    std::unique_ptr<bench::background_cache> backgrounds;
};

// The share of a box outside a window of `units`, in whole per cent, as the rule declares it.
long percent_cut(double x, double y, double w, double h, double units_w, double units_h) {
    double inside_w = std::max(0.0, std::min(x + w, units_w) - std::max(x, 0.0));
    double inside_h = std::max(0.0, std::min(y + h, units_h) - std::max(y, 0.0));
    return std::lround(100 * (1 - inside_w * inside_h / (w * h)));
}

TEST_F(PanelScene, AGaugePartlyOutsideItsWindowIsWarnedOfWithHowMuchIsCut) {
    bench::gauge_loader probe(test_env::gauge_dir(), resource_files::shipped_dir(), host, log);
    const bench::extent own = probe.find({.file = TRANSPONDER, .gauge = TRANSPONDER}).module->size;
    struct row {
        const char* what;
        std::string place;  // X, Y[, W[, H]] of the transponder's line
        double x, y, w, h;
        const char* edges;  // what the warning names; empty: no warning
    };
    const row rows[] = {
        {"its own size in a window narrower than it", "0, 400", 0, 400, double(own.width), double(own.height),
         "right edge"},
        {"over the top left corner", "-100, -20, 200, 100", -100, -20, 200, 100, "left and top edges"},
        {"over the bottom right", "250, 500, 100, 100", 250, 500, 100, 100, "right and bottom edges"},
        {"one unit over", "0, 0, 331, 100", 0, 0, 331, 100, "right edge"},
        {"just inside", "0, 0, 330, 560", 0, 0, 330, 560, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        bench::panel_scene scene = arrange("[Window00]\r\nsize_mm=330,560\r\ngauge00=" + std::string(TRANSPONDER) +
                                           "!" + TRANSPONDER + ", " + r.place + "\r\n");
        std::vector<std::string> warned = warnings_at(scene, 3);
        if (!*r.edges) {
            EXPECT_TRUE(warned.empty()) << warned.front();
            continue;
        }
        ASSERT_EQ(warned.size(), 1u);
        long percent = percent_cut(r.x, r.y, r.w, r.h, 330, 560);
        std::string amount = percent < 1 ? "less than 1 %" : std::to_string(percent) + " %";
        EXPECT_EQ(warned[0], "gauge00 reaches past its window's " + std::string(r.edges) +
                                 " (330 x 560 units): " + amount + " of it is cut off");
    }
    // The transponder of a hand-written twin, 498 units wide in a 330-unit window: a third of it.
    bench::panel_scene twin =
        arrange("[Window00]\nsize_mm=330,560\ngauge00=" + std::string(TRANSPONDER) + ", 0, 400\n");
    ASSERT_EQ(own.width, 498);
    EXPECT_EQ(warnings_at(twin, 3),
              std::vector<std::string>{"gauge00 reaches past its window's right edge (330 x 560 units): "
                                       "34 % of it is cut off"});
    // One the bench lacks, where its line gives its box; wholly outside is the warning it was.
    bench::panel_scene other = arrange(
        "[Window00]\nsize_mm=100,100\ngauge00=Maker!Dial, 50, 0, 100, 100\n"
        "gauge01=" +
        std::string(TRANSPONDER) + ", 200, 200\n");
    EXPECT_EQ(warnings_at(other, 3),
              std::vector<std::string>{"gauge00 reaches past its window's right edge (100 x 100 units): "
                                       "50 % of it is cut off"});
    EXPECT_EQ(warnings_at(other, 4),
              std::vector<std::string>{"gauge01 lies outside its window (100 x 100 units): it is not seen"});
}

TEST_F(PanelScene, AMissingGaugeKeepsItsPlaceAndAShortReason) {
    const std::string text =
        "[Window00]\r\nsize_mm=800,400\r\n"
        "gauge00=Maker_ASI!ASI, 20, 30, 160, 120\r\n"
        "gauge01 = Maker_Clock , 400, 40   // no size\r\n"
        "gauge02=Maker!Broken, x, 1\r\n"
        "gauge03=QK_VardoPrk!QK_VardoPrk, 10, 10\r\n";
    bench::panel_scene scene = arrange(text);
    ASSERT_EQ(scene.missing.size(), 3u);
    auto sides = [](const std::optional<pixel_box>& b) {
        return b ? std::vector<int32_t>{b->x, b->y, b->width, b->height} : std::vector<int32_t>{};
    };
    EXPECT_EQ(sides(scene.missing[0].outline()), (std::vector<int32_t>{20, 30, 160, 120}));
    EXPECT_EQ(sides(scene.missing[1].outline()),
              (std::vector<int32_t>{400, 40, bench::UNSIZED_OUTLINE, bench::UNSIZED_OUTLINE}));
    EXPECT_FALSE(scene.missing[2].outline()) << "a line that cannot be read has no place";
    const std::string shipped = resource_files::shipped_dir().string();
    EXPECT_EQ(scene.missing[0].reason, "no Maker_ASI.gau in " + resource_files::shipped_dir().filename().string());
    EXPECT_EQ(scene.missing[1].reason.find(shipped), std::string::npos) << scene.missing[1].reason;

    // Directories within the panel's folder are named by their path in it; a module whose
    // .gau is there but whose native module is not says which directory lacked it.
    fs::create_directories(dir / "my gauges");
    fs::create_directories(dir / "build" / "native modules");
    fs::copy_file(resource_files::shipped_file("QK_VardoPrk"), dir / "my gauges" / "QK_VardoPrk.gau");
    bench::panel_scene own = arrange(text, dir / "my gauges", dir / "build" / "native modules");
    ASSERT_EQ(own.missing.size(), 4u);
    EXPECT_EQ(own.missing[0].reason, "no Maker_ASI.gau in my gauges");
    EXPECT_EQ(own.missing[3].reason, "no " + bench::module_file_name("QK_VardoPrk") + " in build/native modules");
    for (const bench::missing_gauge& m : own.missing) {
        EXPECT_EQ(m.reason.find(dir.string()), std::string::npos) << m.reason;
    }
}

// The outline drawn in its box on the window, dashed in the page's colour for it, the
// gauge's name inside; nothing of it outside the box.
TEST(PanelScreen, AMissingGaugeIsDrawnAsALabelledOutline) {
    const bench::colour fill{30, 60, 40};
    std::vector<bench::screen_window> windows = {
        {.rect = {100, 50, 400, 200},
         .units = {200, 100},
         .fill = fill,
         .outlines = {{.box = {10, 10, 100, 50}, .label = "Maker_ASI!ASI"}}},
    };
    bench::picture p = bench::compose_screen({600, 300}, windows, bench::view::day);
    // Scaled by 2 onto the window: the box is 120,70 to 320,170 on the screen.
    const bench::picture::rgba plain{fill[0], fill[1], fill[2], 255}, stroke{0xF0, 0xB3, 0x6A, 255};
    EXPECT_EQ(p.pixel(122, 70), stroke) << "the top edge starts with a dash";
    EXPECT_EQ(p.pixel(127, 70), plain) << "then a gap: it is dashed";
    EXPECT_EQ(p.pixel(300, 150), plain) << "inside, away from the label";
    EXPECT_EQ(p.pixel(118, 72), plain) << "nothing outside the box";
    EXPECT_EQ(p.pixel(322, 168), plain);
    int lettered = 0;
    for (int y = 72; y < 90; ++y) {
        for (int x = 123; x < 200; ++x) lettered += p.pixel(x, y) != plain;
    }
    EXPECT_GT(lettered, 40) << "the name written inside";
}

}  // namespace

#endif
