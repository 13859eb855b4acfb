// The command line's arithmetic against the core and against published
// values. The core's own building blocks are checked in tests/core.
#include "kelvaro/cli/convert.h"
#include "kelvaro/cli/shortdecimal.h"
#include "kelvaro/numtext.h"
#include "kelvaro/sensor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

using namespace kelvaro::cli;

// The full resistance and the exact inverse, each rounded once to double.
double Full(double t, double r0) {
    return static_cast<double>(Resistance(TCurve{r0}, t));
}
double Exact(double r, double r0) {
    return static_cast<double>(Temperature(TCurve{r0}, r));
}

// All the expected bounds are exact in binary and are plain multiples of R0: 0.185 and 3.905 times
// it, so R0 50 gives 9.25 and 195.25. EXPECT_EQ therefore allows no rounding residue in the scaled
// window.
TEST(ResistanceWindow, IsTheCoreWindowForTheStandardTypesAndScalesForOthers) {
    struct Row {
        double r0;
        double lowest;
        double highest;
    };
    const Row rows[] = {
        {100, 18.5, 390.5}, {500, 92.5, 1952.5}, {1000, 185, 3905},
        {200, 37, 781},     {50, 9.25, 195.25},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.r0);
        const TWindow window = ResistanceWindow(TCurve{row.r0});
        EXPECT_EQ(window.lowest, row.lowest);
        EXPECT_EQ(window.highest, row.highest);
    }
}

TEST(WindowConversions, UseTheCoreRoutinesForWholeR0) {
    // Pt200 is the core's TempToOhm and SolveTemp with R0 200.
    EXPECT_EQ(WindowResistance(25, 200), kelvaro::TempToOhm(200, 25));
    // The curve itself gives 200 · 1.0973465625 = 219.4693125 ohms, so equality with 219.47 also
    // pins the rounding to hundredths.
    EXPECT_EQ(WindowResistance(25, 200), 219.47);
    EXPECT_EQ(WindowTemperature(219.47, 200), kelvaro::SolveTemp(200, 219.47));
    // For R0 100 the reference is OhmToTemp, not SolveTemp with 100 passed in. 138.51 is the
    // curve's 138.5055 ohms at 100 °C, rounded to hundredths.
    EXPECT_EQ(WindowTemperature(138.51, 100), kelvaro::OhmToTemp(100, 138.51));
}

TEST(Resistance, GivesThePublishedPt100Values) {
    struct Row {
        double t;
        double low;
        double high;
    };
    // IEC 60751, to three decimals: each value lies within half a unit of
    // the last digit.
    const Row rows[] = {
        {-200, 18.5195, 18.5205},  {-100, 60.2555, 60.2565},  {0, 99.9995, 100.0005},
        {200, 175.8555, 175.8565}, {850, 390.4805, 390.4815},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.t);
        // At 850 °C, for instance, the curve gives 390.481125, which lies between 390.4805 and
        // 390.4815. The two negative rows also bring in the term that applies only below zero.
        const double r = Full(row.t, 100);
        EXPECT_GT(r, row.low);
        EXPECT_LT(r, row.high);
    }
}

TEST(Temperature, RoundTripsEveryHundredthWithinANanokelvin) {
    // The third R0 is not a whole number, so the round trip does not depend on a standard sensor
    // type.
    for (double r0 : {100.0, 1000.0, 46.75}) {
        double worst = 0.0;
        double worstAt = 0.0;
        for (int i = -20000; i <= 85000; ++i) {
            // Dividing an integer counter keeps each t the double nearest to its hundredth; adding
            // 0.01 repeatedly would let error build up over the 105001 steps.
            const double t = i / 100.0;
            const double error = std::fabs(Exact(Full(t, r0), r0) - t);
            if (!(error <= worst)) {
                worst = error;
                worstAt = t;
            }
        }
        EXPECT_LE(worst, 1e-9) << "R0 " << r0 << " worst at " << worstAt;
    }
}

TEST(Temperature, SolvesTheTermBelowZeroThatSolveTempOnlyApproximates) {
    // SolveTemp leaves +0.003683 °C at -200 °C (its correction term); the
    // exact inverse leaves nothing measurable.
    const double r = Full(-200, 100);
    // The expected residue is given to six decimals, and 5e-7 is half a unit of the last one.
    EXPECT_NEAR(kelvaro::SolveTemp(100, r) + 200, 0.003683, 5e-7);
    EXPECT_NEAR(Exact(r, 100), -200, 1e-11);
    // At R0 the root is zero, where the two branches of the curve meet, and the result must be
    // exactly zero rather than merely close.
    EXPECT_EQ(Exact(100, 100), 0.0);
}

TEST(Tolerance, MatchesTheIecTablesForPt100) {
    // IEC 60751 tolerance table for Pt100: class, t, ±°C, ±ohm (two decimals).
    struct Row {
        // Both tolerances are half-widths, so the rows hold positive numbers on either side of 0
        // °C: class B has 0.8 °C at -100 and at 100 alike.
        const char *cls;
        double t;
        double celsius;
        double ohms;
    };
    const Row rows[] = {
        {"B", -200, 1.3, 0.56},  {"B", -100, 0.8, 0.32}, {"B", 0, 0.3, 0.12},
        {"B", 100, 0.8, 0.30},   {"B", 600, 3.3, 1.06},  {"A", -200, 0.55, 0.24},
        {"A", -100, 0.35, 0.14}, {"A", 0, 0.15, 0.06},   {"A", 400, 0.95, 0.33},
        {"AA", 0, 0.1, 0.04},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.cls) + " at " + std::to_string(row.t));
        const auto cls = ToleranceClass(row.cls);
        // An assertion, not an expectation, because the lines below dereference the optional.
        ASSERT_TRUE(cls.has_value());
        EXPECT_NEAR(static_cast<double>(ToleranceCelsius(*cls, row.t)), row.celsius, 1e-12);
        // The table has two decimals, so half a unit of the last digit is allowed. For class B at
        // 100 °C the curve rises by about 0.379 ohms per degree, and 0.8 · 0.379 = 0.303 matches
        // the table's 0.30.
        EXPECT_NEAR(static_cast<double>(ToleranceOhms(*cls, row.t, TCurve{100})), row.ohms, 0.005);
    }
    EXPECT_TRUE(ToleranceClass("aa").has_value());
    EXPECT_FALSE(ToleranceClass("D").has_value());
    EXPECT_FALSE(ToleranceClass("").has_value());
}

TEST(Tolerance, MarksTheValidityRangesInclusively) {
    struct Row {
        const char *cls;
        double t;
        TValidity expected;
    };
    // Several rows come in pairs, one on a limit and one just past it: AA at 150 still covers
    // film, while 150.01 leaves wire-wound only. An exclusive comparison at such a limit would
    // fail the first of the pair.
    const Row rows[] = {
        {"AA", -50, TValidity::WireWound},       {"AA", -50.01, TValidity::None},
        {"AA", 0, TValidity::WireWoundAndFilm},  {"AA", 150, TValidity::WireWoundAndFilm},
        {"AA", 150.01, TValidity::WireWound},    {"AA", 250, TValidity::WireWound},
        {"AA", 250.01, TValidity::None},         {"A", -100, TValidity::WireWound},
        {"A", -30, TValidity::WireWoundAndFilm}, {"A", 300, TValidity::WireWoundAndFilm},
        {"A", 450, TValidity::WireWound},        {"A", 450.5, TValidity::None},
        {"B", -196, TValidity::WireWound},       {"B", -196.1, TValidity::None},
        {"B", -50, TValidity::WireWoundAndFilm}, {"B", 500, TValidity::WireWoundAndFilm},
        {"B", 500.1, TValidity::WireWound},      {"B", 600.1, TValidity::None},
        {"C", 600, TValidity::WireWoundAndFilm}, {"C", -50.1, TValidity::WireWound},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.cls) + " at " + std::to_string(row.t));
        // A new row needs a class that ToleranceClass knows, because the optional is dereferenced
        // here directly.
        EXPECT_EQ(ValidityAt(*ToleranceClass(row.cls), row.t), row.expected);
    }
}

// The quick reader of a logger's short decimals against the general one,
// bit for bit, over random texts of every length it may take and beyond.
TEST(ShortDecimal, GivesTheGeneralReadersBitsOrLeavesTheText) {
    ASSERT_TRUE(kelvaro::cli::ShortDecimalsReadable());
    // The fixed seed and the plain modulo below make the same texts on every run and platform, so
    // a failure can be repeated. A standard distribution could differ between libraries.
    std::mt19937_64 random(19);
    const auto digits = [&](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += static_cast<char>('0' + random() % 10);
        }
        return text;
    };
    // Counts the texts the quick reader accepted, so that a reader refusing everything cannot
    // pass.
    int read = 0;
    for (int i = 0; i < 300000; ++i) {
        const char separator = i % 2 == 0 ? '.' : ',';
        // The separator alternates with period 2 and the signs follow periods 3 and 7, so each
        // kind of sign meets both separators.
        std::string text = i % 3 == 0 ? "-" : i % 7 == 0 ? "+" : "";
        // Each side of the separator gets 0 to 20 digits, so texts with no digits at all and texts
        // of up to 40 digits both occur.
        text += digits(static_cast<std::size_t>(random() % 21));
        if (random() % 4 != 0) {
            text += separator;
            text += digits(static_cast<std::size_t>(random() % 21));
        }
        kelvaro::Extended value = 0;
        // Declining a random text is allowed and ends its check; only an accepted value has to
        // agree with the general reader.
        if (!kelvaro::cli::ReadShortDecimal(text, separator, value)) {
            continue;
        }
        ++read;
        const kelvaro::Extended general = kelvaro::TextToNumber(
            text, std::numeric_limits<kelvaro::Extended>::quiet_NaN(), {separator, ' '});
        // Comparing the parts tells -0 from 0, which == on the values would not. The assertion
        // stops at the first mismatch instead of reporting possibly thousands.
        ASSERT_EQ(kelvaro::SignificandOf(value), kelvaro::SignificandOf(general)) << text;
        ASSERT_EQ(kelvaro::SignAndExponentOf(value), kelvaro::SignAndExponentOf(general)) << text;
    }
    EXPECT_GT(read, 100000);
    // Unlike the random texts, these must be refused. They cover missing digits, exponents, a
    // repeated separator or sign, blanks, hexadecimal, too many digits, and "1,5", whose comma is
    // not the separator passed in.
    for (const char *text : {"", "-", ".", "+.", "1e3", "1.2.3", " 5", "5 ", "1,5", "--5",
                             "12345678901234567890", ".1234567890123456789", "0x1F"}) {
        kelvaro::Extended value = 0;
        EXPECT_FALSE(kelvaro::cli::ReadShortDecimal(text, '.', value)) << text;
    }
}

} // namespace
