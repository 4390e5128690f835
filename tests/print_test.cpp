// The frame's printing routine, as every gauge text is written: the Windows runtime's
// sprintf in the win32 build, our own rendering of its rules natively. One table of cases
// and one sweep against the rounding rule run in both builds and must give the same text.
#include "frame/print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "resource_files.h"

#include <windows.h>
#endif

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();  // sign bit clear
constexpr double PLUS_INFINITY = std::numeric_limits<double>::infinity();
constexpr double DOUBLE_MAX = std::numeric_limits<double>::max();
constexpr double DOUBLE_TRUE_MIN = std::numeric_limits<double>::denorm_min();
const std::string DOUBLE_MAX_DIGITS =
    "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687"
    "81715404589535143824642343213268894641827684675467035375169860499105765512820762454900903893289440"
    "75868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404"
    "026184124858368";

double from_bits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct printed {
    std::string text;
    int returned;
};

printed print(const char* format, double value) {
    std::vector<char> text(2048, '\x7F');
    int returned = print_number(text.data(), format, value);
    return {text.data(), returned};
}

struct print_case {
    const char* format;
    double value;
    std::string expected;
};

// Exact ties go away from zero; everything else to the nearest, from the exact value of
// the double (0.1 is 0.1000000000000000055511151231257827021181583404541015625).
const print_case CASES[] = {
    // Ties at each precision, and negative ties.
    {"%0.0f", 0.5, "1"},
    {"%0.0f", 1.5, "2"},
    {"%0.0f", 2.5, "3"},
    {"%0.0f", -0.5, "-1"},
    {"%0.0f", -2.5, "-3"},
    {"%0.1f", 0.25, "0.3"},
    {"%0.1f", 2.75, "2.8"},
    {"%0.1f", -0.25, "-0.3"},
    {"%0.2f", 0.125, "0.13"},
    {"%0.2f", 123.125, "123.13"},
    {"%0.2f", -0.375, "-0.38"},
    {"%05.0f", 2.5, "00003"},
    {"%05.0f", -0.5, "-0001"},
    {"%04.0f", -0.5, "-001"},
    {"%04.0f", 0.5, "0001"},
    {"%03.0f", 9.5, "010"},
    {"%03.0f", -9.5, "-10"},
    {"%03.0f", 359.5, "360"},
    {"%.54f", 0.1, "0.100000000000000005551115123125782702118158340454101563"},
    {"%.9f", 0.0009765625, "0.000976563"},
    // Not ties: the double lies above or below the decimal that was written.
    {"%0.1f", 2.35, "2.4"},
    {"%0.2f", 447.065, "447.06"},
    {"%0.2f", 2.675, "2.67"},
    {"%0.2f", 1.005, "1.00"},
    {"%0.1f", 0.05, "0.1"},
    {"%0.1f", 0.35, "0.3"},
    {"%0.1f", 0.45, "0.5"},
    {"%0.0f", 0.49999999999999994, "0"},
    {"%0.0f", 1.4999999999999998, "1"},
    {"%0.2f", -0.015, "-0.01"},
    // A carry through every digit adds one in front.
    {"%0.0f", 999.5, "1000"},
    {"%0.2f", 9.9951, "10.00"},
    {"%0.2f", 9.995, "9.99"},
    {"%05.0f", 99999.5, "100000"},
    {"%0.1f", -99.96, "-100.0"},
    // Zero, negative zero and negatives that round to zero keep their sign.
    {"%0.0f", 0.0, "0"},
    {"%0.0f", -0.0, "-0"},
    {"%0.2f", -0.0, "-0.00"},
    {"%04.0f", -0.0, "-000"},
    {"%05.0f", -0.4, "-0000"},
    {"%03.0f", -1e-300, "-00"},
    {"%0.1f", -0.04, "-0.0"},
    {"%0.2f", -DOUBLE_TRUE_MIN, "-0.00"},
    {"%0.2f", DOUBLE_TRUE_MIN, "0.00"},
    // Not a number and infinity: "1.#QNAN", "-1.#IND" (a NaN with its sign bit set),
    // "1.#INF" and "-1.#INF", the characters after the point rounded as digits are.
    {"%0.0f", NOT_A_NUMBER, "1"},
    {"%0.0f", -NOT_A_NUMBER, "-1"},
    {"%0.0f", PLUS_INFINITY, "1"},
    {"%0.0f", -PLUS_INFINITY, "-1"},
    {"%0.1f", NOT_A_NUMBER, "1.$"},
    {"%0.1f", -NOT_A_NUMBER, "-1.$"},
    {"%0.1f", PLUS_INFINITY, "1.$"},
    {"%0.1f", -PLUS_INFINITY, "-1.$"},
    {"%0.2f", NOT_A_NUMBER, "1.#R"},
    {"%0.2f", -NOT_A_NUMBER, "-1.#J"},
    {"%0.2f", PLUS_INFINITY, "1.#J"},
    {"%0.2f", -PLUS_INFINITY, "-1.#J"},
    {"%05.0f", NOT_A_NUMBER, "00001"},
    {"%05.0f", -NOT_A_NUMBER, "-0001"},
    {"%05.0f", PLUS_INFINITY, "00001"},
    {"%05.0f", -PLUS_INFINITY, "-0001"},
    {"%04.0f", NOT_A_NUMBER, "0001"},
    {"%04.0f", -PLUS_INFINITY, "-001"},
    {"%03.0f", PLUS_INFINITY, "001"},
    {"%03.0f", -NOT_A_NUMBER, "-01"},
    {"%.3f", NOT_A_NUMBER, "1.#QO"},
    {"%.3f", -NOT_A_NUMBER, "-1.#IO"},
    {"%.4f", NOT_A_NUMBER, "1.#QNB"},
    {"%.4f", -NOT_A_NUMBER, "-1.#IND"},
    {"%.4f", -PLUS_INFINITY, "-1.#INF"},
    {"%f", NOT_A_NUMBER, "1.#QNAN0"},
    {"%f", -NOT_A_NUMBER, "-1.#IND00"},
    {"%f", PLUS_INFINITY, "1.#INF00"},
    {"%0.2f", from_bits(0x7FF0000000000001), "1.#R"},  // any NaN with its sign bit clear
    {"%0.2f", from_bits(0xFFFFFFFFFFFFFFFF), "-1.#J"},
    {"%08.3f", -NOT_A_NUMBER, "-001.#IO"},
    {"%8.2f", NOT_A_NUMBER, "    1.#R"},
    {"%-8.2f|", -PLUS_INFINITY, "-1.#J   |"},
    {"%+.2f", NOT_A_NUMBER, "+1.#R"},
    {"%#.0f", PLUS_INFINITY, "1"},  // no point after a non-finite form
    // The largest float and double, every digit.
    {"%0.2f", FLT_MAX, "340282346638528859811704183484516925440.00"},
    {"%05.0f", FLT_MAX, "340282346638528859811704183484516925440"},
    {"%04.0f", -FLT_MAX, "-340282346638528859811704183484516925440"},
    {"%0.0f", DOUBLE_MAX, DOUBLE_MAX_DIGITS},
    {"%0.1f", -DOUBLE_MAX, "-" + DOUBLE_MAX_DIGITS + ".0"},
    {"%-99.99f", -DOUBLE_MAX, "-" + DOUBLE_MAX_DIGITS + "." + std::string(99, '0')},  // the longest
    {"%0.0f", 1e23, "99999999999999991611392"},
    {"%0.0f", 18446744073709551616.0, "18446744073709551616"},
    // Widths: zeros after the sign, the sign counted; blanks; a wider number is not cut.
    {"%05.0f", 12, "00012"},
    {"%05.0f", 123456, "123456"},
    {"%04.0f", -12, "-012"},
    {"%03.0f", 7, "007"},
    {"%03.0f", -7, "-07"},
    {"%8.2f", 3.14159, "    3.14"},
    {"%-8.2f|", 3.14159, "3.14    |"},
    {"%-05.0f|", 3, "3    |"},
    {"%+05.0f", 3, "+0003"},
    {"% .1f", 2, " 2.0"},
    {"% 06.2f", -2, "-02.00"},
    {"%#.0f", 2, "2."},
    {"%#05.0f", -0.0, "-000."},
    {"%f", 0.1, "0.100000"},
    {"%.f", 2.5, "3"},
    {"%.55f", 0.1, "0.1000000000000000055511151231257827021181583404541015625"},
    {"%99.1f", 1, std::string(96, ' ') + "1.0"},
    // Text around the conversion.
    {"ab%0.1fcd", 0.25, "ab0.3cd"},
    {"%0.0f%%", 50, "50%"},
};

TEST(PrintNumber, AsTheRuntimePrints) {
    for (const print_case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.format << " of " << c.value);
        printed p = print(c.format, c.value);
        EXPECT_EQ(p.text, c.expected);
        EXPECT_EQ(p.returned, static_cast<int>(c.expected.size()));
    }
}

// A format with anything but one "%f" conversion, or a width or precision beyond two
// digits, writes nothing in either build.
TEST(PrintNumber, RefusesEveryOtherFormat) {
    const char* const refused[] = {"",     "plain text", "%d",   "%s",    "%e",     "%g",   "%lf",   "%F",     "%*f",
                                   "%.*f", "%5",         "%0.1", "%100f", "%.100f", "%1$f", "%f %f", "%0.1f%", "%%"};
    for (const char* format : refused) {
        SCOPED_TRACE(format);
        printed p = print(format, 1.5);
        EXPECT_EQ(p.text, "");
        EXPECT_EQ(p.returned, -1);
    }
}

// ---- The rule, swept ----

// The declared rule computed apart from the routine: the exact decimal expansion of the
// double (the C library writes every digit when asked for enough), cut after `precision`
// digits and rounded up when the next digit is 5 or more, then padded with zeros after the
// sign to `width`.
std::string by_the_rule(double value, int precision, int width) {
    int exponent = 0;
    std::frexp(value, &exponent);
    int exact_digits = std::min(1074, std::max(0, 53 - exponent));
    std::vector<char> text(400 + exact_digits + precision);
    std::snprintf(text.data(), text.size(), "%.*f", std::max(exact_digits, precision + 1), std::fabs(value));
    std::string expansion = text.data();
    std::size_t point = expansion.find('.');
    std::string digits = expansion.substr(0, point) + expansion.substr(point + 1, precision);
    if (expansion[point + 1 + precision] >= '5') {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {  // all nines became zeros: a one in front
            digits[0] = '1';
            digits.push_back('0');
            ++point;
        } else {
            ++digits[i - 1];
        }
    }
    std::string body = digits.substr(0, point);
    if (precision > 0) {
        body += '.';
        body += digits.substr(point);
    }
    std::string sign = std::signbit(value) ? "-" : "";
    std::size_t length = sign.size() + body.size();
    return sign + std::string(width > static_cast<int>(length) ? width - length : 0, '0') + body;
}

TEST(PrintNumber, TheRuleHoldsTheDeepDigits) {
    EXPECT_EQ(by_the_rule(0.1, 55, 0), "0.1000000000000000055511151231257827021181583404541015625")
        << "the C library does not write the exact expansion: the sweep would prove nothing";
}

struct swept_format {
    const char* format;
    int precision;
    int width;
};
const swept_format SWEPT[] = {
    {"%0.0f", 0, 0}, {"%0.1f", 1, 0}, {"%0.2f", 2, 0},  {"%0.3f", 3, 0},  {"%0.4f", 4, 0},
    {"%0.5f", 5, 0}, {"%0.6f", 6, 0}, {"%05.0f", 0, 5}, {"%04.0f", 0, 4}, {"%03.0f", 0, 3},
};

std::vector<double> swept_values() {
    std::vector<double> values;
    // (2n + 1) / 2^(p + 1) ends in a 5 at decimal p + 1: a tie at precision p. With whole
    // numbers added, and the doubles just below and above each.
    for (int p = 0; p <= 6; ++p) {
        for (int n = 0; n < 100; ++n) {
            for (double whole : {0.0, 1000.0, 99999.0}) {
                double tie = whole + (2 * n + 1) / std::ldexp(1.0, p + 1);
                for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, PLUS_INFINITY)}) {
                    values.push_back(v);
                    values.push_back(-v);
                }
            }
        }
    }
    // Doubles of every magnitude, from their bits.
    std::mt19937_64 bits(20240);
    for (int count = 0; count < 2500;) {
        double v = from_bits(bits());
        if (!std::isfinite(v)) continue;
        values.push_back(v);
        ++count;
    }
    // Doubles of the magnitudes the gauges show.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 5000; ++i) values.push_back(std::ldexp(unit(random), 1 + i % 20));
    return values;
}

TEST(PrintNumber, EveryCaseOfTheSweepFollowsTheRule) {
    int failures = 0;
    for (double value : swept_values()) {
        for (const swept_format& f : SWEPT) {
            std::string expected = by_the_rule(value, f.precision, f.width);
            printed p = print(f.format, value);
            if (p.text != expected && ++failures <= 10) {
                ADD_FAILURE() << f.format << " of " << std::hexfloat << value << ": " << p.text << ", by the rule "
                              << expected;
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// Every frequency the frequency panels can build, "1%d%d.%d%d" read back and held in single
// precision, printed with their two decimals.
TEST(PrintNumber, EveryFrequencyInSinglePrecisionFollowsTheRule) {
    int failures = 0;
    for (uint32_t word = 0; word <= 0xFFFF; ++word) {
        char text[16];
        std::snprintf(text, sizeof text, "1%u%u.%u%u", (word >> 12) & 0xF, (word >> 8) & 0xF, (word >> 4) & 0xF,
                      word & 0xF);
        double value = static_cast<float>(std::strtod(text, nullptr));
        std::string expected = by_the_rule(value, 2, 0);
        printed p = print("%0.2f", value);
        if (p.text != expected && ++failures <= 10) {
            ADD_FAILURE() << text << ": " << p.text << ", by the rule " << expected;
        }
    }
    EXPECT_EQ(failures, 0);
}

#if defined(_WIN32)
// The functions a module file imports from msvcrt.dll by name.
std::vector<std::string> runtime_imports(const std::string& gauge) {
    std::vector<std::string> from_msvcrt;
    HMODULE image =
        LoadLibraryExA(resource_files::shipped_file(gauge).string().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    EXPECT_NE(image, nullptr);
    if (!image) return from_msvcrt;
    const auto* base = reinterpret_cast<const unsigned char*>(image);
    const auto& nt =
        *reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    DWORD imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports); d->Name; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), "msvcrt.dll") != 0) continue;
        for (auto* t = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + d->OriginalFirstThunk); t->u1.AddressOfData;
             ++t) {
            if (IMAGE_SNAP_BY_ORDINAL32(t->u1.Ordinal)) continue;
            from_msvcrt.emplace_back(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + t->u1.AddressOfData)->Name);
        }
    }
    FreeLibrary(image);
    return from_msvcrt;
}

// Each shipped module prints and reads through msvcrt.dll's own sprintf and atof, and asks
// it for the locale's decimal point: the ones the simulator's process has, rather than
// routines of the compiler's runtime linked in.
TEST(PrintNumber, EveryShippedModuleImportsTheRuntimesSprintf) {
    std::vector<std::string> gauges = resource_files::shipped_gauges();
    ASSERT_FALSE(gauges.empty()) << "no .gau in " << resource_files::shipped_dir();
    for (const std::string& gauge : gauges) {
        SCOPED_TRACE(gauge);
        std::vector<std::string> from_msvcrt = runtime_imports(gauge);
        for (const char* name : {"sprintf", "atof", "localeconv"}) {
            EXPECT_NE(std::find(from_msvcrt.begin(), from_msvcrt.end(), name), from_msvcrt.end()) << name;
        }
    }
}

// The msvcrt.dll of the simulator's Windows (98 to XP) lacks what later ones added, the
// locale-taking _sprintf_l and _atof_l among them: a module that imports one does not load
// there. What the modules take from it, each there since that generation.
const char* const RUNTIME_OF_THE_GENERATION[] = {
    "_amsg_exit", "_initterm", "_iob",   "_lock",  "_unlock", "abort",   "atof",   "calloc",  "free",     "fwrite",
    "localeconv", "malloc",    "memcpy", "memset", "realloc", "sprintf", "strlen", "strncmp", "vfprintf",
};

TEST(PrintNumber, EveryShippedModuleImportsOnlyWhatTheRuntimeOfItsGenerationHas) {
    std::vector<std::string> gauges = resource_files::shipped_gauges();
    ASSERT_FALSE(gauges.empty()) << "no .gau in " << resource_files::shipped_dir();
    for (const std::string& gauge : gauges) {
        SCOPED_TRACE(gauge);
        for (const std::string& name : runtime_imports(gauge)) {
            EXPECT_NE(std::find_if(std::begin(RUNTIME_OF_THE_GENERATION), std::end(RUNTIME_OF_THE_GENERATION),
                                   [&](const char* known) { return name == known; }),
                      std::end(RUNTIME_OF_THE_GENERATION))
                << "imports " << name << " from msvcrt.dll, which that generation's may lack";
        }
    }
}
#endif

}  // namespace
