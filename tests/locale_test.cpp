// The texts of the radio and autopilot windows under the locales a host may set for its own
// menus (German, French, Spanish: each with a decimal comma), and back in the "C" locale:
// every window reads what the rule gives with '.' for the decimal point. The runtime itself
// takes the locale's comma in both builds (checked first, or the rest would prove nothing);
// the frame's printing and reading routines must not.
#include "bench/core/instance.h"
#include "frame/print.h"
#include "host_locale.h"
#include "runtime_print.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

using host_locale::scoped_locale;
using test_env::running_gauge;

// ---- The runtime as the modules reach it: msvcrt.dll's in the win32 build ----

std::string runtime_prints(const char* format, double value) {
    char text[64];
#if defined(_WIN32)
    using sprintf_fn = int(__cdecl*)(char*, const char*, ...);
    auto runtime_sprintf = reinterpret_cast<sprintf_fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "sprintf")));
    runtime_sprintf(text, format, value);
#else
    std::snprintf(text, sizeof text, format, value);
#endif
    return text;
}

double runtime_reads(const char* text) {
#if defined(_WIN32)
    using atof_fn = double(__cdecl*)(const char*);
    return reinterpret_cast<atof_fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "atof")))(
        text);
#else
    return std::atof(text);
#endif
}

// ---- Every window, and its text by the rule ----

struct variable {
    uint32_t token;
    bool packed;  // set as a 32-bit word of packed digits, else as a number
    uint32_t word;
    double number;
};
variable packed(uint32_t token, uint32_t word) { return {token, true, word, 0.0}; }
variable number(uint32_t token, double value) { return {token, false, 0, value}; }

struct reading {
    const char* gauge;
    std::vector<variable> variables;
    std::size_t element;   // the window's string element in the chain
    std::string expected;  // by the rule, worked out in the "C" locale
};

int nibble(uint32_t word, int shift) { return static_cast<int>((word >> shift) & 0xF); }
double single(double value) { return static_cast<float>(value); }

// Each nibble written as a decimal number and the text read back, as the gauges do.
double digits_read_back(const char* format, int a, int b, int c, int d, int e = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c, d, e);
    return std::strtod(text, nullptr);
}

std::string frequency_text(uint32_t word) {
    return runtime_print::fixed(
        single(digits_read_back("1%d%d.%d%d", nibble(word, 12), nibble(word, 8), nibble(word, 4), nibble(word, 0))), 0,
        2);
}

std::string adf_text(uint32_t middle, uint32_t outer) {
    return runtime_print::fixed(single(digits_read_back("%d%d%d%d.%d", nibble(outer, 8), nibble(middle, 8),
                                                        nibble(middle, 4), nibble(middle, 0), nibble(outer, 0))),
                                0, 1);
}

std::string transponder_digit(uint32_t code, double modulus, double divisor) {
    double code_number =
        single(digits_read_back("%d%d%d%d", nibble(code, 12), nibble(code, 8), nibble(code, 4), nibble(code, 0)));
    double place = single(std::fmod(code_number, modulus) / divisor);
    return runtime_print::fixed(std::trunc(place), 0, 0);
}

std::vector<reading> every_window() {
    std::vector<reading> r;
    // COM 1 and 2 (tokens 23 and 870), NAV 1 and 2 (24 and 27): windows #2 and #3.
    const struct {
        const char* gauge;
        uint32_t tokens[2];
    } vhf[] = {{"QK_Tarn_COM_Pnl", {23, 870}}, {"QK_Tarn_NavFreq_Pnl", {24, 27}}};
    for (const auto& radio : vhf) {
        for (uint32_t word : {0x1950u, 0x1802u, 0x1030u, 0x3697u, 0x23C5u, 0x23F5u, 0x2A45u, 0xFFFFu}) {
            for (std::size_t window = 0; window < 2; ++window) {
                r.push_back({radio.gauge, {packed(radio.tokens[window], word)}, 1 + window, frequency_text(word)});
            }
        }
    }
    // ADF: the middle digits (16) and the thousands and tenths (18).
    const std::pair<uint32_t, uint32_t> adf[] = {{0x350, 0x100}, {0x234, 0x005}, {0x888, 0x108}, {0xFFF, 0xF0F}};
    for (auto [middle, outer] : adf) {
        r.push_back({"QK_Tarn_AdfPnl", {packed(16, middle), packed(18, outer)}, 1, adf_text(middle, outer)});
    }
    // Autopilot: altitude (109), vertical speed (120), heading (107) in windows #8 to #10.
    const struct {
        uint32_t token;
        int width;
        std::size_t element;
    } settings[] = {{109, 5, 7}, {120, 4, 8}, {107, 3, 9}};
    for (const auto& s : settings) {
        for (double value : {12345.5, -700.0, 5.0, 359.5, 0.5}) {
            r.push_back({"QK_Tarn_AP_Pnl",
                         {number(s.token, value)},
                         s.element,
                         runtime_print::fixed(single(value), s.width, 0)});
        }
    }
    // Transponder: the code (38), one place in each of windows #2 to #5.
    const double places[][2] = {{10000, 1000}, {1000, 100}, {100, 10}, {10, 1}};
    for (uint32_t code : {0x1200u, 0x7777u, 0x12F7u}) {
        for (std::size_t i = 0; i < 4; ++i) {
            r.push_back({"QK_Quill_Transponder",
                         {packed(38, code)},
                         1 + i,
                         transponder_digit(code, places[i][0], places[i][1])});
        }
    }
    return r;
}

// Each reading on a module loaded in the current locale: its variables set, one cycle.
void expect_every_window(const std::vector<reading>& readings) {
    for (const reading& r : readings) {
        SCOPED_TRACE(testing::Message() << r.gauge << " element #" << r.element + 1 << ", expected " << r.expected);
        running_gauge g(test_env::gauge_dir(), r.gauge);
        g.gauge.initialize();
        for (const variable& v : r.variables) {
            if (v.packed) g.host.variables().set_word(v.token, v.word);
            else g.host.variables().set_number(v.token, v.number);
        }
        g.gauge.update_cycle();
        ASSERT_LT(r.element, g.gauge.elements().size());
        EXPECT_EQ(g.gauge.elements()[r.element].text, r.expected);
    }
}

class HostLocale : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(locales.problem.empty()) << locales.problem; }
    host_locale::available_locales locales;
};

// Without this the tests below would pass whether or not the frame heeds the locale.
TEST_F(HostLocale, TheRuntimeItselfTakesTheLocalesDecimalComma) {
    for (const auto& l : host_locale::LOCALES) {
        SCOPED_TRACE(l.language);
        scoped_locale locale(l.name);
        ASSERT_TRUE(locale.set()) << "the locale " << l.name << " cannot be set";
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
        EXPECT_EQ(runtime_prints("%0.2f", 119.5), "119,50");
        EXPECT_EQ(runtime_reads("119.50"), 119.0) << "reading stops at the '.'";
        EXPECT_EQ(runtime_reads("119,50"), 119.5);
    }
    EXPECT_EQ(runtime_prints("%0.2f", 119.5), "119.50") << "the locale given back";
}

TEST_F(HostLocale, EveryWindowReadsAsTheRuleInEveryLocale) {
    std::vector<reading> readings;
    {
        scoped_locale c("C");
        ASSERT_TRUE(c.set());
        readings = every_window();
    }
    for (const auto& l : host_locale::LOCALES) {
        SCOPED_TRACE(l.language);
        scoped_locale locale(l.name);
        ASSERT_TRUE(locale.set()) << "the locale " << l.name << " cannot be set";
        expect_every_window(readings);
    }
    SCOPED_TRACE("back in the C locale");
    expect_every_window(readings);
}

// The frame's own routines, on what no window shows: every flag, width and form the
// printing takes, commas in the text around the number (which stay), and texts read back.
TEST_F(HostLocale, TheFramePrintsAndReadsAsInTheCLocale) {
    const struct {
        const char* format;
        double value;
    } printed[] = {
        {"%0.2f", 119.5},  {"%0.1f", -1350.25}, {"%#.0f", 3.0},   {"%-8.2f|", 2.5}, {"%-5.0f|", 3.0},
        {"%+09.3f", 1.5},  {"% .1f", 2.0},      {"%05.0f", -0.4}, {"%.20f", 0.1},   {"a,b%0.1f,c", 2.25},
        {"%0.0f%%", 50.0}, {"%0.2f", INFINITY}, {"%0.2f", NAN},   {"%8.3f", -NAN},  {"%-9.1f,", -INFINITY},
    };
    const char* const read[] = {"119.50", "118.02", "1350.0", "11515.1515", "0.5", "1210.45", "7", "12.5.3", ""};

    std::vector<std::string> texts;
    std::vector<double> numbers;
    auto work = [&](std::vector<std::string>& t, std::vector<double>& n) {
        for (const auto& p : printed) {
            char text[128];
            print_number(text, p.format, p.value);
            t.push_back(text);
        }
        for (const char* r : read) n.push_back(read_number(r));
    };
    {
        scoped_locale c("C");
        ASSERT_TRUE(c.set());
        work(texts, numbers);
    }
    EXPECT_EQ(texts[0], "119.50");
    EXPECT_EQ(texts[9], "a,b2.3,c");
    EXPECT_EQ(numbers[0], 119.5);
    for (const auto& l : host_locale::LOCALES) {
        SCOPED_TRACE(l.language);
        scoped_locale locale(l.name);
        ASSERT_TRUE(locale.set()) << "the locale " << l.name << " cannot be set";
        std::vector<std::string> t;
        std::vector<double> n;
        work(t, n);
        EXPECT_EQ(t, texts);
        EXPECT_EQ(n, numbers);
    }
}

}  // namespace
