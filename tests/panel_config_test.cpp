// Reading a panel configuration as the simulator does: windows, their sizes, places and
// visibility, gauge lines with and without a size, what the simulator's files carry
// besides (comments, CRLF, odd spacing, sections of its own), and malformed lines named
// by file and line. Then the two configurations the bench ships.
#include "bench/core/panel_config.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using bench::gauge_placement;
using bench::panel_config;
using bench::parse_panel_config;

std::string error_of(const std::string& text) {
    try {
        parse_panel_config(text, "my.cfg");
    } catch (const bench::panel_config_error& e) {
        return e.what();
    }
    return "";
}

TEST(PanelConfig, WindowsAndGaugesAsTheSimulatorReadsThem) {
    const panel_config c = parse_panel_config(
        "[Window Titles]\n"
        "Window00=Main Panel\n"
        "Window01=Radios\n"
        "\n"
        "[Window00]\n"
        "size_mm=1024,768\n"
        "position=7\n"
        "visible=1\n"
        "gauge01=QK_Pell_map1!QK_Pell_map1, 10, 20, 151\n"
        "gauge00=QK_Tarn_Magnetos2!QK_Tarn_Magnetos2, 300, 400\n"
        "gauge02=QK_VardoPrk!QK_VardoPrk, -5, 7, 40, 60\n"
        "[Window01]\n"
        "position=2\n"
        "visible=0\n"
        "gauge00=QK_Quill_Transponder, 0, 0\n",
        "my.cfg");
    EXPECT_EQ(c.where, "my.cfg");
    ASSERT_EQ(c.windows.size(), 2u);
    const bench::panel_window& main = c.windows[0];
    EXPECT_EQ(main.number, 0);
    EXPECT_EQ(main.title, "Main Panel");
    EXPECT_EQ(main.width, 1024);
    EXPECT_EQ(main.height, 768);
    EXPECT_EQ(main.position, 7);
    EXPECT_TRUE(main.visible);
    ASSERT_EQ(main.gauges.size(), 3u);
    // In the order of their numbers, which is the order of drawing.
    EXPECT_EQ(main.gauges[0].file, "QK_Tarn_Magnetos2");
    EXPECT_EQ(main.gauges[0].line, 10);
    EXPECT_EQ(main.gauges[1].gauge, "QK_Pell_map1");
    EXPECT_EQ(main.gauges[1].x, 10);
    EXPECT_EQ(main.gauges[1].y, 20);
    EXPECT_EQ(main.gauges[1].width, 151);
    EXPECT_FALSE(main.gauges[1].height);
    EXPECT_EQ(main.gauges[2].x, -5);
    EXPECT_EQ(main.gauges[2].height, 60);
    const bench::panel_window& radios = c.windows[1];
    EXPECT_EQ(radios.title, "Radios");
    EXPECT_FALSE(radios.visible);
    EXPECT_FALSE(radios.width) << "no size_mm: the gauges' extent";
    EXPECT_EQ(radios.gauges[0].file, "QK_Quill_Transponder");
    EXPECT_EQ(radios.gauges[0].gauge, "QK_Quill_Transponder") << "a file alone names its one gauge";
}

TEST(PanelConfig, TakesWhatTheSimulatorsFilesCarry) {
    struct row {
        const char* what;
        std::string text;
    };
    const std::string window = "[Window00]\nsize_mm=800,600\n";
    const row rows[] = {
        {"CRLF line ends", "[Window00]\r\nsize_mm=800,600\r\ngauge00=A!A, 1, 2\r\n"},
        {"a byte order mark", "\xEF\xBB\xBF" + window + "gauge00=A!A, 1, 2\n"},
        {"odd spacing", "  [ Window00 ]  \n size_mm = 800 , 600 \n\tgauge00 =  A ! A ,1,   2  \n"},
        {"any case", "[WINDOW00]\nSIZE_MM=800,600\nGauge00=A!A, 1, 2\n"},
        {"comments", "// a panel\n; another\n" + window + "gauge00=A!A, 1, 2 // the gauge\ngauge01=B!B,5,5 ; x\n"},
        {"keys and sections of the simulator's own", "[fltsim]\nident=x\n[Views]\nVIEW_FORWARD_WINDOWS=MAIN_PANEL\n" +
                                                         window + "file=panel.bmp\nident=MAIN_PANEL\nwindow_size_ratio=1.0\ngauge00=A!A, 1, 2\n[Vcockpit01]\ngauge00=C!C, 0,0,10,10\n"},
        {"a parameter after the height", window + "gauge00=A!A, 1, 2, 30, 40, param\n"},
        {"no newline at the end", window + "gauge00=A!A, 1, 2"},
        {"a title for a window with no section", "[Window Titles]\nWindow05=Nowhere\n" + window + "gauge00=A!A, 1, 2\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        panel_config c;
        ASSERT_NO_THROW(c = parse_panel_config(r.text, "my.cfg"));
        ASSERT_EQ(c.windows.size(), 1u);
        EXPECT_EQ(c.windows[0].width, 800);
        EXPECT_EQ(c.windows[0].height, 600);
        ASSERT_GE(c.windows[0].gauges.size(), 1u);
        EXPECT_EQ(c.windows[0].gauges[0].file, "A");
        EXPECT_EQ(c.windows[0].gauges[0].gauge, "A");
        EXPECT_EQ(c.windows[0].gauges[0].x, 1);
        EXPECT_EQ(c.windows[0].gauges[0].y, 2);
    }
}

TEST(PanelConfig, MalformedLinesAreNamedByFileAndLine) {
    struct row {
        std::string text;
        const char* error;
    };
    const std::string w = "[Window00]\n";
    const row rows[] = {
        {w + "gauge00=A!A, 1\n", "my.cfg:2: malformed gauge00 'A!A, 1': too few fields"},
        {w + "gauge00=A!A, x, 2\n", "my.cfg:2: malformed gauge00 'A!A, x, 2': X and Y must be whole numbers"},
        {w + "gauge00=A!A, 1.5, 2\n", "X and Y must be whole numbers"},
        {w + "gauge00=A!A, 1, 2, 0\n", "WIDTH must be a whole number above 0"},
        {w + "gauge00=A!A, 1, 2, 10, -4\n", "HEIGHT must be a whole number above 0"},
        {w + "gauge00=A!A, 1, 2, wide\n", "WIDTH must be a whole number above 0"},
        {w + "gauge00=!A, 1, 2\n", "no gauge name"},
        {w + "gauge00=A!, 1, 2\n", "no gauge name"},
        {w + "gauge00=A!B!C, 1, 2\n", "no gauge name"},
        {w + "gauge00=A!A, 1, 2\ngauge00=B!B, 3, 4\n", "my.cfg:3: gauge00 appears twice in [Window00] (first at line 2)"},
        {w + "size_mm=800\n" + "size_mm=0,600\n", "my.cfg:3: malformed size_mm '0,600'"},
        {w + "size_mm=800,600,4\n", "malformed size_mm"},
        {w + "position=9\n", "my.cfg:2: malformed position '9': expected 0 to 8"},
        {w + "visible=yes\n", "malformed visible 'yes': expected 0 or 1"},
        {w + "just words\n", "my.cfg:2: malformed line 'just words': expected KEY=VALUE or [SECTION]"},
        {w + "=5\n", "malformed line '=5'"},
        {"\n\n[Window00\n", "my.cfg:3: malformed section header '[Window00'"},
        {w + "gauge00=A!A,1,2\r\n[window00]\r\n", "my.cfg:3: [window00] appears twice (first at line 1)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        std::string error = error_of(r.text);
        EXPECT_NE(error.find(r.error), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
    EXPECT_NE(error_of("[Window00]\ngauge00=A!A, 1, 2\ngauge01=A!A, 1\n").find("my.cfg:3:"), std::string::npos);
}

TEST(PanelConfig, BoxesAndWindowSizes) {
    struct row {
        std::optional<int32_t> width, height;
        bench::extent natural;
        pixel_box box;
    };
    const row rows[] = {
        {{}, {}, {302, 302}, {5, 6, 302, 302}},   // the gauge's own size
        {151, {}, {302, 302}, {5, 6, 151, 151}},  // a width alone keeps the aspect
        {249, {}, {498, 140}, {5, 6, 249, 70}},
        {340, {}, {498, 140}, {5, 6, 340, 96}},   // 95.6 rounds to 96
        {100, 50, {302, 302}, {5, 6, 100, 50}},   // both: stretched
    };
    for (const row& r : rows) {
        gauge_placement p{.slot = 0, .line = 1, .file = "A", .gauge = "A", .x = 5, .y = 6, .width = r.width, .height = r.height};
        pixel_box b = bench::placed_box(p, r.natural);
        EXPECT_EQ(b.x, r.box.x);
        EXPECT_EQ(b.y, r.box.y);
        EXPECT_EQ(b.width, r.box.width);
        EXPECT_EQ(b.height, r.box.height);
    }
    bench::panel_window sized{.width = 800, .height = 600};
    bench::panel_window unsized{}, wide{.width = 900};
    const pixel_box boxes[] = {{10, 10, 100, 50}, {300, 200, 40, 40}};
    EXPECT_EQ(bench::window_extent(sized, boxes).width, 800);
    EXPECT_EQ(bench::window_extent(unsized, boxes).width, 340);
    EXPECT_EQ(bench::window_extent(unsized, boxes).height, 240);
    EXPECT_EQ(bench::window_extent(wide, boxes).width, 900);
    EXPECT_EQ(bench::window_extent(wide, boxes).height, 240);
}

TEST(PanelConfig, ModuleNamesArePlainNames) {
    for (const char* good : {"QK_Tarn_Magnetos2", "My Gauges", "a-b.c"}) EXPECT_TRUE(bench::plain_module_name(good)) << good;
    for (const char* bad : {"", "../etc/passwd", "dir/gauge", "dir\\gauge", ".hidden", "C:gauge"}) {
        EXPECT_FALSE(bench::plain_module_name(bad)) << bad;
    }
}

#if !defined(_WIN32)

// The twenty gauges and their sizes, as their backgrounds declare them.
const std::map<std::string, bench::extent> TWENTY = {
    {"QK_Quill_Transponder", {498, 140}}, {"QK_Tarn_AdfPnl", {330, 157}},     {"QK_Tarn_COM_Pnl", {347, 171}},
    {"QK_Tarn_NavFreq_Pnl", {347, 171}},  {"QK_Tarn_AP_Pnl", {300, 137}},     {"QK_Tarn_OMI", {250, 104}},
    {"QK_Vardo_TriploR", {112, 112}},     {"QK_Vardo_TriploL", {112, 112}},   {"QKV_Vardo_RPM1", {302, 302}},
    {"QKV_Vardo_RPM2", {302, 302}},       {"QK_Pell_map1", {302, 302}},       {"QK_Pell_map2", {302, 302}},
    {"QK_Mell_Oil_Press12", {116, 116}},  {"QK_Mell_Oil_Temp12", {116, 116}}, {"QK_Tarn_Magnetos2", {354, 143}},
    {"QK_Vardo_PwrQuadr", {137, 225}},    {"QK_Vardo_ctrls", {240, 182}},     {"QK_VardoPrk", {80, 80}},
    {"QK_Mell_FlapsInd", {133, 134}},     {"QK_Osk_StallWng", {49, 31}},
};

bool overlap(const pixel_box& a, const pixel_box& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(PanelConfig, ShippedLayoutsHoldEveryGaugeOnceWithinTheirWindowsApart) {
    for (const char* name : {"default.cfg", "sample.cfg"}) {
        SCOPED_TRACE(name);
        panel_config c = bench::read_panel_config(std::string(SOURCE_DIR) + "/resources/panel/" + name);
        std::multiset<std::string> seen;
        for (const bench::panel_window& w : c.windows) {
            ASSERT_TRUE(w.width && w.height) << "window " << w.number << " has its size";
            std::vector<pixel_box> boxes;
            for (const gauge_placement& g : w.gauges) {
                seen.insert(g.file);
                EXPECT_EQ(g.file, g.gauge);
                ASSERT_TRUE(TWENTY.contains(g.file)) << g.file;
                pixel_box b = bench::placed_box(g, TWENTY.at(g.file));
                EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.width <= *w.width && b.y + b.height <= *w.height)
                    << g.file << " lies within window " << w.number;
                for (const pixel_box& other : boxes) EXPECT_FALSE(overlap(b, other)) << g.file << " overlaps a gauge before it";
                boxes.push_back(b);
            }
        }
        for (const auto& [gauge, size] : TWENTY) EXPECT_EQ(seen.count(gauge), 1u) << gauge;
    }
    EXPECT_EQ(bench::read_panel_config(std::string(SOURCE_DIR) + "/resources/panel/default.cfg").windows.size(), 1u);
}

TEST(PanelConfig, AFileThatIsNotThereSaysSo) {
    try {
        bench::read_panel_config("/nonexistent/panel.cfg");
        FAIL();
    } catch (const bench::panel_config_error& e) {
        EXPECT_STREQ(e.what(), "cannot read panel configuration /nonexistent/panel.cfg: name an existing file");
    }
}

#endif

}  // namespace
