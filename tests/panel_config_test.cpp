// Reading a panel configuration as the simulator does: windows, their keys and the gauges
// on them; what panel builders' files carry (comments, CRLF, odd spacing, empty fields,
// sections of the simulator's own); an odd line is a warning naming file and line and the
// rest of the panel stands; only a file that cannot be used at all, or one past a MAX_CONFIG_*
// limit, refuses the panel. Then the configurations the bench ships.
#include "bench/core/panel_config.h"
#include "scratch_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace {

using bench::gauge_placement;
using bench::panel_config;
using bench::parse_panel_config;
using namespace std::string_literals;

// Returns the message of the refusal, or an empty string when the text was accepted. Callers
// search the result for a non-empty piece of text, so a panel that should have been refused but
// was read fails there. An exception of another type is not caught here and fails the test by
// itself.
std::string error_of(const std::string& text) {
    try {
        parse_panel_config(text, "my.cfg");
    } catch (const bench::panel_config_error& e) {
        return e.what();
    }
    return "";
}

// Joins the warnings one to a line, to be streamed after a failed check. A bare "not empty" would
// not say which line of the panel the reader objected to.
std::string warnings_of(const panel_config& c) {
    std::string all;
    for (const bench::config_warning& w : c.warnings) all += w.text() + "\n";
    return all;
}

TEST(PanelConfig, WindowsAndGaugesAsTheSimulatorReadsThem) {
    const panel_config c = parse_panel_config(
        "[Window Titles]\n"
        "Window00=Main Panel\n"
        "Window01=Engine; Fuel\n"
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
    EXPECT_TRUE(c.warnings.empty()) << warnings_of(c);
    // ASSERT and not EXPECT, because the references below index into the vector; going on with
    // fewer windows would read past its end.
    ASSERT_EQ(c.windows.size(), 2u);
    const bench::panel_window& main = c.windows[0];
    EXPECT_EQ(main.number, 0);
    EXPECT_EQ(main.line, 5);
    EXPECT_EQ(main.title, "Main Panel");
    EXPECT_EQ(main.width, 1024);
    EXPECT_EQ(main.height, 768);
    EXPECT_EQ(main.position, 7);
    EXPECT_TRUE(main.visible);
    ASSERT_EQ(main.gauges.size(), 3u);
    // In the order of their numbers, which is the order of drawing.
    EXPECT_EQ(main.gauges[0].file, "QK_Tarn_Magnetos2");
    EXPECT_EQ(main.gauges[0].line, 10);
    EXPECT_EQ(main.gauges[0].key, "gauge00");
    EXPECT_EQ(main.gauges[0].line_text, "gauge00=QK_Tarn_Magnetos2!QK_Tarn_Magnetos2, 300, 400");
    EXPECT_EQ(main.gauges[1].gauge, "QK_Pell_map1");
    EXPECT_EQ(main.gauges[1].x, 10);
    EXPECT_EQ(main.gauges[1].y, 20);
    EXPECT_EQ(main.gauges[1].width, 151);
    // A size the line does not give is an empty optional, not 0. Here 10, 20, 151 fill X, Y and
    // WIDTH, and nothing is left for HEIGHT; whoever draws the gauge has to work it out, as box_of
    // does below.
    EXPECT_FALSE(main.gauges[1].height);
    EXPECT_EQ(main.gauges[2].x, -5);
    EXPECT_EQ(main.gauges[2].height, 60);
    const bench::panel_window& engine = c.windows[1];
    EXPECT_EQ(engine.title, "Engine; Fuel") << "a title is the whole text after =";
    EXPECT_FALSE(engine.visible);
    EXPECT_FALSE(engine.width) << "no size_mm";
    EXPECT_EQ(engine.gauges[0].file, "QK_Quill_Transponder");
    // The empty gauge field records that the line had no '!'. name() then gives the file alone, so
    // a message can still name the gauge.
    EXPECT_EQ(engine.gauges[0].gauge, "") << "a file alone names its module's first gauge";
    EXPECT_EQ(engine.gauges[0].name(), "QK_Quill_Transponder");
}

// Each row spells the same panel in another way: one window of 800 by 600 whose first gauge is A!A
// at 1, 2. One set of checks therefore serves them all, and a new row must keep to those values.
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
                                                         window +
                                                         "file=panel.bmp\nident=MAIN_PANEL\nwindow_size_ratio=1.0\n"
                                                         "gauge00=A!A, 1, 2\n[Vcockpit01]\ngauge00=C!C, 0,0,10,10\n"},
        {"a parameter after the height", window + "gauge00=A!A, 1, 2, 30, 40, param\n"},
        {"no newline at the end", window + "gauge00=A!A, 1, 2"},
        {"a comment after a window key", "[Window00]\nsize_mm=800,600   // the window's units\ngauge00=A!A, 1, 2\n"},
        {"a section name followed by a comment", "[Window00] // main\nsize_mm=800,600\ngauge00=A!A, 1, 2\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Declared before the macro because ASSERT_NO_THROW puts its statement in a block of its
        // own; a variable declared inside would be gone before the checks below.
        panel_config c;
        ASSERT_NO_THROW(c = parse_panel_config(r.text, "my.cfg"));
        EXPECT_TRUE(c.warnings.empty()) << warnings_of(c);
        // One window even for the row that has [fltsim], [Views] and [Vcockpit01] around it: those
        // sections must neither count as windows nor add their gauges to this one.
        ASSERT_EQ(c.windows.size(), 1u);
        EXPECT_EQ(c.windows[0].width, 800);
        EXPECT_EQ(c.windows[0].height, 600);
        // At least one and not exactly one, since the row with comments places a second gauge,
        // B!B.
        ASSERT_GE(c.windows[0].gauges.size(), 1u);
        EXPECT_EQ(c.windows[0].gauges[0].file, "A");
        EXPECT_EQ(c.windows[0].gauges[0].gauge, "A");
        EXPECT_EQ(c.windows[0].gauges[0].x, 1);
        EXPECT_EQ(c.windows[0].gauges[0].y, 2);
    }
}

// One gauge line in a window: where it places its gauge, or the warning that leaves it out.
TEST(PanelConfig, GaugeLinesToPlacementsOrWarnings) {
    // A null file marks a line that must be left out, and then the warning column is what is
    // checked; otherwise the placement columns are checked and the warning is unused. For example
    // "A!A, 1, 2, , 40" is a placement with no width and a height of 40, while an empty X, as in
    // "A!A, , 2", leaves the whole line out.
    struct row {
        std::string line;
        const char* file;  // none: left out with a warning
        const char* gauge;
        int32_t x, y;
        std::optional<int32_t> width, height;
        const char* warning;  // what the warning says, for a line left out
    };
    // clang-format off
    const row rows[] = {
        {"gauge00=A!A, 1, 2", "A", "A", 1, 2, {}, {}, ""},
        {"gauge00=QK_Tarn_Magnetos2!QK_Tarn_Magnetos2, 700, 300, 300,,", "QK_Tarn_Magnetos2", "QK_Tarn_Magnetos2", 700, 300, 300, {}, ""},
        {"gauge00=A!A, 1, 2, , 40", "A", "A", 1, 2, {}, 40, ""},
        {"gauge00=A!A, 1, 2, 30, 40, 1, extra, fields", "A", "A", 1, 2, 30, 40, ""},
        {"gauge00=A!A, -1000000, 1000000", "A", "A", -1000000, 1000000, {}, {}, ""},
        {"gauge00=A!A, +5, 007", "A", "A", 5, 7, {}, {}, ""},
        {"gauge00=Gauges!My Gauge Name, 1, 2", "Gauges", "My Gauge Name", 1, 2, {}, {}, ""},
        {"gauge00=Old_Style.Suction, 620, 150, 70, 70", "Old_Style.Suction", "", 620, 150, 70, 70, ""},
        {"gauge00=A!A, 1, 2, 30 // left MAP", "A", "A", 1, 2, 30, {}, ""},
        {"gauge00=A!A, 1, 2 ; right, 5, 5", "A", "A", 1, 2, {}, {}, ""},
        {"gauge00=A!A,1,2,30,40", "A", "A", 1, 2, 30, 40, ""},
        {"gauge00=A!A, 1", nullptr, nullptr, 0, 0, {}, {}, "my.cfg:2: gauge00 'A!A, 1' is left out: no Y"},
        {"gauge00=A!A", nullptr, nullptr, 0, 0, {}, {}, "is left out: no X"},
        {"gauge00=A!A, , 2", nullptr, nullptr, 0, 0, {}, {}, "is left out: X is empty"},
        {"gauge00=A!A, x, 2", nullptr, nullptr, 0, 0, {}, {}, "X 'x' is not a whole number"},
        {"gauge00=A!A, 1.5, 2", nullptr, nullptr, 0, 0, {}, {}, "X '1.5' is not a whole number"},
        {"gauge00=A!A, 1, 2, 0", nullptr, nullptr, 0, 0, {}, {}, "WIDTH 0 is not above 0"},
        {"gauge00=A!A, 1, 2, 10, -4", nullptr, nullptr, 0, 0, {}, {}, "HEIGHT -4 is not above 0"},
        {"gauge00=A!A, 1, 2, wide", nullptr, nullptr, 0, 0, {}, {}, "WIDTH 'wide' is not a whole number"},
        {"gauge00=A!A, 1 0, 2", nullptr, nullptr, 0, 0, {}, {}, "X '1 0' is not a whole number"},
        {"gauge00=!A, 1, 2", nullptr, nullptr, 0, 0, {}, {}, "no module file name"},
        {"gauge00=A!, 1, 2", nullptr, nullptr, 0, 0, {}, {}, "no gauge name after the '!'"},
        {"gauge00=A!B!C, 1, 2", nullptr, nullptr, 0, 0, {}, {}, "no gauge name after the '!'"},
        {"gauge00001=A!A, 1, 2", nullptr, nullptr, 0, 0, {}, {}, "my.cfg:2: gauge00001 is not read as a gauge: write gaugeNN"},
        {"gauge_01=A!A, 1, 2", nullptr, nullptr, 0, 0, {}, {}, "gauge_01 is not read as a gauge"},
        {"gauge1a=A!A, 1, 2", nullptr, nullptr, 0, 0, {}, {}, "gauge1a is not read as a gauge"},
        {"gauge1=A!A, 1, 2", nullptr, nullptr, 0, 0, {}, {}, "gauge1 is not read as a gauge"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        panel_config c = parse_panel_config("[Window00]\n" + r.line + "\n", "my.cfg");
        ASSERT_EQ(c.windows.size(), 1u);
        const bench::panel_window& w = c.windows[0];
        if (!r.file) {
            EXPECT_TRUE(w.gauges.empty());
            ASSERT_EQ(c.warnings.size(), 1u);
            // A search, not an equality: some rows give the message from its file and line on,
            // others just the part that tells one reason from another. The count of one above
            // still makes sure that a bad line is reported once.
            EXPECT_NE(c.warnings[0].text().find(r.warning), std::string::npos) << c.warnings[0].text();
            EXPECT_EQ(c.warnings[0].line, 2);
            continue;
        }
        EXPECT_TRUE(c.warnings.empty()) << warnings_of(c);
        ASSERT_EQ(w.gauges.size(), 1u);
        const gauge_placement& g = w.gauges[0];
        EXPECT_EQ(g.file, r.file);
        EXPECT_EQ(g.gauge, r.gauge);
        EXPECT_EQ(g.x, r.x);
        EXPECT_EQ(g.y, r.y);
        // Compares optionals, so a row with {} demands that the field is absent; a width of 0 in
        // its place would fail.
        EXPECT_EQ(g.width, r.width);
        EXPECT_EQ(g.height, r.height);
    }
}

// A window's keys: each read by its own rule (the reading rules in the README); one that cannot be read is a warning
// and stands as if it were absent.
TEST(PanelConfig, WindowKeysAndTheirWarnings) {
    auto window = [](const std::string& lines) {
        panel_config c = parse_panel_config("[Window00]\n" + lines, "my.cfg");
        EXPECT_EQ(c.windows.size(), 1u);
        return c;
    };
    panel_config c = window(
        "size_mm=1024\nfile=Main.BMP  // for small screens\nfile_1024=main_1024.bmp\nposition=3\n"
        "window_pos=0.68, 0.00\nwindow_size=0.32,0.55\nwindow_size_ratio=0.8\nvisible=0\nident=MAIN_PANEL\n"
        "background_color=10,20,30\nzorder=-2\nsome_other_key=kept and passed over\n");
    ASSERT_EQ(c.windows.size(), 1u);
    const bench::panel_window& w = c.windows[0];
    EXPECT_TRUE(c.warnings.empty()) << warnings_of(c);
    EXPECT_EQ(w.width, 1024);
    EXPECT_FALSE(w.height) << "size_mm with one value: the height comes from elsewhere";
    EXPECT_EQ(w.file, "Main.BMP");
    EXPECT_EQ(w.file_line, 3);
    EXPECT_EQ(w.file_1024, "main_1024.bmp");
    EXPECT_EQ(w.position, 3);
    // Both are optionals that are dereferenced next, which is undefined when they are empty, so
    // the test stops here if either is missing.
    ASSERT_TRUE(w.window_pos && w.window_size);
    EXPECT_DOUBLE_EQ(w.window_pos->x, 0.68);
    EXPECT_DOUBLE_EQ(w.window_pos->y, 0.0);
    EXPECT_DOUBLE_EQ(w.window_size->x, 0.32);
    EXPECT_DOUBLE_EQ(w.window_size->y, 0.55);
    EXPECT_DOUBLE_EQ(w.size_ratio, 0.8);
    EXPECT_FALSE(w.visible);
    EXPECT_EQ(w.ident, "MAIN_PANEL");
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas of the colour would split the macro's arguments.
    EXPECT_EQ(w.background_color, (bench::colour{10, 20, 30}));
    EXPECT_EQ(w.zorder, -2);

    struct row {
        const char* line;
        const char* warning;
    };
    // Each row must give exactly one warning. "window_pos=0,68, 0,00" is written with decimal
    // commas and so splits into four fields where two are expected. The last row holds two lines,
    // to show that a repeated key is recognised whatever its case and is reported at its own line,
    // 3, together with the line of the first, 2.
    const row odd[] = {
        {"size_mm=0,600", "size_mm '0,600' cannot be read: expected WIDTH[,HEIGHT], whole numbers above 0"},
        {"size_mm=800,600,4", "size_mm '800,600,4' cannot be read"},
        {"size_mm=wide", "size_mm 'wide' cannot be read"},
        {"position=9", "position '9' cannot be read: expected 0 to 8"},
        {"visible=yes", "visible 'yes' cannot be read: expected 0 or 1"},
        {"window_pos=0,68, 0,00", "window_pos '0,68, 0,00' cannot be read: expected X,Y as fractions of the screen"},
        {"window_size=0.3", "window_size '0.3' cannot be read"},
        {"window_size=0, 0.5", "window_size '0, 0.5' cannot be read"},
        {"window_size_ratio=-1", "window_size_ratio '-1' cannot be read"},
        {"background_color=300,0,0", "background_color '300,0,0' cannot be read: expected R,G,B, each 0 to 255"},
        {"zorder=top", "zorder 'top' cannot be read"},
        {"file=", "file '' cannot be read"},
        {"just words", "my.cfg:2: neither KEY=VALUE nor [SECTION]: 'just words' is passed over"},
        {"=5", "no key before '=' in '=5'"},
        {"size_mm=800,600\nSIZE_MM=10,10",
         "my.cfg:3: SIZE_MM appears again in this section (first at line 2): the first is used"},
    };
    for (const row& r : odd) {
        SCOPED_TRACE(r.line);
        // A good gauge line follows each odd one, so the check below shows that reading went on
        // after the warning.
        panel_config bad = window(std::string(r.line) + "\ngauge00=A!A, 1, 2\n");
        ASSERT_EQ(bad.warnings.size(), 1u) << warnings_of(bad);
        EXPECT_NE(bad.warnings[0].text().find(r.warning), std::string::npos) << bad.warnings[0].text();
        EXPECT_EQ(bad.windows[0].gauges.size(), 1u) << "the rest of the panel stands";
        // These two checks run for every row but bite on two of them: "position=9" must leave no
        // position, neither 9 nor the nearest allowed value, and "visible=yes" must leave the
        // window visible, as it is without the key.
        EXPECT_FALSE(bad.windows[0].position) << "a key that cannot be read stands as absent";
        EXPECT_TRUE(bad.windows[0].visible);
    }
    // The row above checks that a repeated key is reported; this checks which value is kept, 800
    // and not 10.
    EXPECT_EQ(window("size_mm=800,600\nsize_mm=10,10\n").windows[0].width, 800) << "the first of two equal keys wins";
}

// Sections and window titles the simulator would not read as such are warnings, never silence.
TEST(PanelConfig, SectionsAndTitlesAndTheirWarnings) {
    struct row {
        std::string text;
        const char* warning;
        std::size_t windows;
    };
    const std::string w = "[Window00]\ngauge00=A!A, 1, 2\n";
    const row rows[] = {
        {w + "[Window00001]\ngauge00=B!B, 1, 2\n",
         "my.cfg:3: [Window00001] is not read as a window: such a section is [WindowNN]", 1},
        {w + "[Window1]\ngauge00=B!B, 1, 2\n", "[Window1] is not read as a window", 1},
        {w + "[Vcockpit_1]\ngauge00=B!B, 1, 2\n", "[Vcockpit_1] is not read as a virtual cockpit", 1},
        {w + "[window00]\ngauge00=B!B, 1, 2\n",
         "my.cfg:3: [window00] appears again (first at line 1): only the first is read", 1},
        {"\n\n[Window00\n" + w, "my.cfg:3: malformed section header '[Window00': expected [NAME]", 1},
        {"[Window Titles]\nWindow05=Nowhere\n" + w, "my.cfg:2: Window05 names no [Window05] section", 1},
        {"[Window Titles]\nWindow1=Radios\n" + w, "Window1 is not read as a window title: write WindowNN", 1},
        {"[Window00]\ngauge00=A!A, 1, 2\ngauge02=B!B, 3, 4\n", "my.cfg:3: gauge02: there is no gauge01 before it", 1},
        {"[Window00]\ngauge00=A!A, 1, 2\ngauge00=B!B, 3, 4\n",
         "my.cfg:3: gauge00 appears again in this section (first at line 2)", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        panel_config c = parse_panel_config(r.text, "my.cfg");
        EXPECT_EQ(c.windows.size(), r.windows);
        // Exactly one: a section that is not read is reported once by its header, and the
        // gauge00=B!B inside it adds no warning of its own.
        ASSERT_EQ(c.warnings.size(), 1u) << warnings_of(c);
        EXPECT_NE(c.warnings[0].text().find(r.warning), std::string::npos) << c.warnings[0].text();
        ASSERT_FALSE(c.windows[0].gauges.empty());
        // Where a row has a second gauge00, it names B. Finding A shows that neither a repeated
        // section nor a refused one such as [Window1] replaced or joined the first.
        EXPECT_EQ(c.windows[0].gauges[0].file, "A") << "the first section, and the first key, are the ones read";
    }
}

// Virtual cockpits take the same gauge lines as windows but go into a list of their own. The two
// sections are spelled [Vcockpit01] and [VCockpit02], so this also covers the case of the name.
TEST(PanelConfig, VirtualCockpitsAreReadAndKeptApart) {
    panel_config c = parse_panel_config(
        "[Window00]\ngauge00=A!A, 1, 2\n[Vcockpit01]\nBackground_color=0,0,0\nsize_mm=512,512\ntexture=$VC01\n"
        "gauge00=C!C, 0, 0, 347, 171\ngauge01=D!D, 0, 180\n[VCockpit02]\ngauge00=E!E, 5, 5\n",
        "my.cfg");
    EXPECT_TRUE(c.warnings.empty()) << warnings_of(c);
    ASSERT_EQ(c.windows.size(), 1u);
    EXPECT_EQ(c.windows[0].gauges.size(), 1u);
    ASSERT_EQ(c.vcockpits.size(), 2u);
    // The number comes from the section's name, not from its place in the list: the first entry is
    // number 1.
    EXPECT_EQ(c.vcockpits[0].number, 1);
    ASSERT_EQ(c.vcockpits[0].gauges.size(), 2u);
    EXPECT_EQ(c.vcockpits[0].gauges[0].file, "C");
    EXPECT_EQ(c.vcockpits[0].gauges[0].width, 347);
    // Counted over the whole file, not from the section's header: gauge01=D!D is the eighth line
    // of the text.
    EXPECT_EQ(c.vcockpits[0].gauges[1].line, 8);
    EXPECT_EQ(c.vcockpits[1].number, 2);
}

// Only a file that cannot be used, or a limit passed, refuses the panel: one line naming
// the file (and the line), quoting at most a short piece of it.
TEST(PanelConfig, StatedLimitsRefuseThePanelInOneLine) {
    struct row {
        std::string text;
        const char* error;
    };
    // The loop runs up to and including the limit, so it writes one gauge more than is allowed,
    // 1001 for a limit of 1000. Numbers start at 100 because "gauge" plus a plain number is a
    // valid key from there on; below 10 it would lack its leading zero and be an odd line rather
    // than a gauge.
    std::string many_gauges = "[Window00]\n";
    for (std::size_t i = 0; i <= bench::MAX_CONFIG_GAUGES; ++i)
        many_gauges += "gauge" + std::to_string(100 + i) + "=A!A, 1, 2\n";
    std::string many_windows;
    // One window past the limit. Starting at 1000 gives each name four digits, with no padding
    // needed.
    for (std::size_t i = 0; i <= bench::MAX_CONFIG_WINDOWS; ++i)
        many_windows += "[Window" + std::to_string(1000 + i) + "]\n";
    // A number too large for its type, such as 1e999 or the 23-digit width, must be refused as
    // beyond the limit and not reported as unreadable, which would be a mere warning. The texts
    // with NUL bytes use the s suffix or an explicit length, 6 and 14 bytes, since a plain literal
    // would end at its first NUL. The last has no byte order mark, so UTF-16 has to be noticed
    // from its zero bytes.
    const row rows[] = {
        {"[Window00]\ngauge00=A!A, 1000001, 2\n",
         "my.cfg:2: gauge00 X '1000001' is beyond the limit: numbers of a configuration lie within -1000000 to 1000000"},
        {"[Window00]\ngauge00=A!A, 1, -1000001\n", "my.cfg:2: gauge00 Y '-1000001' is beyond the limit"},
        {"[Window00]\ngauge00=A!A, 1, 2, 99999999999999999999999\n",
         "gauge00 WIDTH '99999999999999999999999' is beyond the limit"},
        {"[Window00]\nsize_mm=100,1000001\n", "my.cfg:2: size_mm '1000001' is beyond the limit"},
        {"[Window00]\nwindow_pos=1e7,0\n", "my.cfg:2: window_pos '1e7' is beyond the limit"},
        {"[Window00]\nwindow_size=1e999,1\n", "window_size '1e999' is beyond the limit"},
        {many_gauges, ": more than 1000 gauges: a configuration holds at most 1000"},
        {many_windows, ": more than 1000 windows: a configuration holds at most 1000"},
        {"[Window00]\ngauge00=A!A\0, 1, 2\n"s, "my.cfg:2: a NUL byte: this is not a text file"},
        {std::string("\xFF\xFE[\0W\0", 6), "my.cfg is UTF-16 text: save it as ANSI or UTF-8 text"},
        {std::string("[\0W\0i\0n\0d\0o\0w\0", 14), "my.cfg is UTF-16 text"},
    };
    for (const row& r : rows) {
        // Cut short because the two generated texts run to a thousand lines and more, which a
        // failure would otherwise print in full.
        SCOPED_TRACE(r.text.substr(0, 60));
        std::string error = error_of(r.text);
        EXPECT_NE(error.find(r.error), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        EXPECT_LT(error.size(), 200u);
    }
    // So many odd lines that listing them all would drown the few that matter: a stated number
    // are listed, and one line more says how many were not.
    std::string odd = "[Window00]\n";
    for (std::size_t i = 0; i < bench::MAX_CONFIG_WARNINGS + 50; ++i) odd += "just words\n";
    panel_config drowned = parse_panel_config(odd + "gauge00=A!A, 1, 2\n", "my.cfg");
    // The listed warnings and the one that counts the rest. The count is 50 because the loop wrote
    // exactly that many lines above the limit.
    ASSERT_EQ(drowned.warnings.size(), bench::MAX_CONFIG_WARNINGS + 1);
    EXPECT_EQ(drowned.warnings.back().text(), "my.cfg:" + std::to_string(bench::MAX_CONFIG_WARNINGS + 52) +
                                                  ": 50 more odd lines are not listed (at most " +
                                                  std::to_string(bench::MAX_CONFIG_WARNINGS) +
                                                  " are): mend those above first");
    // The limit is on what is listed, not on what is read: the gauge after the last odd line is
    // still placed.
    EXPECT_EQ(drowned.windows[0].gauges.size(), 1u);
    // A long malformed line is quoted short, in one line.
    panel_config c =
        parse_panel_config("[Window00]\ngauge00=A!A, 1, " + std::string(3'000'000, 'x') + "\r\n", "my.cfg");
    // Three million letters as Y are not a number at all, so the line is left out with a warning;
    // a number out of range in the same place would refuse the panel.
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_LT(c.warnings[0].text().size(), 300u);
    EXPECT_EQ(c.warnings[0].text().find('\n'), std::string::npos);
}

// A dot is fine inside a name but not at its start. Both slashes and the colon are refused on
// every platform, so that a panel is judged alike wherever it is read and a name cannot lead to
// another folder.
TEST(PanelConfig, ModuleNamesArePlainNames) {
    for (const char* good : {"QK_Tarn_Magnetos2", "My Gauges", "a-b.c", "Old_Style.Suction"})
        EXPECT_TRUE(bench::plain_module_name(good)) << good;
    for (const char* bad : {"", "../etc/passwd", "dir/gauge", "dir\\gauge", ".hidden", "C:gauge"}) {
        EXPECT_FALSE(bench::plain_module_name(bad)) << bad;
    }
}

// A number below 100 has exactly two digits, and a larger one has three or four with no leading
// zero: "gauge07" is 7, while "gauge7" and "gauge007" are nothing. This leaves one spelling for
// each number, so two keys with different digits cannot mean the same gauge.
TEST(PanelConfig, NumberedNamesAreReadAsTheSimulatorWritesThem) {
    const std::pair<const char*, std::optional<int>> rows[] = {
        {"gauge00", 0},  {"gauge07", 7}, {"gauge99", 99},    {"gauge100", 100},  {"gauge1234", 1234},
        {"gauge0", {}},  {"gauge7", {}}, {"gauge007", {}},   {"gauge00001", {}}, {"gauge_01", {}},
        {"gauge1a", {}}, {"gauge", {}},  {"gauge12345", {}}, {"gauges01", {}},
    };
    for (const auto& [name, number] : rows) EXPECT_EQ(bench::numbered_name(name, "gauge"), number) << name;
    // The way back, from number to name: 3 is padded to "03" and 123 stays as it is, so what
    // numbered_key writes is what numbered_name reads.
    EXPECT_EQ(bench::numbered_key("Window", 3), "Window03");
    EXPECT_EQ(bench::numbered_key("gauge", 123), "gauge123");
}

#if !defined(_WIN32)

// The twenty gauges and their sizes, as their backgrounds declare them.
const std::map<std::string, std::pair<int32_t, int32_t>> TWENTY = {
    {"QK_Quill_Transponder", {498, 140}}, {"QK_Tarn_AdfPnl", {330, 157}},     {"QK_Tarn_COM_Pnl", {347, 171}},
    {"QK_Tarn_NavFreq_Pnl", {347, 171}},  {"QK_Tarn_AP_Pnl", {300, 137}},     {"QK_Tarn_OMI", {250, 104}},
    {"QK_Vardo_TriploR", {112, 112}},     {"QK_Vardo_TriploL", {112, 112}},   {"QKV_Vardo_RPM1", {302, 302}},
    {"QKV_Vardo_RPM2", {302, 302}},       {"QK_Pell_map1", {302, 302}},       {"QK_Pell_map2", {302, 302}},
    {"QK_Mell_Oil_Press12", {116, 116}},  {"QK_Mell_Oil_Temp12", {116, 116}}, {"QK_Tarn_Magnetos2", {354, 143}},
    {"QK_Vardo_PwrQuadr", {137, 225}},    {"QK_Vardo_ctrls", {240, 182}},     {"QK_VardoPrk", {80, 80}},
    {"QK_Mell_FlapsInd", {133, 134}},     {"QK_Osk_StallWng", {49, 31}},
};

// Boxes that merely touch do not overlap, since the right and bottom edges are not part of a box.
// With a at x 0 and 10 wide and b at x 10, the test b.x < a.x + a.width is 10 < 10, which is
// false.
bool overlap(const pixel_box& a, const pixel_box& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Where a gauge of that size lies: the width alone keeps its aspect.
pixel_box box_of(const gauge_placement& g, std::pair<int32_t, int32_t> natural) {
    // The height has three sources in turn: the line's own, the natural one scaled by the given
    // width, and the natural one as it is. A gauge of 347 x 171 given a width of 300 gets 300 *
    // 171 / 347 = 147.8, rounded to 148; the conversion to double keeps the fraction that the
    // rounding needs. A height given alone does not scale the width.
    int32_t w = g.width.value_or(natural.first);
    int32_t h = g.height.value_or(
        g.width ? static_cast<int32_t>(std::lround(double(w) * natural.second / natural.first)) : natural.second);
    return {g.x, g.y, w, h};
}

TEST(PanelConfig, ShippedLayoutsHoldEveryGaugeOnceWithinTheirWindowsApart) {
    for (const char* name : {"default.cfg", "sample.cfg"}) {
        SCOPED_TRACE(name);
        panel_config c = bench::read_panel_config(std::string(SOURCE_DIR) + "/resources/panel/" + name);
        // A multiset, since a set would hide a gauge that is placed twice. It is filled across all
        // windows of one file, so "once" means once in the whole panel.
        std::multiset<std::string> seen;
        for (const bench::panel_window& w : c.windows) {
            ASSERT_TRUE(w.width && w.height) << "window " << w.number << " has its size";
            // New for each window: positions are counted from the window's own corner, so boxes in
            // different windows cannot be compared.
            std::vector<pixel_box> boxes;
            for (const gauge_placement& g : w.gauges) {
                seen.insert(g.file);
                EXPECT_EQ(g.file, g.gauge);
                // Stops the test with the gauge's name; at() on the next line would throw for an
                // unknown one and say less.
                ASSERT_TRUE(TWENTY.contains(g.file)) << g.file;
                pixel_box b = box_of(g, TWENTY.at(g.file));
                // A box may reach the window's edge exactly, hence <= for the right and bottom
                // sides.
                EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.width <= *w.width && b.y + b.height <= *w.height)
                    << g.file << " lies within window " << w.number;
                // Compared with the boxes before it and then added, so that each pair is looked at
                // once and no box is compared with itself.
                for (const pixel_box& other : boxes)
                    EXPECT_FALSE(overlap(b, other)) << g.file << " overlaps a gauge before it";
                boxes.push_back(b);
            }
        }
        // Every gauge seen is known to be in the table by now, so a count of one for each entry
        // means that the panel holds these gauges and no others.
        for (const auto& [gauge, size] : TWENTY) EXPECT_EQ(seen.count(gauge), 1u) << gauge;
    }
    EXPECT_EQ(bench::read_panel_config(std::string(SOURCE_DIR) + "/resources/panel/default.cfg").windows.size(), 1u);
}

// The fixture is a panel builder's folder: it reads with no warning, every window and
// section the file has, the gauge lines as written.
TEST(PanelConfig, TheTwinPanelFolderReadsAsWritten) {
    panel_config c = bench::read_panel_config(std::string(SOURCE_DIR) + "/resources/panel/twin/panel.cfg");
    EXPECT_TRUE(c.warnings.empty()) << warnings_of(c);
    ASSERT_EQ(c.windows.size(), 5u);
    EXPECT_EQ(c.windows[2].title, "Engine; Fuel");
    EXPECT_EQ(c.windows[0].width, 1024);
    EXPECT_FALSE(c.windows[0].height);
    EXPECT_EQ(c.windows[0].file_1024, "Twin_Main_1024.BMP");
    EXPECT_EQ(c.windows[0].gauges.size(), 15u);
    // Keys are matched without regard to case but kept as the file spells them, here with a
    // capital G. Its index equals its number because the gauges before it count up from 00 with no
    // gap.
    EXPECT_EQ(c.windows[0].gauges[11].key, "Gauge11");
    EXPECT_EQ(c.windows[0].gauges[11].width, 300);
    EXPECT_FALSE(c.windows[0].gauges[11].height);
    EXPECT_EQ(c.windows[0].gauges[10].file, "Old_Style.Suction");
    EXPECT_EQ(c.windows[0].gauges[12].gauge, "");
    ASSERT_TRUE(c.windows[1].window_pos && c.windows[1].window_size);
    EXPECT_EQ(c.vcockpits.size(), 1u);
    // The configuration keeps the text as it was in the file, CRLF line ends included, although
    // the values read from it carry no trace of them.
    EXPECT_NE(c.text.find("\r\n"), std::string::npos);
}

TEST(PanelConfig, AFileThatCannotBeUsedSaysSoInOneLine) {
    std::filesystem::path big = scratch_files::path("panel-config-big.cfg");
    // The header adds 11 bytes to a filler of exactly the limit: 4194304 + 11 = 4194315, the size
    // named in the message below. The filler is all semicolons, a comment, so nothing but the size
    // is wrong with this file.
    scratch_files::write(big, "[Window00]\n" + std::string(bench::MAX_CONFIG_BYTES, ';'));
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    struct row {
        std::string file;
        std::string error;
    };
    // /dev/zero has no end, so the kind of file has to be checked before anything is read; a
    // reader that went by reading first would not come back.
    const row rows[] = {
        {"/nonexistent/panel.cfg", "cannot read panel configuration /nonexistent/panel.cfg: name an existing file"},
        {dir.string(), "panel configuration " + dir.string() + " is a directory: name a file"},
        {"/dev/zero", "panel configuration /dev/zero is not a regular file: name a file"},
        {big.string(),
         "panel configuration " + big.string() + " is 4194315 bytes: a panel configuration is at most 4 MiB"},
    };
    for (const row& r : rows) {
        try {
            bench::read_panel_config(r.file);
            // Reached when nothing was thrown. Without it, a file that was read after all would
            // pass in silence.
            ADD_FAILURE() << r.file << " was read";
        } catch (const bench::panel_config_error& e) {
            // The whole message is compared, not a part of it, so this also holds it to one line
            // with nothing added.
            EXPECT_EQ(e.what(), r.error);
        }
    }
    std::filesystem::remove(big);
}

#endif

// Another aircraft's panel read for its gauges, as a palette lists them: every line the
// reader can place, with its window, key, name and numbers; what it cannot read is a
// warning; the file is only read.
TEST(PanelConfig, AnotherPanelsGaugeLinesListedReadOnly) {
    const std::filesystem::path file = scratch_files::path("panel-config-other.cfg");
    const std::string text =
        "\xEF\xBB\xBF// someone else's twin\r\n"
        "[Window Titles]\r\n"
        "Window00=Main Panel\r\n"
        "window01 = GPS; Map\r\n"
        "\r\n"
        "[WINDOW00]\r\n"
        "size_mm=1024\r\n"
        "Gauge01 = Other_Maker!Clock ,  900 , 10 , 80 ,   // top right\r\n"
        "gauge00=Other_Maker!ASI,10,20,,120\r\n"
        "gauge02=Other_Maker!Broken, x, 2\r\n"
        "gauge03=Old.Style.Gauge, 5, 6\r\n"
        "[Window01]\r\n"
        "gauge00=GPS!GPS 500, 0, 0, 300, 200,  extra\r\n"
        "[Vcockpit01]\r\n"
        "gauge00=Other_Maker!ASI, 0, 0, 256, 256\r\n";
    scratch_files::write(file, text);
    // Taken before the reading, to be compared after it.
    auto written = std::filesystem::last_write_time(file);
    bench::gauge_listing listing = bench::read_gauge_listing(file);
    EXPECT_EQ(listing.where, file.string());
    struct row {
        int window;
        bool vc;
        const char* title;
        const char* key;
        int line;
        const char* name;
        int32_t x, y;
        std::optional<int32_t> width, height;
    };
    const row expected[] = {
        {0, false, "Main Panel", "gauge00", 9, "Other_Maker!ASI", 10, 20, std::nullopt, 120},
        {0, false, "Main Panel", "Gauge01", 8, "Other_Maker!Clock", 900, 10, 80, std::nullopt},
        {0, false, "Main Panel", "gauge03", 11, "Old.Style.Gauge", 5, 6, std::nullopt, std::nullopt},
        {1, false, "GPS; Map", "gauge00", 13, "GPS!GPS 500", 0, 0, 300, 200},
        {1, true, "", "gauge00", 15, "Other_Maker!ASI", 0, 0, 256, 256},
    };
    ASSERT_EQ(listing.gauges.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const row& r = expected[i];
        const bench::listed_gauge& listed = listing.gauges[i];
        const bench::gauge_placement& g = listed.placement;
        SCOPED_TRACE(r.name);
        // The right side builds std::string copies from the row's const char* fields, so that the
        // tuples compare text and not pointers.
        EXPECT_EQ(std::tie(listed.window, listed.virtual_cockpit, listed.window_title, g.key, g.line),
                  std::tuple(r.window, r.vc, std::string(r.title), std::string(r.key), r.line));
        EXPECT_EQ(g.name(), r.name);
        EXPECT_EQ(std::tie(g.x, g.y, g.width, g.height), std::tie(r.x, r.y, r.width, r.height));
    }
    // One warning and no second: gauge02 is left out for its X, yet gauge03 is still listed and
    // does not count as following a gap, because the key gauge02 is there.
    ASSERT_EQ(listing.warnings.size(), 1u);
    EXPECT_EQ(listing.warnings[0].line, 10);
    EXPECT_NE(listing.warnings[0].message.find("gauge02"), std::string::npos);
    EXPECT_EQ(scratch_files::read(file), text);
    // The check above would pass if the file had been written again with the same bytes; the time
    // of the last write would then differ.
    EXPECT_EQ(std::filesystem::last_write_time(file), written) << "only read";
    // A path that cannot be used throws the same error type as read_panel_config, so a caller can
    // handle both readers in one place.
    EXPECT_THROW(bench::read_gauge_listing(std::filesystem::temp_directory_path()), bench::panel_config_error);
    std::filesystem::remove(file);
}

}  // namespace
