// PrintfToChars, which stands in for std::to_chars where the C++ library
// lacks it (the browser's build), against the library's own: the same text
// for random bit patterns, values of a few digits, powers of two (whose
// neighbour below lies nearer) and the values without digits.
#include "float_to_chars.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace kelvaro::cli {
namespace {

template <typename T, typename... Format> void ExpectSame(T value, Format... format) {
    char expected[5000];
    char actual[5000];
    const auto e = std::to_chars(expected, expected + sizeof expected, value, format...);
    const auto a = PrintfToChars(actual, actual + sizeof actual, value, format...);
    ASSERT_EQ(std::string(actual, a.ptr), std::string(expected, e.ptr))
        << std::hexfloat << static_cast<long double>(value);
}

double RandomDouble(std::mt19937_64 &random) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(PrintfToChars, WritesTheShortestFormOfADoubleAsToChars) {
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 100000; ++i) {
        ExpectSame(RandomDouble(random));
        // A few decimal digits at every scale, where fixed and scientific
        // take turns.
        const int exponent = static_cast<int>(random() % 80) - 40;
        ExpectSame(static_cast<double>(random() % 100000) * std::pow(10.0, exponent));
    }
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        ExpectSame(std::ldexp(1.0, exponent));
        ExpectSame(-std::ldexp(1.0, exponent));
    }
    for (const double value :
         {0.0, -0.0, 1e4, 1e5, 1e22, 1e23, 123456789012345680000.0,
          std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        ExpectSame(value);
    }
}

TEST(PrintfToChars, WritesTheFixedAndScientificFormsWithAPrecisionAsToChars) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 50000; ++i) {
        const double value = RandomDouble(random);
        if (!std::isfinite(value) || value == 0) {
            continue;
        }
        const double scaled =
            std::ldexp(value, -std::ilogb(value) + static_cast<int>(random() % 80) - 20);
        const int precision = static_cast<int>(random() % 19);
        ExpectSame(scaled, std::chars_format::fixed, precision);
        ExpectSame(value, std::chars_format::scientific, precision);
        ExpectSame(static_cast<long double>(scaled) * (1.0L + LDBL_EPSILON),
                   std::chars_format::fixed, precision);
    }
}

TEST(PrintfToChars, WritesTheShortestFormOfALongDoubleAsToChars) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        const double value = RandomDouble(random);
        if (!std::isfinite(value)) {
            continue;
        }
        // Digits beyond a double's.
        const long double extended =
            static_cast<long double>(value) *
            (1.0L + static_cast<long double>(random() % 1000) * LDBL_EPSILON);
        ExpectSame(extended);
    }
    for (int exponent = -1000; exponent <= 1000; ++exponent) {
        ExpectSame(std::ldexp(1.0L, exponent));
    }
}

} // namespace
} // namespace kelvaro::cli
