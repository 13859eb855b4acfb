// The equation for a certificate's coefficients: where it rises, and its
// exact inverse.
#include "kelvaro/curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using kelvaro::operator""_x;

using kelvaro::CvdCoefficients;
using kelvaro::Extended;
using kelvaro::kIec60751;

TEST(RisesOver, AcceptsRealCurvesAndRefusesThoseThatTurn) {
    struct Row {
        const char *name;
        CvdCoefficients k;
        Extended lo;
        Extended hi;
        bool rises;
    };
    const Row rows[] = {
        {"IEC 60751", kIec60751, -200.1_x, 850.1_x, true},
        {"0.00392", {3.9787e-3_x, -5.8686e-7_x, -4.167e-12_x}, -200.1_x, 850.1_x, true},
        {"falling", {-3.9083e-3_x, 0, 0}, 0, 1, false},
        {"flat", {0, 0, 0}, 0, 1, false},
        {"turns at 651 °C", {3.9083e-3_x, -3e-6_x, 0}, -200.1_x, 850.1_x, false},
        {"below its turn", {3.9083e-3_x, -3e-6_x, 0}, 0, 600, true},
        {"ends given the other way", {3.9083e-3_x, -3e-6_x, 0}, 600, 0, true},
        {"C turns it below 0", {3.9083e-3_x, -5.775e-7_x, 1e-9_x}, -200, 0, false},
        {"but not near 0", {3.9083e-3_x, -5.775e-7_x, 1e-9_x}, -50, 10, true},
        {"NaN", {NAN, 0, 0}, 0, 1, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(kelvaro::RisesOver(row.k, row.lo, row.hi), row.rises);
    }
}

// Against a dense sampling of the slope, with a fixed seed: where a sample
// is not above 0 the curve does not rise, and where it does not rise some
// point's slope is at most just above 0 (a turning point between samples).
TEST(RisesOver, AgreesWithTheSampledSlope) {
    std::mt19937 random(60751);
    std::uniform_real_distribution<double> a(-1e-3, 6e-3), b(-8e-6, 8e-6), c(-4e-10, 4e-10);
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        const CvdCoefficients k{a(random), b(random), c(random)};
        Extended lowest = 1;
        for (int j = 0; j <= 4000; ++j) {
            lowest = std::min(lowest, kelvaro::RatioSlope(-200.0_x + j * 0.2625_x, k));
        }
        const bool rises = kelvaro::RisesOver(k, -200, 850);
        refused += rises ? 0 : 1;
        if (lowest <= 0) {
            EXPECT_FALSE(rises) << k.a << ' ' << k.b << ' ' << k.c;
        } else if (!rises) {
            EXPECT_LT(lowest, 1e-6_x) << k.a << ' ' << k.b << ' ' << k.c;
        }
    }
    EXPECT_GT(refused, 300);
    EXPECT_LT(refused, 2700);
}

TEST(TemperatureForRatio, InvertsEveryRisingCurveToANanokelvin) {
    const CvdCoefficients curves[] = {kIec60751,
                                      {3.9787e-3_x, -5.8686e-7_x, -4.167e-12_x},
                                      {3.9083e-3_x, -3e-6_x, 0},
                                      {3.9083e-3_x, -5.775e-7_x, 1e-9_x}};
    for (const CvdCoefficients &k : curves) {
        // The range where the curve rises: from -200 °C, or from -50 °C for
        // the one that turns below.
        const Extended lo = kelvaro::RisesOver(k, -200, 600) ? -200 : -50;
        ASSERT_TRUE(kelvaro::RisesOver(k, lo, 600));
        Extended worst = 0;
        for (int i = static_cast<int>(lo) * 10; i <= 6000; ++i) {
            const Extended t = i / 10.0_x;
            const Extended ratio = kelvaro::ResistanceRatio(t, k);
            worst =
                std::max(worst, kelvaro::Abs(kelvaro::TemperatureForRatio(ratio, k, lo, 600) - t));
        }
        EXPECT_LT(worst, 1e-12_x) << k.a << ' ' << k.b << ' ' << k.c;
    }
    // At and beyond the ends: the ends themselves.
    EXPECT_EQ(kelvaro::TemperatureForRatio(0.1_x, kIec60751, -200, 850), -200);
    EXPECT_EQ(kelvaro::TemperatureForRatio(kelvaro::ResistanceRatio(850), kIec60751, -200, 850),
              850);
    EXPECT_EQ(kelvaro::TemperatureForRatio(9, kIec60751, -200, 850), 850);
}

// Resistances of Pt100 below -100 °C where Newton's steps stall at the
// extended resolution and the bracket bisects: the root, from 60-digit
// decimal arithmetic, of (resistance / 100) taken exactly. The promise is
// 2^-59 of the terms over the slope (under 1e-15 °C here) plus the
// resistance's own rounding to extended (under 1e-16 °C).
TEST(TemperatureForRatio, EndsWithinItsBoundWhereNewtonStalls) {
    const struct {
        Extended ohms;
        Extended exact;
    } rows[] = {
        {27.730442988908237_x, -178.50892605492645655504533_x},
        {21.762805753067894_x, -192.47588358212046102479251_x},
        {31.028522523813432_x, -170.72563251498146936513988_x},
        {36.984513840575055_x, -156.55951713579331486344940_x},
    };
    for (const auto &row : rows) {
        const Extended t =
            kelvaro::TemperatureForRatio(row.ohms / 100, kIec60751, -200.1_x, 850.1_x);
        EXPECT_LT(kelvaro::Abs(t - row.exact), 1.1e-15_x) << static_cast<double>(row.ohms);
    }
}

} // namespace
