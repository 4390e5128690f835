// Small text helpers the bench's messages share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace bench {

inline std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace bench
