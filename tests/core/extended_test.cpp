// The extended constants have the bits the x87 gives their literals, in
// both forms of the arithmetic and on every processor.
#include "kelvaro/extended.h"
#include "kelvaro/sensor.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using kelvaro::Extended;
using kelvaro::operator""_x;

// One value with the two fields of its x87 encoding. The significand holds its integer bit in bit
// 63, and the exponent below the sign bit is biased by 16383. For 0.1 the field 0x3FFB is 16379,
// so 2^-4, and 0xCCCCCCCCCCCCCCCD / 2^63 is about 1.6: 1.6 / 16 = 0.1.
struct Pin {
    Extended value;
    std::uint64_t significand;
    std::uint16_t signAndExponent;
};

// Comparing the fields and not the values tells 0.0 from -0.0, which == takes as equal.
void ExpectBits(const Pin &pin) {
    EXPECT_EQ(kelvaro::SignificandOf(pin.value), pin.significand);
    EXPECT_EQ(kelvaro::SignAndExponentOf(pin.value), pin.signAndExponent);
}

TEST(ExtendedLiteral, HasTheBitsOfTheX87Literal) {
    // The subnormal row counts in units of 2^-16445: its literal is 0x2468ACF13579.BDF units,
    // which rounds up to ...357A under an exponent field of 0.
    const Pin pins[] = {
        {3.9083e-3_x, 0x801132576B20E04A, 0x3FF7},
        {-5.775e-7_x, 0x9B057F70CE7441C6, 0xBFEA},
        {-4.183e-12_x, 0x932D1D4EBAFFCD85, 0xBFD9},
        {4.86e7_x, 0xB964F00000000000, 0x4018},
        {-200.1_x, 0xC81999999999999A, 0xC006},
        {850.1_x, 0xD486666666666666, 0x4008},
        {1e-15_x, 0x901D7CF73AB0ACD9, 0x3FCD},
        {0.1_x, 0xCCCCCCCCCCCCCCCD, 0x3FFB},
        {273.15_x, 0x8893333333333333, 0x4007},
        {1.8_x, 0xE666666666666666, 0x3FFF},
        {0.499_x, 0xFF7CED916872B021, 0x3FFD},
        {0.0017_x, 0xDED288CE703AFB7F, 0x3FF5},
        {1e40_x, 0xEB194F8E1AE525FD, 0x4083},
        {1e4608_x, 0xAE3511626ED559F0, 0x7BCA},
        {0x1.23456789abcdef8p-16400_x, 0x00002468ACF1357A, 0x0000}, // subnormal: rounded once
        {0x1.fffffffffffff8p+1023_x, 0xFFFFFFFFFFFFFC00, 0x43FE},
        {0.0_x, 0, 0},
    };
    for (const Pin &pin : pins) {
        ExpectBits(pin);
    }
}

TEST(ExtendedLiteral, GivesTheStandardCoefficientsAndRangeTheirBits) {
    ExpectBits({kelvaro::kIec60751.a, 0x801132576B20E04A, 0x3FF7});
    ExpectBits({kelvaro::kIec60751.b, 0x9B057F70CE7441C6, 0xBFEA});
    ExpectBits({kelvaro::kIec60751.c, 0x932D1D4EBAFFCD85, 0xBFD9});
    ExpectBits({kelvaro::kLowestTemperature, 0xC81999999999999A, 0xC006});
    ExpectBits({kelvaro::kHighestTemperature, 0xD486666666666666, 0x4008});
}

#ifndef KELVARO_SOFT_EXTENDED
// On the x87 the compiler's own literals are the reference.
static_assert(3.9083e-3_x == 3.9083e-3L && 0.1_x == 0.1L && 1e4608_x == 1e4608L);
// The first literal is exact in binary, the second has to be rounded; a difference in either stops
// the build.
static_assert(0x1.8p-3_x == 0x1.8p-3L && 123456789.123456789_x == 123456789.123456789L);
static_assert(0x1.23456789abcdef8p-16400_x == 0x1.23456789abcdef8p-16400L);
#endif

} // namespace
