// The layout versions kept for undo and redo: the last versions within their count and
// their bytes of text, the newest always; a text that did not change kept once. Native
// only: the preview is.
#if !defined(_WIN32)

#include "bench/web/edit_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bench::web::edit_history;

// The versions from 1 to `last` that the history still has.
std::vector<uint64_t> kept(const edit_history& h, uint64_t last) {
    // Asks for each number in turn, as find gives null for a version that is gone; the ascending
    // result can be compared whole with a row's list.
    std::vector<uint64_t> out;
    for (uint64_t v = 1; v <= last; ++v) {
        if (h.find(v)) out.push_back(v);
    }
    return out;
}

TEST(EditHistory, KeepsTheLastVersionsWithinTheirCountAndBytes) {
    struct row {
        const char* what;
        std::size_t versions, bytes;
        std::vector<std::string> texts;  // versions 1, 2, ...
        std::vector<uint64_t> kept;
        std::size_t kept_bytes;
    };
    const std::string k(1000, 'k');
    // Past the bytes: 1 + 2 + 3 = 6 is over 5, so version 1 goes, and the 5 left, equal to the
    // limit, stay. With a shared text, version 2 still holds abc after version 1 goes, so 3 + 1 =
    // 4 bytes remain. Equal texts apart cost 3 + 1 + 3 = 7, as only neighbours share.
    const row rows[] = {
        {"within both", 5, 10000, {"a", "bb", "ccc"}, {1, 2, 3}, 6},
        {"past the count", 2, 10000, {"a", "bb", "ccc"}, {2, 3}, 5},
        {"past the bytes", 5, 5, {"a", "bb", "ccc"}, {2, 3}, 5},
        {"the newest however large", 5, 10, {"a", k}, {2}, 1000},
        {"equal texts in a row kept once", 5, 10000, {"abc", "abc", "abc", "d"}, {1, 2, 3, 4}, 4},
        {"a shared text counted until its last version goes", 2, 10000, {"abc", "abc", "d"}, {2, 3}, 4},
        {"equal texts apart kept each", 5, 10000, {"abc", "d", "abc"}, {1, 2, 3}, 7},
        {"a count of 0 keeps the newest", 0, 10000, {"a", "bb"}, {2}, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        edit_history h(r.versions, r.bytes);
        for (std::size_t i = 0; i < r.texts.size(); ++i) h.remember(i + 1, r.texts[i]);
        EXPECT_EQ(kept(h, r.texts.size()), r.kept);
        EXPECT_EQ(h.bytes(), r.kept_bytes);
        for (uint64_t v : r.kept) EXPECT_EQ(*h.find(v), r.texts[v - 1]) << "version " << v;
    }
}

TEST(EditHistory, AVersionNeverRememberedIsNotFound) {
    edit_history h;
    EXPECT_EQ(h.find(1), nullptr);
    h.remember(3, "x");
    h.remember(7, "y");
    EXPECT_EQ(h.find(4), nullptr) << "versions in between were never remembered";
    EXPECT_EQ(*h.find(7), "y");
}

TEST(EditHistory, TheLimitsServedAreFiveHundredVersionsAndSixtyFourMebibytes) {
    edit_history h;
    const std::string text(bench::web::HISTORY_BYTES / 100, 'x');
    // The last digit alternates so that no two neighbours are equal and share their bytes. A
    // hundred such texts exceed HISTORY_BYTES, because the division loses at most 99 bytes and the
    // digits add 100.
    for (uint64_t v = 1; v <= 100; ++v) h.remember(v, text + std::to_string(v % 2));
    EXPECT_EQ(h.versions(), 99u) << "a hundredth of the bytes each, plus a digit: 99 fit";
    // Both ends are included, so this adds HISTORY_VERSIONS + 1 short texts: one too many, which
    // pushes out 101 and leaves 102 the oldest.
    for (uint64_t v = 101; v <= 101 + bench::web::HISTORY_VERSIONS; ++v) h.remember(v, std::to_string(v % 2));
    EXPECT_EQ(h.versions(), bench::web::HISTORY_VERSIONS);
    EXPECT_EQ(h.find(101), nullptr);
    EXPECT_TRUE(h.find(102));
}

}  // namespace

#endif
