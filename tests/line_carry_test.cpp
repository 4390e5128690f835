// A configuration's lines followed across an edit, as the live panel follows its gauges:
// each line of the text before is found in the text after by what it holds but its digits
// and blanks, so a gauge moved, renumbered or in a window numbered down is the same line,
// and a line removed is none.
#include "bench/core/panel_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CarriedLines, EachLineIsFoundAgainByWhatItHoldsButItsNumbers) {
    struct row {
        const char* what;
        std::string before, after;
        std::vector<int> carried;  // for lines 1, 2, ... of `before`
    };
    const std::string head = "[Window00]\r\nsize_mm=640,480\r\n";
    // clang-format off
    const row rows[] = {
        {"no change", head + "gauge00=A!A, 1, 2\r\n", head + "gauge00=A!A, 1, 2\r\n", {1, 2, 3}},
        {"a gauge moved, its columns spaced anew", head + "gauge00=A!A,  1,  2\r\ngauge01=B!B, 3, 4\r\n",
         head + "gauge00=A!A, 120,  2\r\ngauge01=B!B, 3, 4\r\n", {1, 2, 3, 4}},
        {"a gauge removed, the later ones numbered down",
         head + "gauge00=A!A, 1, 1\r\ngauge01=B!B, 2, 2\r\ngauge02=C!C, 3, 3\r\ngauge03=D!D, 4, 4\r\n",
         head + "gauge00=A!A, 1, 1\r\ngauge01=C!C, 3, 3\r\ngauge02=D!D, 4, 4\r\n", {1, 2, 3, 0, 4, 5}},
        {"a gauge added", head + "gauge00=A!A, 1, 1\r\n// end\r\n", head + "gauge00=A!A, 1, 1\r\ngauge01=B!B, 2, 2\r\n// end\r\n",
         {1, 2, 3, 5}},
        {"a window removed, the later one numbered down, in its title too",
         "[Window Titles]\nWindow00=Main\nWindow01=Radios\nWindow02=Engine\n[Window00]\ngauge00=A!A, 1, 1\n"
         "[Window01]\ngauge00=B!B, 1, 1\n[Window02]\ngauge00=C!C, 1, 1\n",
         "[Window Titles]\nWindow00=Main\nWindow01=Engine\n[Window00]\ngauge00=A!A, 1, 1\n[Window01]\ngauge00=C!C, 1, 1\n",
         {1, 2, 0, 3, 4, 5, 0, 0, 6, 7}},
        {"two equal lines, one removed: the first stays the first", head + "gauge00=A!A, 1, 1\r\ngauge01=A!A, 1, 1\r\ngauge02=B!B, 1, 1\r\n",
         head + "gauge00=A!A, 1, 1\r\ngauge01=B!B, 1, 1\r\n", {1, 2, 3, 0, 4}},
        {"a line rewritten beyond its numbers is none", head + "gauge00=A!A, 1, 1\r\n", head + "gauge00=A!A, 1, 1, 90, 90\r\n", {1, 2, 0}},
        {"two edits apart, an undo of both", head + "gauge00=A!A, 1, 1\r\n;x\r\ngauge01=B!B, 2, 2\r\n;y\r\ngauge02=C!C, 3, 3\r\n",
         head + "gauge00=B!B, 2, 2\r\n;y\r\ngauge01=C!C, 3, 3\r\ngauge02=E!E, 5, 5\r\n", {1, 2, 0, 0, 3, 4, 5}},
        {"a byte-order mark and an end without a line end", "\xEF\xBB\xBF" + head + "gauge00=A!A, 1, 1",
         "\xEF\xBB\xBF" + head + "gauge00=A!A, 7, 1", {1, 2, 3}},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<int> expected = {0};
        expected.insert(expected.end(), r.carried.begin(), r.carried.end());
        EXPECT_EQ(bench::carried_lines(r.before, r.after), expected);
    }
}

}  // namespace
