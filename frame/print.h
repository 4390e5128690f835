// Numbers as the simulator's runtime prints and reads them. Every gauge text goes through
// here: the win32 build calls the Windows C runtime's own sprintf and atof (msvcrt.dll), the
// native build gives the same text for every double and the same number for every text the
// gauges read. The decimal point is '.' in both, whatever locale the host process has set.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes `value` into `text` with `format` and returns the number of characters written,
// the NUL not counted. The format holds exactly one "%f" conversion with its flags
// ('0', '-', '+', ' ', '#'), width and precision of at most two digits each ("%0.1f",
// "%05.0f"), and may have text around it ("%%" for a percent sign). Any other format
// writes an empty text and returns -1, in both builds.
// `text` must hold the longest result and its NUL: 330 bytes hold every double at the
// precisions and widths the gauges use, 411 and the format's own text every accepted format.
int print_number(char* text, const char* format, double value);

// The number at the start of `text`, as the runtime's atof reads it with '.' for the decimal
// point: digits with at most one '.', as the gauges write them from packed digits. Reading
// stops at the first other character; a text without digits reads 0. At most the first
// READ_CAPACITY - 1 characters are read.
inline constexpr int READ_CAPACITY = 32;
double read_number(const char* text);

// ---- Packed digits, written as text to be read back ----

// The four bits of `word` from bit `shift` up: one packed digit, 0 to 15.
constexpr int packed_digit(uint32_t word, int shift) { return static_cast<int>((word >> shift) & 0xF); }

// The longest text a format of "%d" digit groups writes: a packed digit is at most 15, two
// characters.
constexpr std::size_t longest_digit_text(const char* format) {
    std::size_t length = 0;
    for (const char* c = format; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] == 'd') {
            length += 2;
            ++c;
        } else {
            ++length;
        }
    }
    return length;
}
