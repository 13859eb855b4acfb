// The equation for a certificate's coefficients: where it rises, and its
// exact inverse.
#include "kelvaro/curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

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
        {"IEC 60751", kIec60751, -200.1L, 850.1L, true},
        {"0.00392", {3.9787e-3L, -5.8686e-7L, -4.167e-12L}, -200.1L, 850.1L, true},
        {"falling", {-3.9083e-3L, 0, 0}, 0, 1, false},
        {"flat", {0, 0, 0}, 0, 1, false},
        {"turns at 651 °C", {3.9083e-3L, -3e-6L, 0}, -200.1L, 850.1L, false},
        {"below its turn", {3.9083e-3L, -3e-6L, 0}, 0, 600, true},
        {"ends given the other way", {3.9083e-3L, -3e-6L, 0}, 600, 0, true},
        {"C turns it below 0", {3.9083e-3L, -5.775e-7L, 1e-9L}, -200, 0, false},
        {"but not near 0", {3.9083e-3L, -5.775e-7L, 1e-9L}, -50, 10, true},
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
            lowest = std::min(lowest, kelvaro::RatioSlope(-200.0L + j * 0.2625L, k));
        }
        const bool rises = kelvaro::RisesOver(k, -200, 850);
        refused += rises ? 0 : 1;
        if (lowest <= 0) {
            EXPECT_FALSE(rises) << k.a << ' ' << k.b << ' ' << k.c;
        } else if (!rises) {
            EXPECT_LT(lowest, 1e-6L) << k.a << ' ' << k.b << ' ' << k.c;
        }
    }
    EXPECT_GT(refused, 300);
    EXPECT_LT(refused, 2700);
}

TEST(TemperatureForRatio, InvertsEveryRisingCurveToANanokelvin) {
    const CvdCoefficients curves[] = {kIec60751,
                                      {3.9787e-3L, -5.8686e-7L, -4.167e-12L},
                                      {3.9083e-3L, -3e-6L, 0},
                                      {3.9083e-3L, -5.775e-7L, 1e-9L}};
    for (const CvdCoefficients &k : curves) {
        // The range where the curve rises: from -200 °C, or from -50 °C for
        // the one that turns below.
        const Extended lo = kelvaro::RisesOver(k, -200, 600) ? -200 : -50;
        ASSERT_TRUE(kelvaro::RisesOver(k, lo, 600));
        Extended worst = 0;
        for (int i = static_cast<int>(lo) * 10; i <= 6000; ++i) {
            const Extended t = i / 10.0L;
            const Extended ratio = kelvaro::ResistanceRatio(t, k);
            worst = std::max(worst, std::fabs(kelvaro::TemperatureForRatio(ratio, k, lo, 600) - t));
        }
        EXPECT_LT(worst, 1e-12L) << k.a << ' ' << k.b << ' ' << k.c;
    }
    // At and beyond the ends: the ends themselves.
    EXPECT_EQ(kelvaro::TemperatureForRatio(0.1L, kIec60751, -200, 850), -200);
    EXPECT_EQ(kelvaro::TemperatureForRatio(kelvaro::ResistanceRatio(850), kIec60751, -200, 850),
              850);
    EXPECT_EQ(kelvaro::TemperatureForRatio(9, kIec60751, -200, 850), 850);
}

} // namespace
