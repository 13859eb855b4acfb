// The integer path of the decimal reader against its extended arithmetic:
// for every text the integer path takes, both must give the same bits.
#include "kelvaro/extended.h"
#include "numtext_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace kelvaro;
using namespace kelvaro::numtext;

namespace {

bool SameBits(Extended a, Extended b) {
    return std::memcmp(&a, &b, 10) == 0;
}

// Compares both paths on one text; returns whether the integer path took it.
bool CheckBothPaths(const std::string &text) {
    DecimalText parts;
    EXPECT_TRUE(ScanDecimalText(text, '.', parts)) << text;
    Extended exact = -1;
    if (!ExactDecimalMagnitude(parts, exact)) {
        return false;
    }
    Extended reference = -1;
    EXPECT_TRUE(DecimalMagnitude(parts, reference)) << text;
    EXPECT_TRUE(SameBits(exact, reference))
        << text << ": " << static_cast<double>(exact) << " vs " << static_cast<double>(reference);
    return true;
}

} // namespace

TEST(ExactDecimalMagnitude, MatchesTheExtendedArithmeticBitForBit) {
    SetFpuControl(); // the reader's own state, which DecimalMagnitude expects
    const char *const rows[] = {
        "0",
        "0.00",
        "1",
        "25",
        "-200.00",
        "849.99",
        "0.1",
        "109.73",
        "1e18",
        "1e-18",
        "1000000000000000000",
        "9999999999999999999",
        "9999999999999999999e18",
        "9999999999999999999e-18",
        "1.000000000000000001",
        "0.000000000000000001",
        "0.000000000000000001e18",
        // Products that end exactly half-way between two extended values:
        // rounded down to the even one, and up to it.
        "3689348814741910325e1",
        "3689348814741910327e1",
        "3689348814741910325e3",
    };
    for (const char *text : rows) {
        EXPECT_TRUE(CheckBothPaths(text)) << text;
    }
    EXPECT_FALSE(CheckBothPaths("10000000000000000000")); // 20 digits
    EXPECT_FALSE(CheckBothPaths("1e19"));
    EXPECT_FALSE(CheckBothPaths("1e-19"));

    std::mt19937_64 random(14);
    int taken = 0;
    for (int i = 0; i < 300000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 19);
        std::string mantissa;
        for (int d = 0; d < digits; ++d) {
            mantissa += static_cast<char>('0' + random() % 10);
        }
        const int point = static_cast<int>(random() % (digits + 1));
        const int exponent = static_cast<int>(random() % 41) - 20;
        const std::string text = mantissa.substr(0, point) + "." + mantissa.substr(point) + "e" +
                                 std::to_string(exponent);
        taken += CheckBothPaths(text) ? 1 : 0;
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    EXPECT_GT(taken, 100000);
}
