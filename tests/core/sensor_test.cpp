// Golden values of the sensor conversion. Every expected resistance is the
// double nearest the decimal shown and is compared exactly; temperatures are
// compared after rounding to six decimals, as they are published.
#include "kelvaro/extended.h"
#include "kelvaro/sensor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

using kelvaro::OhmToTemp;
using kelvaro::SolveTemp;
using kelvaro::TempToOhm;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The text has six decimals and keeps a minus sign, so -0.0 comes out as "-0.000000" and differs
// from "0.000000". snprintf cuts off what does not fit the 64 bytes.
std::string Fixed6(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// One temperature and the resistance expected from it for each of the three types. A row of zeros
// stands for a temperature that TempToOhm rejects.
struct TempRow {
    double t;
    double pt100;
    double pt500;
    double pt1000;
};

// The accepted range is half open: -200.1 still converts and the next double below it gives 0,
// while 850.1 already gives 0. The columns are not multiples of each other, because rounding comes
// after scaling: at -200.1 five times 18.48 would be 92.40, but Pt500 gives 92.38.
const TempRow kTempRows[] = {
    {std::nextafter(-200.1, -kInf), 0.0, 0.0, 0.0},
    {-200.1, 18.48, 92.38, 184.77},
    {-200, 18.52, 92.60, 185.20},
    {-150, 39.72, 198.62, 397.23},
    {-100, 60.26, 301.28, 602.56},
    {-50, 80.31, 401.53, 803.06},
    {-10, 96.09, 480.43, 960.86},
    {-0.01, 100.00, 499.98, 999.96},
    {0.0, 100.00, 500.00, 1000.00},
    {-0.0, 100.00, 500.00, 1000.00},
    {1e-300, 100.00, 500.00, 1000.00},
    {0.01, 100.00, 500.02, 1000.04},
    {20, 107.79, 538.97, 1077.93},
    {25, 109.73, 548.67, 1097.35},
    {100, 138.51, 692.53, 1385.06},
    {300, 212.05, 1060.26, 2120.51},
    {500, 280.98, 1404.89, 2809.78},
    {850, 390.48, 1952.41, 3904.81},
    {850.0999999999999, 390.51, 1952.55, 3905.10},
    {850.1, 0.0, 0.0, 0.0},
    {850.11, 0.0, 0.0, 0.0},
    {1e9, 0.0, 0.0, 0.0},
    {-1e9, 0.0, 0.0, 0.0},
    {kInf, 0.0, 0.0, 0.0},
    {-kInf, 0.0, 0.0, 0.0},
    {kNaN, 0.0, 0.0, 0.0},
};

TEST(TempToOhm, MatchesTheTableForEveryType) {
    for (const TempRow &row : kTempRows) {
        // Rows beside a bound print alike, since 850.0999999999999 and 850.1 both become
        // "850.100000". The expected value in the failure message tells them apart.
        SCOPED_TRACE("T = " + Fixed6(row.t));
        for (auto [type, expected] :
             {std::pair{100, row.pt100}, {500, row.pt500}, {1000, row.pt1000}}) {
            const double r = TempToOhm(type, row.t);
            EXPECT_EQ(r, expected) << "Pt" << type;
            // EXPECT_EQ holds -0.0 and 0.0 for equal, so the sign needs its own check: a rejected
            // temperature must give a positive zero.
            EXPECT_FALSE(std::signbit(r)) << "Pt" << type;
        }
    }
}

TEST(TempToOhm, RoundsHalfwayValuesOnTheSideOfTheStoredDouble) {
    struct Row {
        double t;
        double expected;
    };
    // In decimal these resistances end halfway between two hundredths. Pt1000 at 20 °C comes to
    // 1077.935 by the platinum equation, and the expected 1077.93 ends in an odd digit, so the
    // nearest double lies below the tie and no tie rule applies. Rounding the decimal text half to
    // even would give 1077.94.
    const Row rows[] = {
        {20, 1077.93},  {100, 1385.06}, {220, 1831.88}, {300, 2120.51}, {420, 2539.61},
        {500, 2809.78}, {620, 3201.16}, {700, 3452.84}, {820, 3816.49},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.t);
        EXPECT_EQ(TempToOhm(1000, row.t), row.expected);
    }
}

// A resistance exactly halfway between two hundredths goes to the even one,
// down or up and for either sign, never away from zero. The temperatures
// below give double resistances of exactly 100.125, 500.125 and 1000.125
// (checked with exact rational arithmetic).
TEST(RoundToHundredths, TakesExactTiesToTheEvenHundredth) {
    // A tie between hundredths is exact in binary only when the fraction is an odd number of
    // eighths: .125, .375, .625 or .875. Other decimals ending in 5 thousandths are stored
    // slightly above or below the tie.
    const std::pair<double, double> ties[] = {
        {0.125, 0.12}, {1831.625, 1831.62}, {-0.125, -0.12}, {0.375, 0.38}, {1831.875, 1831.88},
    };
    for (const auto &[r, expected] : ties) {
        EXPECT_EQ(kelvaro::RoundToHundredths(r), expected) << r;
    }
    struct Row {
        std::int32_t type;
        double t;
        double expected;
    };
    // The temperatures need their many digits. Shortening the first to 0.32 would give about
    // 100.12506 ohm, which is past the tie and rounds to 100.13.
    const Row rows[] = {
        {100, 0.31984726852182432, 100.12},
        {500, 0.063967035028998601, 500.12},
        {1000, 0.031983366360148723, 1000.12},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(TempToOhm(row.type, row.t), row.expected) << "Pt" << row.type;
    }
}

// The type is a plain factor here: 250 at 25 °C gives a quarter of the Pt1000 resistance, about
// 274.337, rounded to 274.34. OhmToTemp differs and answers the same type 250 with the sentinel.
TEST(TempToOhm, ScalesByAnyPtTypWithoutCheckingIt) {
    EXPECT_EQ(TempToOhm(0, 25), 0.0);
    EXPECT_EQ(TempToOhm(0, -100), 0.0);
    EXPECT_EQ(TempToOhm(250, 25), 274.34);
}

struct OhmRow {
    double r;
    const char *expected;
};

void ExpectOhmRows(std::int32_t type, std::initializer_list<OhmRow> rows) {
    for (const OhmRow &row : rows) {
        SCOPED_TRACE("Pt" + std::to_string(type) + " R = " + Fixed6(row.r));
        // Both sides are compared as text. The left one is a std::string, so the contents count
        // and not the pointers.
        EXPECT_EQ(Fixed6(OhmToTemp(type, row.r)), row.expected);
    }
}

// The window for a resistance runs from 0.185 to 3.905 times the nominal value, both ends
// included: 18.5 and 390.5 for Pt100. The first and last rows are the neighbouring doubles just
// outside and must give the sentinel.
TEST(OhmToTemp, MatchesTheTableForPt100) {
    ExpectOhmRows(100, {
                           {18.499999999999996, "-999.000000"},
                           {18.5, "-200.042758"},
                           {18.51, "-200.019630"},
                           {18.52, "-199.996502"},
                           {60.26, "-99.990381"},
                           {80.31, "-49.992201"},
                           {99.99, "-0.025586"},
                           {100.01, "0.025587"},
                           {109.73, "24.987998"},
                           {138.51, "100.011865"},
                           {390.48, "849.996156"},
                           {390.5, "850.064497"},
                           {390.50000000000006, "-999.000000"},
                       });
}

TEST(OhmToTemp, MatchesTheTableForPt500) {
    ExpectOhmRows(500, {
                           {92.49999999999999, "-999.000000"},
                           {92.5, "-200.042758"},
                           {92.51, "-200.038133"},
                           {92.60, "-199.996502"},
                           {301.28, "-100.000249"},
                           {401.53, "-50.002273"},
                           {499.99, "-0.005117"},
                           {500.01, "0.005117"},
                           {548.67, "24.998308"},
                           {692.53, "100.001318"},
                           {1952.41, "850.002990"},
                           {1952.5, "850.064497"},
                           {1952.5000000000002, "-999.000000"},
                       });
}

// The window ends give the same temperatures as for Pt100 and Pt500, because the result depends on
// the ratio to the nominal resistance. A step of 0.01 ohm counts for a tenth as much as with
// Pt100: 0.002559 °C beside the nominal value instead of 0.025587.
TEST(OhmToTemp, MatchesTheTableForPt1000) {
    ExpectOhmRows(1000, {
                            {184.99999999999997, "-999.000000"},
                            {185, "-200.042758"},
                            {185.01, "-200.040445"},
                            {185.20, "-199.996502"},
                            {602.56, "-100.000249"},
                            {803.06, "-50.002273"},
                            {999.99, "-0.002559"},
                            {1000.01, "0.002559"},
                            {1097.35, "25.000886"},
                            {1385.06, "100.001318"},
                            {3904.81, "849.999573"},
                            {3905, "850.064497"},
                            {3905.0000000000005, "-999.000000"},
                        });
}

TEST(OhmToTemp, GivesZeroUpToRoundingAtTheNominalResistance) {
    for (std::int32_t type : {100, 500, 1000}) {
        EXPECT_LT(std::fabs(OhmToTemp(type, type)), 1e-14) << "Pt" << type;
    }
}

TEST(OhmToTemp, ReturnsTheSentinelForBadArgumentsAndInvalidTypes) {
    for (std::int32_t type : {100, 500, 1000}) {
        for (double r : {0.0, -0.0, -1.0, -100.0, kInf, -kInf, kNaN}) {
            EXPECT_EQ(OhmToTemp(type, r), -999.0) << "Pt" << type << " R = " << r;
        }
    }
    for (std::int32_t type : {0, 250, -100, 99, 101, 2000}) {
        // Each of these resistances lies inside the window of at least one valid type, so it is
        // the type that brings the sentinel.
        for (double r : {100.0, 138.51, 500.0, 1000.0, 1385.06}) {
            EXPECT_EQ(OhmToTemp(type, r), -999.0) << "PtTyp " << type << " R = " << r;
        }
    }
}

// The two directions do not accept the same range. TempToOhm turns -200.1 °C into 18.48 ohm for
// Pt100, below the window's 18.5, and the upper neighbour of the range into 390.51, above 390.5.
TEST(OhmToTemp, RejectsTheResistancesOfTheOuterTemperatureBounds) {
    for (std::int32_t type : {100, 500, 1000}) {
        EXPECT_EQ(OhmToTemp(type, TempToOhm(type, -200.1)), -999.0) << "Pt" << type;
        EXPECT_EQ(OhmToTemp(type, TempToOhm(type, 850.0999999999999)), -999.0) << "Pt" << type;
    }
}

TEST(OhmToTemp, RoundTripsEveryTenthOfADegreeWithinTheTypesBound) {
    struct Bound {
        std::int32_t type;
        double maxError;
    };
    for (Bound bound : {Bound{100, 0.0169}, Bound{500, 0.0059}, Bound{1000, 0.0048}}) {
        double worst = 0.0;
        // Counting in whole tenths and dividing keeps each temperature the double nearest its
        // decimal; adding 0.1 repeatedly would pile up rounding errors.
        for (int tenths = -2000; tenths <= 8500; ++tenths) {
            const double t = tenths / 10.0;
            const double back = OhmToTemp(bound.type, TempToOhm(bound.type, t));
            // A sentinel would swamp the worst error, so the test stops at the first one.
            ASSERT_NE(back, -999.0) << "Pt" << bound.type << " T = " << t;
            worst = std::fmax(worst, std::fabs(back - t));
        }
        EXPECT_LE(worst, bound.maxError) << "Pt" << bound.type;
        // The bound is held from below as well, so a change that makes the error smaller also
        // shows up. The size comes from rounding to hundredths: near 850 °C 0.02 ohm of a Pt100
        // spans 0.068 °C, so half a hundredth is about 0.017 °C.
        EXPECT_GT(worst, bound.maxError - 0.0002) << "Pt" << bound.type;
    }
}

// Solving the unrounded resistance of the equation back leaves small,
// published differences: the correction below 0 °C stands in for the C term.
TEST(SolveTemp, LeavesTheKnownDifferencesOnTheUnroundedEquation) {
    struct Row {
        double t;
        double difference;
    };
    const Row rows[] = {
        {-200, 0.003683}, {-175, 0.003490}, {-150, 0.003184}, {-125, 0.001489}, {-100, -0.000644},
        {-75, -0.001856}, {-50, -0.001564}, {-25, -0.000467}, {-10, -0.000052},
    };
    // The equation without the rounding to hundredths.
    auto equation = [](std::int32_t r0, double t) {
        // The product is rounded to double once, at the end.
        return static_cast<double>(kelvaro::ResistanceRatio(t) * r0);
    };
    for (std::int32_t r0 : {100, 500, 1000}) {
        for (const Row &row : rows) {
            SCOPED_TRACE("Pt" + std::to_string(r0) + " T = " + Fixed6(row.t));
            const double back = SolveTemp(r0, equation(r0, row.t));
            // The same differences hold for the three nominal values, since they depend on the
            // ratio alone.
            EXPECT_EQ(Fixed6(back - row.t), Fixed6(row.difference));
        }
        // From 0 °C upwards only rounding noise is left.
        for (double t : {0.0, 25.0, 100.0, 500.0, 850.0}) {
            EXPECT_LT(std::fabs(SolveTemp(r0, equation(r0, t)) - t), 1e-12) << t;
        }
    }
}

TEST(FpuControl, HoldsExtendedPrecisionAndRoundingToNearest) {
    // Set first, so that the word read back does not depend on what ran before. A word of 0x037F,
    // for example, shifted and masked leaves 0x3, while 0x027F with its 53-bit precision would
    // leave 0x2.
    kelvaro::SetFpuControl();
    EXPECT_EQ(kelvaro::FpuControl(), kelvaro::kFpuControl);
    // Precision control (bits 8-9) = 64-bit, rounding control (bits 10-11) = nearest.
    EXPECT_EQ((kelvaro::FpuControl() >> 8) & 0xF, 0x3);
}

// The building blocks for an R0 with a fraction, bit for bit against the
// routines for whole R0 over the whole range.

// The full resistance rounded once to double.
double Full(double t, double r0) {
    // Converting R0 first keeps the multiplication in the extended type. Rounding the ratio to
    // double before it could move a result across a halfway point.
    return static_cast<double>(kelvaro::ResistanceRatio(t) * static_cast<kelvaro::Extended>(r0));
}

// Every temperature from -200.1 to 850.09 °C in steps of 0.01, as the
// doubles nearest the decimals.
template <typename F> void ForEachHundredth(F &&f) {
    // The end is exclusive and must stay below 850.1: there TempToOhm gives 0, while Full has no
    // range check in its own code.
    for (int i = -20010; i < 85010; ++i) {
        f(i / 100.0);
    }
}

TEST(RoundToHundredths, WithFullResistanceIsTempToOhmForWholeR0) {
    for (std::int32_t r0 : {100, 500, 1000, 250}) {
        int mismatches = 0;
        ForEachHundredth([&](double t) {
            // The counter rises only on a mismatch, because && skips the right side otherwise. At
            // most five are printed per R0, but all are counted.
            if (kelvaro::RoundToHundredths(Full(t, r0)) != kelvaro::TempToOhm(r0, t) &&
                ++mismatches <= 5) {
                ADD_FAILURE() << "R0 " << r0 << " t " << t;
            }
        });
        EXPECT_EQ(mismatches, 0) << "R0 " << r0;
    }
}

TEST(SolveTempFor, IsSolveTempBitForBitForWholeR0) {
    for (std::int32_t r0 : {100, 500, 1000, 2000}) {
        // The window's resistances: 0.185 R0 to 3.905 R0.
        int mismatches = 0;
        // The step is a ten-thousandth of R0, 0.01 ohm for R0 = 100, which makes about 37200
        // resistances. Rounding errors that gather in r do no harm, as both functions get the same
        // value.
        for (double r = r0 * 0.185; r <= r0 * 3.905; r += r0 / 10000.0) {
            if (kelvaro::SolveTempFor(r0, r) != kelvaro::SolveTemp(r0, r) && ++mismatches <= 5) {
                ADD_FAILURE() << "R0 " << r0 << " r " << r;
            }
        }
        EXPECT_EQ(mismatches, 0) << "R0 " << r0;
    }
}

// These are the bounds of the temperature table above, lower one included and upper one excluded.
// A change to the range has to be made in both places and in ForEachHundredth.
TEST(InTemperatureRange, AcceptsExactlyWhatTempToOhmAccepts) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(kelvaro::InTemperatureRange(-200.1));
    EXPECT_FALSE(kelvaro::InTemperatureRange(std::nextafter(-200.1, -inf)));
    EXPECT_TRUE(kelvaro::InTemperatureRange(std::nextafter(850.1, -inf)));
    EXPECT_FALSE(kelvaro::InTemperatureRange(850.1));
    EXPECT_FALSE(kelvaro::InTemperatureRange(std::numeric_limits<double>::quiet_NaN()));
}

} // namespace
