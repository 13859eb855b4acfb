// The output buffer, the number writers and the row layout.
#include "kelvaro/cli/textout.h"
#include "kelvaro/extended_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using kelvaro::operator""_x;

using namespace kelvaro::cli;

std::string Rounded(kelvaro::Extended value, int decimals, char separator = '.') {
    char text[kMaxNumberText];
    return {text, WriteRounded(value, decimals, separator, text)};
}

std::string Scaled(std::int64_t n, int decimals, char separator = '.') {
    char text[kMaxNumberText];
    return {text, WriteScaled(n, decimals, separator, text)};
}

TEST(WriteRounded, RoundsHalfAwayFromZeroAndDropsTheSignOfZero) {
    struct Row {
        kelvaro::Extended value;
        int decimals;
        char separator;
        const char *expected;
    };
    const Row rows[] = {
        {18.520080128_x, 3, '.', "18.520"},
        {18.520080128_x, 3, ',', "18,520"},
        {390.48110_x, 0, '.', "390"},
        {-200.0_x, 6, '.', "-200.000000"},
        {-1e-15_x, 2, '.', "0.00"},
        {-0.004_x, 2, '.', "0.00"},
        {-0.0_x, 1, '.', "0.0"},
        {0.125_x, 2, '.', "0.13"}, // exactly halfway: away from zero
        {-0.125_x, 2, '.', "-0.13"},
        {0.375_x, 2, '.', "0.38"},
        {1831.875_x, 2, '.', "1831.88"},
        {2.5_x, 0, '.', "3"},
        {0.12499999999_x, 2, '.', "0.12"},
        {109.7345625_x, 4, '.', "109.7346"},
        {1e-9_x, 18, '.', "0.000000001000000000"},
        {3905.125_x, 17, '.', "3905.12500000000000000"}, // beyond the integer path
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(Rounded(row.value, row.decimals, row.separator), row.expected);
    }
}

// A decimal halfway case computed in binary lands a few units of the last
// place to either side; both sides count as the halfway point, a value a
// little further away does not.
TEST(WriteRounded, TakesTheNearestBinaryValuesOfAHalfwayPointAsHalfway) {
    const kelvaro::Extended tie = 1077.935_x; // not exact in binary
    for (int ulps = -8; ulps <= 8; ++ulps) {
        kelvaro::Extended value = tie;
        for (int i = 0; i < std::abs(ulps); ++i) {
            value = kelvaro::NextAfter(value, ulps < 0 ? 0.0_x : 1e4_x);
        }
        SCOPED_TRACE(ulps);
        EXPECT_EQ(Rounded(value, 2), "1077.94");
        EXPECT_EQ(Rounded(-value, 2), "-1077.94");
    }
    EXPECT_EQ(Rounded(1077.935_x - 1e-12_x, 2), "1077.93");
    EXPECT_EQ(Rounded(0.5_x - 1e-15_x, 0), "0");
}

TEST(WriteScaled, PlacesTheSeparatorAndLeadingZeros) {
    struct Row {
        std::int64_t n;
        int decimals;
        const char *expected;
    };
    const Row rows[] = {
        {-199999, 3, "-199.999"},
        {850000, 3, "850.000"},
        {5, 2, "0.05"},
        {-5, 2, "-0.05"},
        {0, 0, "0"},
        {0, 3, "0.000"},
        {123, 0, "123"},
        {-1, 9, "-0.000000001"},
        {-200, 0, "-200"},
        {7315, 2, "73.15"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(Scaled(row.n, row.decimals), row.expected);
    }
    EXPECT_EQ(Scaled(-255, 1, ','), "-25,5");
}

TEST(TOutBuffer, PassesLongTextThroughInBlocks) {
    TStringSink sink;
    std::string expected;
    {
        TOutBuffer out(sink);
        const std::string chunk(1000, 'x');
        for (int i = 0; i < 600; ++i) { // more than two blocks
            out.Append(chunk);
            out.Append(static_cast<char>('a' + i % 26));
            expected += chunk;
            expected += static_cast<char>('a' + i % 26);
        }
        out.Append(std::string(3 * TOutBuffer::kBlockSize, 'y'));
        expected += std::string(3 * TOutBuffer::kBlockSize, 'y');
    } // the destructor flushes the rest
    EXPECT_EQ(sink.Text(), expected);
}

class FailingSink final : public TSink {
public:
    bool Write(std::string_view) override {
        ++writes;
        return false;
    }
    int writes = 0;
};

TEST(TOutBuffer, ReportsAFailedSinkAndStopsWriting) {
    FailingSink sink;
    TOutBuffer out(sink);
    out.Append("row\n");
    EXPECT_FALSE(out.Flush());
    EXPECT_TRUE(out.Failed());
    out.Append("more\n");
    EXPECT_FALSE(out.Flush());
    EXPECT_EQ(sink.writes, 1);
}

TEST(TRowWriter, AlignsColumnsWithoutTrailingBlanks) {
    TStringSink sink;
    {
        TOutBuffer out(sink);
        TRowWriter rows(out, {{"T_C", 5, false}, {"R_ohm", 7, false}, {"valid", 9, true}}, false,
                        ',');
        rows.WriteHeader();
        for (auto [t, r, v] : {std::tuple{"-200", "18.52", "none"},
                               {"0", "100.00", "wire+film"},
                               {"1234567", "1.2346E05", "wire"}}) {
            rows.Field(t);
            rows.Field(r);
            rows.Field(v);
            rows.EndRow();
        }
    }
    EXPECT_EQ(sink.Text(), "  T_C    R_ohm  valid\n"
                           " -200    18.52  none\n"
                           "    0   100.00  wire+film\n"
                           "1234567  1.2346E05  wire\n");
}

TEST(TRowWriter, JoinsCsvFieldsWithTheFieldSeparator) {
    TStringSink sink;
    {
        TOutBuffer out(sink);
        TRowWriter rows(out, {{"T_C", 8, false}, {"R_ohm", 8, false}}, true, ';');
        rows.WriteHeader();
        rows.Field("25,5");
        rows.Field("109,92");
        rows.EndRow();
    }
    EXPECT_EQ(sink.Text(), "T_C;R_ohm\n25,5;109,92\n");
}

} // namespace
