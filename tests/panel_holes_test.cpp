// Empty holes in a panel: a window's comment //gaugeNN=<LABEL>, X, Y, WIDTH, HEIGHT, which
// the simulator passes over as any comment, the bench reads as a place left for one of the
// aircraft's own gauges; every other comment stays a comment. The release's main panel
// holds the six flight instruments' holes, drawn in its background where its lines put them.
#include "bench/core/panel_config.h"
#include "bench/core/panel_writer.h"
#if !defined(_WIN32)
#include "bench/draw/panel_arranger.h"
#include "resource_files.h"
#include "test_environment.h"
#endif

#include <gtest/gtest.h>

#include <sstream>

#include <optional>
#include <tuple>
#include <string>

namespace {

using bench::panel_hole;
using bench::read_hole_line;

TEST(PanelHoles, OnlyACommentedGaugeLineWithALabelInAnglesIsAHole) {
    struct hole_case {
        const char* line;
        std::optional<panel_hole> hole;  // key, slot, label and numbers only
    };
    const hole_case cases[] = {
        {"//gauge14=<AIRSPEED>, 24, 362, 136, 136",
         panel_hole{.key = "gauge14", .slot = 14, .label = "AIRSPEED", .x = 24, .y = 362, .width = 136, .height = 136}},
        {"  //  Gauge03 = < VERTICAL SPEED > ,1,2,3,4  ",
         panel_hole{.key = "Gauge03", .slot = 3, .label = "VERTICAL SPEED", .x = 1, .y = 2, .width = 3, .height = 4}},
        {"//gauge004=<TURN>,-5,0,9,9", std::nullopt},
        {"//gauge10=<TURN>,-5,0,9,9",
         panel_hole{.key = "gauge10", .slot = 10, .label = "TURN", .x = -5, .y = 0, .width = 9, .height = 9}},
        // Ordinary comments: a gauge a builder has put aside, prose, and lines nearly right.
        {"//gauge05=QK_Pell_map1!QK_Pell_map1, 1, 2, 3, 4", std::nullopt},
        {"// gauge lines are gaugeNN=FILE!GAUGE, x, y, width, height", std::nullopt},
        {"//gauge14=<AIRSPEED>, 24, 362, 136", std::nullopt},          // no height
        {"//gauge14=<AIRSPEED>, 24, 362, 136, 0", std::nullopt},       // a side of 0
        {"//gauge14=<AIRSPEED>, 24, 362, 136, 136, 1", std::nullopt},  // a field too many
        {"//gauge14=<>, 24, 362, 136, 136", std::nullopt},
        {"//gauge14=AIRSPEED, 24, 362, 136, 136", std::nullopt},
        {"//gauge4=<AIRSPEED>, 24, 362, 136, 136", std::nullopt},  // not a key the simulator looks up
        {"//gauge14=<AIRSPEED>, 2x, 362, 136, 136", std::nullopt},
        {"//gauge14=<AIRSPEED>, 9999999, 362, 136, 136", std::nullopt},  // past any panel's numbers
        {"gauge14=<AIRSPEED>, 24, 362, 136, 136", std::nullopt},         // not a comment: a gauge line
        {";gauge14=<AIRSPEED>, 24, 362, 136, 136", std::nullopt},
    };
    for (const hole_case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string line = c.line;
        const std::optional<panel_hole> h = read_hole_line(line);
        ASSERT_EQ(h.has_value(), c.hole.has_value());
        if (!h) continue;
        EXPECT_EQ(h->key, c.hole->key);
        EXPECT_EQ(h->slot, c.hole->slot);
        EXPECT_EQ(h->label, c.hole->label);
        EXPECT_EQ(h->line_text, line);
        EXPECT_EQ(std::tie(h->x, h->y, h->width, h->height),
                  std::tie(c.hole->x, c.hole->y, c.hole->width, c.hole->height));
    }
}

// In a window, with CRLF and the comments around it; elsewhere a comment like it is nothing.
TEST(PanelHoles, AWindowsHolesAreReadInLineOrderAndTakeNoGaugesPlace) {
    const bench::panel_config c = bench::parse_panel_config(
        "[Window00]\r\n"
        "size_mm=400,300\r\n"
        "// Fill a hole: FILE!GAUGE in place of <NAME>, and remove the //\r\n"
        "//gauge01=<ATTITUDE>, 120, 10, 100, 100\r\n"
        "gauge00=QK_Pell_map1!QK_Pell_map1, 10, 10, 100, 100\r\n"
        "//gauge02=<ALTIMETER>,230,10,100,100 \r\n"
        "[Vcockpit01]\r\n"
        "//gauge00=<AIRSPEED>, 0, 0, 10, 10\r\n"
        "[Fltsim]\r\n"
        "//gauge00=<AIRSPEED>, 0, 0, 10, 10\r\n",
        "my.cfg");
    EXPECT_TRUE(c.warnings.empty()) << c.warnings.front().text();
    ASSERT_EQ(c.windows.size(), 1u);
    const bench::panel_window& w = c.windows.front();
    ASSERT_EQ(w.holes.size(), 2u);
    EXPECT_EQ(w.holes[0].label, "ATTITUDE");
    EXPECT_EQ(w.holes[0].line, 4);
    EXPECT_EQ(w.holes[0].line_text, "//gauge01=<ATTITUDE>, 120, 10, 100, 100");
    EXPECT_EQ(w.holes[1].label, "ALTIMETER");
    EXPECT_EQ(w.holes[1].line, 6);
    ASSERT_EQ(w.gauges.size(), 1u);
    ASSERT_EQ(c.vcockpits.size(), 1u);
    EXPECT_TRUE(c.vcockpits.front().gauges.empty());
}

// The holes follow the window's gauges: a gauge added takes the first hole's number and the
// holes move up one; a gauge removed moves them down one with the gauges after it. So a
// hole filled by hand, as its comment says, leaves no gap and takes no number twice.
TEST(PanelHoles, HolesKeepFollowingTheGaugesAsTheyAreAddedAndRemoved) {
    const std::string before =
        "[Window00]\r\n"
        "size_mm=400,300\r\n"
        "//gauge02=<AIRSPEED>,  10, 120, 100, 100\r\n"
        "gauge00=QK_Pell_map1!QK_Pell_map1, 10, 10, 100, 100\r\n"
        "gauge01=QK_Pell_map2!QK_Pell_map2, 120, 10, 100, 100\r\n"
        "//gauge03=<ALTIMETER>, 230, 120, 100, 100\r\n";
    bench::panel_document d(bench::parse_panel_config(before, "my.cfg"));
    EXPECT_EQ(d.add(0, "QK_VardoPrk!QK_VardoPrk", {.x = 300, .y = 10}), "gauge02");
    EXPECT_EQ(d.text(),
              "[Window00]\r\n"
              "size_mm=400,300\r\n"
              "//gauge03=<AIRSPEED>,  10, 120, 100, 100\r\n"
              "gauge00=QK_Pell_map1!QK_Pell_map1, 10, 10, 100, 100\r\n"
              "gauge01=QK_Pell_map2!QK_Pell_map2, 120, 10, 100, 100\r\n"
              "gauge02=QK_VardoPrk!QK_VardoPrk, 300, 10\r\n"
              "//gauge04=<ALTIMETER>, 230, 120, 100, 100\r\n");
    const bench::panel_window& added = d.config().windows.front();
    ASSERT_EQ(added.holes.size(), 2u);
    EXPECT_EQ(std::tie(added.holes[0].key, added.holes[0].slot), std::tuple(std::string("gauge03"), 3));
    EXPECT_EQ(std::tie(added.holes[1].key, added.holes[1].slot), std::tuple(std::string("gauge04"), 4));

    d.remove(0, "gauge00");
    d.remove(0, "gauge00");
    EXPECT_EQ(d.text(),
              "[Window00]\r\n"
              "size_mm=400,300\r\n"
              "//gauge01=<AIRSPEED>,  10, 120, 100, 100\r\n"
              "gauge00=QK_VardoPrk!QK_VardoPrk, 300, 10\r\n"
              "//gauge02=<ALTIMETER>, 230, 120, 100, 100\r\n");
}

// Holes count toward the limit on a configuration's gauge lines.
TEST(PanelHoles, HolesCountTowardTheGaugeLimit) {
    std::string text = "[Window00]\nsize_mm=100,100\n";
    for (std::size_t i = 0; i <= bench::MAX_CONFIG_GAUGES; ++i) {
        text += "//" + bench::numbered_key("gauge", static_cast<int>(i % 100)) + "=<X>, 0, 0, 1, 1\n";
    }
    try {
        bench::parse_panel_config(text, "my.cfg");
        FAIL() << "the limit was not enforced";
    } catch (const bench::panel_config_error& e) {
        EXPECT_NE(std::string(e.what()).find("at most " + std::to_string(bench::MAX_CONFIG_GAUGES)), std::string::npos)
            << e.what();
    }
}

#if !defined(_WIN32)
// bench panel and the page show each hole as a gauge that is not there: an outline of the
// hole's box labelled with its name, its reason saying how to fill it; nothing else of the
// release panel is missing.
TEST(PanelHoles, TheReleasePanelsHolesAreLabelledOutlines) {
    if (!std::filesystem::exists(resource_files::shipped_file("QK_Quill_Transponder")))
        GTEST_SKIP() << "run make first";
    const std::filesystem::path folder = std::filesystem::path(SOURCE_DIR) / "resources" / "release" / "panel";
    const bench::panel_config config = bench::read_panel_config(folder / "panel.cfg");
    bench::panel_system host;
    std::ostringstream log;
    bench::gauge_loader loader(test_env::gauge_dir(), resource_files::shipped_dir(), host, log);
    bench::background_cache backgrounds(folder);
    const bench::panel_scene scene = bench::arrange_panel(config, loader, backgrounds, {1024, 768});
    EXPECT_EQ(scene.gauges.size(), 20u);
    const std::vector<bench::panel_hole>& holes = config.windows.front().holes;
    ASSERT_EQ(scene.missing.size(), holes.size());
    for (std::size_t i = 0; i < holes.size(); ++i) {
        const bench::missing_gauge& m = scene.missing[i];
        SCOPED_TRACE(holes[i].label);
        EXPECT_EQ(m.name, holes[i].label);
        EXPECT_EQ(m.key, holes[i].key);
        EXPECT_EQ(m.line, holes[i].line);
        ASSERT_TRUE(m.outline());
        EXPECT_EQ(std::tie(m.outline()->x, m.outline()->y, m.outline()->width, m.outline()->height),
                  std::tie(holes[i].x, holes[i].y, holes[i].width, holes[i].height));
        EXPECT_NE(m.reason.find("<" + holes[i].label + ">"), std::string::npos) << m.reason;
        EXPECT_FALSE(m.unreadable);
    }
    EXPECT_TRUE(scene.warnings.empty()) << scene.warnings.front().text();
}
#endif

}  // namespace
