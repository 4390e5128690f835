// Numbers as the simulator's runtime prints and reads them. Both builds accept the same
// formats; the win32 build then hands the conversion to msvcrt.dll's own sprintf, and the
// native build writes what that runtime writes: the exact decimal expansion of the double,
// rounded at the precision with exact ties away from zero, and NaN and infinity in the
// runtime's forms ("1.#QNAN", "-1.#IND", "1.#INF"), whose characters are rounded as if they
// were digits. The decimal point is always '.', whatever locale the host has set: msvcrt.dll
// writes and reads the locale's own (a comma for German, French or Spanish), so the win32
// build puts '.' back where the runtime wrote the locale's, and hands the runtime the locale's
// in place of the '.' it is to read. The native build never consults the locale.
#include "frame/print.h"

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <clocale>

// msvcrt.dll's exports themselves: MinGW's headers would route sprintf to MinGW's own
// printing. Every msvcrt.dll the simulator runs with has these three; the locale-taking
// variants (_sprintf_l, _atof_l) came only with later ones.
extern "C" int __cdecl runtime_sprintf(char* text, const char* format, ...) __asm__("_sprintf");
extern "C" double __cdecl runtime_atof(const char* text) __asm__("_atof");
extern "C" std::lconv* __cdecl runtime_localeconv() __asm__("_localeconv");
#else
#include <charconv>
#endif

namespace {

// The one "%f" conversion of a format, and where it stands in the format.
struct number_format {
    const char* conversion = nullptr;  // its '%'
    const char* rest = nullptr;        // the character after its 'f'
    bool left = false;                 // '-': padded on the right with blanks
    bool plus = false;                 // '+': a sign for positive values too
    bool blank = false;                // ' ': a blank where a positive value has no sign
    bool point = false;                // '#': the point even with no digit after it
    bool zeros = false;                // '0': padded with zeros after the sign
    int width = 0;
    int precision = 6;
};

// At most two digits; false when there are more.
bool read_count(const char*& p, int& count) {
    count = 0;
    for (int digits = 0; *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (digits == 2) return false;
        count = count * 10 + (*p - '0');
    }
    return true;
}

// Literal text, "%%" for a percent sign, and exactly one conversion
// "%[flags][width][.precision]f"; anything else is refused.
bool read_format(const char* format, number_format& f) {
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        if (f.conversion) return false;
        f.conversion = p++;
        for (;; ++p) {
            if (*p == '-') f.left = true;
            else if (*p == '+') f.plus = true;
            else if (*p == ' ') f.blank = true;
            else if (*p == '#') f.point = true;
            else if (*p == '0') f.zeros = true;
            else break;
        }
        if (!read_count(p, f.width)) return false;
        if (*p == '.' && !read_count(++p, f.precision)) return false;
        if (*p != 'f') return false;
        f.rest = p + 1;
    }
    return f.conversion != nullptr;
}

#if defined(_WIN32)

// The characters literal text between `from` and `to` prints as ("%%" is one).
int literal_length(const char* from, const char* to) {
    int length = 0;
    for (const char* p = from; p < to; ++p, ++length) {
        if (p[0] == '%') ++p;
    }
    return length;
}

// The runtime writes the whole part's digits (after any blanks, sign and zeros), then the
// decimal point as the host's locale has it, then the rest: the character after the whole
// part, when the runtime wrote one there, is that point, and it becomes '.'. A blank there
// is padding after a number without a point.
void restore_decimal_point(char* text, int written, const number_format& f, const char* format) {
    char* p = text + literal_length(format, f.conversion);
    char* end = text + written - literal_length(f.rest, f.rest + std::strlen(f.rest));
    while (p < end && (*p == ' ' || *p == '+' || *p == '-' || (*p >= '0' && *p <= '9'))) ++p;
    if (p < end && *p != ' ') *p = '.';
}

// The first character of the decimal point the runtime reads, '.' where the locale names none.
char locale_decimal_point() {
    const std::lconv* conventions = runtime_localeconv();
    if (!conventions || !conventions->decimal_point || conventions->decimal_point[0] == '\0') return '.';
    return conventions->decimal_point[0];
}

#endif

#if !defined(_WIN32)

constexpr int MAX_INTEGER_DIGITS = 309;  // the largest double
constexpr int MAX_PRECISION = 99;
constexpr int LIMBS = 34;  // 1074 fraction bits, the most a double has, in 32-bit limbs

// The digits of a magnitude, the point after `point` of them.
struct decimal {
    char digits[MAX_INTEGER_DIGITS + MAX_PRECISION + 1];
    int length = 0;
    int point = 0;
    void add(char c) { digits[length++] = c; }
};

void set_bits(uint32_t (&limbs)[LIMBS], uint64_t value, int shift) {
    for (int i = 0; i < 64; ++i) {
        if ((value >> i) & 1) limbs[(shift + i) / 32] |= 1u << ((shift + i) % 32);
    }
}

// The integer part, most significant digit first, at least one digit.
void add_integer_digits(decimal& d, uint64_t mantissa, int exponent) {
    uint32_t limbs[LIMBS] = {};
    if (exponent >= 0) set_bits(limbs, mantissa, exponent);
    else if (exponent > -64) set_bits(limbs, mantissa >> -exponent, 0);
    int used = LIMBS;
    while (used > 0 && limbs[used - 1] == 0) --used;

    char reversed[MAX_INTEGER_DIGITS + 9];
    int count = 0;
    while (used > 0) {  // nine digits at a time from the low end
        uint64_t remainder = 0;
        for (int i = used - 1; i >= 0; --i) {
            uint64_t current = (remainder << 32) | limbs[i];
            limbs[i] = static_cast<uint32_t>(current / 1000000000);
            remainder = current % 1000000000;
        }
        while (used > 0 && limbs[used - 1] == 0) --used;
        for (int j = 0; j < 9 && (used > 0 || remainder > 0); ++j, remainder /= 10) {
            reversed[count++] = static_cast<char>('0' + remainder % 10);
        }
    }
    if (count == 0) reversed[count++] = '0';
    while (count > 0) d.add(reversed[--count]);
    d.point = d.length;
}

// `count` fraction digits, exact: the fraction times ten, again and again.
void add_fraction_digits(decimal& d, uint64_t mantissa, int exponent, int count) {
    uint32_t limbs[LIMBS] = {};
    int bits = exponent < 0 ? -exponent : 0;
    int used = (bits + 31) / 32;  // the fraction as a number of `used` limbs over 2^(32 × used)
    if (bits > 0) set_bits(limbs, bits >= 64 ? mantissa : mantissa & ((uint64_t{1} << bits) - 1), 32 * used - bits);
    for (int n = 0; n < count; ++n) {
        uint64_t carry = 0;
        for (int i = 0; i < used; ++i) {
            uint64_t current = uint64_t{limbs[i]} * 10 + carry;
            limbs[i] = static_cast<uint32_t>(current);
            carry = current >> 32;
        }
        d.add(static_cast<char>('0' + carry));
    }
}

// The runtime's text for NaN and infinity stands where the digits would: "1" before the
// point, the rest after it, then zeros.
void add_non_finite(decimal& d, const char* after_point, int count) {
    d.add('1');
    d.point = 1;
    for (int n = 0; n < count; ++n) d.add(*after_point ? *after_point++ : '0');
}

// Drops the last character, rounding up when it is '5' or above (so an exact tie goes away
// from zero); a character other than '9' goes up by one, so "#" becomes "$" as in the runtime.
void round_off_last(decimal& d) {
    bool up = d.digits[--d.length] >= '5';
    for (int i = d.length - 1; up && i >= 0; --i) {
        up = d.digits[i] == '9';
        d.digits[i] = up ? '0' : static_cast<char>(d.digits[i] + 1);
    }
    if (up) {  // all nines: now all zeros, with a one in front
        d.digits[0] = '1';
        d.add('0');
        ++d.point;
    }
}

char* copy_literal(char* out, const char* from, const char* to) {
    for (const char* p = from; p < to; ++p) {
        *out++ = *p;
        if (p[0] == '%') ++p;  // "%%"
    }
    return out;
}

char* copy(char* out, const char* from, int count) {
    std::memcpy(out, from, count);
    return out + count;
}

char* fill(char* out, char c, int count) {
    for (int i = 0; i < count; ++i) *out++ = c;
    return out;
}

int write_number(char* text, const number_format& f, const char* format, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    const bool finite = biased != 0x7FF;

    decimal d;
    if (!finite) {
        add_non_finite(d, mantissa == 0 ? "#INF" : negative ? "#IND" : "#QNAN", f.precision + 1);
    } else {
        int exponent = biased == 0 ? -1074 : biased - 1075;
        if (biased != 0) mantissa |= uint64_t{1} << 52;
        add_integer_digits(d, mantissa, exponent);
        add_fraction_digits(d, mantissa, exponent, f.precision + 1);
    }
    round_off_last(d);

    const char sign = negative ? '-' : f.plus ? '+' : f.blank ? ' ' : '\0';
    const bool show_point = f.precision > 0 || (f.point && finite);
    const int length = (sign ? 1 : 0) + d.length + (show_point ? 1 : 0);
    const int padding = f.width > length ? f.width - length : 0;

    char* out = copy_literal(text, format, f.conversion);
    if (!f.left && !f.zeros) out = fill(out, ' ', padding);
    if (sign) *out++ = sign;
    if (!f.left && f.zeros) out = fill(out, '0', padding);
    out = copy(out, d.digits, d.point);
    if (show_point) *out++ = '.';
    out = copy(out, d.digits + d.point, d.length - d.point);
    if (f.left) out = fill(out, ' ', padding);
    out = copy_literal(out, f.rest, f.rest + std::strlen(f.rest));
    *out = '\0';
    return static_cast<int>(out - text);
}

#endif

}  // namespace

int print_number(char* text, const char* format, double value) {
    number_format f;
    if (!read_format(format, f)) {
        text[0] = '\0';
        return -1;
    }
#if defined(_WIN32)
    int written = runtime_sprintf(text, format, value);
    if (written > 0) restore_decimal_point(text, written, f, format);
    return written;
#else
    return write_number(text, f, format, value);
#endif
}

double read_number(const char* text) {
#if defined(_WIN32)
    char local[READ_CAPACITY];
    const char point = locale_decimal_point();
    std::size_t i = 0;
    for (bool point_seen = false; text[i] != '\0' && i + 1 < sizeof local; ++i) {
        local[i] = text[i] == '.' && !point_seen ? point : text[i];
        point_seen = point_seen || text[i] == '.';
    }
    local[i] = '\0';
    return runtime_atof(local);
#else
    double value = 0.0;
    std::from_chars(text, text + strnlen(text, READ_CAPACITY - 1), value);
    return value;
#endif
}
