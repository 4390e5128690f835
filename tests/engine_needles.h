// What the tests of the engine speed, manifold pressure and dual oil gauges share: values
// that pass a needle callback untouched, the comparison of a needle value with the one the
// declared rule gives, and where a needle's table puts a value, worked out here from the
// table's dial points by the bench's needle rule (each row at the bearing of its dial
// point seen from the needle's position; clockwise and linear by value from row to row;
// held at the end row beyond the table).
#pragma once

#include "bench/core/instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace engine_needles {

constexpr double INF = std::numeric_limits<double>::infinity();
// Quiet NaNs with a payload, of both signs: a value that is not a number passes a needle
// callback bit for bit.
inline const double NAN_WITH_PAYLOAD = std::bit_cast<double>(uint64_t{0x7FF8'0000'0000'1234});
inline const double NEGATIVE_NAN = std::bit_cast<double>(uint64_t{0xFFF8'0000'0000'0000});

inline bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// A needle value against the one the declared rule gives, computed in double in the test:
// exactly, in both builds (the win32 build does its double arithmetic on SSE2).
inline void expect_shows(double shown, double rule) {
    if (std::isnan(rule)) {
        EXPECT_TRUE(same_bits(shown, rule)) << "passed unchanged: got " << shown;
        return;
    }
    EXPECT_EQ(shown, rule);
    EXPECT_EQ(std::signbit(shown), std::signbit(rule)) << shown;
}

// The needle element at `index` of the gauge's chain.
inline const needle_element& needle_at(const bench::gauge_instance& gauge, std::size_t index) {
    return *reinterpret_cast<const needle_element*>(gauge.elements().at(index).element);
}

// Degrees clockwise from straight up of `to` seen from `from`, in [0, 360).
inline double bearing(pixel_point from, pixel_point to) {
    double d = std::atan2(double(to.x - from.x), double(from.y - to.y)) * 180 / std::numbers::pi;
    return d < 0 ? d + 360 : d;
}

// The smaller angle between two bearings.
inline double apart(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360 - d);
}

// Where the needle's own table puts row `row`.
inline double row_bearing(const needle_element& needle, std::size_t row) {
    return bearing(needle.header.position, needle.table[row].point);
}

// The fraction `t` of the way clockwise from row `row` to the next.
inline double between_rows(const needle_element& needle, std::size_t row, double t) {
    double from = row_bearing(needle, row), to = row_bearing(needle, row + 1);
    double span = std::fmod(to - from + 360, 360);
    return std::fmod(from + t * span, 360);
}

}  // namespace engine_needles
