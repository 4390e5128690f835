// Unsigned numbers stored lowest byte first, as the modules' PE headers and resources, their
// bitmaps and the preview's pictures on the wire store them. The caller has checked that the
// bytes are there.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace bench::little_endian {

template <std::unsigned_integral T>
constexpr T read(const uint8_t* at) {
    T value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>(value << 8 | at[i]);
    return value;
}

template <std::unsigned_integral T>
constexpr void write(uint8_t* at, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr uint16_t u16(const uint8_t* at) { return read<uint16_t>(at); }
constexpr uint32_t u32(const uint8_t* at) { return read<uint32_t>(at); }

}  // namespace bench::little_endian
