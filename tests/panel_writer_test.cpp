// Writing a panel configuration back: without edits, byte for byte what was read (every
// configuration the project ships, and generated ones with comments, CRLF or LF, unknown
// keys); each edit changes exactly its own line and keeps the line's key, spacing,
// comment and extra fields; saving is atomic, keeps a .bak of the original and refuses a
// file that changed on disk since it was read.
#include "bench/core/panel_writer.h"
#include "generated_panels.h"
#include "scratch_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>


namespace {

namespace fs = std::filesystem;

using bench::gauge_numbers;
using bench::panel_document;

panel_document document(const std::string& text) { return panel_document(bench::parse_panel_config(text, "my.cfg")); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of `after` that differ from `before`, which has as many.
std::vector<std::size_t> changed_lines(const std::string& before, const std::string& after) {
    std::vector<std::string> a = lines_of(before), b = lines_of(after);
    EXPECT_EQ(a.size(), b.size());
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) changed.push_back(i + 1);
    }
    return changed;
}

using scratch_files::read;
using scratch_files::write;

TEST(PanelWriter, WithoutEditsTheSameBytes) {
    std::vector<std::string> texts;
#if !defined(_WIN32)
    for (const char* name : {"default.cfg", "sample.cfg", "twin/panel.cfg"}) {
        texts.push_back(read(fs::path(SOURCE_DIR) / "resources/panel" / name));
        ASSERT_FALSE(texts.back().empty()) << name;
    }
#endif
    for (unsigned seed = 1; seed <= 200; ++seed) texts.push_back(generated_panels::config(seed));
    for (const std::string& text : texts) {
        panel_document d = document(text);
        EXPECT_EQ(d.text(), text);
        EXPECT_TRUE(d.changes().empty());
    }
}

TEST(PanelWriter, EachEditChangesExactlyItsLine) {
    const std::string text =
        "// header\r\n"
        "[Window00]\r\n"
        "size_mm=1024\r\n"
        "gauge00=QK_Pell_map1!QK_Pell_map1,       10,  40, 200        // two thirds\r\n"
        "Gauge01 = QK_Tarn_Magnetos2!QK_Tarn_Magnetos2 , 700, 300, 300,,\r\n"
        "gauge02=QK_VardoPrk!QK_VardoPrk,5,6,80,80,param,more ; a comment, with a comma\r\n"
        "gauge03=QK_Osk_StallWng, 1, 2\r\n"
        "\r\n"
        "[Window01]\r\n"
        "size_mm=100,100\r\n";
    struct row {
        const char* key;
        gauge_numbers n;
        std::size_t line;
        const char* after;
    };
    const row rows[] = {
        {"gauge00", {.x = 1000, .y = 5}, 4, "gauge00=QK_Pell_map1!QK_Pell_map1,     1000,   5, 200        // two thirds"},
        {"gauge00", {.x = 10, .y = 40, .width = 180, .height = 150}, 4,
         "gauge00=QK_Pell_map1!QK_Pell_map1,       10,  40, 180, 150        // two thirds"},
        {"gauge01", {.x = 7, .y = 8}, 5, "Gauge01 = QK_Tarn_Magnetos2!QK_Tarn_Magnetos2 , 7, 8, 300,,"},
        {"GAUGE01", {.x = 7, .y = 8, .width = 320, .height = 129}, 5, "Gauge01 = QK_Tarn_Magnetos2!QK_Tarn_Magnetos2 , 7, 8, 320, 129,"},
        {"gauge02", {.x = -3, .y = 4, .width = 90}, 6, "gauge02=QK_VardoPrk!QK_VardoPrk,-3,4,90,80,param,more ; a comment, with a comma"},
        {"gauge03", {.x = 1, .y = 2, .width = 49}, 7, "gauge03=QK_Osk_StallWng, 1, 2, 49"},
        {"gauge03", {.x = 1, .y = 2, .height = 31}, 7, "gauge03=QK_Osk_StallWng, 1, 2, , 31"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.key);
        panel_document d = document(text);
        d.move(0, r.key, r.n);
        EXPECT_EQ(changed_lines(text, d.text()), std::vector<std::size_t>{r.line});
        EXPECT_EQ(lines_of(d.text())[r.line - 1], std::string(r.after) + "\r");
        // The line reads back as the numbers it was given.
        const bench::gauge_placement& g = d.config().windows[0].gauges[r.line - 4];
        EXPECT_EQ(g.x, r.n.x);
        EXPECT_EQ(g.y, r.n.y);
        if (r.n.width) {
            EXPECT_EQ(g.width, r.n.width);
        }
        if (r.n.height) {
            EXPECT_EQ(g.height, r.n.height);
        }
        ASSERT_EQ(d.changes().size(), 1u);
        EXPECT_EQ(d.changes()[0].line, static_cast<int>(r.line));
        EXPECT_EQ(d.changes()[0].after, r.after);
    }

    // Removed: its line goes, ends and all, and the gauge after it takes its number.
    panel_document removed = document(text);
    removed.remove(0, "gauge02");
    std::vector<std::string> before = lines_of(text), after = lines_of(removed.text());
    before.erase(before.begin() + 5);
    before[5] = "gauge02=QK_Osk_StallWng, 1, 2\r";
    EXPECT_EQ(after, before);
    ASSERT_EQ(removed.changes().size(), 2u);
    EXPECT_FALSE(removed.changes()[0].after);
    EXPECT_EQ(removed.changes()[0].line, 6);
    EXPECT_TRUE(removed.changes()[1].renumbered);
    EXPECT_EQ(removed.changes()[1].line, 6);

    // Added: the next gaugeNN after the window's last gauge line, spelled and ended like it.
    panel_document added = document(text);
    EXPECT_EQ(added.add(0, "QK_Tarn_OMI!QK_Tarn_OMI", {.x = 28, .y = 64, .width = 160}), "gauge04");
    before = lines_of(text);
    before.insert(before.begin() + 7, "gauge04=QK_Tarn_OMI!QK_Tarn_OMI, 28, 64, 160\r");
    EXPECT_EQ(lines_of(added.text()), before);
    EXPECT_EQ(added.add(1, "QK_VardoPrk", {.x = 1, .y = 2}), "gauge00") << "a window without gauge lines";
    EXPECT_NE(added.text().find("size_mm=100,100\r\ngauge00=QK_VardoPrk, 1, 2\r\n"), std::string::npos) << added.text();
    EXPECT_EQ(added.changes().size(), 2u);
}

TEST(PanelWriter, AddedLinesFollowTheFilesWays) {
    struct row {
        const char* what;
        std::string text, expected;
    };
    const row rows[] = {
        {"no end after the last line", "[Window00]\ngauge00=A!A,1,2", "[Window00]\ngauge00=A!A,1,2\ngauge01=B!B,3,4"},
        {"blanks around =, a key in capitals", "[Window00]\n  GAUGE07 = A!A, 1, 2\n\n// end\n",
         "[Window00]\n  GAUGE07 = A!A, 1, 2\n  GAUGE08 = B!B, 3, 4\n\n// end\n"},
        {"a window that is only a header", "[Window00]\n[Window01]\n", "[Window00]\ngauge00=B!B, 3, 4\n[Window01]\n"},
        {"past the key lines, not the comments after them", "[Window00]\nsize_mm=5,5\n// next\n\n[Window01]\n",
         "[Window00]\nsize_mm=5,5\ngauge00=B!B, 3, 4\n// next\n\n[Window01]\n"},
        {"after a gap, one past the highest", "[Window00]\ngauge00=A!A, 1, 2\ngauge05=A!A, 1, 2\ngauge03=A!A, 1, 2\n",
         "[Window00]\ngauge00=A!A, 1, 2\ngauge05=A!A, 1, 2\ngauge03=A!A, 1, 2\ngauge06=B!B, 3, 4\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        panel_document d = document(r.text);
        d.add(0, "B!B", {.x = 3, .y = 4});
        EXPECT_EQ(d.text(), r.expected);
    }
    panel_document last = document("[Window00]\ngauge00=A!A,1,2\ngauge01=B!B,3,4");
    last.remove(0, "gauge01");
    EXPECT_EQ(last.text(), "[Window00]\ngauge00=A!A,1,2") << "the file still ends without an end";
}

TEST(PanelWriter, EditsTheReaderWouldRefuseAreRefused) {
    const std::string text = "[Window00]\ngauge00=A!A, 1, 2\ngauge01=B!B, x, 2\n";
    struct row {
        const char* what;
        std::function<void(panel_document&)> edit;
        bench::panel_edit_error::kind kind;
        const char* message;
    };
    const row rows[] = {
        {"no such window", [](panel_document& d) { d.move(4, "gauge00", {}); }, bench::panel_edit_error::not_found, "the panel has no [Window04]"},
        {"no such key", [](panel_document& d) { d.move(0, "gauge09", {}); }, bench::panel_edit_error::not_found, "[Window00] has no 'gauge09' gauge line"},
        {"a line that cannot be read", [](panel_document& d) { d.move(0, "gauge01", {}); }, bench::panel_edit_error::malformed,
         "gauge01 at line 3 cannot be read (X 'x' is not a whole number): mend the line by hand first"},
        {"x past the limit", [](panel_document& d) { d.move(0, "gauge00", {.x = 1000001}); }, bench::panel_edit_error::malformed,
         "x 1000001 is out of range: it must be -1000000 to 1000000"},
        {"a width of 0", [](panel_document& d) { d.move(0, "gauge00", {.width = 0}); }, bench::panel_edit_error::malformed, "width 0 is out of range"},
        {"a name with a comma", [](panel_document& d) { d.add(0, "A!A, 5", {}); }, bench::panel_edit_error::malformed, "malformed gauge name"},
        {"a path for a name", [](panel_document& d) { d.add(0, "../x!x", {}); }, bench::panel_edit_error::malformed, "malformed gauge name"},
        {"a name starting a comment", [](panel_document& d) { d.add(0, "A!A//", {}); }, bench::panel_edit_error::malformed, "malformed gauge name"},
        {"a line end in a name", [](panel_document& d) { d.add(0, "A!A\n[Window09]", {}); }, bench::panel_edit_error::malformed, "malformed gauge name"},
        {"removing what is not there", [](panel_document& d) { d.remove(0, "gauge07"); }, bench::panel_edit_error::not_found, "has no 'gauge07'"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        panel_document d = document(text);
        try {
            r.edit(d);
            ADD_FAILURE() << "edited";
        } catch (const bench::panel_edit_error& e) {
            EXPECT_EQ(e.what_kind, r.kind);
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(d.text(), text) << "nothing changed";
    }
    panel_document d = document(text);
    d.remove(0, "gauge01");
    EXPECT_EQ(d.text(), "[Window00]\ngauge00=A!A, 1, 2\n") << "a line that cannot be read can still be removed";
}

// A gauge removed: the window's later gauge keys are numbered down by one, digits only, so
// that the window's numbers have no gap; every other byte of each line stays.
TEST(PanelWriter, RemovingAGaugeNumbersTheLaterOnesDown) {
    struct row {
        const char* what;
        std::string text;
        int window;
        const char* key;
        std::string expected;
    };
    const row rows[] = {
        {"the later ones", "[Window00]\ngauge00=A!A, 1, 2\ngauge01=B!B, 3, 4\ngauge02=C!C, 5, 6\ngauge03=D!D, 7, 8\n", 0, "gauge01",
         "[Window00]\ngauge00=A!A, 1, 2\ngauge01=C!C, 5, 6\ngauge02=D!D, 7, 8\n"},
        {"CRLF, comments, spacing, case and a comment naming a key",
         "[Window00]\r\n// engines\r\n  gauge00 =  A!A,  1,  2\r\n\r\n gauge01=B!B, 3, 4\r\n  GAUGE02 = C!C,\t5, 6   // was gauge02\r\n"
         "Gauge03=D!D, 7, 8, 9,, extra ; last\r\n",
         0, "GAUGE00",
         "[Window00]\r\n// engines\r\n\r\n gauge00=B!B, 3, 4\r\n  GAUGE01 = C!C,\t5, 6   // was gauge02\r\n"
         "Gauge02=D!D, 7, 8, 9,, extra ; last\r\n"},
        {"a line that cannot be read is numbered down too",
         "[Window00]\ngauge00=A!A, 1, 2\ngauge01=B!B, x, 2\ngauge02=!C, 5, 6\n", 0, "gauge00",
         "[Window00]\ngauge00=B!B, x, 2\ngauge01=!C, 5, 6\n"},
        {"from gauge10 to gauge09, gauge100 to gauge99",
         "[Window00]\ngauge09=A!A, 1, 2\ngauge10=B!B, 3, 4\ngauge100=C!C, 5, 6\n", 0, "gauge09",
         "[Window00]\ngauge09=B!B, 3, 4\ngauge99=C!C, 5, 6\n"},
        {"a gap of its own is left as it is", "[Window00]\ngauge00=A!A, 1, 2\ngauge01=B!B, 3, 4\ngauge03=C!C, 5, 6\n", 0, "gauge01",
         "[Window00]\ngauge00=A!A, 1, 2\ngauge02=C!C, 5, 6\n"},
        {"another window, a virtual cockpit and keys not read as gauges stay",
         "[Window00]\ngauge00=A!A, 1, 2\ngauge01=B!B, 3, 4\ngauge_02=X!X, 0, 0\ngauge2=X!X, 0, 0\n[Window01]\ngauge02=C!C, 5, 6\n"
         "[Vcockpit01]\ngauge03=D!D, 0, 0\n",
         0, "gauge00",
         "[Window00]\ngauge00=B!B, 3, 4\ngauge_02=X!X, 0, 0\ngauge2=X!X, 0, 0\n[Window01]\ngauge02=C!C, 5, 6\n"
         "[Vcockpit01]\ngauge03=D!D, 0, 0\n"},
        {"a second line of the removed key takes its number: nothing moves",
         "[Window00]\ngauge00=A!A, 1, 2\ngauge00=B!B, 3, 4\ngauge01=C!C, 5, 6\n", 0, "gauge00",
         "[Window00]\ngauge00=B!B, 3, 4\ngauge01=C!C, 5, 6\n"},
        {"the last gauge: nothing to number", "[Window00]\ngauge00=A!A, 1, 2\ngauge01=B!B, 3, 4", 0, "gauge01",
         "[Window00]\ngauge00=A!A, 1, 2"},
        {"the window's section only, not a later one of the same name",
         "[Window00]\ngauge00=A!A, 1, 2\ngauge01=B!B, 3, 4\n[Window00]\ngauge01=C!C, 5, 6\n", 0, "gauge00",
         "[Window00]\ngauge00=B!B, 3, 4\n[Window00]\ngauge01=C!C, 5, 6\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        panel_document d = document(r.text);
        auto gaps = [](const panel_document& p) {
            return std::ranges::count_if(p.config().warnings, [](const bench::config_warning& w) {
                return w.message.find("number a window's gauges") != std::string::npos;
            });
        };
        auto gaps_before = gaps(d);
        d.remove(r.window, r.key);
        EXPECT_EQ(d.text(), r.expected);
        EXPECT_LE(gaps(d), gaps_before) << "no gap made";
        d.restore(r.text);
        EXPECT_EQ(d.text(), r.text) << "undone, byte for byte";
        EXPECT_TRUE(d.changes().empty());
    }
}

// The change list a save reports: each line that went, came, changed or was only
// renumbered, whatever the edits and undos that led there.
#if !defined(_WIN32)  // reads the twin panel from the source tree
TEST(PanelWriter, TheChangeListSaysWhatWasRenumbered) {
    const std::string twin = read(fs::path(SOURCE_DIR) / "resources/panel/twin/panel.cfg");
    struct row {
        const char* what;
        std::function<void(panel_document&)> edit;
        std::vector<std::string> told;
    };
    const row rows[] = {
        {"a gauge removed",
         [](panel_document& d) { d.remove(0, "gauge12"); },
         {"line 44 [Window00] gauge12: removed gauge12=QK_VardoPrk,\t720, 200",
          "line 44 [Window00] gauge12: renumbered from gauge13", "line 45 [Window00] gauge13: renumbered from gauge14"}},
        {"removed, then the one renumbered in its place moved",
         [](panel_document& d) {
             d.remove(0, "gauge12");
             d.move(0, "gauge12", {.x = 5, .y = 6});
         },
         {"line 44 [Window00] gauge12: removed gauge12=QK_VardoPrk,\t720, 200",
          "line 44 [Window00] gauge12 (was gauge13): gauge13=QK_VardoPrk!QK_Wrong, 820, 200, 80, 80 -> "
          "gauge12=QK_VardoPrk!QK_Wrong, 5, 6, 80, 80",
          "line 45 [Window00] gauge13: renumbered from gauge14"}},
        {"a gauge moved and the change undone by an edit", [](panel_document& d) {
             d.move(1, "gauge00", {.x = 16, .y = 8});
             d.move(1, "gauge00", {.x = 15, .y = 8});
         }, {}},
        {"a window removed",
         [](panel_document& d) { d.remove_window(3); },
         {"line 12 [Window Titles] Window03: removed Window03=Throttle Quadrant",
          "line 12 [Window Titles] Window03: renumbered from Window04", "line 69 [Window03]: renumbered from [Window04]",
          "line 70 [Window03]: removed [Window03]", "line 71 [Window03] size_mm: removed size_mm=160,250",
          "line 72 [Window03] position: removed position=5", "line 73 [Window03] visible: removed visible=0",
          "line 74 [Window03] ident: removed ident=THROTTLE",
          "line 75 [Window03] gauge00: removed gauge00=QK_Vardo_PwrQuadr!QK_Vardo_PwrQuadr, 12, 12"}},
        {"a window added between the last window and the comment that leads up to the next section",
         [](panel_document& d) { d.add_window("GPS"); },
         {"line 14 [Window Titles] Window05: added Window05=GPS", "line 87 [Window05]: added [Window05]"}},
        {"a window's key set, another added",
         [](panel_document& d) {
             d.set_window_key(2, "window_pos", "0.10,0.20");
             d.set_window_key(2, "zorder", "3");
         },
         {"line 63 [Window02] window_pos: window_pos=0.00,0.00 -> window_pos=0.10,0.20", "line 67 [Window02] zorder: added zorder=3"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        panel_document d = document(twin);
        r.edit(d);
        std::vector<std::string> told;
        for (const bench::line_change& c : d.changes()) told.push_back(c.text());
        EXPECT_EQ(told, r.told);
        // The same list however the text was come by: restored from another document's.
        panel_document restored = document(twin);
        restored.restore(d.text());
        std::vector<std::string> again;
        for (const bench::line_change& c : restored.changes()) again.push_back(c.text());
        EXPECT_EQ(again, told);
    }
}
#endif

class PanelSave : public testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(file, original);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir = scratch_files::path("panel-save");
    fs::path file = dir / "panel.cfg";
    std::string original = "[Window00]\r\ngauge00=A!A, 1, 2\r\n";
};

TEST_F(PanelSave, AtomicWithABackupOfTheOriginal) {
    panel_document d(bench::read_panel_config(file));
    d.move(0, "gauge00", {.x = 5, .y = 6});
    d.save(file);
    EXPECT_EQ(read(file), "[Window00]\r\ngauge00=A!A, 5, 6\r\n");
    EXPECT_EQ(read(dir / "panel.cfg.bak"), original);
    EXPECT_EQ(names(), (std::vector<std::string>{"panel.cfg", "panel.cfg.bak"})) << "no temporary file left";
    // A second save in the same session keeps the backup of the original.
    d.move(0, "gauge00", {.x = 7, .y = 8});
    d.save(file);
    EXPECT_EQ(read(file), "[Window00]\r\ngauge00=A!A, 7, 8\r\n");
    EXPECT_EQ(read(dir / "panel.cfg.bak"), original);
    EXPECT_TRUE(d.changes().empty()) << "the written text is the new base";
}

TEST_F(PanelSave, RefusedWhenTheFileChangedOnDisk) {
    panel_document d(bench::read_panel_config(file));
    d.move(0, "gauge00", {.x = 5, .y = 6});
    const std::string theirs = "[Window00]\r\ngauge00=A!A, 1, 2\r\ngauge01=B!B, 3, 4\r\n";
    write(file, theirs);
    EXPECT_THROW(d.save(file), bench::panel_changed_error);
    EXPECT_EQ(read(file), theirs) << "nothing written";
    EXPECT_EQ(names(), std::vector<std::string>{"panel.cfg"}) << "no backup, no temporary file";
    fs::remove(file);
    EXPECT_THROW(d.save(file), bench::panel_changed_error) << "nor when it is gone";
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(PanelSave, WrittenAtomicallyElsewhere) {
    bench::write_file_atomically(dir / "out.cfg", "one");
    bench::write_file_atomically(dir / "out.cfg", "two");
    EXPECT_EQ(read(dir / "out.cfg"), "two");
    EXPECT_THROW(bench::write_file_atomically(dir / "missing" / "out.cfg", "x"), bench::panel_write_error);
    EXPECT_EQ(names(), (std::vector<std::string>{"out.cfg", "panel.cfg"}));
#if !defined(_WIN32)
    fs::permissions(dir / "out.cfg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    bench::write_file_atomically(dir / "out.cfg", "three");
    EXPECT_EQ(fs::status(dir / "out.cfg").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read) << "the file's permissions kept";
#endif
}

}  // namespace
