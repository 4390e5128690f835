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

// Parses the text in memory and wraps the result for editing. "my.cfg" is just the name handed to
// the parser, so tests that use this helper need no scratch directory; saving is tested by the
// fixture further down.
panel_document document(const std::string& text) { return panel_document(bench::parse_panel_config(text, "my.cfg")); }

// Splits at LF alone, so a line of a CRLF text keeps its "\r", and expected lines below carry one
// too. A final LF adds no empty line: "a" and "a\n" give the same list, so tests about how a file
// ends compare the whole text instead.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of `after` that differ from `before`, which has as many.
std::vector<std::size_t> changed_lines(const std::string& before, const std::string& after) {
    std::vector<std::string> a = lines_of(before), b = lines_of(after);
    // An EXPECT, because an ASSERT returns without a value and cannot stand in a function that
    // returns one. The loop therefore runs even when the counts differ, and stops at the shorter
    // list.
    EXPECT_EQ(a.size(), b.size());
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        // Counted from 1, like the line numbers in change lists and messages.
        if (a[i] != b[i]) changed.push_back(i + 1);
    }
    return changed;
}

using scratch_files::read;
using scratch_files::write;

// The check of `after` against the layout `before` reads as with `edit` made: taken where
// `message` is null, else refused with that message, which names the line.
void expect_check(const std::string& before, const std::function<void(bench::intended_layout&)>& edit,
                  const std::string& after, const char* message) {
    // The intended layout starts as what the text before reads as and is then altered by the edit
    // alone. The text after is parsed afresh, so the check compares what was meant with what the
    // reader really makes of the new text.
    bench::intended_layout meant(bench::parse_panel_config(before, "my.cfg"));
    edit(meant);
    bench::panel_config read_back = bench::parse_panel_config(after, "my.cfg");
    if (!message) {
        EXPECT_NO_THROW(meant.check(read_back));
        return;
    }
    try {
        meant.check(read_back);
        ADD_FAILURE() << "taken";
    } catch (const bench::panel_edit_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("the edited text does not read back as meant") + message + "; nothing changed");
    }
}

TEST(PanelWriter, WithoutEditsTheSameBytes) {
    std::vector<std::string> texts;
#if !defined(_WIN32)
    for (const char* name : {"default.cfg", "sample.cfg", "twin/panel.cfg"}) {
        texts.push_back(read(fs::path(SOURCE_DIR) / "resources/panel" / name));
        // An empty text would come back unchanged trivially, so a shipped file that yields nothing
        // must stop the test.
        ASSERT_FALSE(texts.back().empty()) << name;
    }
#endif
    // The seeds are the fixed numbers 1 to 200, so a failing text can be asked for again by its
    // seed.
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
        // The whole line as it should be after the move, without its line end.
        const char* after;
    };
    // clang-format off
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
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.key);
        panel_document d = document(text);
        // The key is matched without regard to case, so "gauge01" and "GAUGE01" both find the line
        // spelled "Gauge01", and that spelling stays.
        d.move(0, r.key, r.n);
        EXPECT_EQ(changed_lines(text, d.text()), std::vector<std::size_t>{r.line});
        EXPECT_EQ(lines_of(d.text())[r.line - 1], std::string(r.after) + "\r");
        // The line reads back as the numbers it was given.
        const bench::gauge_placement& g = d.config().windows[0].gauges[r.line - 4];
        EXPECT_EQ(g.x, r.n.x);
        EXPECT_EQ(g.y, r.n.y);
        // An unset side means that the line keeps what it has, so it is compared just where the
        // row gives one.
        if (r.n.width) {
            EXPECT_EQ(g.width, r.n.width);
        }
        if (r.n.height) {
            EXPECT_EQ(g.height, r.n.height);
        }
        ASSERT_EQ(d.changes().size(), 1u);
        EXPECT_EQ(d.changes()[0].line, static_cast<int>(r.line));
        // The change list holds the line without its end, while the split text above still has the
        // "\r".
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
    // Index 7 puts the new line right after gauge03 and before the blank line, so the gap between
    // the two sections stays between them.
    before.insert(before.begin() + 7, "gauge04=QK_Tarn_OMI!QK_Tarn_OMI, 28, 64, 160\r");
    EXPECT_EQ(lines_of(added.text()), before);
    // The numbers belong to the window: Window01 has no gauge line, so it starts at gauge00
    // whatever Window00 holds.
    EXPECT_EQ(added.add(1, "QK_VardoPrk", {.x = 1, .y = 2}), "gauge00") << "a window without gauge lines";
    EXPECT_NE(added.text().find("size_mm=100,100\r\ngauge00=QK_VardoPrk, 1, 2\r\n"), std::string::npos) << added.text();
    EXPECT_EQ(added.changes().size(), 2u);
}

// The same gauge is added to unlike files, and the new line takes its look from the window's last
// gauge line: indent, case of the key, blanks round the equals sign and after the commas. With no
// gauge line to copy, the plain form with a blank after each comma is used.
TEST(PanelWriter, AddedLinesFollowTheFilesWays) {
    struct row {
        const char* what;
        std::string text, expected;
    };
    // A last line without an end gets one, and the added line then goes without, so the file still
    // ends as it did. The number is one past the highest, not the count or the last line's: with
    // 00, 05 and 03 the new gauge is 06, although its line follows gauge03.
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
    // The line end before the removed last line goes with it. Otherwise the text would now end in
    // an LF that it did not have.
    last.remove(0, "gauge01");
    EXPECT_EQ(last.text(), "[Window00]\ngauge00=A!A,1,2") << "the file still ends without an end";
}

TEST(PanelWriter, EditsTheReaderWouldRefuseAreRefused) {
    const std::string text = "[Window00]\ngauge00=A!A, 1, 2\ngauge01=B!B, x, 2\n";
    struct row {
        const char* what;
        std::function<void(panel_document&)> edit;
        bench::panel_edit_error::kind kind;
        // A part of the message is enough here; the kind is compared exactly.
        const char* message;
    };
    // clang-format off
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
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        panel_document d = document(text);
        // The document is new for each row, so an edit that went through by mistake could not
        // spoil the rows after it.
        try {
            r.edit(d);
            ADD_FAILURE() << "edited";
        } catch (const bench::panel_edit_error& e) {
            EXPECT_EQ(e.what_kind, r.kind);
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
        // A refused edit must leave no trace, so the text is compared whole. The caller can go on
        // with the same document.
        EXPECT_EQ(d.text(), text) << "nothing changed";
    }
    // Removal needs the key alone and not the numbers, so it works where a move of the same line
    // was refused.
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
    // Keys above the removed number come down by one, with at least two digits: gauge10 becomes
    // gauge09 and gauge100 becomes gauge99. A gap moves along and is not closed: 00, 01, 03
    // without 01 becomes 00, 02. If another line still holds the removed key, no number has come
    // free, and moving gauge01 down would make a second gauge00.
    const row rows[] = {
        {"the later ones", "[Window00]\ngauge00=A!A, 1, 2\ngauge01=B!B, 3, 4\ngauge02=C!C, 5, 6\ngauge03=D!D, 7, 8\n",
         0, "gauge01", "[Window00]\ngauge00=A!A, 1, 2\ngauge01=C!C, 5, 6\ngauge02=D!D, 7, 8\n"},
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
        {"a gap of its own is left as it is", "[Window00]\ngauge00=A!A, 1, 2\ngauge01=B!B, 3, 4\ngauge03=C!C, 5, 6\n",
         0, "gauge01", "[Window00]\ngauge00=A!A, 1, 2\ngauge02=C!C, 5, 6\n"},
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
        // Counts the reader's warnings about gaps by a piece of their text, so this test follows
        // the wording of that warning.
        auto gaps = [](const panel_document& p) {
            return std::ranges::count_if(p.config().warnings, [](const bench::config_warning& w) {
                return w.message.find("number a window's gauges") != std::string::npos;
            });
        };
        auto gaps_before = gaps(d);
        d.remove(r.window, r.key);
        EXPECT_EQ(d.text(), r.expected);
        // Not more than before, rather than none, because a gap that the text already had may
        // stay.
        EXPECT_LE(gaps(d), gaps_before) << "no gap made";
        // Restoring puts back the text as it was first read, and the change list must then be
        // empty, although a removal and its renumbering came between.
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
        // The list in order, each entry in the words of its text(). The line numbers are of two
        // kinds: a line that went has its number in the text as read, the others have theirs in
        // the text as it is now.
        std::vector<std::string> told;
    };
    const row rows[] = {
        {"a gauge removed",
         [](panel_document& d) { d.remove(0, "gauge12"); },
         {"line 44 [Window00] gauge12: removed gauge12=QK_VardoPrk,\t720, 200",
          "line 44 [Window00] gauge12: renumbered from gauge13",
          "line 45 [Window00] gauge13: renumbered from gauge14"}},
        {"removed, then the one renumbered in its place moved",
         [](panel_document& d) {
             // The order matters: after the removal "gauge12" names the gauge that was gauge13.
             // Both edits fell on one line, so the list gives a single entry with the old and new
             // text and "(was gauge13)", not a renumbering and a move apart.
             d.remove(0, "gauge12");
             d.move(0, "gauge12", {.x = 5, .y = 6});
         },
         {"line 44 [Window00] gauge12: removed gauge12=QK_VardoPrk,\t720, 200",
          "line 44 [Window00] gauge12 (was gauge13): gauge13=QK_VardoPrk!QK_Wrong, 820, 200, 80, 80 -> "
          "gauge12=QK_VardoPrk!QK_Wrong, 5, 6, 80, 80",
          "line 45 [Window00] gauge13: renumbered from gauge14"}},
        {"a gauge moved and the change undone by an edit",
         [](panel_document& d) {
             // The second move puts X back to 15. The line is then as it was read, so there is
             // nothing to tell.
             d.move(1, "gauge00", {.x = 16, .y = 8});
             d.move(1, "gauge00", {.x = 15, .y = 8});
         },
         {}},
        {"a window removed",
         [](panel_document& d) { d.remove_window(3); },
         {"line 12 [Window Titles] Window03: removed Window03=Throttle Quadrant",
          "line 12 [Window Titles] Window03: renumbered from Window04",
          "line 69 [Window03]: renumbered from [Window04]", "line 70 [Window03]: removed [Window03]",
          "line 71 [Window03] size_mm: removed size_mm=160,250", "line 72 [Window03] position: removed position=5",
          "line 73 [Window03] visible: removed visible=0", "line 74 [Window03] ident: removed ident=THROTTLE",
          "line 75 [Window03] gauge00: removed gauge00=QK_Vardo_PwrQuadr!QK_Vardo_PwrQuadr, 12, 12"}},
        {"a window added between the last window and the comment that leads up to the next section",
         [](panel_document& d) { d.add_window("GPS"); },
         {"line 14 [Window Titles] Window05: added Window05=GPS", "line 87 [Window05]: added [Window05]"}},
        {"a window's key set, another added",
         [](panel_document& d) {
             // A key the window already has is changed on its own line; zorder is not there yet
             // and comes in as a new line.
             d.set_window_key(2, "window_pos", "0.10,0.20");
             d.set_window_key(2, "zorder", "3");
         },
         {"line 63 [Window02] window_pos: window_pos=0.00,0.00 -> window_pos=0.10,0.20",
          "line 67 [Window02] zorder: added zorder=3"}},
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
        // This document made none of the edits and is simply given the resulting text. An equal
        // list shows that it comes from comparing two texts, the one read and the present one, and
        // not from a record of edits.
        restored.restore(d.text());
        std::vector<std::string> again;
        for (const bench::line_change& c : restored.changes()) again.push_back(c.text());
        EXPECT_EQ(again, told);
    }
}
#endif

// Gives each test a scratch directory that holds just panel.cfg, so a listing of names shows
// exactly what a save left behind, be it a backup or a temporary file.
class PanelSave : public testing::Test {
protected:
    void SetUp() override {
        // Cleared before use as well as after, since a run that was broken off may have left files
        // that would upset the listings.
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(file, original);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        // A directory is listed in no set order, so the names are sorted before they are compared.
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir = scratch_files::path("panel-save");
    // Built from dir, so it has to stay declared after it: members are initialised in the order of
    // their declaration.
    fs::path file = dir / "panel.cfg";
    std::string original = "[Window00]\r\ngauge00=A!A, 1, 2\r\n";
};

TEST_F(PanelSave, AtomicWithABackupOfTheOriginal) {
    // Read from the file itself and not from a string, because save compares the file on disk with
    // what was read.
    panel_document d(bench::read_panel_config(file));
    d.move(0, "gauge00", {.x = 5, .y = 6});
    d.save(file);
    EXPECT_EQ(read(file), "[Window00]\r\ngauge00=A!A, 5, 6\r\n");
    EXPECT_EQ(read(dir / "panel.cfg.bak"), original);
    EXPECT_EQ(names(), (std::vector<std::string>{"panel.cfg", "panel.cfg.bak"})) << "no temporary file left";
    // A second save in the same session keeps the backup of the original.
    d.move(0, "gauge00", {.x = 7, .y = 8});
    // The disk now holds what the first save wrote, so this save must compare against that text;
    // held against the one first read, it would be refused as changed by others. The backup must
    // not be made anew either, or it would hold 5, 6 in place of the original.
    d.save(file);
    EXPECT_EQ(read(file), "[Window00]\r\ngauge00=A!A, 7, 8\r\n");
    EXPECT_EQ(read(dir / "panel.cfg.bak"), original);
    EXPECT_TRUE(d.changes().empty()) << "the written text is the new base";
}

TEST_F(PanelSave, RefusedWhenTheFileChangedOnDisk) {
    panel_document d(bench::read_panel_config(file));
    d.move(0, "gauge00", {.x = 5, .y = 6});
    const std::string theirs = "[Window00]\r\ngauge00=A!A, 1, 2\r\ngauge01=B!B, 3, 4\r\n";
    // Stands for another program that writes the file between reading and saving. Its text must
    // survive, even though this document has an edit waiting.
    write(file, theirs);
    EXPECT_THROW(d.save(file), bench::panel_changed_error);
    EXPECT_EQ(read(file), theirs) << "nothing written";
    EXPECT_EQ(names(), std::vector<std::string>{"panel.cfg"}) << "no backup, no temporary file";
    // A missing file counts as changed, so save does not bring back one that was deleted in the
    // meantime.
    fs::remove(file);
    EXPECT_THROW(d.save(file), bench::panel_changed_error) << "nor when it is gone";
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(PanelSave, WrittenAtomicallyElsewhere) {
    bench::write_file_atomically(dir / "out.cfg", "one");
    // The second write goes over an existing file, which has to be replaced whole.
    bench::write_file_atomically(dir / "out.cfg", "two");
    EXPECT_EQ(read(dir / "out.cfg"), "two");
    // A missing directory is not created; the write fails with its own error type.
    EXPECT_THROW(bench::write_file_atomically(dir / "missing" / "out.cfg", "x"), bench::panel_write_error);
    // panel.cfg comes from the fixture's set-up. Beside it there is just the file written, with no
    // temporary file from the three attempts.
    EXPECT_EQ(names(), (std::vector<std::string>{"out.cfg", "panel.cfg"}));
#if !defined(_WIN32)
    // Sets permissions that a newly made file would hardly have by chance. A write that puts a new
    // file in the old one's place has to carry them over, or the group's right to read might be
    // lost or others might gain one.
    fs::permissions(dir / "out.cfg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    bench::write_file_atomically(dir / "out.cfg", "three");
    EXPECT_EQ(fs::status(dir / "out.cfg").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the file's permissions kept";
#endif
}

// A CR before no LF ends no line for the reader: an added line never goes after it on the
// same line, and the line before keeps what it read as.
TEST(PanelWriter, ABareCarriageReturnJoinsNothing) {
    struct row {
        const char* what;
        std::string text, expected;
    };
    // With a CR as the last byte, the LF that ends the old line makes a CRLF of it, and the new
    // line follows without an end. Were the new line put straight after the CR, the reader would
    // see one long line and lose both gauges. In the last row the text after the CR is still part
    // of gauge00's line, so the new gauge goes after gauge01.
    const row rows[] = {
        {"a gauge line last, a CRLF file", "[Window00]\r\nsize_mm=100,100\r\ngauge00=A!A, 1, 2\r",
         "[Window00]\r\nsize_mm=100,100\r\ngauge00=A!A, 1, 2\r\ngauge01=B!B, 3, 4"},
        {"an LF file", "[Window00]\ngauge00=A!A,1,2\r", "[Window00]\ngauge00=A!A,1,2\r\ngauge01=B!B,3,4"},
        {"a window of key lines only", "[Window00]\r\nsize_mm=5,5\r", "[Window00]\r\nsize_mm=5,5\r\ngauge00=B!B, 3, 4"},
        {"the header alone", "[Window00]\r", "[Window00]\r\ngauge00=B!B, 3, 4"},
        {"a CR within a line", "[Window00]\ngauge00=A!A, 1, 2\r// left\ngauge01=C!C, 5, 6\n",
         "[Window00]\ngauge00=A!A, 1, 2\r// left\ngauge01=C!C, 5, 6\ngauge02=B!B, 3, 4\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        panel_document d = document(r.text);
        d.add(0, "B!B", {.x = 3, .y = 4});
        EXPECT_EQ(d.text(), r.expected);
        // What the reader makes of it: every gauge of before as it was, and the new one.
        std::vector<bench::gauge_placement> before = document(r.text).config().windows[0].gauges,
                                            after = d.config().windows[0].gauges;
        // An ASSERT, as the loop below indexes both lists and back() needs an element.
        ASSERT_EQ(after.size(), before.size() + 1);
        // A gauge line joined to another would turn up here as one that cannot be read.
        EXPECT_TRUE(d.config().windows[0].unreadable.empty());
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].name(), before[i].name());
            EXPECT_EQ(after[i].x, before[i].x);
            EXPECT_EQ(after[i].y, before[i].y);
        }
        EXPECT_EQ(after.back().name(), "B!B");
        EXPECT_EQ(after.back().x, 3);
        EXPECT_EQ(after.back().y, 4);
    }
    panel_document moved = document("[Window00]\r\ngauge00=A!A, 1, 2\r");
    // The added width goes before the CR, which is still the last byte.
    moved.move(0, "gauge00", {.x = 5, .y = 6, .width = 7});
    EXPECT_EQ(moved.text(), "[Window00]\r\ngauge00=A!A, 5, 6, 7\r") << "the CR stays where it was";
    panel_document removed = document("[Window00]\r\ngauge00=A!A, 1, 2\r\ngauge01=B!B, 3, 4\r");
    // The LF between the two lines goes along with the last line, which leaves the text ending in
    // a lone CR again.
    removed.remove(0, "gauge01");
    EXPECT_EQ(removed.text(), "[Window00]\r\ngauge00=A!A, 1, 2\r") << "the file still ends as it did";
}

// The check every edit's text goes through: the layout it reads as against the layout the
// edit meant, and the first line that differs named.
TEST(PanelWriter, TheCheckNamesTheLineThatDoesNotReadAsMeant) {
    const std::string before =
        "[Window00]\r\nsize_mm=100,100\r\ngauge00=A!A, 1, 2\r\ngauge01=B!B, 3, 4\r\n[Window01]\r\nsize_mm=5,5\r\n";
    // Replaces the first place where the piece occurs. The piece must be in the text: find would
    // otherwise give npos, and replace would throw out_of_range.
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = before;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    using intent = std::function<bench::intended_layout&(bench::intended_layout&)>;
    // The three intents are made on the layout alone and write no text. The rows supply the text
    // by hand, so the check can be shown results that a real edit should never produce. The key in
    // capitals must still find gauge00.
    intent move = [](bench::intended_layout& l) -> bench::intended_layout& {
        return l.moved(0, "GAUGE00", {.x = 5, .y = 6});
    };
    intent add = [](bench::intended_layout& l) -> bench::intended_layout& {
        return l.added(0, "gauge02", "C!C", {.x = 5, .y = 6});
    };
    intent remove = [](bench::intended_layout& l) -> bench::intended_layout& { return l.removed(0, "gauge01"); };
    struct row {
        const char* what;
        intent edit;
        std::string after;
        const char* message;  // none: reads as meant
    };
    const row rows[] = {
        {"moved as meant", move, edited("A!A, 1, 2", "A!A, 5, 6"), nullptr},
        {"added as meant", add, edited("[Window01]", "gauge02=C!C, 5, 6\r\n[Window01]"), nullptr},
        {"removed as meant", remove, edited("gauge01=B!B, 3, 4\r\n", ""), nullptr},
        {"a line joined onto the one before", add, edited("3, 4\r\n", "3, 4\rgauge02=C!C, 5, 6\r\n"),
         " at line 4: [Window00] gauge01 would read as a line that cannot be read, not 'B!B' at 3, 4"},
        {"other numbers", move, edited("A!A, 1, 2", "A!A, 5, 7"),
         " at line 3: [Window00] gauge00 would read as 'A!A' at 5, 7, not 'A!A' at 5, 6"},
        {"a line the edit does not touch", move,
         edited("A!A, 1, 2\r\ngauge01=B!B, 3, 4", "A!A, 5, 6\r\ngauge01=B!B,3,4"),
         " at line 4: [Window00] gauge01: a line the edit does not change would change"},
        {"a removed gauge still there", remove, before, " at line 4: [Window00] gauge01 would still be there"},
        {"a removed gauge there again", remove, edited("B!B, 3, 4", "Z!Z, 9, 9"),
         " at line 4: [Window00] gauge01 is there again: the section holds that key twice; remove this line too by hand"},
        {"a gauge that was not there", move,
         edited("A!A, 1, 2\r\ngauge01=B!B, 3, 4\r\n", "A!A, 5, 6\r\ngauge01=B!B, 3, 4\r\ngauge05=E!E, 1, 1\r\n"),
         " at line 5: [Window00] gauge05 would appear"},
        {"a gauge lost", move, edited("A!A, 1, 2\r\ngauge01=B!B, 3, 4\r\n", "A!A, 5, 6\r\n"),
         " at line 4: [Window00] gauge01 would be lost"},
        {"a window's settings", move, edited("A!A, 1, 2", "A!A, 5, 6").replace(20, 3, "101"),
         " at line 1: [Window00] would have other settings"},
        {"a window lost", move,
         edited("A!A, 1, 2\r\ngauge01=B!B, 3, 4\r\n[Window01]", "A!A, 5, 6\r\ngauge01=B!B, 3, 4\r\n; [Window01]"),
         " at line 5: [Window01] would be lost"},
        {"an added line that is no gauge line", add, edited("[Window01]", "gauge02 C!C, 5, 6\r\n[Window01]"),
         ": the new line of [Window00] gauge02 does not read as a gauge line"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        expect_check(before, r.edit, r.after, r.message);
    }
    // A key a section holds twice: the reader uses the first and passes over the other, which
    // removing the first brings into use; nothing is numbered down.
    const std::string twice = "[Window00]\ngauge00=A!A, 1, 2\ngauge01=C!C, 0, 0\ngauge00=B!B, 3, 4\n";
    // Removing the first gauge00 leaves the second as the one the reader uses. gauge01 keeps its
    // number, since 00 is still taken.
    panel_document d = document(twice);
    d.remove(0, "gauge00");
    EXPECT_EQ(d.text(), "[Window00]\ngauge01=C!C, 0, 0\ngauge00=B!B, 3, 4\n");
    // B!B comes first although its line is the last: here the gauges stand in the order of their
    // numbers, not of their lines.
    EXPECT_EQ(d.config().windows[0].gauges[0].name(), "B!B");
}

// The window edits held by the same check: a key set changes its settings and what it
// prevails over, nothing else; a window added is new and bare; a window removed takes its
// gauges, and the later windows come down by one with their settings, titles and gauges.
TEST(PanelWriter, TheCheckHoldsWindowEditsToWhatTheyChange) {
    const std::string before =
        "[Window Titles]\nWindow00=Main\nWindow01=Radios\nWindow02=Engine\n"
        "[Window00]\nsize_mm=100,100\nwindow_pos=0.1,0.2\ngauge00=A!A, 1, 2\n"
        "[Window01]\nsize_mm=50,50\ngauge00=B!B, 3, 4\n"
        "[Window02]\nsize_mm=40,40\nvisible=0\ngauge00=C!C, 5, 6\n";
    // Makes the replacements in the order given, each on the result of the one before and at the
    // first match. The brackets in "[Window02]" keep it from matching the title line.
    auto edited = [&](std::initializer_list<std::pair<std::string, std::string>> changes) {
        std::string text = before;
        for (const auto& [from, to] : changes) text.replace(text.find(from), from.size(), to);
        return text;
    };
    using intent = std::function<void(bench::intended_layout&)>;
    // The windows are given by index. Window 3 is the next after the last, and removing window 1
    // turns Window02 into Window01.
    intent position = [](bench::intended_layout& l) { l.window_key_changed(0, "position"); };
    intent added = [](bench::intended_layout& l) { l.window_added(3, "Map"); };
    intent removed = [](bench::intended_layout& l) { l.window_removed(1, false); };
    struct row {
        const char* what;
        intent edit;
        std::string after;
        const char* message;  // none: reads as meant
    };
    // Three things have to happen together: the removed window's title goes and the later one
    // takes its number, the section goes with its gauge, and the later header is renumbered. Rows
    // below leave out one of these in turn.
    const std::string removed_as_meant = edited({{"Window01=Radios\nWindow02=Engine", "Window01=Engine"},
                                                 {"[Window01]\nsize_mm=50,50\ngauge00=B!B, 3, 4\n", ""},
                                                 {"[Window02]", "[Window01]"}});
    const row rows[] = {
        {"position set, window_pos it prevails over cleared", position, edited({{"window_pos=0.1,0.2", "position=3"}}),
         nullptr},
        {"position set, and the size too", position,
         edited({{"window_pos=0.1,0.2", "position=3"}, {"size_mm=100,100", "size_mm=90,100"}}),
         " at line 5: [Window00] would have other settings"},
        {"position set on another window", position,
         edited({{"[Window01]\nsize_mm=50,50", "[Window01]\nsize_mm=50,50\nposition=3"}}),
         " at line 9: [Window01] would have other settings"},
        {"a window added, bare", added, edited({{"Window02=Engine", "Window02=Engine\nWindow03=Map"}}) + "[Window03]\n",
         nullptr},
        {"a window added with a key", added,
         edited({{"Window02=Engine", "Window02=Engine\nWindow03=Map"}}) + "[Window03]\nvisible=0\n",
         " at line 17: [Window03] would have other settings"},
        {"a window added under another title", added,
         edited({{"Window02=Engine", "Window02=Engine\nWindow03=Chart"}}) + "[Window03]\n",
         " at line 17: [Window03] would have other settings"},
        {"a window removed, the later ones numbered down", removed, removed_as_meant, nullptr},
        {"a window removed, the later one's title left behind", removed,
         edited({{"Window01=Radios\n", ""},
                 {"[Window01]\nsize_mm=50,50\ngauge00=B!B, 3, 4\n", ""},
                 {"[Window02]", "[Window01]"}}),
         " at line 8: [Window01] would have other settings"},
        {"a window removed, a later one's gauge lost", removed,
         edited({{"Window01=Radios\nWindow02=Engine", "Window01=Engine"},
                 {"[Window01]\nsize_mm=50,50\ngauge00=B!B, 3, 4\n", ""},
                 {"[Window02]", "[Window01]"},
                 {"gauge00=C!C, 5, 6\n", ""}}),
         " at line 15: [Window01] gauge00 would be lost"},  // its line before the edit
        {"a window removed, and not numbered down", removed,
         edited({{"Window01=Radios\n", ""}, {"[Window01]\nsize_mm=50,50\ngauge00=B!B, 3, 4\n", ""}}),
         " at line 12: [Window01] would be lost"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        expect_check(before, r.edit, r.after, r.message);
    }
    // The edits themselves, through the check.
    panel_document d = document(before);
    d.remove_window(1);
    // The real edit must give the very text that the table above had the check accept, so the two
    // agree on what removing a window means.
    EXPECT_EQ(d.text(), removed_as_meant);
}

// An edit that would take the file past what the reader takes is refused, the text as it
// was; one that stays within reads back from the saved file.
TEST_F(PanelSave, EditsPastTheReadersLimitsAreRefusedUpFront) {
    const std::string line = "gauge01=B!B, 3, 4\n";  // what an add here writes
    // Fills a comment line with dashes until the text has exactly the size asked for; the one byte
    // taken off is for the final LF. The size must be larger than the lines before the dashes, as
    // the subtraction is unsigned.
    auto sized = [](std::size_t bytes) {
        std::string text = "[Window00]\ngauge00=A!A, 1, 2\n;";
        text += std::string(bytes - text.size() - 1, '-') + "\n";
        return text;
    };
    // Exactly at the limit: taken, saved, read back.
    write(file, sized(bench::MAX_CONFIG_BYTES - line.size()));
    panel_document at(bench::read_panel_config(file));
    at.add(0, "B!B", {.x = 3, .y = 4});
    ASSERT_EQ(at.text().size(), bench::MAX_CONFIG_BYTES);
    at.save(file);
    // Reading the file again shows that the reader takes a file of exactly the limit, so the two
    // sides draw the line at the same byte.
    EXPECT_EQ(bench::read_panel_config(file).windows[0].gauges.size(), 2u) << "the saved file reads back";
    // One byte past it: refused.
    const std::string over = sized(bench::MAX_CONFIG_BYTES - line.size() + 1);
    panel_document past = document(over);
    try {
        past.add(0, "B!B", {.x = 3, .y = 4});
        ADD_FAILURE() << "added past the limit";
    } catch (const bench::panel_edit_error& e) {
        EXPECT_EQ(std::string(e.what()), "the edit would make the file " + std::to_string(bench::MAX_CONFIG_BYTES + 1) +
                                             " bytes: a panel configuration is at most 4 MiB; nothing changed");
    }
    EXPECT_EQ(past.text(), over);
    // One digit for another, so the size does not change. It shows that the document can still be
    // edited after the refusal.
    past.move(0, "gauge00", {.x = 7, .y = 2});  // the same length: still within
    EXPECT_EQ(past.text().size(), over.size());

    // The most gauge lines a configuration holds: one more is refused, one less makes room.
    std::string full = "[Window00]\n";
    // The keys run from gauge100 to gauge1099 without a gap, so the removal below has 999 later
    // lines to number down.
    for (std::size_t i = 0; i < bench::MAX_CONFIG_GAUGES; ++i)
        full += "gauge" + std::to_string(100 + i) + "=A!A, 1, 2\n";
    panel_document most = document(full);
    try {
        most.add(0, "B!B", {.x = 3, .y = 4});
        ADD_FAILURE() << "added past the limit";
    } catch (const bench::panel_edit_error& e) {
        EXPECT_NE(
            std::string(e.what()).find("more than 1000 gauges: a configuration holds at most 1000; nothing changed"),
            std::string::npos)
            << e.what();
    }
    EXPECT_EQ(most.text(), full);
    most.remove(0, "gauge100");
    // The remaining keys 101 to 1099 became 100 to 1098, so one past the highest is 1099, and the
    // configuration is full again.
    EXPECT_EQ(most.add(0, "B!B", {.x = 3, .y = 4}), "gauge1099") << "after the later ones were numbered down";
}

}  // namespace
