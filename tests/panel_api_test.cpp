// The live panel's description of a panel builder's configuration (the twin fixture):
// each window where the layout puts it with its background, every gauge's line, the
// missing ones with their reasons, the 3D cockpit's gauges, the gauges a user may add;
// and the layout operations the preview page uses: each edit applied to the live panel at
// once, saving only the file it was started with, every malformed request refused with
// its status. Native only: the preview is.
#if !defined(_WIN32)

#include "bench/draw/backgrounds.h"
#include "bench/web/edit_history.h"
#include "twin_panel_fixture.h"
#include "png_decoding.h"
#include "resource_files.h"
#include "scratch_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using bench::web::request_error;
using json_panel_fixture::json_panel;
using nlohmann::json;

using image = png_decoding::decoded_png;
using png_decoding::decode;

using scratch_files::read;

using twin_panel_fixture::find_by;
using twin_panel_fixture::rect_of;

class PanelApi : public twin_panel_fixture::twin_panel_test {
protected:
    PanelApi() : twin_panel_test("panel-api") {}

    std::unique_ptr<json_panel> open(bool writable = true, bench::extent screen = {1024, 768}) {
        bench::web::live_options o = options();
        o.writable = writable;
        o.screen = screen;
        return open_with(std::move(o));
    }
    // The line of the file as it is on disk now.
    std::string line_on_disk(int line) {
        std::istringstream in(read(file));
        std::string text;
        for (int i = 0; i < line; ++i) std::getline(in, text);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return text;
    }
};

TEST_F(PanelApi, DescribesTheWindowsWhereTheLayoutPutsThem) {
    auto panel = open();
    json d = panel->describe();
    EXPECT_EQ(d["panel"], (json{{"file", "panel.cfg"}, {"path", file.string()}}));
    EXPECT_EQ(d["screen"], (json{{"width", 1024}, {"height", 768}}));
    EXPECT_EQ(d["read_only"], false);
    EXPECT_TRUE(d["warnings"].empty()) << d["warnings"];
    ASSERT_EQ(d["windows"].size(), 5u);
    // The main window: size_mm=1024 across the screen, its height from file_1024's aspect.
    bench::rgb_image main = bench::read_bmp_file(dir / "twin" / "twin_main_1024.bmp");
    int64_t main_height = std::llround(1024.0 * main.height / main.width);
    const json& w0 = d["windows"][0];
    EXPECT_EQ(w0["units"], (json{{"width", 1024}, {"height", main_height}}));
    EXPECT_EQ(w0["rect"], rect_of(0, 768 - main_height, 1024, main_height));
    EXPECT_TRUE(w0["background"].get<std::string>().starts_with("/api/windows/0/background.png?v="))
        << w0["background"];
    EXPECT_EQ(w0["ident"], "MAIN_PANEL");
    EXPECT_EQ(w0["line"], 19);
    // The radio stack: window_pos and window_size, fractions of the screen.
    const json& w1 = d["windows"][1];
    EXPECT_EQ(w1["rect"], rect_of(0.68 * 1024, 0, 0.32 * 1024, 0.55 * 768));
    EXPECT_EQ(w1["units"], (json{{"width", 330}, {"height", 560}}));
    // At the main window's scale, 1:1 here: top left, and hidden in the centre and middle right.
    EXPECT_EQ(d["windows"][2]["rect"], rect_of(0, 0, 260, 136));
    EXPECT_EQ(d["windows"][2]["title"], "Engine; Fuel");
    EXPECT_EQ(d["windows"][2]["background"], nullptr);
    EXPECT_EQ(d["windows"][2]["background_color"], json::array({46, 48, 52}));
    EXPECT_EQ(d["windows"][3]["rect"], rect_of(1024 - 160, (768 - 250) / 2.0, 160, 250));
    EXPECT_EQ(d["windows"][3]["visible"], false);
    EXPECT_EQ(d["windows"][4]["rect"], rect_of((1024 - 340) / 2.0, (768 - 330) / 2.0, 340, 330));
    EXPECT_EQ(d["windows"][4]["order"], 4) << "zorder=1: over the others";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d["windows"][i]["order"], i);

    // Every gauge with its line as it stands; the magnetos' line ends in ", 300,,".
    const json* magnetos = find_by(d["gauges"], "key", "Gauge11");
    ASSERT_TRUE(magnetos);
    EXPECT_EQ((*magnetos)["line_text"], "Gauge11=QK_Tarn_Magnetos2!QK_Tarn_Magnetos2, 704, 322, 300,,");
    EXPECT_EQ((*magnetos)["line"], 43);
    EXPECT_EQ((*magnetos)["line_text"], line_on_disk(43));
    EXPECT_EQ((*magnetos)["box"],
              (json{{"x", 704}, {"y", 322}, {"width", 300}, {"height", std::lround(300.0 * 143 / 354)}}));
    std::size_t lines = 0;
    for (const bench::panel_window& w : bench::read_panel_config(file).windows) lines += w.gauges.size();
    EXPECT_EQ(d["gauges"].size(), lines - 4) << "every gauge line but the four the bench lacks";

    // The missing, each with its reason and, where its line gives both sides, its box.
    ASSERT_EQ(d["missing"].size(), 4u);
    const json* suction = find_by(d["missing"], "key", "gauge10");
    ASSERT_TRUE(suction);
    EXPECT_EQ((*suction)["name"], "Old_Style.Suction");
    EXPECT_EQ((*suction)["box"], (json{{"x", 620}, {"y", 150}, {"width", 70}, {"height", 70}}));
    EXPECT_EQ((*suction)["x"], 620) << "where its line puts it, box or not";
    EXPECT_EQ((*suction)["y"], 150);
    EXPECT_NE((*suction)["reason"].get<std::string>().find("no Old_Style.Suction.gau in"), std::string::npos);
    const json* wrong = find_by(d["missing"], "key", "gauge13");
    ASSERT_TRUE(wrong);
    EXPECT_EQ((*wrong)["reason"], "QK_VardoPrk.gau holds the gauge QK_VardoPrk, not QK_Wrong");
    EXPECT_TRUE(find_by(d["missing"], "name", "Generic_Steam!Generic_Steam"));

    ASSERT_EQ(d["vcockpits"].size(), 1u);
    EXPECT_EQ(d["vcockpits"][0]["number"], 1);
    EXPECT_EQ(d["vcockpits"][0]["gauges"][1]["name"], "QK_Quill_Transponder!QK_Quill_Transponder");
    EXPECT_EQ(d["available"].size(), resource_files::shipped_gauges().size());
    const json* adf = find_by(d["available"], "name", "QK_Tarn_AdfPnl!QK_Tarn_AdfPnl");
    ASSERT_TRUE(adf);
    EXPECT_TRUE((*adf)["picture"].get<std::string>().starts_with("/api/modules/QK_Tarn_AdfPnl/picture.png?v="))
        << (*adf)["picture"];
    EXPECT_EQ((*adf)["width"], 330);
    EXPECT_EQ(panel->state()["layout_version"], d["layout_version"]);
}

TEST_F(PanelApi, PicturesOfBackgroundsAndOfTheGaugesToAdd) {
    auto panel = open();
    bench::rgb_image bitmap = bench::read_bmp_file(dir / "twin" / "twin_radios.bmp");
    image radios = decode(*panel->background_png(1));
    // These two must stop the test when they fail: alpha() below would otherwise read outside the
    // decoded pixels.
    ASSERT_EQ(radios.width, bitmap.width);
    ASSERT_EQ(radios.height, bitmap.height);
    for (auto [x, y] : {std::pair{0, 0}, {bitmap.width / 2, bitmap.height / 2}, {3, bitmap.height - 1}}) {
        // Pure black in the bitmap stands for a hole: its alpha is 0, and a pixel of another
        // colour gets 255.
        bool see_through = bitmap.at(x, y) == bench::rgb{0, 0, 0};
        EXPECT_EQ(radios.alpha(x, y), see_through ? 0 : 255) << x << "," << y;
    }
    // Makes sure that at least one of the three sampled pixels is a hole. Were they all opaque,
    // the loop would pass without having tested transparency.
    EXPECT_EQ(bitmap.at(0, 0), (bench::rgb{0, 0, 0})) << "the rack's corner shows the outside view";
    image adf = decode(*panel->module_picture_png("QK_Tarn_AdfPnl"));
    EXPECT_EQ(adf.width, 330);
    EXPECT_EQ(adf.height, 157);
    // Each call must throw. One that returns runs into ADD_FAILURE, and an exception of another
    // type is not caught here and fails the test as well.
    for (auto [what, call] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"a window without a background", [&] { panel->background_png(2); }},
             {"a window the panel lacks", [&] { panel->background_png(9); }},
             {"a gauge the bench lacks", [&] { panel->module_picture_png("Generic_Steam"); }},
         }) {
        SCOPED_TRACE(what);
        try {
            call();
            ADD_FAILURE() << "answered";
        } catch (const request_error& e) {
            EXPECT_EQ(e.status, 404);
        }
    }
}

TEST_F(PanelApi, EditsApplyToTheLivePanelAtOnce) {
    auto panel = open();
    json before = panel->describe();
    uint64_t version = before["layout_version"];
    std::size_t gauges = before["gauges"].size();

    json moved = panel->edit_layout({{"action", "move"}, {"window", 0}, {"key", "gauge12"}, {"x", 730}, {"y", 205}});
    const json* brake = find_by(moved["gauges"], "key", "gauge12");
    ASSERT_TRUE(brake);
    EXPECT_EQ((*brake)["box"], (json{{"x", 730}, {"y", 205}, {"width", 80}, {"height", 80}}));
    EXPECT_EQ((*brake)["line_text"], "gauge12=QK_VardoPrk,\t730, 205");
    EXPECT_EQ(moved["layout_version"], version + 1);
    EXPECT_EQ(moved["identity"], before["identity"]);

    json resized = panel->edit_layout({{"action", "resize"},
                                       {"window", 1},
                                       {"key", "gauge03"},
                                       {"x", 10},
                                       {"y", 471},
                                       {"width", 300},
                                       {"height", 84}});
    EXPECT_EQ((*find_by(resized["gauges"], "name", "QK_Quill_Transponder"))["box"],
              (json{{"x", 10}, {"y", 471}, {"width", 300}, {"height", 84}}));

    // Added: loaded, started and drawn at once, under the next key of its window.
    json added = panel->edit_layout(
        {{"action", "add"}, {"window", 2}, {"name", "QK_Osk_StallWng!QK_Osk_StallWng"}, {"x", 200}, {"y", 20}});
    EXPECT_EQ(added["key"], "gauge02");
    EXPECT_EQ(added["gauges"].size(), gauges + 1);
    const json* stall = nullptr;
    for (const json& g : added["gauges"]) {
        if (g["window"] == 2 && g["key"] == "gauge02") stall = &g;
    }
    ASSERT_TRUE(stall);
    image drawn = decode(*panel->picture_png((*stall)["id"]));
    EXPECT_EQ(drawn.width, 49);
    EXPECT_EQ(drawn.height, 31);
    EXPECT_GT(panel->state()["pictures"][(*stall)["id"].get<int>()], 0);

    // Removed: gone from the panel, its instance killed; a missing one too.
    json removed = panel->edit_layout({{"action", "remove"}, {"window", 0}, {"key", "gauge12"}});
    EXPECT_EQ(removed["gauges"].size(), gauges);
    EXPECT_FALSE(find_by(removed["gauges"], "key", "gauge12"));
    removed = panel->edit_layout({{"action", "remove"}, {"window", 0}, {"key", "gauge13"}});
    EXPECT_EQ(removed["missing"].size(), 3u);
    for (int i = 0; i < 3; ++i) panel->run_cycle();  // the others keep running

    // A screen narrower than 1024: file= instead of file_1024=, the windows laid out again.
    json narrow = panel->edit_layout({{"action", "screen"}, {"width", 800}, {"height", 600}});
    EXPECT_EQ(narrow["screen"], (json{{"width", 800}, {"height", 600}}));
    bench::rgb_image small = bench::read_bmp_file(dir / "twin" / "twin_main.bmp");
    EXPECT_EQ(decode(*panel->background_png(0)).width, small.width);
    double height = std::llround(1024.0 * small.height / small.width) * 800.0 / 1024;
    EXPECT_EQ(narrow["windows"][0]["rect"], rect_of(0, 600 - height, 800, height));
    EXPECT_EQ(narrow["layout_version"], version + 6);
}

// A removal renumbers the gauges after it: each one's look then goes out under its new id,
// of its own module, so a page never draws one gauge over another's box.
TEST_F(PanelApi, PicturesFollowTheirGaugesToTheirNewIds) {
    auto panel = open();
    json before = panel->describe();
    const json* first = find_by(before["gauges"], "id", 0);
    ASSERT_TRUE(first);
    json removed = panel->edit_layout({{"action", "remove"}, {"window", (*first)["window"]}, {"key", (*first)["key"]}});
    auto snapshot = panel->snapshot();
    ASSERT_EQ(snapshot->pictures.size(), removed["gauges"].size());
    for (const json& g : removed["gauges"]) {
        int id = g["id"];
        const auto& published = snapshot->pictures[id];
        ASSERT_TRUE(published) << g["name"];
        EXPECT_EQ(published->gauge(), static_cast<uint32_t>(id)) << g["name"];
        EXPECT_EQ(published->module()->gauge, g["name"].get<std::string>());
        EXPECT_EQ(published->module()->size.width, g["width"].get<int>()) << g["name"];
        EXPECT_EQ(published->module()->size.height, g["height"].get<int>()) << g["name"];
    }
}

TEST_F(PanelApi, SavesOnlyItsOwnFileAndOnlyTheLinesChanged) {
    {
        auto read_only = open(false);
        read_only->edit_layout({{"action", "move"}, {"window", 0}, {"key", "gauge00"}, {"x", 30}, {"y", 64}});
        try {
            read_only->save_layout(json::object());
            ADD_FAILURE() << "saved";
        } catch (const request_error& e) {
            EXPECT_EQ(e.status, 403);
        }
        EXPECT_EQ(read(file), original);
    }
    auto panel = open();
    json untouched = panel->save_layout(json::object());
    EXPECT_EQ(untouched["written"], false);
    EXPECT_FALSE(fs::exists(file.string() + ".bak"));
    panel->edit_layout({{"action", "move"}, {"window", 0}, {"key", "gauge00"}, {"x", 30}, {"y", 66}});
    json saved = panel->save_layout(json::object());
    EXPECT_EQ(saved["file"], file.string());
    EXPECT_EQ(saved["written"], true);
    ASSERT_EQ(saved["changes"].size(), 1u);
    EXPECT_EQ(saved["changes"][0]["before"], "gauge00=QK_Tarn_OMI!QK_Tarn_OMI,  28,  64, 160");
    EXPECT_EQ(saved["changes"][0]["after"], "gauge00=QK_Tarn_OMI!QK_Tarn_OMI,  30,  66, 160");
    int line = saved["changes"][0]["line"];
    EXPECT_EQ(line_on_disk(line), saved["changes"][0]["after"]);
    EXPECT_EQ(read(file.string() + ".bak"), original);
    std::string written = read(file);
    EXPECT_EQ(written.size(), original.size());
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), std::count(original.begin(), original.end(), '\n'));
    EXPECT_EQ(panel->save_layout(json::object())["written"], false) << "the written text is the new base";
    // Changed on disk since: refused, nothing written.
    std::ofstream(file, std::ios::app) << "; a line added elsewhere\r\n";
    std::string theirs = read(file);
    panel->edit_layout({{"action", "move"}, {"window", 0}, {"key", "gauge00"}, {"x", 31}, {"y", 66}});
    try {
        panel->save_layout(json::object());
        ADD_FAILURE() << "saved over a file changed on disk";
    } catch (const request_error& e) {
        EXPECT_EQ(e.status, 409);
    }
    EXPECT_EQ(read(file), theirs);
}

// Two pages edit one panel: an edit or an undo made from a layout version that is no
// longer the panel's is refused, changing nothing, so page A's undo cannot throw page B's
// move away; made from the version it has now, it is taken.
TEST_F(PanelApi, AnEditMadeFromAnOlderLayoutVersionIsRefusedChangingNothing) {
    auto panel = open();
    uint64_t start = panel->describe()["layout_version"];
    auto line_of = [](const json& d, const char* key) { return (*find_by(d["gauges"], "key", key))["line_text"]; };
    json a_moved = panel->edit_layout({{"action", "move"},
                                       {"window", 0},
                                       {"key", "gauge12"},
                                       {"x", 730},
                                       {"y", 205},
                                       {"from_layout_version", start}});
    uint64_t a_version = a_moved["layout_version"];
    ASSERT_EQ(a_version, start + 1);
    json b_moved = panel->edit_layout({{"action", "move"},
                                       {"window", 0},
                                       {"key", "gauge00"},
                                       {"x", 30},
                                       {"y", 66},
                                       {"from_layout_version", a_version}});
    uint64_t now = b_moved["layout_version"];
    const json stale[] = {
        {{"action", "restore"}, {"layout_version", start}},  // A's undo
        {{"action", "move"}, {"window", 0}, {"key", "gauge12"}, {"x", 740}, {"y", 205}},
        {{"action", "remove"}, {"window", 0}, {"key", "gauge00"}},
        {{"action", "add"}, {"window", 2}, {"name", "QK_VardoPrk!QK_VardoPrk"}, {"x", 150}, {"y", 20}},
        {{"action", "set_window"}, {"window", 0}, {"key", "visible"}, {"value", "0"}},
        {{"action", "reload"}},
    };
    for (json edit : stale) {
        SCOPED_TRACE(edit.dump());
        edit["from_layout_version"] = a_version;
        try {
            panel->edit_layout(edit);
            ADD_FAILURE() << "taken";
        } catch (const request_error& e) {
            EXPECT_EQ(e.status, 409);
            EXPECT_TRUE(std::string(e.what()).starts_with(bench::web::LAYOUT_CHANGED_ELSEWHERE)) << e.what();
        }
        json d = panel->describe();
        EXPECT_EQ(d["layout_version"], now) << "nothing changed";
        EXPECT_EQ(line_of(d, "gauge00"), line_of(b_moved, "gauge00")) << "B's move kept";
    }
    // Made from the version the panel has now, an edit is taken.
    json again = panel->edit_layout(
        {{"action", "move"}, {"window", 0}, {"key", "gauge12"}, {"x", 740}, {"y", 205}, {"from_layout_version", now}});
    EXPECT_EQ(again["layout_version"], now + 1);
    EXPECT_EQ(line_of(again, "gauge00"), line_of(b_moved, "gauge00"));
    now = again["layout_version"];
    // Without the version an edit is taken as before (a script that does not track it).
    EXPECT_NO_THROW(panel->edit_layout({{"action", "restore"}, {"layout_version", now}}));
    for (const json& bad : {json(0), json("3"), json(-1)}) {
        EXPECT_THROW(panel->edit_layout({{"action", "reload"}, {"from_layout_version", bad}}), request_error) << bad;
    }
}

// Undo and redo: a restore sets the text back to an earlier layout version's, byte for
// byte, so a line resized and restored is no change (moving it back would leave its new
// width and height written); the base stays the file as last saved.
TEST_F(PanelApi, ARestoreGivesBackTheTextOfAnEarlierLayoutVersion) {
    auto panel = open();
    auto unsaved = [&] { return panel->state()["unsaved"]; };
    json first = panel->describe();
    uint64_t start = first["layout_version"];
    EXPECT_EQ(unsaved(), 0);
    panel->edit_layout({{"action", "resize"},
                        {"window", 0},
                        {"key", "gauge12"},
                        {"x", 720},
                        {"y", 200},
                        {"width", 90},
                        {"height", 90}});
    panel->edit_layout({{"action", "remove"}, {"window", 0}, {"key", "gauge13"}});
    json edited = panel->edit_layout(
        {{"action", "add"}, {"window", 2}, {"name", "QK_VardoPrk!QK_VardoPrk"}, {"x", 150}, {"y", 20}});
    uint64_t after_edits = edited["layout_version"];
    EXPECT_EQ(unsaved(), 4) << "gauge14 numbered down into gauge13's place is a line changed too";

    json undone = panel->edit_layout({{"action", "restore"}, {"layout_version", start}});
    EXPECT_EQ(undone["layout_version"], after_edits + 1) << "a restore is an edit of its own";
    EXPECT_EQ(undone["gauges"], first["gauges"]);
    EXPECT_EQ(unsaved(), 0);
    EXPECT_EQ(panel->save_layout(json::object())["written"], false) << "nothing left to save";

    json redone = panel->edit_layout({{"action", "restore"}, {"layout_version", after_edits}});
    EXPECT_EQ(redone["gauges"], edited["gauges"]);
    EXPECT_EQ(panel->save_layout(json::object())["changes"].size(), 4u);
    std::string saved = read(file);
    EXPECT_NE(saved, original);
    // Back to before the save: four lines differ from the file as saved, and saving them
    // writes the original bytes again.
    panel->edit_layout({{"action", "restore"}, {"layout_version", start}});
    EXPECT_EQ(unsaved(), 4);
    panel->save_layout(json::object());
    EXPECT_EQ(read(file), original);

    for (auto [version, status] : {std::pair{json(99999), 404}, {json(0), 400}, {json("1"), 400}}) {
        SCOPED_TRACE(version.dump());
        try {
            panel->edit_layout({{"action", "restore"}, {"layout_version", version}});
            ADD_FAILURE() << "taken";
        } catch (const request_error& e) {
            EXPECT_EQ(e.status, status) << e.what();
        }
    }
    // Only the last versions are kept.
    for (std::size_t i = 0; i <= bench::web::HISTORY_VERSIONS; ++i) {
        panel->edit_layout(
            {{"action", "move"}, {"window", 0}, {"key", "gauge00"}, {"x", 28 + static_cast<int>(i % 2)}, {"y", 64}});
    }
    EXPECT_THROW(panel->edit_layout({{"action", "restore"}, {"layout_version", start}}), request_error);
}

TEST_F(PanelApi, MalformedLayoutRequestsAreRefusedWithTheirStatus) {
    auto panel = open();
    struct row {
        const char* what;
        json request;
        int status;
    };
    const row rows[] = {
        {"no action", json::object(), 400},
        {"an action that is not a string", {{"action", 5}}, 400},
        {"an unknown action", {{"action", "fly"}}, 400},
        {"not an object", json::array({1}), 400},
        {"no window", {{"action", "move"}, {"key", "gauge00"}, {"x", 1}, {"y", 1}}, 400},
        {"a window the file lacks", {{"action", "move"}, {"window", 7}, {"key", "gauge00"}, {"x", 1}, {"y", 1}}, 404},
        {"a key the window lacks", {{"action", "move"}, {"window", 0}, {"key", "gauge77"}, {"x", 1}, {"y", 1}}, 404},
        {"a key that is not a string", {{"action", "remove"}, {"window", 0}, {"key", 3}}, 400},
        {"no x", {{"action", "move"}, {"window", 0}, {"key", "gauge00"}, {"y", 1}}, 400},
        {"x past the limit", {{"action", "move"}, {"window", 0}, {"key", "gauge00"}, {"x", 1000001}, {"y", 1}}, 400},
        {"a fractional y", {{"action", "move"}, {"window", 0}, {"key", "gauge00"}, {"x", 1}, {"y", 1.5}}, 400},
        {"a width of 0",
         {{"action", "resize"}, {"window", 0}, {"key", "gauge00"}, {"x", 1}, {"y", 1}, {"width", 0}},
         400},
        {"a name with a comma", {{"action", "add"}, {"window", 0}, {"name", "A!A, 1"}, {"x", 1}, {"y", 1}}, 400},
        {"a name that is a path", {{"action", "add"}, {"window", 0}, {"name", "../../x!x"}, {"x", 1}, {"y", 1}}, 400},
        {"a screen past the limit", {{"action", "screen"}, {"width", 9000}, {"height", 768}}, 400},
        {"a screen of 0", {{"action", "screen"}, {"width", 0}, {"height", 768}}, 400},
    };
    json before = panel->describe();
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        try {
            panel->edit_layout(r.request);
            ADD_FAILURE() << "taken";
        } catch (const request_error& e) {
            EXPECT_EQ(e.status, r.status) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
    json after = panel->describe();
    EXPECT_EQ(after["layout_version"], before["layout_version"]) << "nothing changed";
    EXPECT_EQ(after["gauges"], before["gauges"]);
    EXPECT_EQ(read(file), read(fs::path(SOURCE_DIR) / "resources/panel/twin/panel.cfg"));
}

// Files written in Windows' own code page: their titles and lines reach the page whole.
TEST_F(PanelApi, TextInTheWindowsCodePageArrivesWhole) {
    // Written before open() reads it, and the temporary stream closes at the end of the statement,
    // so the text is on disk by then. Binary mode keeps the bytes as given. The letter after each
    // hexadecimal escape is no hex digit, which is what ends the escape.
    std::ofstream(file, std::ios::trunc | std::ios::binary)
        << "[Window Titles]\r\nWindow00=Tableau de bord \xE9l\xE8ve\r\n[Window00]\r\nsize_mm=100,100\r\n"
           "gauge00=QK_VardoPrk!QK_VardoPrk, 0, 0 // frein \xE0 main\r\n";
    json d = open()->describe();
    EXPECT_EQ(d["windows"][0]["title"], "Tableau de bord \u00E9l\u00E8ve");
    // The comment at the end of the line belongs to line_text too and is converted along with the
    // rest.
    EXPECT_EQ(d["gauges"][0]["line_text"], "gauge00=QK_VardoPrk!QK_VardoPrk, 0, 0 // frein \u00E0 main");
    // The library's dump() throws on a string that is not valid UTF-8, so one unconverted byte
    // anywhere would fail here.
    EXPECT_NO_THROW(d.dump()) << "valid UTF-8 throughout";
}

// A window as large as its gauges reach grows with an edit: past the layout's limit the
// edit is refused and undone.
TEST_F(PanelApi, AnEditThatWouldPassTheLayoutsLimitIsUndone) {
    std::ofstream(file, std::ios::trunc)
        << "[Window00]\nsize_mm=100,100\n[Window01]\ngauge00=QK_VardoPrk!QK_VardoPrk, 0, 0\n";
    auto panel = open();
    json before = panel->describe();
    try {
        panel->edit_layout({{"action", "move"}, {"window", 1}, {"key", "gauge00"}, {"x", 1000000}, {"y", 0}});
        ADD_FAILURE() << "taken";
    } catch (const request_error& e) {
        EXPECT_EQ(e.status, 400);
        EXPECT_NE(std::string(e.what()).find("past the limit of 1048576"), std::string::npos) << e.what();
    }
    json after = panel->describe();
    EXPECT_EQ(after["gauges"], before["gauges"]);
    EXPECT_EQ(after["layout_version"], before["layout_version"]);
    EXPECT_EQ(panel->save_layout(json::object())["written"], false) << "nothing left to save";
}

}  // namespace

#endif
