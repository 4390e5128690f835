// The layout requests of the preview on a panel builder's configuration (the twin
// fixture), as the page sends them: a gauge removed numbers the later ones down and they
// run on, their instances kept; windows placed on the screen, their keys set and cleared,
// added with their settings and removed, each edit whole or not at all and undone to the
// file's own text; a save's change list tells the renumbered lines, a save the file
// refuses is a conflict with its reason, and a hard link split is said; another
// configuration's gauge lines listed for the palette, offered or sent by the page. Native
// only: the preview is.
#if !defined(_WIN32)

#include "twin_panel_fixture.h"
#include "preview_fixture.h"
#include "resource_files.h"
#include "scratch_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using bench::web::request_error;
using json_panel_fixture::json_panel;
using nlohmann::json;
using scratch_files::read;

using twin_panel_fixture::find_by;

const json* gauge_of(const json& described, int window, const std::string& key) {
    for (const json& g : described["gauges"]) {
        if (g["window"] == window && g["key"] == key) return &g;
    }
    return nullptr;
}

using twin_panel_fixture::rect_of;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The status a request is refused with, or 0 when it is taken.
template <typename Call>
int refused_with(Call call) {
    try {
        call();
        return 0;
    } catch (const request_error& e) {
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
        return e.status;
    }
}

class LayoutRequests : public twin_panel_fixture::twin_panel_test {
protected:
    LayoutRequests() : twin_panel_test("layout-requests") {}

    std::unique_ptr<json_panel> open(std::vector<fs::path> palettes = {}) {
        bench::web::live_options o = options();
        o.palettes = std::move(palettes);
        return open_with(std::move(o));
    }
    // Each shown gauge's instance by window and name (every name is once in its window here).
    static std::map<std::pair<int, std::string>, const bench::gauge_instance*> instances(json_panel& panel) {
        std::map<std::pair<int, std::string>, const bench::gauge_instance*> out;
        json d = panel.describe();
        std::vector<const bench::gauge_instance*> running = panel.runtime().instances();
        for (const json& g : d["gauges"])
            out[{g["window"].get<int>(), g["name"].get<std::string>()}] = running.at(g["id"].get<std::size_t>());
        return out;
    }
};

// A gauge removed: the window's later gauges take the number before theirs and run on,
// the same instances; a window removed likewise for the later windows' gauges. An undo
// gives the text back, and with it the gauges that went, started afresh.
TEST_F(LayoutRequests, GaugesNumberedDownRunOnUnderTheirNewKeys) {
    auto panel = open();
    json first = panel->describe();
    auto before = instances(*panel);

    json removed = panel->edit_layout({{"action", "remove"}, {"window", 0}, {"key", "gauge00"}});
    EXPECT_FALSE(find_by(removed["gauges"], "name", "QK_Tarn_OMI"));
    const std::pair<const char*, const char*> renumbered[] = {{"gauge00", "QK_Osk_StallWng"},
                                                              {"gauge08", "QK_Vardo_ctrls"},
                                                              {"Gauge10", "QK_Tarn_Magnetos2"},
                                                              {"gauge11", "QK_VardoPrk"}};
    for (auto [key, name] : renumbered) {
        const json* g = gauge_of(removed, 0, key);
        ASSERT_TRUE(g) << key;
        EXPECT_EQ((*g)["name"], name) << key;
    }
    auto after = instances(*panel);
    for (const auto& [where, instance] : after) {
        EXPECT_EQ(instance, before.at(where)) << where.second << " runs on, not started afresh";
    }

    json window_gone = panel->edit_layout({{"action", "remove_window"}, {"window", 1}});
    ASSERT_EQ(window_gone["windows"].size(), 4u);
    EXPECT_EQ(window_gone["windows"][1]["ident"], "ENGINE") << "[Window02] is [Window01] now";
    auto later = instances(*panel);
    for (const char* name : {"QK_Mell_Oil_Press12", "QK_Mell_Oil_Temp12"}) {
        EXPECT_EQ(later.at({1, name}), before.at({2, name})) << name;
    }
    EXPECT_EQ(later.at({3, "QK_Tarn_AdfPnl"}), before.at({4, "QK_Tarn_AdfPnl"}));
    EXPECT_FALSE(later.contains({1, "QK_Quill_Transponder"}));

    json undone = panel->edit_layout({{"action", "restore"}, {"layout_version", first["layout_version"]}});
    EXPECT_EQ(undone["gauges"].size(), first["gauges"].size());
    for (std::size_t i = 0; i < first["gauges"].size(); ++i) {
        EXPECT_EQ(undone["gauges"][i]["line_text"], first["gauges"][i]["line_text"]);
        EXPECT_EQ(undone["gauges"][i]["key"], first["gauges"][i]["key"]);
    }
    EXPECT_EQ(panel->state()["unsaved"], 0);
    auto back = instances(*panel);
    EXPECT_EQ(back.at({0, "QK_Tarn_Magnetos2"}), before.at({0, "QK_Tarn_Magnetos2"}));
    EXPECT_EQ(back.at({2, "QK_Mell_Oil_Temp12"}), before.at({2, "QK_Mell_Oil_Temp12"}));
    EXPECT_NE(back.at({1, "QK_Quill_Transponder"}), nullptr);
    EXPECT_EQ(panel->save_layout(json::object())["written"], false);
    EXPECT_EQ(read(file), original);
}

// Dragged on the screen: window_pos and window_size, fractions of the screen to five
// places, the only lines of the file that change.
TEST_F(LayoutRequests, AWindowPlacedOnTheScreenIsWrittenAsFractionsOfIt) {
    auto panel = open();
    json placed = panel->edit_layout(
        {{"action", "place_window"}, {"window", 1}, {"x", 300}, {"y", 40}, {"width", 320}, {"height", 400}});
    auto five_places = [](double v) { return std::round(v * 1e5) / 1e5; };
    double fx = five_places(300.0 / 1024), fy = five_places(40.0 / 768), fw = five_places(320.0 / 1024),
           fh = five_places(400.0 / 768);
    EXPECT_EQ(placed["windows"][1]["rect"], rect_of(fx * 1024, fy * 768, fw * 1024, fh * 768));
    EXPECT_EQ(placed["windows"][1]["units"], (json{{"width", 330}, {"height", 560}})) << "its units stay";
    // Moved only: its size as it was.
    json moved = panel->edit_layout({{"action", "place_window"}, {"window", 2}, {"x", 10}, {"y", 20.4}});
    EXPECT_EQ(moved["windows"][2]["rect"]["width"], 260);
    EXPECT_EQ(moved["windows"][2]["rect"]["x"], std::llround(five_places(10.0 / 1024) * 1024));

    json saved = panel->save_layout(json::object());
    EXPECT_EQ(saved["changes"].size(), 3u) << saved["changes"];
    bench::panel_config written = bench::read_panel_config(file);
    const bench::panel_window* radios = written.window(1);
    ASSERT_TRUE(radios && radios->window_pos && radios->window_size);
    EXPECT_DOUBLE_EQ(radios->window_pos->x, fx);
    EXPECT_DOUBLE_EQ(radios->window_pos->y, fy);
    EXPECT_DOUBLE_EQ(radios->window_size->x, fw);
    EXPECT_DOUBLE_EQ(radios->window_size->y, fh);
    std::vector<std::string> was = lines_of(original), now = lines_of(read(file));
    ASSERT_EQ(was.size(), now.size());
    int differ = 0;
    for (std::size_t i = 0; i < was.size(); ++i) {
        if (was[i] == now[i]) continue;
        ++differ;
        EXPECT_TRUE(now[i].starts_with("window_pos=") || now[i].starts_with("window_size=")) << now[i];
        EXPECT_TRUE(now[i].ends_with("\r")) << "the line keeps its CRLF";
    }
    EXPECT_EQ(differ, 3);
}

TEST_F(LayoutRequests, AWindowsKeysAreSetAndClearedAndUndoneToTheFilesText) {
    auto panel = open();
    json first = panel->describe();
    auto set = [&](const char* key, json value) {
        return panel->edit_layout({{"action", "set_window"}, {"window", 1}, {"key", key}, {"value", value}});
    };
    // The keys as the file gives them, for the page's form: null where it gives none.
    EXPECT_EQ(first["windows"][1]["keys"], (json{{"size_mm", "330,560"},
                                                 {"window_pos", "0.68,0.00"},
                                                 {"window_size", "0.32,0.55"},
                                                 {"position", nullptr},
                                                 {"visible", "1"},
                                                 {"ident", "RADIO_STACK"},
                                                 {"zorder", nullptr},
                                                 {"file", "twin_radios.bmp"},
                                                 {"file_1024", ""}}));
    EXPECT_EQ(first["windows"][0]["keys"]["size_mm"], "1024") << "one value: the height from the bitmap's aspect";
    EXPECT_EQ(set("size_mm", "300,500")["windows"][1]["units"], (json{{"width", 300}, {"height", 500}}));
    EXPECT_EQ(set("ident", "RADIOS")["windows"][1]["ident"], "RADIOS");
    EXPECT_EQ(set("visible", "0")["windows"][1]["visible"], false);
    EXPECT_EQ(set("zorder", "2")["windows"][1]["order"], 4) << "over every window of zorder 0 and 1";
    json bitmap = set("file", "twin_main.bmp");
    EXPECT_NE(bitmap["windows"][1]["background"], first["windows"][1]["background"])
        << "another bitmap, another address";
    // A position: window_pos, which would prevail over it, goes; window_size stays.
    json anchored = set("position", "3");
    EXPECT_EQ(anchored["windows"][1]["position"], 3);
    EXPECT_EQ(anchored["windows"][1]["rect"]["x"], 0) << "middle left";
    EXPECT_EQ(anchored["windows"][1]["keys"]["position"], "3");
    EXPECT_EQ(anchored["windows"][1]["keys"]["window_pos"], nullptr);
    json cleared = set("ident", nullptr);
    EXPECT_EQ(cleared["windows"][1]["ident"], "");
    EXPECT_EQ(panel->state()["unsaved"], 7)
        << "size_mm, visible and file changed; zorder and position added; window_pos and ident gone";

    json undone = panel->edit_layout({{"action", "restore"}, {"layout_version", first["layout_version"]}});
    EXPECT_EQ(undone["windows"], first["windows"]);
    EXPECT_EQ(panel->state()["unsaved"], 0);
    EXPECT_EQ(panel->save_layout(json::object())["written"], false);
    EXPECT_EQ(read(file), original);
}

// A window added with what the page gives a new one, in one edit: its header and title,
// and each setting read back as meant; then removed, the later windows numbered down.
TEST_F(LayoutRequests, AWindowAddedWithItsSettingsIsOneEditAndRemovedAgain) {
    auto panel = open();
    json first = panel->describe();
    auto before = instances(*panel);
    json added = panel->edit_layout(
        {{"action", "add_window"},
         {"title", "Spare; Panel"},
         {"settings", json::array({json::array({"size_mm", "256,192"}), json::array({"window_pos", "0.375,0.375"}),
                                   json::array({"visible", "1"})})}});
    EXPECT_EQ(added["window"], 5);
    EXPECT_EQ(added["layout_version"], first["layout_version"].get<int>() + 1);
    ASSERT_EQ(added["windows"].size(), 6u);
    const json& spare = added["windows"][5];
    EXPECT_EQ(spare["title"], "Spare; Panel");
    EXPECT_EQ(spare["units"], (json{{"width", 256}, {"height", 192}}));
    EXPECT_EQ(spare["rect"], rect_of(0.375 * 1024, 0.375 * 768, 256, 192))
        << "the main window's scale: 1024 units across 1024 pixels";
    EXPECT_EQ(spare["visible"], true);
    json saved = panel->save_layout(json::object());
    std::string text = read(file);
    EXPECT_NE(text.find("Window05=Spare; Panel\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Window05]\r\nsize_mm=256,192\r\nwindow_pos=0.375,0.375\r\nvisible=1\r\n"), std::string::npos)
        << text;

    json gone = panel->edit_layout({{"action", "remove_window"}, {"window", 3}});
    ASSERT_EQ(gone["windows"].size(), 5u);
    EXPECT_EQ(gone["windows"][3]["ident"], "MAP_PANEL");
    EXPECT_EQ(gone["windows"][4]["title"], "Spare; Panel");
    EXPECT_EQ(instances(*panel).at({3, "QK_Tarn_AdfPnl"}), before.at({4, "QK_Tarn_AdfPnl"}));
    panel->save_layout(json::object());
    bench::panel_config reread = bench::read_panel_config(file);
    ASSERT_EQ(reread.windows.size(), 5u);
    EXPECT_EQ(reread.window(4)->title, "Spare; Panel");
    EXPECT_EQ(reread.window(3)->ident, "MAP_PANEL");
}

TEST_F(LayoutRequests, WindowRequestsThatCannotBeTakenChangeNothing) {
    auto panel = open();
    json before = panel->describe();
    struct row {
        const char* what;
        json request;
        int status;
    };
    // clang-format off
    const row rows[] = {
        {"a key the page does not edit", {{"action", "set_window"}, {"window", 1}, {"key", "background_color"}, {"value", "1,2,3"}}, 400},
        {"visible that is neither 0 nor 1", {{"action", "set_window"}, {"window", 1}, {"key", "visible"}, {"value", "2"}}, 400},
        {"a size_mm of 0", {{"action", "set_window"}, {"window", 1}, {"key", "size_mm"}, {"value", "0,100"}}, 400},
        {"a bitmap outside the panel's folder", {{"action", "set_window"}, {"window", 1}, {"key", "file"}, {"value", "../x.bmp"}}, 400},
        {"a value that would start a comment", {{"action", "set_window"}, {"window", 1}, {"key", "ident"}, {"value", "A ; B"}}, 400},
        {"a value that is not a string", {{"action", "set_window"}, {"window", 1}, {"key", "ident"}, {"value", 5}}, 400},
        {"no value", {{"action", "set_window"}, {"window", 1}, {"key", "ident"}}, 400},
        {"a window the file lacks", {{"action", "set_window"}, {"window", 9}, {"key", "ident"}, {"value", "X"}}, 404},
        {"a width without a height", {{"action", "place_window"}, {"window", 1}, {"x", 0}, {"y", 0}, {"width", 100}}, 400},
        {"a place past the layout's reach", {{"action", "place_window"}, {"window", 1}, {"x", 1e9}, {"y", 0}}, 400},
        {"a size of 0", {{"action", "place_window"}, {"window", 1}, {"x", 0}, {"y", 0}, {"width", 0}, {"height", 10}}, 400},
        {"a place that is not a number", {{"action", "place_window"}, {"window", 1}, {"x", "0"}, {"y", 0}}, 400},
        {"a window added with a setting refused",
         {{"action", "add_window"}, {"title", "A"}, {"settings", json::array({json::array({"size_mm", "300,200"}), json::array({"visible", "7"})})}},
         400},
        {"settings that are not pairs", {{"action", "add_window"}, {"title", "A"}, {"settings", json::array({json::array({"size_mm"})})}}, 400},
        {"settings given as an object, whose order is lost", {{"action", "add_window"}, {"title", "A"}, {"settings", {{"visible", "1"}}}}, 400},
        {"a title with a line end", {{"action", "add_window"}, {"title", "A\r\nB"}}, 400},
        {"removing a window the file lacks", {{"action", "remove_window"}, {"window", 9}}, 404},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(refused_with([&] { panel->edit_layout(r.request); }), r.status);
    }
    json after = panel->describe();
    EXPECT_EQ(after["layout_version"], before["layout_version"]) << "nothing changed";
    EXPECT_EQ(after["windows"], before["windows"]);
    EXPECT_EQ(panel->state()["unsaved"], 0);
}

// The save's change list says which lines only took another number, and what they were.
TEST_F(LayoutRequests, TheSavesChangeListTellsTheLinesRenumbered) {
    auto panel = open();
    panel->edit_layout({{"action", "remove"}, {"window", 0}, {"key", "gauge12"}});
    json saved = panel->save_layout(json::object());
    ASSERT_EQ(saved["changes"].size(), 3u) << saved["changes"];
    const json& gone = saved["changes"][0];
    EXPECT_EQ(gone["key"], "gauge12");
    EXPECT_EQ(gone["after"], nullptr);
    EXPECT_EQ(gone["renumbered"], false);
    for (int i : {1, 2}) {
        const json& c = saved["changes"][i];
        EXPECT_EQ(c["renumbered"], true) << c;
        EXPECT_EQ(c["was_key"], i == 1 ? "gauge13" : "gauge14") << c;
        EXPECT_EQ(c["key"], i == 1 ? "gauge12" : "gauge13") << c;
    }
    EXPECT_EQ(saved["over_changed"], false);
    EXPECT_EQ(saved["notes"], json::array());
}

// What the file is keeps a save from being written: a 409 with its reason, not a failure
// of the bench's; a hard link split is said beside what was written.
TEST_F(LayoutRequests, ASaveTheFileRefusesIsAConflictWithItsReason) {
    struct row {
        const char* what;
        std::function<void()> arrange;
        const char* said;
    };
    fs::path backup = fs::path(file) += ".bak";
    // clang-format off
    const row rows[] = {
        {"a read-only file", [&] { fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove); },
         "is read-only"},
        {"a backup that is a link", [&] { fs::create_symlink(dir / "elsewhere", backup); }, "a backup is never written through one"},
        {"a backup that is a folder", [&] { fs::create_directory(backup); }, "not a regular file"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        auto panel = open();
        r.arrange();
        panel->edit_layout({{"action", "move"}, {"window", 0}, {"key", "gauge00"}, {"x", 30}, {"y", 64}});
        try {
            panel->save_layout(json::object());
            ADD_FAILURE() << "saved";
        } catch (const request_error& e) {
            EXPECT_EQ(e.status, 409) << e.what();
            EXPECT_NE(std::string(e.what()).find(r.said), std::string::npos) << e.what();
        }
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(read(file), original);
    }
    SetUp();
    auto panel = open();
    fs::create_hard_link(file, dir / "other-name.cfg");
    panel->edit_layout({{"action", "move"}, {"window", 0}, {"key", "gauge00"}, {"x", 30}, {"y", 64}});
    json saved = panel->save_layout(json::object());
    ASSERT_EQ(saved["notes"].size(), 1u);
    EXPECT_NE(saved["notes"][0].get<std::string>().find("had 2 hard links"), std::string::npos) << saved["notes"];
    EXPECT_EQ(read(dir / "other-name.cfg"), original) << "the other name keeps the text it had";
}

// ---- Another configuration's gauges ----

// What every listing holds: the gauge lines as the reader places them, the modules the
// bench has with their size and picture, the ones it lacks without.
void expect_twin_listing(const json& listed) {
    ASSERT_EQ(listed["gauges"].size(), 26u) << "24 gauge lines of the windows and 2 of the virtual cockpit";
    const json* omi = find_by(listed["gauges"], "name", "QK_Tarn_OMI!QK_Tarn_OMI");
    ASSERT_TRUE(omi);
    EXPECT_EQ((*omi)["key"], "gauge00");
    EXPECT_EQ((*omi)["window"], 0);
    EXPECT_EQ((*omi)["title"], "Main Panel");
    EXPECT_EQ((*omi)["x"], 28);
    EXPECT_EQ((*omi)["width"], 160);
    EXPECT_EQ((*omi)["height"], nullptr);
    EXPECT_EQ((*omi)["available"], true);
    EXPECT_TRUE((*omi)["picture"].get<std::string>().starts_with("/api/modules/QK_Tarn_OMI/picture.png?v="));
    EXPECT_EQ((*omi)["size"]["width"], 160);
    const json* steam = find_by(listed["gauges"], "name", "Generic_Steam!Generic_Steam");
    ASSERT_TRUE(steam);
    EXPECT_EQ((*steam)["available"], false);
    EXPECT_EQ((*steam)["picture"], nullptr);
    EXPECT_EQ((*steam)["size"], (json{{"width", 80}, {"height", 80}})) << "both sides given by its line";
    const json* wrong = find_by(listed["gauges"], "name", "QK_VardoPrk!QK_Wrong");
    ASSERT_TRUE(wrong);
    EXPECT_EQ((*wrong)["available"], false) << "the module holds another gauge";
    const json* brake = find_by(listed["gauges"], "name", "QK_VardoPrk");
    ASSERT_TRUE(brake);
    EXPECT_EQ((*brake)["available"], true);
    EXPECT_EQ((*brake)["size"], (json{{"width", 80}, {"height", 80}})) << "its own size";
    std::size_t in_cockpit = 0;
    for (const json& g : listed["gauges"]) in_cockpit += g["vcockpit"].get<bool>();
    EXPECT_EQ(in_cockpit, 2u);
}

TEST_F(LayoutRequests, TheGaugesOfAConfigurationTheBenchOffers) {
    fs::create_directories(dir / "panel.original");
    fs::copy_file(file, dir / "panel.original" / "panel.cfg");
    auto panel = open({dir / "panel.original" / "panel.cfg"});
    json d = panel->describe();
    ASSERT_EQ(d["palettes"].size(), 1u);
    EXPECT_EQ(d["palettes"][0], (json{{"name", "panel.original/panel.cfg"}, {"url", "/api/palettes/0"}}));
    json listed = panel->protocol().palette(0);
    EXPECT_EQ(listed["name"], "panel.original/panel.cfg");
    expect_twin_listing(listed);
    EXPECT_EQ(refused_with([&] { panel->protocol().palette(1); }), 404);
    // Read when asked: a file gone since is a conflict, said as the reader says it.
    fs::remove(dir / "panel.original" / "panel.cfg");
    EXPECT_EQ(refused_with([&] { panel->protocol().palette(0); }), 409);
}

std::string base64(std::string_view bytes) {
    static const char* DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        out += DIGITS[n >> 18 & 63];
        out += DIGITS[n >> 12 & 63];
        out += i + 1 < bytes.size() ? DIGITS[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? DIGITS[n & 63] : '=';
    }
    return out;
}

// The page reads a file the user picks and sends its bytes: listed by the same reader,
// whatever a hand-written file holds; what cannot be taken is refused with its reason.
TEST_F(LayoutRequests, TheGaugesOfAConfigurationThePageSends) {
    auto panel = open();
    auto sent = [&](const json& request) { return panel->protocol().uploaded_palette(request); };
    json twin = sent({{"name", "C:\\Flight\\Aircraft\\Twin\\panel\\panel.cfg"}, {"base64", base64(original)}});
    EXPECT_EQ(twin["name"], "panel.cfg");
    expect_twin_listing(twin);

    // A builder's own: Latin-1, comments, odd spacing, empty fields, a line the reader warns of.
    std::string own =
        "; my panel\r\n[Window Titles]\r\nWindow00=Tableau \xE9l\xE8ve\r\n\r\n[WINDOW00]\r\nSIZE_MM = 640 , 480\r\n"
        "  GAUGE00 = qk_tarn_omi!QK_Tarn_OMI ,  10 ,20 ,,   // OMI\r\ngauge01=Vendor_Clock!Clock, 5, 5, 90, 90\r\n"
        "gauge02=Broken!Broken, x, 1\r\n";
    json listed = sent({{"name", "own.cfg"}, {"base64", base64(own)}});
    ASSERT_EQ(listed["gauges"].size(), 2u) << listed;
    EXPECT_EQ(listed["gauges"][0]["title"], "Tableau \u00E9l\u00E8ve");
    EXPECT_EQ(listed["gauges"][0]["available"], true) << "found without regard to case, as the bench loads it";
    EXPECT_EQ(listed["gauges"][0]["width"], nullptr);
    EXPECT_EQ(listed["gauges"][1]["available"], false);
    ASSERT_EQ(listed["warnings"].size(), 1u);
    EXPECT_EQ(listed["warnings"][0]["line"], 9);

    struct row {
        const char* what;
        json request;
        int status;
    };
    const row rows[] = {
        {"no bytes", {{"name", "a.cfg"}}, 400},
        {"bytes that are not base64", {{"name", "a.cfg"}, {"base64", "a*b="}}, 400},
        {"padding within", {{"name", "a.cfg"}, {"base64", "QQ==QUJD"}}, 400},
        {"a file that is not text", {{"name", "a.cfg"}, {"base64", base64(std::string("[Window00]\0", 11))}}, 400},
        {"a file past the reader's 4 MiB",
         {{"name", "a.cfg"}, {"base64", base64(std::string(bench::MAX_CONFIG_BYTES + 1, ';'))}},
         413},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(refused_with([&] { sent(r.request); }), r.status);
    }
    EXPECT_EQ(sent({{"base64", base64(std::string(bench::MAX_CONFIG_BYTES, ';'))}})["gauges"].size(), 0u)
        << "4 MiB is taken";
}

// Brought into the panel: a gauge line with its name, the new place and the size its own
// line gave; a module the bench lacks is a labelled outline, its reason naming the folder
// by its own name, not the build's whole path.
TEST_F(LayoutRequests, AGaugeFromAnotherPanelIsAddedAsItsLineNamesIt) {
    auto panel = open();
    json added = panel->edit_layout({{"action", "add"},
                                     {"window", 2},
                                     {"name", "Generic_Steam!Generic_Steam"},
                                     {"x", 150},
                                     {"y", 20},
                                     {"width", 80},
                                     {"height", 80}});
    const json* outline = find_by(added["missing"], "key", "gauge02");
    ASSERT_TRUE(outline);
    EXPECT_EQ((*outline)["window"], 2);
    EXPECT_EQ((*outline)["box"], (json{{"x", 150}, {"y", 20}, {"width", 80}, {"height", 80}}));
    EXPECT_EQ((*outline)["line_text"], "gauge02=Generic_Steam!Generic_Steam, 150, 20, 80, 80");
    std::string reason = (*outline)["reason"];
    EXPECT_EQ(reason.find(resource_files::shipped_dir().string()), std::string::npos) << reason;
    EXPECT_NE(reason.find("no Generic_Steam.gau in"), std::string::npos) << reason;
}

// Over HTTP the page's file takes a request of its own, with a limit of its own counted as
// the body arrives; every other request keeps the server's.
TEST_F(LayoutRequests, ThePageSendsAFileOfUpTo4MiBOverHttp) {
    using namespace preview_fixture;
    served_panel served;
    std::string file_text(bench::MAX_CONFIG_BYTES, ';');
    std::string body = json{{"name", "big.cfg"}, {"base64", base64(file_text)}}.dump();
    ASSERT_LE(body.size(), bench::web::MAX_PALETTE_BODY_BYTES);
    auto taken = ask(served.port(), request("POST", "/api/palette", body));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->result_int(), 200u) << taken->body().substr(0, 200);
    EXPECT_EQ(json::parse(taken->body())["gauges"], json::array());

    std::string limit = "at most " + std::to_string(bench::web::MAX_PALETTE_BODY_BYTES / 1024) + " KiB";
    auto refused =
        ask(served.port(),
            "POST /api/palette HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(bench::web::MAX_PALETTE_BODY_BYTES + 1) + "\r\n\r\n{");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result_int(), 413u);
    EXPECT_NE(refused->body().find(limit), std::string::npos) << refused->body();
    // Chunked, in pieces that each pass: counted as they arrive.
    raw_client c(served.port());
    ASSERT_TRUE(c.send(
        "POST /api/palette HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
    const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    std::size_t sent = 0;
    while (!c.answered() && sent < (std::size_t{64} << 20) && c.send(chunk)) sent += 0x10000;
    auto cut = c.answer();
    ASSERT_TRUE(cut) << "no answer after " << sent << " bytes";
    EXPECT_EQ(cut->result_int(), 413u);
    EXPECT_NE(cut->body().find(limit), std::string::npos) << cut->body();
    EXPECT_LT(sent, std::size_t{64} << 20);
    // The server's own limit for every other request.
    auto control = ask(served.port(),
                       "POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                       "Content-Length: 65537\r\n\r\n{");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->result_int(), 413u);
    EXPECT_NE(control->body().find("at most 64 KiB"), std::string::npos) << control->body();
}

}  // namespace

#endif
