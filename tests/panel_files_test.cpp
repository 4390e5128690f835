// The live panel and the files it was read from, as a panel builder changes them while the
// bench runs (the twin fixture in a scratch folder): the configuration changed on disk in
// a text editor is loaded at once when nothing is unsaved, else the state says so and the
// page may load it or write over it (its backup holding what was on disk); a file touched
// but not changed, or one that cannot be read, loads nothing; a background repainted is
// read again under a new address; addresses stay what they were across a restart of the
// same files. Native only: the preview is.
#if !defined(_WIN32)

#include "bench/draw/backgrounds.h"
#include "twin_panel_fixture.h"
#include "png_decoding.h"
#include "resource_files.h"
#include "scratch_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using bench::web::request_error;
using json_panel_fixture::json_panel;
using nlohmann::json;
using scratch_files::read;
using scratch_files::write;

// As another program writes a file: the new bytes, and a write time of its own, later than
// the one before (a file system may keep times coarser than two writes in a test).
void written_elsewhere(const fs::path& file, const std::string& bytes) {
    fs::file_time_type before = fs::last_write_time(file);
    write(file, bytes);
    fs::last_write_time(file, before + std::chrono::seconds(2));
}

const json* gauge_named(const json& described, const std::string& name) {
    for (const json& g : described["gauges"]) {
        if (g["name"] == name) return &g;
    }
    return nullptr;
}

class PanelFiles : public twin_panel_fixture::twin_panel_test {
protected:
    PanelFiles() : twin_panel_test("panel-files") {}

    std::unique_ptr<json_panel> open() { return open_with(options()); }
    // The twin with one more gauge in [Window02], added as a builder adds it in Notepad.
    std::string with_a_line_added() const {
        std::string text = original;
        std::string after = "gauge01=QK_Mell_Oil_Temp12!QK_Mell_Oil_Temp12, 136, 10\r\n";
        text.insert(text.find(after) + after.size(),
                    "gauge02 = QK_VardoPrk!QK_VardoPrk ,  200, 40   ; the brake, moved here\r\n");
        return text;
    }
};

TEST_F(PanelFiles, AFileChangedOnDiskWithNothingUnsavedIsLoadedAtOnce) {
    auto panel = open();
    json first = panel->describe();
    std::vector<const bench::gauge_instance*> running = panel->runtime().instances();
    panel->runtime().check_files();
    EXPECT_EQ(panel->describe()["layout_version"], first["layout_version"]) << "nothing changed: nothing loaded";

    written_elsewhere(file, with_a_line_added());
    panel->runtime().check_files();
    json loaded = panel->describe();
    EXPECT_EQ(loaded["layout_version"], first["layout_version"].get<int>() + 1);
    EXPECT_EQ(loaded["identity"], first["identity"]) << "the same panel, another layout of it";
    ASSERT_EQ(loaded["gauges"].size(), first["gauges"].size() + 1);
    const json* brake = nullptr;
    for (const json& g : loaded["gauges"]) {
        if (g["window"] == 2 && g["key"] == "gauge02") brake = &g;
    }
    ASSERT_TRUE(brake);
    EXPECT_EQ((*brake)["box"]["x"], 200);
    json state = panel->state();
    EXPECT_EQ(state["disk"], (json{{"loaded", 1}, {"changed", 0}, {"problem", nullptr}}));
    EXPECT_EQ(state["unsaved"], 0) << "what was loaded is the file";
    std::vector<const bench::gauge_instance*> after = panel->runtime().instances();
    for (std::size_t i = 0; i < running.size(); ++i) {
        const json& g = first["gauges"][i];
        const json* now = gauge_named(loaded, g["name"]);
        ASSERT_TRUE(now);
        if (g["name"] == "QK_VardoPrk") continue;  // two of it now
        EXPECT_EQ(after.at((*now)["id"].get<std::size_t>()), running[i]) << g["name"] << " runs on";
    }
    EXPECT_EQ(panel->save_layout(json::object())["written"], false) << "the file holds this layout";

    // Touched, the same bytes: the times differ, the text does not; nothing loaded.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    panel->runtime().check_files();
    EXPECT_EQ(panel->describe()["layout_version"], loaded["layout_version"]);
    EXPECT_EQ(panel->state()["disk"]["loaded"], 1);
}

// Edits unsaved: nothing is dropped. The state says the file changed; Save refuses; a
// reload takes the file; a save over it writes the layout, the backup holding theirs.
TEST_F(PanelFiles, AFileChangedUnderUnsavedEditsIsOfferedNotLoaded) {
    auto panel = open();
    panel->edit_layout({{"action", "move"}, {"window", 0}, {"key", "gauge00"}, {"x", 30}, {"y", 64}});
    json edited = panel->describe();
    std::string theirs = with_a_line_added();
    written_elsewhere(file, theirs);
    panel->runtime().check_files();
    json state = panel->state();
    EXPECT_GT(state["disk"]["changed"].get<int>(), 0);
    EXPECT_EQ(state["disk"]["problem"], nullptr) << "it could be loaded";
    EXPECT_EQ(state["disk"]["loaded"], 0);
    EXPECT_EQ(state["unsaved"], 1);
    EXPECT_EQ(panel->describe()["gauges"], edited["gauges"]) << "the edit stays";
    try {
        panel->save_layout(json::object());
        ADD_FAILURE() << "saved over their change unasked";
    } catch (const request_error& e) {
        EXPECT_EQ(e.status, 409);
        EXPECT_NE(std::string(e.what()).find("changed on disk since it was read"), std::string::npos) << e.what();
    }
    EXPECT_EQ(read(file), theirs);

    // Kept: written over, once asked to, with what was there in the backup.
    json saved = panel->save_layout({{"over_changed", true}});
    EXPECT_EQ(saved["written"], true);
    EXPECT_EQ(saved["over_changed"], true);
    EXPECT_EQ(read(fs::path(file) += ".bak"), theirs);
    std::string ours = read(file);
    EXPECT_EQ(ours.size(), original.size());
    EXPECT_NE(ours.find("gauge00=QK_Tarn_OMI!QK_Tarn_OMI,  30,  64, 160\r\n"), std::string::npos);
    panel->runtime().check_files();
    EXPECT_EQ(panel->state()["disk"]["changed"], 0) << "what is on disk is what was written";
    EXPECT_EQ(panel->save_layout({{"over_changed", true}})["written"], false) << "nothing left to write";

    // Changed again after that save, the backup holding what this panel wrote: written over
    // again, the backup is theirs now, not the file as it stood before the first save.
    panel->edit_layout({{"action", "move"}, {"window", 0}, {"key", "gauge00"}, {"x", 32}, {"y", 64}});
    std::string again = theirs + "; and again\r\n";
    written_elsewhere(file, again);
    EXPECT_EQ(panel->save_layout({{"over_changed", true}})["over_changed"], true);
    EXPECT_EQ(read(fs::path(file) += ".bak"), again);
    // Gone: written anew, with nothing to keep beside it.
    fs::remove(fs::path(file) += ".bak");
    panel->edit_layout({{"action", "move"}, {"window", 0}, {"key", "gauge00"}, {"x", 33}, {"y", 64}});
    fs::remove(file);
    EXPECT_EQ(panel->save_layout({{"over_changed", true}})["written"], true);
    EXPECT_NE(read(file).find("gauge00=QK_Tarn_OMI!QK_Tarn_OMI,  33,  64, 160\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::path(file) += ".bak"));

    // Changed again under another edit, and loaded on request: the edit goes.
    panel->edit_layout({{"action", "move"}, {"window", 0}, {"key", "gauge00"}, {"x", 31}, {"y", 64}});
    written_elsewhere(file, theirs);
    panel->runtime().check_files();
    EXPECT_GT(panel->state()["disk"]["changed"].get<int>(), 0);
    json reloaded = panel->edit_layout({{"action", "reload"}});
    EXPECT_NE(gauge_named(reloaded, "QK_VardoPrk"), nullptr);
    json back = panel->state();
    EXPECT_EQ(back["disk"], (json{{"loaded", 1}, {"changed", 0}, {"problem", nullptr}}));
    EXPECT_EQ(back["unsaved"], 0);
    EXPECT_EQ(panel->save_layout(json::object())["written"], false);
}

// What cannot be loaded as it is loads nothing, and says why; the file as the bench read
// it again is no change at all.
TEST_F(PanelFiles, AFileThatCannotBeLoadedLeavesTheLayoutAndSaysWhy) {
    auto panel = open();
    json first = panel->describe();
    struct row {
        const char* what;
        std::function<void()> change;
        const char* said;
    };
    const row rows[] = {
        {"a NUL byte in it", [&] { written_elsewhere(file, original + std::string("\0", 1)); }, "NUL"},
        {"past the reader's 4 MiB",
         [&] { written_elsewhere(file, original + std::string(bench::MAX_CONFIG_BYTES, ';')); }, "larger than 4 MiB"},
        {"gone", [&] { fs::remove(file); }, "is gone"},
        {"a folder in its place", [&] { fs::remove(file), fs::create_directory(file); }, "no longer a regular file"},
    };
    uint64_t changes = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        r.change();
        panel->runtime().check_files();
        json disk = panel->state()["disk"];
        EXPECT_GT(disk["changed"].get<uint64_t>(), changes) << "a change of its own";
        changes = disk["changed"];
        ASSERT_TRUE(disk["problem"].is_string()) << disk;
        EXPECT_NE(disk["problem"].get<std::string>().find(r.said), std::string::npos) << disk["problem"];
        EXPECT_EQ(panel->describe()["layout_version"], first["layout_version"]) << "nothing loaded";
        try {
            panel->edit_layout({{"action", "reload"}});
            ADD_FAILURE() << "loaded";
        } catch (const request_error& e) {
            EXPECT_EQ(e.status, 409) << e.what();
            EXPECT_NE(std::string(e.what()).find(r.said), std::string::npos) << e.what();
        }
        std::error_code ignored;
        fs::remove_all(file, ignored);
        write(file, original);
        panel->runtime().check_files();
        EXPECT_EQ(panel->state()["disk"], (json{{"loaded", 0}, {"changed", 0}, {"problem", nullptr}}))
            << "back as it was read";
    }
}

// A background repainted while the bench runs: read again, under a new address, in the
// same layout; the same files after a restart keep their addresses, repainted they do not.
TEST_F(PanelFiles, ABackgroundRepaintedIsReadAgainUnderANewAddress) {
    fs::path radios = dir / "twin" / "twin_radios.bmp";
    auto panel = open();  // one panel at a time in a process: each restart closes the one before
    json first = panel->describe();
    panel.reset();
    panel = open();
    EXPECT_EQ(panel->describe()["windows"], first["windows"]) << "the same files: the same addresses";
    EXPECT_EQ(panel->describe()["available"], first["available"]);
    EXPECT_EQ(panel->describe()["identity"], first["identity"]);
    auto shown = [&] { return png_decoding::decode(*panel->background_png(1)); };
    auto before = shown();

    // Repainted: the same size, other pixels (the bitmap's last rows, past its header).
    std::string bitmap = read(radios);
    for (std::size_t i = bitmap.size() - 3000; i < bitmap.size(); ++i) bitmap[i] = static_cast<char>(~bitmap[i]);
    written_elsewhere(radios, bitmap);
    panel->runtime().check_files();
    json repainted = panel->describe();
    EXPECT_NE(repainted["windows"][1]["background"], first["windows"][1]["background"]);
    EXPECT_EQ(repainted["windows"][0]["background"], first["windows"][0]["background"]) << "only the one repainted";
    EXPECT_EQ(repainted["layout_version"], first["layout_version"]) << "the layout is the same";
    EXPECT_EQ(repainted["identity"], first["identity"]);
    EXPECT_EQ(panel->state()["backgrounds"], 1);
    auto after = shown();
    EXPECT_NE(after.rgba, before.rgba);
    bench::rgb_image painted = bench::read_bmp_file(radios);
    int changed = 0;
    for (int y = 0; y < painted.height; ++y) {
        for (int x = 0; x < painted.width; ++x) {
            bench::rgb p = painted.at(x, y);
            if (p == bench::rgb{0, 0, 0}) continue;  // see-through
            const uint8_t* q = &after.rgba[(static_cast<std::size_t>(y) * after.width + x) * 4];
            changed += q[0] != before.rgba[(static_cast<std::size_t>(y) * before.width + x) * 4];
            ASSERT_EQ((bench::rgb{q[0], q[1], q[2]}), p) << x << "," << y << ": the picture served is the one on disk";
        }
    }
    EXPECT_GT(changed, 0);
    panel->runtime().check_files();
    EXPECT_EQ(panel->state()["backgrounds"], 1) << "read once";

    panel.reset();
    panel = open();
    EXPECT_NE(panel->describe()["identity"], first["identity"]) << "a page open across the restart loads it again";
    EXPECT_EQ(panel->describe()["windows"][1]["background"], repainted["windows"][1]["background"]);
}

}  // namespace

#endif
