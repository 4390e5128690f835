// Small text helpers the bench's messages share.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace bench {

inline std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// How the bench writes a 32-bit word as text, in a values file (38=0x1200) and in a
// request ({"word": "0x1200"}); HEX_WORD_FORM says it in a message.
inline constexpr const char* HEX_WORD_FORM = "0x followed by up to 8 hex digits";

// The word `text` writes in that form, nothing before or after it; nullopt for any other text.
inline std::optional<uint32_t> parse_hex_word(std::string_view text) {
    if (!text.starts_with("0x") && !text.starts_with("0X")) return std::nullopt;
    std::string_view digits = text.substr(2);
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    for (char c : digits) {
        bool hex_digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex_digit) return std::nullopt;
    }
    uint32_t word = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), word, 16);
    return word;
}

}  // namespace bench
