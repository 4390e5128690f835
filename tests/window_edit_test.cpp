// Editing a panel configuration's windows: a key set (its value replaced, the line's spacing
// and comment kept, or a line added spelled like the file's), a key cleared, a window added
// with its title, a window removed with its title and the later ones numbered down. Each
// edit changes only the lines it must, is undone byte for byte, and reads back as written:
// over every configuration the project ships and over generated ones.
#include "bench/core/panel_writer.h"
#include "bench/core/text_file.h"
#include "generated_panels.h"
#include "scratch_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

using bench::panel_document;

// Every test builds its document here from text in memory, so a fresh one per case is cheap and no
// edit carries over into the next case.
panel_document document(const std::string& text) { return panel_document(bench::parse_panel_config(text, "my.cfg")); }

// Splits at "\n" and drops what does not belong to a line's own text, so two texts compare by
// content alone: "a\r\nb" and "a\nb\n" both give a, b. Line ends and the missing end of a last
// line are therefore invisible here; the tests that care about them compare the whole text
// instead.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // The byte order mark belongs to the file, not to its first line. Left in, a section inserted
    // above that line would make the old first line count as one removed and one added.
    if (!lines.empty() && lines.front().starts_with("\xEF\xBB\xBF")) lines.front().erase(0, 3);
    return lines;
}

// The lines that went and the lines that came, counted as multisets: what an edit changed,
// told without the writer's own change list.
struct difference {
    std::vector<std::string> removed, added;
};
// Each line counts up for `before` and down for `after`; what is left over is the change. From a,
// a, b to a, b, b the counts end at a = 1 and b = -1, so one a was removed and one b added. A line
// that only moved cancels out and is not reported.
difference difference_of(const std::string& before, const std::string& after) {
    std::map<std::string, int> count;
    for (const std::string& l : lines_of(before)) ++count[l];
    for (const std::string& l : lines_of(after)) --count[l];
    difference d;
    for (const auto& [line, n] : count) {
        // At most one of the two loops runs for a line: a positive count means copies that went, a
        // negative one copies that came, and 0 means as many as before.
        for (int k = 0; k < n; ++k) d.removed.push_back(line);
        for (int k = 0; k < -n; ++k) d.added.push_back(line);
    }
    return d;
}

// `text` with each `from` replaced once by its `to`; a test's own error when one is not there.
std::string replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& edits) {
    // The edits apply in order, each to the first match in the text as the earlier ones left it,
    // so `from` must be long enough to hit the intended line. A missing `from` is reported with
    // EXPECT, as ASSERT cannot be used in a function that returns a value.
    for (const auto& [from, to] : edits) {
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

// Irregular on purpose, as the rows lean on each oddity: keys in three spellings, blanks around
// one "=", both comment marks, an empty ident, VISIBLE twice, a window with gauges and no keys,
// CRLF ends and none after the last line. Changing a line here can make a `from` in the rows match
// elsewhere or nowhere.
const std::string PANEL =
    "// my panel\r\n"
    "[Window Titles]\r\n"
    "Window00=Main\r\n"
    "Window01=Radios\r\n"
    "\r\n"
    "[Window00]\r\n"
    "file=main.bmp\r\n"
    "file_1024=main_1024.bmp\r\n"
    "Size_MM = 1024\r\n"
    "position=7   // bottom\r\n"
    "ident=\r\n"
    "\r\n"
    "gauge00=A!A, 1, 2\r\n"
    "\r\n"
    "[WINDOW01]\r\n"
    "SIZE_MM=330,560\r\n"
    "WINDOW_POS=0.68, 0.00 ; top right\r\n"
    "VISIBLE=1\r\n"
    "VISIBLE=0\r\n"
    "gauge00=B!B, 1, 2\r\n"
    "[Window02]\r\n"
    "gauge00=C!C, 3, 4";

// Each row states its result as replacements of PANEL, so everything not named in the row must
// come out unchanged, line ends included. An empty list means the edit leaves the text exactly as
// it was.
TEST(WindowEdit, KeysSetAndClearedLineByLine) {
    struct row {
        const char* what;
        std::function<void(panel_document&)> edit;
        std::vector<std::pair<std::string, std::string>> expected;  // replacements of PANEL
    };
    using d_ = panel_document&;
    // Blanks around a given value are dropped while those in the file stay: " 640 " set on
    // "Size_MM = 1024" gives "Size_MM = 640". An added key takes its case from the keys around it,
    // which is why window 1 gets POSITION and window 0 gets zorder.
    const row rows[] = {
        {"a value replaced, the key's spelling and spacing kept",
         [](d_ d) { d.set_window_key(0, "size_mm", "800,600"); },
         {{"Size_MM = 1024\r\n", "Size_MM = 800,600\r\n"}}},
        {"the key named in any case",
         [](d_ d) { d.set_window_key(0, "SIZE_MM", " 640 "); },
         {{"Size_MM = 1024\r\n", "Size_MM = 640\r\n"}}},
        {"its comment kept",
         [](d_ d) { d.set_window_key(0, "position", "4"); },
         {{"position=7   // bottom\r\n", "position=4   // bottom\r\n"}}},
        {"an empty value filled",
         [](d_ d) { d.set_window_key(0, "ident", "MAIN_PANEL"); },
         {{"ident=\r\n", "ident=MAIN_PANEL\r\n"}}},
        {"a missing key after the window's last key, before its gauges",
         [](d_ d) { d.set_window_key(0, "zorder", "1"); },
         {{"ident=\r\n", "ident=\r\nzorder=1\r\n"}}},
        {"spelled in capitals like its window's keys",
         [](d_ d) { d.set_window_key(1, "window_size", "0.32,0.55"); },
         {{"VISIBLE=0\r\n", "VISIBLE=0\r\nWINDOW_SIZE=0.32,0.55\r\n"}}},
        {"a window of gauges alone: after its header, like another window's keys",
         [](d_ d) { d.set_window_key(2, "size_mm", "100,50"); },
         {{"[Window02]\r\n", "[Window02]\r\nsize_mm=100,50\r\n"}}},
        {"the first of two equal keys, which the reader uses",
         [](d_ d) { d.set_window_key(1, "visible", "0"); },
         {{"VISIBLE=1\r\n", "VISIBLE=0\r\n"}}},
        {"window_pos set, its comment kept",
         [](d_ d) { d.set_window_key(1, "window_pos", "0.5,0.25"); },
         {{"WINDOW_POS=0.68, 0.00 ; top right", "WINDOW_POS=0.5,0.25 ; top right"}}},
        {"an anchor set clears window_pos, which would prevail over it",
         [](d_ d) { d.set_window_key(1, "position", "2"); },
         {{"WINDOW_POS=0.68, 0.00 ; top right\r\n", ""}, {"VISIBLE=0\r\n", "VISIBLE=0\r\nPOSITION=2\r\n"}}},
        {"a background set clears file_1024, which a wide screen would show instead",
         [](d_ d) { d.set_window_key(0, "file", "other.bmp"); },
         {{"file=main.bmp\r\n", "file=other.bmp\r\n"}, {"file_1024=main_1024.bmp\r\n", ""}}},
        {"the background cleared: both go",
         [](d_ d) { d.clear_window_key(0, "file"); },
         {{"file=main.bmp\r\n", ""}, {"file_1024=main_1024.bmp\r\n", ""}}},
        {"a key cleared: every line of it goes",
         [](d_ d) { d.clear_window_key(1, "Visible"); },
         {{"VISIBLE=1\r\nVISIBLE=0\r\n", ""}}},
        {"a key the window lacks cleared: no change", [](d_ d) { d.clear_window_key(0, "zorder"); }, {}},
        {"the last line cleared: the file still ends without an end",
         [](d_ d) {
             // The second edit has to take back just what the first put in, so with no replacement
             // listed the text must equal PANEL again.
             d.set_window_key(2, "zorder", "5");
             d.clear_window_key(2, "zorder");
         },
         {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        panel_document d = document(PANEL);
        r.edit(d);
        EXPECT_EQ(d.text(), replaced(PANEL, r.expected));
        // Restoring has to bring back the bytes and empty the change list as well; a list that
        // outlived it would report edits no longer in the text.
        d.restore(PANEL);
        EXPECT_EQ(d.text(), PANEL);
        EXPECT_TRUE(d.changes().empty());
    }
    // A file whose last line is a window's key line: the new line comes after it, the end kept away.
    panel_document last = document("[Window00]\nsize_mm=5,5");
    // The old last line gets the line end it lacked and the new line gets none. Appending
    // "visible=0" without that step would run it into "size_mm=5,5" and spoil both keys.
    last.set_window_key(0, "visible", "0");
    EXPECT_EQ(last.text(), "[Window00]\nsize_mm=5,5\nvisible=0");
}

// Every value is held to what the reader reads for its key; a refused edit changes nothing.
TEST(WindowEdit, ValuesTheReaderWouldNotReadAreRefused) {
    // `message` is a fragment that must occur somewhere in the error's text, so the wording around
    // it may change freely. `kind` separates a key or value that is unacceptable in itself from a
    // window number the panel does not have.
    struct row {
        std::function<void(panel_document&)> edit;
        bench::panel_edit_error::kind kind;
        const char* message;
    };
    using d_ = panel_document&;
    using k = bench::panel_edit_error;
    // Several values sit just past a limit: position 9 where 8 is the last, a title of 257 bytes
    // where 256 are allowed, a width of 0. The not_found rows use well-formed arguments, so
    // nothing but the number 7 can be the reason. file_1024 is refused as a key of its own,
    // although an edit of file removes it.
    const row rows[] = {
        {[](d_ d) { d.set_window_key(0, "position", "9"); }, k::malformed,
         "position '9' cannot be read: expected 0 to 8"},
        {[](d_ d) { d.set_window_key(0, "visible", "yes"); }, k::malformed,
         "visible 'yes' cannot be read: expected 0 or 1"},
        {[](d_ d) { d.set_window_key(0, "size_mm", "0,600"); }, k::malformed,
         "expected WIDTH[,HEIGHT], whole numbers above 0"},
        {[](d_ d) { d.set_window_key(0, "size_mm", "2000000"); }, k::malformed, "is beyond the limit"},
        {[](d_ d) { d.set_window_key(0, "window_size", "0,1"); }, k::malformed, "fractions of the screen above 0"},
        {[](d_ d) { d.set_window_key(0, "window_pos", "0.5"); }, k::malformed,
         "expected X,Y as fractions of the screen"},
        {[](d_ d) { d.set_window_key(0, "zorder", "top"); }, k::malformed, "expected a whole number"},
        {[](d_ d) { d.set_window_key(0, "file", "..\\other\\x.bmp"); }, k::malformed,
         "not a name within the panel's folder"},
        {[](d_ d) { d.set_window_key(0, "file", "C:\\x.bmp"); }, k::malformed, "not a name within the panel's folder"},
        {[](d_ d) { d.set_window_key(0, "file", "/x.bmp"); }, k::malformed, "not a name within the panel's folder"},
        {[](d_ d) { d.set_window_key(0, "ident", "A;B"); }, k::malformed, "';' and '//' start a comment"},
        {[](d_ d) { d.set_window_key(0, "ident", "A // B"); }, k::malformed, "';' and '//' start a comment"},
        {[](d_ d) { d.set_window_key(0, "ident", "A\r\n[Window09]"); }, k::malformed,
         "a line end or another control character"},
        {[](d_ d) { d.set_window_key(0, "ident", "  "); }, k::malformed, "no value"},
        {[](d_ d) { d.set_window_key(0, "ident", std::string(300, 'x')); }, k::malformed, "longer than 256 bytes"},
        {[](d_ d) { d.set_window_key(0, "background_color", "1,2,3"); }, k::malformed,
         "'background_color' is not a window key an edit sets: use window_pos, window_size, size_mm, position, visible, ident, zorder or file"},
        {[](d_ d) { d.clear_window_key(0, "file_1024"); }, k::malformed, "is not a window key an edit sets"},
        {[](d_ d) { d.set_window_key(7, "ident", "X"); }, k::not_found, "the panel has no [Window07]"},
        {[](d_ d) { d.clear_window_key(7, "ident"); }, k::not_found, "the panel has no [Window07]"},
        {[](d_ d) { d.remove_window(7); }, k::not_found, "the panel has no [Window07]"},
        {[](d_ d) { d.add_window(" "); }, k::malformed, "empty: give the window a title"},
        {[](d_ d) { d.add_window("Radio\nStack"); }, k::malformed, "a line end or another control character"},
        {[](d_ d) { d.add_window(std::string(257, 't')); }, k::malformed, "longer than 256 bytes"},
    };
    for (const row& r : rows) {
        panel_document d = document(PANEL);
        try {
            // An edit that returns has accepted the value, which the next line reports. An
            // exception of another type is not caught here and fails the test as well.
            r.edit(d);
            ADD_FAILURE() << "edited: " << r.message;
        } catch (const bench::panel_edit_error& e) {
            EXPECT_EQ(e.what_kind, r.kind) << e.what();
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
        // Checked whether or not the edit threw: an edit that had altered some lines before it
        // found the value bad would show up here.
        EXPECT_EQ(d.text(), PANEL) << "nothing changed: " << r.message;
    }
}

TEST(WindowEdit, WindowsAddedAndRemovedWithTheirTitles) {
    // The layout puts each rule of adding and removing to the test. A title holds a ";", which in
    // a title is text and no comment; one comment stands inside a section and one after its last
    // key; and a [Vcockpit01] follows the last window, so a new window cannot simply go at the end
    // of the file.
    const std::string panel =
        "// panel\n"
        "[Window Titles]\n"
        "Window00=Main\n"
        "WINDOW01 = Radios; COM\n"
        "Window02=Engine\n"
        "\n"
        "[Window00]\n"
        "size_mm=100,100\n"
        "gauge00=A!A, 1, 2\n"
        "\n"
        "[WINDOW01]\n"
        "size_mm=50,50\n"
        "// radios\n"
        "gauge00=B!B, 1, 2\n"
        "// after the radios\n"
        "\n"
        "[Window02]\n"
        "size_mm=40,40\n"
        "gauge00=C!C, 1, 2\n"
        "\n"
        "[Vcockpit01]\n"
        "gauge00=D!D, 0, 0\n";
    // Unlike the rows for keys, each row brings its own starting text, since some cases need a
    // file without titles, without a last line end or without anything at all.
    struct row {
        const char* what;
        std::string text;
        std::function<void(panel_document&)> edit;
        std::string expected;
    };
    using d_ = panel_document&;
    // Removing window 1 takes "// radios", which stands before the section's last key, but leaves
    // "// after the radios". Numbering down changes the digits alone: WINDOW01 becomes WINDOW00 in
    // its own capitals, in the title and in the header. Where a second [Window01] follows the
    // removed one, that section now answers to the number, so the title stays and [Window02] keeps
    // its number.
    const row rows[] = {
        {"added after the last window, its title after the last title", panel,
         [](d_ d) { EXPECT_EQ(d.add_window(" Map "), 3); },
         replaced(panel, {{"Window02=Engine\n", "Window02=Engine\nWindow03=Map\n"},
                          {"gauge00=C!C, 1, 2\n", "gauge00=C!C, 1, 2\n\n[Window03]\n"}})},
        {"a title of ';' and blanks kept whole", panel, [](d_ d) { d.add_window("ADF; Map & GPS"); },
         replaced(panel, {{"Window02=Engine\n", "Window02=Engine\nWindow03=ADF; Map & GPS\n"},
                          {"gauge00=C!C, 1, 2\n", "gauge00=C!C, 1, 2\n\n[Window03]\n"}})},
        {"one in the middle: its section to its last key and its title go, the later ones numbered down", panel,
         [](d_ d) { d.remove_window(1); },
         replaced(panel, {{"WINDOW01 = Radios; COM\nWindow02=Engine\n", "Window01=Engine\n"},
                          {"[WINDOW01]\nsize_mm=50,50\n// radios\ngauge00=B!B, 1, 2\n", ""},
                          {"[Window02]\n", "[Window01]\n"}})},
        {"the main window: the next is the main one now", panel, [](d_ d) { d.remove_window(0); },
         replaced(panel, {{"Window00=Main\nWINDOW01 = Radios; COM\nWindow02=Engine\n",
                           "WINDOW00 = Radios; COM\nWindow01=Engine\n"},
                          {"[Window00]\nsize_mm=100,100\ngauge00=A!A, 1, 2\n\n", ""},
                          {"[WINDOW01]\n", "[WINDOW00]\n"},
                          {"[Window02]\n", "[Window01]\n"}})},
        {"the last window: one of the blank lines around it goes", panel, [](d_ d) { d.remove_window(2); },
         replaced(panel, {{"Window02=Engine\n", ""}, {"[Window02]\nsize_mm=40,40\ngauge00=C!C, 1, 2\n\n", ""}})},
        {"no [Window Titles]: it is made, before the first section", "[fltsim]\nx=1\n[Window00]\nsize_mm=5,5\n",
         [](d_ d) { d.add_window("Second"); },
         "[Window Titles]\nWindow01=Second\n\n[fltsim]\nx=1\n[Window00]\nsize_mm=5,5\n[Window01]\n"},
        {"a title the new number already has is given the title",
         "[Window Titles]\nWindow00=Main\nWindow01=Old\n[Window00]\n", [](d_ d) { d.add_window("New"); },
         "[Window Titles]\nWindow00=Main\nWindow01=New\n[Window00]\n[Window01]\n"},
        {"an empty file", "", [](d_ d) { EXPECT_EQ(d.add_window("Main"), 0); },
         "[Window Titles]\nWindow00=Main\n\n[Window00]\n"},
        {"CRLF and no end after the last line", "[Window Titles]\r\nWindow00=Main\r\n[Window00]\r\ngauge00=A!A, 1, 2",
         [](d_ d) { d.add_window("Two"); },
         "[Window Titles]\r\nWindow00=Main\r\nWindow01=Two\r\n[Window00]\r\ngauge00=A!A, 1, 2\r\n[Window01]"},
        {"the only window, and no end after it",
         "[Window Titles]\r\nWindow00=Main\r\n\r\n[Window00]\r\ngauge00=A!A, 1, 2", [](d_ d) { d.remove_window(0); },
         "[Window Titles]\r\n"},
        {"a later section of the same name takes the number: nothing is numbered down",
         "[Window Titles]\nWindow01=Radios\n[Window00]\na=1\n[Window01]\nb=1\n[Window01]\nc=1\n[Window02]\n",
         [](d_ d) { d.remove_window(1); },
         "[Window Titles]\nWindow01=Radios\n[Window00]\na=1\n[Window01]\nc=1\n[Window02]\n"},
        {"added, then removed: the bytes as they were", panel, [](d_ d) { d.remove_window(d.add_window("Passing")); },
         panel},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        panel_document d = document(r.text);
        // Some edits also check the number add_window returns: 3 after windows 0 to 2, and 0 in an
        // empty file.
        r.edit(d);
        EXPECT_EQ(d.text(), r.expected);
        d.restore(r.text);
        EXPECT_EQ(d.text(), r.text);
    }
}

// ---- Round trips over shipped and generated configurations ----

// What the reader makes of a window, its number and line aside; a title the reader made up
// from the number ("Window 3") is no title.
auto summary(const bench::panel_window& w) {
    // Unreadable gauge lines are compared too, after the readable ones, so an edit that lost or
    // altered a line the reader could not use is still noticed.
    std::vector<std::string> gauges;
    for (const auto& g : w.gauges) gauges.push_back(g.line_text);
    for (const auto& g : w.unreadable) gauges.push_back(g.line_text);
    // Without this, a window numbered down from 3 to 2 would change its made-up title from "Window
    // 3" to "Window 2" and count as altered, though no line of the file held either.
    std::string title = w.title == "Window " + std::to_string(w.number) ? "" : w.title;
    // An absent pair becomes -1,-1, which leaves plain doubles for the tuple to compare, exactly
    // and without tolerance.
    auto pair = [](const std::optional<bench::fraction_pair>& p) {
        return p ? std::pair{p->x, p->y} : std::pair{-1.0, -1.0};
    };
    // The order matters to a caller: the test of single keys takes the gauges out with
    // std::get<13>, counting from 0. A field put in before them moves that index.
    return std::tuple{title,
                      w.width,
                      w.height,
                      w.file,
                      w.file_1024,
                      w.position,
                      pair(w.window_pos),
                      pair(w.window_size),
                      w.size_ratio,
                      w.visible,
                      w.ident,
                      w.background_color,
                      w.zorder,
                      gauges};
}

std::vector<std::string> texts_to_edit() {
    std::vector<std::string> texts;
#if !defined(_WIN32)
    // These four come first in the list, so here "configuration 10" in a failure is seed 7, while
    // on Windows, where the list starts with the generated ones, it is seed 11.
    for (const char* name : {"resources/panel/default.cfg", "resources/panel/sample.cfg",
                             "resources/panel/twin/panel.cfg", "resources/release/panel/panel.cfg"}) {
        texts.push_back(scratch_files::read(fs::path(SOURCE_DIR) / name));
        // A text without windows would give the key test nothing to loop over, and the test of
        // added windows calls back() on the list of windows, which must not be empty.
        EXPECT_FALSE(texts.back().empty()) << name;
    }
#endif
    for (unsigned seed = 1; seed <= 120; ++seed) texts.push_back(generated_panels::config(seed));
    return texts;
}

// The change list tells exactly the lines that went and came, blank ones aside.
void expect_told(const panel_document& d, const std::string& before) {
    difference diff = difference_of(before, d.text());
    auto blank = [](const std::string& l) { return bench::trim_blanks(l).empty(); };
    std::erase_if(diff.removed, blank);
    std::erase_if(diff.added, blank);
    std::vector<std::string> removed, added;
    // A change may carry one side or both. A line replaced in place gives an entry to each list;
    // one that was purely removed or added gives an entry to one.
    for (const bench::line_change& c : d.changes()) {
        if (c.before) removed.push_back(*c.before);
        if (c.after) added.push_back(*c.after);
    }
    std::ranges::sort(removed);
    std::ranges::sort(added);
    // Renumbered and changed lines are told with both sides: those stand in both lists.
    std::vector<std::string> both;
    // Removing window 1 of 0 to 3 tells headers 01, 02 and 03 as gone and 01 and 02 as come, while
    // the counted difference is 03 alone. Cancelling 01 and 02 makes them agree. The intersection
    // needs both lists sorted, and keeps a repeated line as often as both lists hold it.
    std::ranges::set_intersection(removed, added, std::back_inserter(both));
    for (const std::string& l : both) {
        // Erasing through the iterator takes out one copy, not every equal line, so repeated lines
        // cancel one for one. The lists stay sorted for the comparison at the end.
        removed.erase(std::ranges::find(removed, l));
        added.erase(std::ranges::find(added, l));
    }
    std::ranges::sort(diff.removed);
    std::ranges::sort(diff.added);
    EXPECT_EQ(removed, diff.removed);
    EXPECT_EQ(added, diff.added);
}

// For every window of every configuration, each edit is made on a new document, read back,
// compared with the unedited configuration, cleared again and undone. No edit therefore builds on
// another, and a failure names the configuration, window and key.
TEST(WindowEdit, EveryKeyReadsBackAsWrittenChangingOnlyItsLines) {
    struct edit {
        const char* key;
        const char* value;
        std::function<bool(const bench::panel_window&)> reads;  // the reader's window holds the value
        std::function<bool(const bench::panel_window&)> cleared;
        // Rows that leave this out allow changes to the lines of their own key and no other.
        const char* prevails = "";  // a key the edit clears
    };
    // Keys are partly in mixed case, as an edit must find them in any case. size_mm comes with and
    // without a height, because a width alone must also drop a height the file had. position and
    // file check as well that the key they prevail over reads as absent.
    const edit edits[] = {
        {"window_pos", "0.25,0.5",
         [](const auto& w) { return w.window_pos && w.window_pos->x == 0.25 && w.window_pos->y == 0.5; },
         [](const auto& w) { return !w.window_pos; }},
        {"Window_Size", "0.3125, 0.4",
         [](const auto& w) { return w.window_size && w.window_size->x == 0.3125 && w.window_size->y == 0.4; },
         [](const auto& w) { return !w.window_size; }},
        {"size_mm", "640,480", [](const auto& w) { return w.width == 640 && w.height == 480; },
         [](const auto& w) { return !w.width; }},
        {"size_mm", "512", [](const auto& w) { return w.width == 512 && !w.height; },
         [](const auto& w) { return !w.width; }},
        {"position", "3", [](const auto& w) { return w.position == 3 && !w.window_pos; },
         [](const auto& w) { return !w.position; }, "window_pos"},
        {"visible", "0", [](const auto& w) { return !w.visible; }, [](const auto& w) { return w.visible; }},
        {"ident", "EDITED_PANEL", [](const auto& w) { return w.ident == "EDITED_PANEL"; },
         [](const auto& w) { return w.ident.empty(); }},
        {"zorder", "-2", [](const auto& w) { return w.zorder == -2; }, [](const auto& w) { return !w.zorder; }},
        {"FILE", "Sub Folder\\edited panel.bmp",
         [](const auto& w) { return w.file == "Sub Folder\\edited panel.bmp" && w.file_1024.empty(); },
         [](const auto& w) { return w.file.empty() && w.file_1024.empty(); }, "file_1024"},
    };
    int index = 0;
    for (const std::string& text : texts_to_edit()) {
        SCOPED_TRACE("configuration " + std::to_string(index++));
        const bench::panel_config base = bench::parse_panel_config(text, "my.cfg");
        for (const bench::panel_window& window : base.windows) {
            SCOPED_TRACE("window " + std::to_string(window.number));
            for (const edit& e : edits) {
                SCOPED_TRACE(std::string(e.key) + "=" + e.value);
                panel_document d = document(text);
                d.set_window_key(window.number, e.key, e.value);
                // Used only until the next edit. After the key is cleared, the window is looked up
                // again rather than read through this reference.
                const bench::panel_window& now = *d.config().window(window.number);
                EXPECT_TRUE(e.reads(now));
                // Fewer warnings are allowed: the new value may replace one the reader had warned
                // about.
                EXPECT_LE(d.config().warnings.size(), base.warnings.size()) << "no new warning";
                // The other windows as they were; this one as it was but for the key.
                for (const bench::panel_window& other : base.windows) {
                    if (other.number != window.number) {
                        EXPECT_EQ(summary(*d.config().window(other.number)), summary(other));
                    }
                }
                // The whole summary cannot be compared for this window, as the edited field
                // differs and so may the one it prevails over. Its other keys are covered by the
                // check of the removed lines below.
                EXPECT_EQ(std::get<13>(summary(now)), std::get<13>(summary(window))) << "its gauges kept";
                // At most its own line and the lines of the key it prevails over changed.
                difference diff = difference_of(text, d.text());
                // None is added when the file already held the very line the edit writes.
                EXPECT_LE(diff.added.size(), 1u);
                for (const std::string& line : diff.removed) {
                    // The text before "=" without blanks and in lower case, so "WINDOW_POS = 0.68"
                    // is taken as window_pos. In a line without "=" the whole line is the key,
                    // which then matches no edited key and fails the check.
                    std::string key =
                        bench::lower_ascii(bench::trim_blanks(std::string_view(line).substr(0, line.find('='))));
                    EXPECT_TRUE(key == bench::lower_ascii(e.key) || key == e.prevails) << line;
                }
                expect_told(d, text);

                // Cleared again: the key reads as absent, and only its lines went.
                std::string set = d.text();
                d.clear_window_key(window.number, e.key);
                EXPECT_TRUE(e.cleared(*d.config().window(window.number)));
                EXPECT_TRUE(difference_of(set, d.text()).added.empty());
                // Exactly one line holds because setting file has already removed file_1024. It
                // also means that no configuration used here may give one of these keys twice in a
                // window: clearing takes every such line, and the count would be 2.
                EXPECT_EQ(difference_of(set, d.text()).removed.size(), 1u);

                d.restore(text);
                EXPECT_EQ(d.text(), text) << "undone byte for byte";
                EXPECT_TRUE(d.changes().empty());
            }
        }
    }
}

TEST(WindowEdit, WindowsAddedAndRemovedReadBackAsTheyWere) {
    int index = 0;
    for (const std::string& text : texts_to_edit()) {
        SCOPED_TRACE("configuration " + std::to_string(index++));
        const bench::panel_config base = bench::parse_panel_config(text, "my.cfg");
        {
            panel_document d = document(text);
            int number = d.add_window("An added window; with a semicolon");
            // Relies on the last window listed having the highest number, as the new one is
            // numbered after it.
            EXPECT_EQ(number, base.windows.back().number + 1);
            ASSERT_EQ(d.config().windows.size(), base.windows.size() + 1);
            const bench::panel_window& added = d.config().windows.back();
            EXPECT_EQ(added.number, number);
            EXPECT_EQ(added.title, "An added window; with a semicolon");
            EXPECT_TRUE(added.gauges.empty());
            // The added window is last, so the old ones keep their indexes and can be compared
            // place by place.
            for (std::size_t i = 0; i < base.windows.size(); ++i)
                EXPECT_EQ(summary(d.config().windows[i]), summary(base.windows[i]));
            EXPECT_EQ(d.config().vcockpits.size(), base.vcockpits.size());
            difference diff = difference_of(text, d.text());
            // Adding must be pure insertion. A line end given to a last line that had none does
            // not show here, as the comparison ignores line ends.
            EXPECT_TRUE(diff.removed.empty());
            expect_told(d, text);
            // And edited like any other window.
            d.set_window_key(number, "size_mm", "300,200");
            d.set_window_key(number, "window_pos", "0.1,0.2");
            EXPECT_EQ(d.config().windows.back().width, 300);
            EXPECT_TRUE(d.config().windows.back().window_pos);
            // One restore takes back all three edits, the added window and its two keys, not just
            // the latest.
            d.restore(text);
            EXPECT_EQ(d.text(), text);
        }
        for (const bench::panel_window& window : base.windows) {
            SCOPED_TRACE("window " + std::to_string(window.number) + " removed");
            panel_document d = document(text);
            d.remove_window(window.number);
            // Has to stop the test when it fails, since the loop below indexes the edited list on
            // the strength of this size.
            ASSERT_EQ(d.config().windows.size(), base.windows.size() - 1);
            // The others as they were, those after it numbered one down.
            std::size_t k = 0;
            // `k` advances for the windows that stay and not for the removed one, which keeps both
            // lists in step. With 0 to 3 and window 1 removed, 0 stays 0, 2 is found as 1 and 3 as
            // 2. The summary leaves the number out, so it must match in full.
            for (const bench::panel_window& other : base.windows) {
                if (other.number == window.number) continue;
                const bench::panel_window& now = d.config().windows[k++];
                EXPECT_EQ(now.number, other.number < window.number ? other.number : other.number - 1);
                EXPECT_EQ(summary(now), summary(other));
            }
            EXPECT_EQ(d.config().vcockpits.size(), base.vcockpits.size());
            expect_told(d, text);
            d.restore(text);
            EXPECT_EQ(d.text(), text);
        }
    }
}

// Gauges removed one after another from every window: no gap is ever left, and the reader
// reads the same gauges, in the same order, on the same windows.
TEST(WindowEdit, GaugesRemovedLeaveNoGap) {
    int index = 0;
    for (const std::string& text : texts_to_edit()) {
        SCOPED_TRACE("configuration " + std::to_string(index++));
        const bench::panel_config base = bench::parse_panel_config(text, "my.cfg");
        // Counts the reader's warnings about gauge numbering by a piece of their wording. If that
        // message is reworded, this text has to follow, or both counts become 0 and the comparison
        // of them says nothing.
        auto gaps = [](const bench::panel_config& c) {
            return std::ranges::count_if(c.warnings, [](const bench::config_warning& w) {
                return w.message.find("number a window's gauges") != std::string::npos;
            });
        };
        for (const bench::panel_window& window : base.windows) {
            // front() below needs at least one gauge.
            if (window.gauges.empty()) continue;
            panel_document d = document(text);
            // Taking the first gauge is the widest case, because every other gauge of the window
            // then has to be numbered down.
            d.remove(window.number, window.gauges.front().key);
            const bench::panel_window& now = *d.config().window(window.number);
            ASSERT_EQ(now.gauges.size(), window.gauges.size() - 1);
            for (std::size_t i = 0; i < now.gauges.size(); ++i) {
                // With the first gauge gone, what is now at `i` was at `i + 1`, and its slot falls
                // by one: slots 0, 1, 2 become 0, 1 for the last two. The ASSERT on the size above
                // keeps `i + 1` within the old list.
                const auto& was = window.gauges[i + 1];
                EXPECT_EQ(now.gauges[i].slot, was.slot - 1);
                EXPECT_EQ(now.gauges[i].name(), was.name());
                EXPECT_EQ(std::tie(now.gauges[i].x, now.gauges[i].y, now.gauges[i].width, now.gauges[i].height),
                          std::tie(was.x, was.y, was.width, was.height));
            }
            // Compared with the count before the edit and not with 0, as a configuration may come
            // with such warnings already.
            EXPECT_LE(gaps(d.config()), gaps(base));
            expect_told(d, text);
            d.restore(text);
            EXPECT_EQ(d.text(), text);
        }
    }
}

TEST(WindowEdit, FractionsOfTheScreenAsTheFileHoldsThem) {
    // At least two decimals and at most five, with zeros after the second dropped: 0.5 gives 0.50,
    // 0.125 keeps its three, and 1/8192, about 0.000122, gives 0.00012. A negative value that
    // rounds to zero loses its sign, so -0.000001 is written 0.00.
    const std::pair<double, const char*> rows[] = {
        {0.68, "0.68"},   {0, "0.00"},         {0.5, "0.50"},           {0.125, "0.125"}, {1.0 / 3, "0.33333"},
        {-0.25, "-0.25"}, {-0.000001, "0.00"}, {1.0 / 8192, "0.00012"}, {12, "12.00"},
    };
    for (const auto& [value, text] : rows) EXPECT_EQ(bench::fraction_text(value), text) << value;
    EXPECT_EQ(bench::fraction_pair_text({0.68, 0}), "0.68,0.00");
    // A value that is not a number, or is far too large for a fraction of the screen, is refused
    // rather than written.
    EXPECT_THROW(bench::fraction_text(std::nan("")), bench::panel_edit_error);
    EXPECT_THROW(bench::fraction_text(1e7), bench::panel_edit_error);
    // Written and read back to the pixel on the largest screen.
    for (int px = 0; px <= 8192; px += 37) {
        panel_document d = document("[Window00]\nsize_mm=100\n");
        d.set_window_key(0, "window_pos", bench::fraction_pair_text({px / 8192.0, px / 8192.0}));
        EXPECT_EQ(std::llround(d.config().windows[0].window_pos->x * 8192), px);
    }
}

}  // namespace
