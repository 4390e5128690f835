// A values entry as the bench reads and stores it: the one form of a 32-bit word as text,
// read alike by a values file, a request and (through its requests) the page (0x, then one to
// eight hex digits, nothing else), and the one way an entry goes into the store.
#include "bench/core/text.h"
#include "bench/core/values_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

// The word the digits write, digit by digit, or nullopt: the form as the message states it.
std::optional<uint32_t> word_by_the_rule(const std::string& text) {
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    uint64_t word = 0;
    for (char c : text.substr(2)) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return std::nullopt;
        word = word * 16 + static_cast<uint64_t>(digit);
    }
    return static_cast<uint32_t>(word);
}

TEST(HexWord, OneFormReadAlikeByTheParserAndAValuesFile) {
    const char* cases[] = {"0x1200", "0X1200", "0xffffffff", "0xFFFFFFFF",  "0x0",   "0x00000000", "0xAbC",  // taken
                           "0x",     "1200",   "x12",        "0x123456789", "0x+12", "0x-1",       "0x 12",
                           "0x12 ",  " 0x12",  "0x12g",      "0xz",         "0x1.5", "0x1p3",      "00x12",
                           "",       "0x12\r"};  // refused
    for (const char* text : cases) {
        std::optional<uint32_t> expected = word_by_the_rule(text);
        EXPECT_EQ(bench::parse_hex_word(text), expected) << "'" << text << "'";
        // A values file reads the same word, or refuses a value that starts as one, saying
        // the form (blanks are the values file's own rule, apart from this one).
        std::string value(text);
        if (value.find_first_of(" \r") != std::string::npos) continue;
        std::string line = "38=" + value;
        if (expected) {
            EXPECT_EQ(bench::parse_token_value(line).word, expected) << line;
        } else if (value.starts_with("0x") || value.starts_with("0X")) {
            try {
                bench::parse_token_value(line);
                ADD_FAILURE() << line << " was taken";
            } catch (const bench::values_error& e) {
                EXPECT_NE(std::string(e.what()).find(bench::HEX_WORD_FORM), std::string::npos) << e.what();
            }
        }
    }
}

// A values entry goes into the store as it is written, over whatever the variable held: a
// word as the low four bytes with the high four 0, a number as the double's eight bytes.
TEST(ValuesEntry, GoesIntoTheStoreAsWritten) {
    const char* lines[] = {"38=0x1200", "38=0XFFFFFFFF", "38=0x0", "38=1.5", "38=-0", "38=4660", "38=inf"};
    for (const char* line : lines) {
        bench::variable_store store;
        store.set_number(38, -123.25);  // every byte set, the high four too
        bench::token_value v = bench::parse_token_value(line);
        bench::store_value(store, v);
        var_value held = store.value(38);
        uint64_t expected = 0;
        if (v.word) {
            expected = *v.word;
        } else {
            std::memcpy(&expected, &v.number, sizeof expected);
        }
        uint64_t bytes = 0;
        static_assert(sizeof held == sizeof bytes);
        std::memcpy(&bytes, &held, sizeof bytes);
        EXPECT_EQ(bytes, expected) << line;
    }
}

}  // namespace
