// The one table of element-kind and cursor names: every kind and cursor the host declares
// has one name, no two alike, and the names the page's scripts match are the ones the
// bench sends them.
#include "bench/core/element_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(ElementNames, EveryKindAndCursorHasOneNameOfItsOwn) {
    std::set<std::string> names, keys, cursors;
    // Takes the kinds as consecutive up to ELEMENT_ICON; a kind declared after it needs this bound
    // moved, and the one in the listing below.
    for (int32_t kind = ELEMENT_STATIC_IMAGE; kind <= static_cast<int32_t>(ELEMENT_ICON); ++kind) {
        const bench::element_kind_names* k = bench::find_element_kind(kind);
        ASSERT_NE(k, nullptr) << "kind " << kind;
        EXPECT_EQ(k->kind, kind);
        EXPECT_STREQ(bench::element_kind_name(kind), k->name);
        EXPECT_STREQ(bench::element_kind_key(kind), k->key);
        names.insert(k->name);
        keys.insert(k->key);
    }
    // A set drops duplicates, so a size equal to the table's means that no name repeats and that
    // the table has no row outside the range walked.
    EXPECT_EQ(names.size(), bench::ELEMENT_KIND_NAMES.size());
    EXPECT_EQ(keys.size(), bench::ELEMENT_KIND_NAMES.size());
    for (int32_t cursor : {CURSOR_NONE, CURSOR_UP_ARROW, CURSOR_DOWN_ARROW, CURSOR_HAND})
        cursors.insert(bench::cursor_name(cursor));
    EXPECT_EQ(cursors.size(), 4u);
    // A single cursor missing from the table would still leave four distinct names, the fallback
    // being one of them, so the fallback is ruled out by itself.
    EXPECT_EQ(cursors.count("other"), 0u);

    struct unknown_case {
        int64_t value;
    };
    // The last two are the ends of the 32-bit range. The LL matters: 0x80000000 alone is unsigned
    // where int has 32 bits, and its negation would stay positive.
    for (unknown_case u : std::initializer_list<unknown_case>{{-1}, {5}, {0x7FFFFFFF}, {-0x80000000LL}}) {
        EXPECT_EQ(bench::find_element_kind(u.value), nullptr) << u.value;
        EXPECT_STREQ(bench::element_kind_name(u.value), "unknown kind") << u.value;
        EXPECT_STREQ(bench::element_kind_key(u.value), "other") << u.value;
    }
    for (int32_t cursor : {0, 3, 4, 6, -2}) EXPECT_STREQ(bench::cursor_name(cursor), "other") << cursor;

    std::string listed;
    for (int32_t kind = ELEMENT_STATIC_IMAGE; kind <= static_cast<int32_t>(ELEMENT_ICON); ++kind)
        listed += (listed.empty() ? "" : ", ") + std::to_string(kind) + " " + bench::element_kind_name(kind);
    EXPECT_EQ(bench::known_element_kinds(), listed);
}

#ifdef SOURCE_DIR
std::string page_script(const std::string& name) {
    // A file that cannot be opened gives an empty string, not an error, so the caller has to check
    // for it.
    std::ifstream in(std::string(SOURCE_DIR) + "/bench/web/page/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every literal a script compares `field` with, as in `e.kind === 'needle'`.
std::set<std::string> compared_with(const std::string& script, const std::string& field) {
    std::set<std::string> out;
    // The field goes in as a regular expression, so a dot in it must come escaped. The pattern
    // takes both === and !==, and the word boundary keeps cursor from matching the end of
    // mycursor. Spacing and quotes are fixed: cursor==='x' is passed over.
    std::regex compare("\\b" + field + " [!=]== '([^']*)'");
    for (auto m = std::sregex_iterator(script.begin(), script.end(), compare); m != std::sregex_iterator(); ++m)
        out.insert((*m)[1]);
    return out;
}

TEST(ElementNames, ThePageMatchesTheNamesTheBenchSends) {
    std::set<std::string> keys, cursors;
    for (const auto& k : bench::ELEMENT_KIND_NAMES) keys.insert(k.key);
    for (const auto& c : bench::CURSOR_NAMES) cursors.insert(c.name);

    std::string draw = page_script("draw.js"), screen = page_script("screen.js");
    ASSERT_FALSE(draw.empty()) << "draw.js not found under " << SOURCE_DIR;
    ASSERT_FALSE(screen.empty()) << "screen.js not found under " << SOURCE_DIR;
    std::set<std::string> kinds_matched = compared_with(draw, "e\\.kind");
    std::set<std::string> cursors_matched = compared_with(screen, "cursor");
    // With nothing matched, the loops below would pass without checking a single name.
    EXPECT_FALSE(kinds_matched.empty()) << "draw.js no longer matches element kinds as `e.kind === '...'`";
    EXPECT_FALSE(cursors_matched.empty()) << "screen.js no longer matches cursors as `cursor === '...'`";
    // Checked one way only: a name in the table that no script compares with is no failure.
    for (const std::string& k : kinds_matched)
        EXPECT_TRUE(keys.count(k)) << "draw.js matches kind '" << k << "', which the bench never sends";
    for (const std::string& c : cursors_matched)
        EXPECT_TRUE(cursors.count(c)) << "screen.js matches cursor '" << c << "', which the bench never sends";
}
#endif

}  // namespace
