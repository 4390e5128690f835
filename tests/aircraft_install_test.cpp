// The release's panel put into an aircraft's folder and taken out again, over aircraft folders
// made here: the shipped twin's panel, and a builder's panel.cfg with CRLF, comments, virtual
// cockpits, [Views] lines and gauge names in several spellings. Install keeps the original as
// panel.original, carries its virtual cockpits byte for byte and fills the holes it can; undo
// gives back the folder as it was, names, bytes and modes; every refusal and every failure
// half-way leaves the folder as it was. Both builds run it (under Wine, Windows' file system).
#include "bench/core/aircraft_install.h"
#include "bench/core/panel_config.h"
#include "bench/core/platform.h"
#include "scratch_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using scratch_files::read;
using scratch_files::write;

using test_env::source_dir;

fs::path release_panel() { return source_dir() / "resources" / "release" / "panel"; }

using scratch_files::tree;
using scratch_files::tree_of;
using scratch_files::writable;

std::string error_of(const std::function<void()>& step) {
    try {
        step();
    } catch (const bench::install_error& e) {
        return e.what();
    }
    return "";
}

const std::string BUILDERS_PANEL =
    "// The Example 310's panel, as its builder left it\r\n"
    "[Window Titles]\r\n"
    "Window00=Main Panel\r\n"
    "Window01=GPS\r\n"
    "\r\n"
    "[Views]\r\n"
    "VIEW_FORWARD_WINDOWS=MAIN_PANEL,GPS_PANEL\r\n"
    "VIEW_FORWARD_DIR=10.0, 0.0, 0.0\r\n"
    "view_left_windows = RADIO_STACK_PANEL , THROTTLE_PANEL\r\n"
    "VIEW_RIGHT_WINDOWS=GPS_PANEL\r\n"
    "\r\n"
    "[Window00]\r\n"
    "file=main.bmp\r\n"
    "size_mm=640,480\r\n"
    "ident=MAIN_PANEL\r\n"
    "; the flight instruments\r\n"
    "gauge00=Example310!Air_Speed, 10, 10, 90, 90\r\n"
    "Gauge01 = Example310!AttitudeIndicator ,110,10,90,90   // the ADI\r\n"
    "gauge02=Alt_Baro!ALT, 210, 10, 90, 90\r\n"
    "gauge03=Example310!Turn_And_Slip, 10, 110, 90, 90\r\n"
    "gauge04=AP_Panel!AP_Heading, 300, 300, 200, 40\r\n"
    "gauge05=Example310!DG, 110, 110, 90, 90\r\n"
    "gauge06=Example310!Fuel_Quantity, 210, 110, 90, 90\r\n"
    "\r\n"
    "[Vcockpit01]\r\n"
    "Background_color=0,0,0\r\n"
    "size_mm=512,512\r\n"
    "visible=0\r\n"
    "pixel_size=512,512\r\n"
    "texture=$Panel_1\r\n"
    "// its airspeed\r\n"
    "gauge00=Example310!Air_Speed,  0,0,128,128\r\n"
    "\r\n"
    "[Window01]\r\n"
    "ident=GPS_PANEL\r\n"
    "gauge00=gps_500!gps_500, 0, 0\r\n"
    "\r\n"
    "[VCockpit02]\r\n"
    "texture=$Panel_2\r\n"
    "gauge00=Example310!Clock, 0, 0, 64, 64";  // the last line without its end

// An aircraft folder: its panel with `cfg` and a bitmap, and a file beside it.
fs::path make_aircraft(const fs::path& where, const std::string& panel_name, const std::string& cfg) {
    fs::remove_all(where);
    fs::create_directories(where / panel_name);
    write(where / panel_name / "panel.cfg", cfg);
    write(where / panel_name / "main.bmp", std::string("BM\0\0\1\2", 6));
    write(where / "aircraft.cfg", "[fltsim.0]\r\ntitle=Example 310\r\n");
    return where;
}

class AircraftInstall : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_regular_file(release_panel() / "panel.cfg")) << release_panel() << ": set GAUGE_SOURCE_DIR";
        writable(scratch);
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
    void TearDown() override {
        std::error_code ignored;
        writable(scratch);
        fs::remove_all(scratch, ignored);
    }
    fs::path scratch = scratch_files::path("aircraft install") / bench::path_from_text("Fl\xC3\xBCgzeug 310");
};

// The twin's panel in and out again: the folder after undo is the folder before.
TEST_F(AircraftInstall, TheTwinInAndOutLeavesTheFolderAsItWas) {
    const fs::path twin = source_dir() / "resources" / "panel" / "twin";
    const fs::path aircraft = scratch / "Twin";
    fs::create_directories(aircraft / "panel");
    for (const auto& e : fs::directory_iterator(twin))
        fs::copy_file(e.path(), aircraft / "panel" / e.path().filename());
    fs::permissions(aircraft / "panel" / "twin_radios.bmp", fs::perms::owner_read | fs::perms::group_read);
    const tree before = tree_of(aircraft), panel_before = tree_of(aircraft / "panel");

    const bench::install_result r = bench::install_panel(aircraft, release_panel());
    EXPECT_FALSE(r.lines.empty());
    EXPECT_EQ(tree_of(aircraft / "panel.original"), panel_before) << "the original kept whole";
    for (const auto& e : fs::directory_iterator(release_panel())) {
        if (e.path().filename() == "panel.cfg") continue;
        EXPECT_EQ(read(aircraft / "panel" / e.path().filename()), read(e.path())) << e.path().filename();
    }
    const std::string installed = read(aircraft / "panel" / "panel.cfg");
    const std::string original = read(twin / "panel.cfg");
    const std::size_t vc = original.find("[Vcockpit01]");
    ASSERT_NE(vc, std::string::npos);
    const std::size_t vc_end = original.find("\n[", vc);
    EXPECT_NE(installed.find(original.substr(vc, vc_end == std::string::npos ? std::string::npos : vc_end + 1 - vc)),
              std::string::npos)
        << "the virtual cockpit byte for byte";
    EXPECT_EQ(bench::parse_panel_config(installed, "panel.cfg").windows.size(), 3u);
    // Nothing of the staging left beside the panels.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(aircraft)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"panel", "panel.original"}));

    bench::undo_install(aircraft, false);
    EXPECT_EQ(tree_of(aircraft), before);
}

// The builder's file: CRLF kept, holes filled by the instruments' names as the name table
// spells them, the one it cannot fill left commented and listed, the virtual cockpits byte
// for byte, the [Views] lines that name only the new windows kept.
TEST_F(AircraftInstall, ABuildersPanelHasItsInstrumentsAndVirtualCockpitCarried) {
    const fs::path aircraft = make_aircraft(scratch / "Example", "panel", BUILDERS_PANEL);
    write(aircraft / "panel" / "Example310.GAU", "MZ its own gauges");  // found by the simulator in the panel folder
    const tree before = tree_of(aircraft);
    const bench::install_result r = bench::install_panel(aircraft, release_panel());
    EXPECT_EQ(read(aircraft / "panel" / "Example310.GAU"), "MZ its own gauges") << "the module its lines name, carried";
    EXPECT_FALSE(fs::exists(aircraft / "panel" / "main.bmp")) << "the old background is not";
    const std::string text = read(aircraft / "panel" / "panel.cfg");
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        ASSERT_EQ(text[at - 1], '\r') << "every line CRLF, as the original's: "
                                      << text.substr(at > 40 ? at - 40 : 0, 40);
    }
    const std::size_t vc1 = BUILDERS_PANEL.find("[Vcockpit01]"), vc1_end = BUILDERS_PANEL.find("[Window01]");
    EXPECT_NE(text.find(BUILDERS_PANEL.substr(vc1, vc1_end - vc1)), std::string::npos);
    EXPECT_TRUE(text.ends_with(BUILDERS_PANEL.substr(BUILDERS_PANEL.find("[VCockpit02]")) + "\r\n"));

    const bench::panel_config release = bench::read_panel_config(release_panel() / "panel.cfg");
    const bench::panel_config c = bench::parse_panel_config(text, "panel.cfg");
    EXPECT_TRUE(c.warnings.empty()) << c.warnings.front().text();
    ASSERT_EQ(c.vcockpits.size(), 2u);
    const bench::panel_window& main = *c.window(0);
    const std::vector<bench::panel_hole>& holes = release.window(0)->holes;
    const std::map<std::string, std::string> fills = {
        {"AIRSPEED", "Example310!Air_Speed"}, {"ATTITUDE", "Example310!AttitudeIndicator"},
        {"ALTIMETER", "Alt_Baro!ALT"},        {"TURN", "Example310!Turn_And_Slip"},
        {"HEADING", "Example310!DG"},  // the name that is the instrument, before AP_Heading
    };
    std::size_t next = release.window(0)->gauges.size();
    ASSERT_EQ(main.gauges.size(), next + fills.size());
    for (const bench::panel_hole& h : holes) {
        SCOPED_TRACE(h.label);
        auto fill = fills.find(h.label);
        if (fill == fills.end()) continue;
        const bench::gauge_placement& g = main.gauges[next];
        EXPECT_EQ(g.slot, static_cast<int>(next)) << "filled holes numbered on from the gauges, without a gap";
        EXPECT_EQ(g.name(), fill->second);
        EXPECT_EQ(std::tie(g.x, g.y, *g.width, *g.height), std::tie(h.x, h.y, h.width, h.height));
        ++next;
    }
    ASSERT_EQ(main.holes.size(), 1u);
    EXPECT_EQ(main.holes[0].label, "VERTICAL SPEED");
    EXPECT_EQ(main.holes[0].slot, static_cast<int>(next));
    std::string said;
    for (const std::string& l : r.lines) said += l + "\n";
    EXPECT_NE(said.find("VERTICAL SPEED"), std::string::npos) << said;
    EXPECT_NE(said.find("gauge06=Example310!Fuel_Quantity, 210, 110, 90, 90"), std::string::npos)
        << "the lines to choose from: " << said;
    EXPECT_NE(said.find("[Vcockpit01], [VCockpit02]"), std::string::npos) << said;

    // [Views]: the new panel's own line stands; of the others those naming only its windows.
    EXPECT_NE(text.find("VIEW_FORWARD_WINDOWS=MAIN_PANEL,RADIO_STACK_PANEL,THROTTLE_PANEL\r\n"), std::string::npos);
    EXPECT_EQ(text.find("VIEW_FORWARD_WINDOWS=MAIN_PANEL,GPS_PANEL"), std::string::npos);
    EXPECT_NE(text.find("VIEW_FORWARD_DIR=10.0, 0.0, 0.0\r\n"), std::string::npos);
    EXPECT_NE(text.find("view_left_windows = RADIO_STACK_PANEL , THROTTLE_PANEL\r\n"), std::string::npos);
    EXPECT_EQ(text.find("VIEW_RIGHT_WINDOWS"), std::string::npos);
    EXPECT_LT(text.find("VIEW_FORWARD_DIR"), text.find("[Window00]")) << "inside [Views]";

    bench::undo_install(aircraft, false);
    EXPECT_EQ(tree_of(aircraft), before);
}

// The name table, word by word, in the spellings panels use.
TEST(AircraftInstallNames, GaugeNamesSayWhichInstrumentTheyAre) {
    struct name_case {
        const char* file;
        const char* gauge;
        const char* instrument;  // none: no instrument's
    };
    // clang-format off
    const name_case cases[] = {
        {"Single", "AirSpeed", "AIRSPEED"},      {"single", "air_speed", "AIRSPEED"},   {"Twin", "ASI2", "AIRSPEED"},
        {"SIX PACK", "Air Speed", "AIRSPEED"}, {"adi", "", "ATTITUDE"},             {"Gyro", "Horizon", "ATTITUDE"},
        {"x", "AI", "ATTITUDE"},               {"x", "ALTIMETER_Baro", "ALTIMETER"}, {"x", "alt", "ALTIMETER"},
        {"x", "Turn_Coordinator", "TURN"},     {"x", "TurnAndSlip", "TURN"},        {"x", "tc", "TURN"},
        {"x", "HSI", "HEADING"},               {"x", "Gyro_Compass", "HEADING"},    {"x", "dg", "HEADING"},
        {"x", "Vertical Speed", "VERTICAL SPEED"}, {"x", "VSI", "VERTICAL SPEED"}, {"x", "climb", "VERTICAL SPEED"},
        {"x", "vs", "VERTICAL SPEED"},
        // Words that only look like them.
        {"x", "Alternator", nullptr},          {"x", "Altitude_Select", nullptr},   {"x", "Vacuum", nullptr},
        {"Dash", "Clock", nullptr},            {"x", "Tachometer", nullptr},        {"x", "Fuel_Quantity", nullptr},
    };
    // clang-format on
    for (const name_case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + "!" + c.gauge);
        std::vector<std::string> matched;
        for (const bench::instrument_names& names : bench::flight_instruments()) {
            if (bench::instrument_match(names, c.file, c.gauge)) matched.push_back(names.label);
        }
        EXPECT_EQ(matched, c.instrument ? std::vector<std::string>{c.instrument} : std::vector<std::string>{});
    }
    EXPECT_EQ(bench::name_words("K9_AirSpeed-Indicator2"),
              (std::vector<std::string>{"k", "9", "air", "speed", "indicator", "2"}));
}

// Each refusal says why in one line and changes nothing.
TEST_F(AircraftInstall, RefusesAFolderItCannotInstallIntoAndChangesNothing) {
    struct refusal_case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* said;
    };
    // clang-format off
    const refusal_case cases[] = {
        {"no panel folder", [](const fs::path& a) { fs::remove_all(a / "panel"); }, "has no panel"},
        {"a panel folder without panel.cfg", [](const fs::path& a) { fs::remove(a / "panel" / "panel.cfg"); }, "has no panel"},
        {"a kept panel already", [](const fs::path& a) { fs::create_directories(a / "Panel.Original"); write(a / "Panel.Original" / "x", "mine"); },
         "already has Panel.Original"},
        {"a panel.cfg past the size limit",
         [](const fs::path& a) { write(a / "panel" / "panel.cfg", std::string(bench::MAX_CONFIG_BYTES + 1, 'x')); }, "is at most"},
    };
    // clang-format on
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path aircraft = make_aircraft(scratch / "Refused", "panel", BUILDERS_PANEL);
        c.make(aircraft);
        const tree before = tree_of(aircraft);
        const std::string said = error_of([&] { bench::install_panel(aircraft, release_panel()); });
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), std::string::npos) << said;
        EXPECT_EQ(tree_of(aircraft), before);
    }
    EXPECT_NE(error_of([&] {
                  bench::undo_install(make_aircraft(scratch / "Never", "panel", BUILDERS_PANEL), false);
              }).find("no panel.original"),
              std::string::npos);
}

// A panel folder in other letters, as Windows finds it: installed, and given back its name.
TEST_F(AircraftInstall, FindsThePanelInAnyCaseAndGivesItBackItsName) {
    const fs::path aircraft = make_aircraft(scratch / "Upper", "PANEL", BUILDERS_PANEL);
    fs::rename(aircraft / "PANEL" / "panel.cfg", aircraft / "PANEL" / "Panel.CFG");
    const tree before = tree_of(aircraft);
    bench::install_panel(aircraft, release_panel());
    EXPECT_EQ(read(aircraft / "panel.original" / "Panel.CFG"), BUILDERS_PANEL);
    EXPECT_TRUE(fs::is_regular_file(aircraft / "PANEL" / "panel.cfg"));
    bench::undo_install(aircraft, false);
    EXPECT_EQ(tree_of(aircraft), before);
}

// A failure at either rename, or while the new panel is built, leaves the folder as it was.
// (A read-only folder does not stop root, who runs these tests in the build container: the
// renames are made to fail instead, as a locked file makes them fail on Windows.)
TEST_F(AircraftInstall, AFailureHalfWayLeavesTheAircraftAsItWas) {
    for (int failing : {1, 2}) {
        SCOPED_TRACE("rename " + std::to_string(failing) + " fails");
        for (bool undo : {false, true}) {
            const fs::path aircraft = make_aircraft(scratch / "Halfway", "panel", BUILDERS_PANEL);
            if (undo) bench::install_panel(aircraft, release_panel());
            const tree before = tree_of(aircraft);
            int renames = 0;
            bench::install_file_steps steps;
            steps.rename = [&](const fs::path& from, const fs::path& to) {
                if (++renames == failing)
                    throw fs::filesystem_error("locked", from, to, std::make_error_code(std::errc::permission_denied));
                fs::rename(from, to);
            };
            const std::string said = error_of([&] {
                undo ? (void)bench::undo_install(aircraft, false, steps)
                     : (void)bench::install_panel(aircraft, release_panel(), steps);
            });
            EXPECT_NE(said.find("nothing was changed"), std::string::npos) << said;
            EXPECT_EQ(tree_of(aircraft), before);
        }
    }
    // A release folder holding what is not a file: refused while building, before any rename.
    const fs::path aircraft = make_aircraft(scratch / "Halfway", "panel", BUILDERS_PANEL);
    const fs::path odd_release = scratch / "release panel";
    fs::copy(release_panel(), odd_release);
    std::error_code error;
    fs::create_symlink("panel.cfg", odd_release / "linked.cfg", error);
    if (!error) {
        const tree before = tree_of(aircraft);
        EXPECT_NE(error_of([&] { bench::install_panel(aircraft, odd_release); }).find("not an ordinary file"),
                  std::string::npos);
        EXPECT_EQ(tree_of(aircraft), before);
    }
}

// Undo never loses the simmer's edits: it refuses while the installed panel was changed, and
// forced keeps the changed panel as panel.edited.
TEST_F(AircraftInstall, UndoRefusesAChangedPanelUnlessForcedAndKeepsTheChanges) {
    struct change_case {
        const char* what;
        std::function<void(const fs::path&)> change;
        const char* said;
    };
    const change_case cases[] = {
        {"panel.cfg edited",
         [](const fs::path& p) { write(p / "panel.cfg", read(p / "panel.cfg") + "gauge20=Mine!Mine, 1, 1\r\n"); },
         "panel.cfg was changed"},
        {"a file added", [](const fs::path& p) { write(p / "my_gps.bmp", "BM"); }, "my_gps.bmp was added"},
        {"a bitmap removed", [](const fs::path& p) { fs::remove(p / "radio_stack.bmp"); },
         "radio_stack.bmp was removed"},
        {"the record removed", [](const fs::path& p) { fs::remove(p / bench::INSTALL_RECORD); }, bench::INSTALL_RECORD},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path aircraft = make_aircraft(scratch / "Changed", "panel", BUILDERS_PANEL);
        const tree original = tree_of(aircraft);
        bench::install_panel(aircraft, release_panel());
        c.change(aircraft / "panel");
        const tree changed = tree_of(aircraft / "panel");
        const tree before = tree_of(aircraft);
        const std::string said = error_of([&] { bench::undo_install(aircraft, false); });
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("--force"), std::string::npos) << said;
        EXPECT_EQ(tree_of(aircraft), before);

        bench::undo_install(aircraft, true);
        EXPECT_EQ(tree_of(aircraft / "panel.edited"), changed);
        fs::remove_all(aircraft / "panel.edited");
        EXPECT_EQ(tree_of(aircraft), original);
    }
}

}  // namespace
