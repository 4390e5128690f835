/*
 * Turns TOKEN=VALUE text into token_value entries and puts them into a variable store.
 * read_values_file gets the text, parse_values cuts it into lines, and parse_token_value judges
 * one entry without knowing where it stands; its errors gain the file and line on the way back up.
 * Parsing stops at the first bad line, so a caller gets the whole list or an exception. Nothing
 * reaches the store until store_value is called for an entry.
 */
#include "bench/core/values_file.h"

#include "bench/core/text.h"
#include "bench/core/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace bench {
namespace {

bool has_blank(std::string_view s) { return std::ranges::any_of(s, is_blank); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

token_value parse_token_value(std::string_view raw) {
    auto equals = raw.find('=');
    if (equals == std::string_view::npos)
        throw values_error("malformed variable " + excerpt(raw) + ": expected TOKEN=VALUE");
    std::string_view token = trim_blanks(raw.substr(0, equals)), value = trim_blanks(raw.substr(equals + 1));
    if (has_blank(token)) throw values_error("malformed token id " + excerpt(token) + ": a blank inside it");
    if (token.starts_with("-")) throw values_error("malformed token id " + excerpt(token) + ": ids are not negative");
    if (token.empty() || !std::ranges::all_of(token, is_digit)) {
        throw values_error("malformed token id " + excerpt(token) + ": expected a whole number");
    }
    // Leading zeros are dropped so that the length test counts only digits that matter:
    // "00000000038" is 38. For "000" nothing is left, which strtoull reads as 0.
    std::string_view digits = token.substr(std::min(token.find_first_not_of('0'), token.size()));
    // Ten digits fit an unsigned long long, so the comparison is exact: 4294967295 passes and
    // 4294967296 does not. Longer ids are refused by length, before any conversion.
    if (digits.size() > 10 || std::strtoull(std::string(digits).c_str(), nullptr, 10) > UINT32_MAX) {
        throw values_error("token id " + std::string(token.substr(0, 80)) +
                           " is out of range: it must be 0 to 4294967295");
    }
    token_value v{.token = static_cast<uint32_t>(std::strtoull(std::string(token).c_str(), nullptr, 10))};
    if (has_blank(value)) throw values_error("malformed value " + excerpt(value) + ": a blank inside it");
    if (value.starts_with("0x") || value.starts_with("0X")) {
        // "0x1200" becomes the word 4608 and `number` stays 0. An entry that starts with 0x never
        // falls through to the number reading below.
        v.word = parse_hex_word(value);
        if (!v.word) throw values_error("malformed value " + excerpt(value) + ": a 32-bit word is " + HEX_WORD_FORM);
        return v;
    }
    std::string text(value);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this value's. A tiny result that is not zero is kept even if ERANGE
    // is set.
    errno = 0;
    v.number = std::strtod(text.c_str(), &end);
    // strtod also reads hex floats and "0x": those are words above, or not values at all.
    if (text.empty() || *end != '\0' || text.find_first_of("xX") != std::string::npos) {
        throw values_error("malformed value " + excerpt(value) + ": expected a number");
    }
    // Written as a number but beyond a double's range: refused rather than turned into
    // infinity or zero. nan, inf and -inf are taken as written.
    if (errno == ERANGE && (std::isinf(v.number) || v.number == 0.0)) {
        throw values_error("value " + std::string(value.substr(0, 80)) + (value.size() > 80 ? "..." : "") +
                           " is out of range: a double holds about 1e-308 to 1.8e308 either side of 0");
    }
    return v;
}

std::vector<token_value> parse_values(std::string_view text, const std::string& where) {
    check_text(text, where);
    // Left in, the mark would become part of the first token id, which would then fail as not a
    // whole number.
    skip_byte_order_mark(text);
    std::vector<token_value> values;
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        // A last line without '\n' ends at the text's size; `start` then lies past it and the loop
        // stops.
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // The comment is cut before trimming, so "38=1 # note" leaves "38=1" without the blank.
        // Skipped lines have already been counted, which keeps the numbers in messages right.
        line = trim_blanks(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        try {
            values.push_back(parse_token_value(line));
        } catch (const values_error& e) {
            throw values_error(where + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    return values;
}

std::vector<token_value> read_values_file(const std::filesystem::path& file) {
    // A refusal by the file reader or by check_text is rethrown as values_error, so callers of
    // this function have one type to catch for both kinds.
    try {
        std::string text = read_text_file(file, "values file", MAX_VALUES_FILE_BYTES);
        return parse_values(text, file.string());
    } catch (const text_file_error& e) {
        throw values_error(e.what());
    }
}

void store_value(variable_store& store, const token_value& value) {
    // Tests whether a word is present, not its value: 38=0x0 still goes to set_word.
    if (value.word) store.set_word(value.token, *value.word);
    else store.set_number(value.token, value.number);
}

}  // namespace bench
