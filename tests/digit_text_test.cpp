// The radio gauges write packed digits as decimal text and read it back through the
// frame's reading routine (msvcrt.dll's atof in the win32 build). Every text they can build
// must give the nearest double in both builds, or the two builds would show different numbers.
#include "frame/print.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Each nibble written as a decimal number, 0 to 15, as the gauges write them.
struct digit_text {
    const char* gauge;
    const char* format;  // the nibbles in the order the format takes them
    int nibbles;
};
const digit_text TEXTS[] = {
    {"transponder", "%u%u%u%u", 4},
    {"ADF", "%u%u%u%u.%u", 5},
    {"COM and NAV", "1%u%u.%u%u", 4},
};

// A text of whole digits and at most four after the point is a ratio of two doubles held
// exactly, so one division gives the nearest double, as a correct conversion must.
double nearest(const std::string& text) {
    double whole = 0;
    double scale = 1;
    bool after_point = false;
    for (char c : text) {
        if (c == '.') {
            after_point = true;
            continue;
        }
        whole = whole * 10 + (c - '0');
        if (after_point) scale *= 10;
    }
    return whole / scale;
}

TEST(DigitText, EveryTextAGaugeBuildsReadsAsTheNearestDouble) {
    for (const digit_text& t : TEXTS) {
        SCOPED_TRACE(t.gauge);
        int failures = 0;
        for (uint32_t word = 0; word < (1u << (4 * t.nibbles)); ++word) {
            unsigned n[5] = {};
            for (int i = 0; i < t.nibbles; ++i) n[i] = (word >> (4 * (t.nibbles - 1 - i))) & 0xF;
            char text[16];
            std::snprintf(text, sizeof text, t.format, n[0], n[1], n[2], n[3], n[4]);
            double expected = nearest(text);
            double got = read_number(text);
            if (got != expected && ++failures <= 10) {
                ADD_FAILURE() << text << " reads as " << std::hexfloat << got << ", the nearest double is " << expected;
            }
        }
        EXPECT_EQ(failures, 0);
    }
}

}  // namespace
