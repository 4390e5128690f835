// Token values as a user writes them, for every command: TOKEN=VALUE, where a decimal
// number (or nan, inf, -inf) sets the variable's floating-point view and 0x followed by
// up to eight hex digits its 32-bit word. A values file holds one a line; # starts a
// comment; blank lines, blanks around the token and the value, CRLF line ends and a
// UTF-8 byte-order mark are taken; a blank inside a token or a value is an error.
#pragma once

#include "bench/core/panel_system.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

inline constexpr std::size_t MAX_VALUES_FILE_BYTES = 1 << 20;

struct values_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct token_value {
    uint32_t token = 0;
    std::optional<uint32_t> word = {};  // set: the 32-bit word; else the number
    double number = 0;
};

// One TOKEN=VALUE. Throws values_error with what is wrong (without file or line).
token_value parse_token_value(std::string_view text);

// Throws values_error (or text_file_error) naming the file and the line.
std::vector<token_value> read_values_file(const std::filesystem::path& file);
std::vector<token_value> parse_values(std::string_view text, const std::string& where);

// Puts one value into the store as its entry wrote it: a word as the variable's 32-bit
// word (the high four bytes 0), else a number as its floating-point view.
void store_value(variable_store& store, const token_value& value);

}  // namespace bench
