// The values kelvaro-cli writes by default, against exact decimal
// arithmetic (exact_decimal.h): the equation with the IEC 60751
// coefficients, a certificate's own, the Callendar form, lead resistance
// and other units, each rounded half away from zero to --digits.
#include "exact_decimal.h"
#include "kelvaro/cli/commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kelvaro::cli;
using kelvaro::test::D;
using kelvaro::test::TDecimal;
using kelvaro::test::TExactCurve;

// The last field of each line a run writes (after the last `separator`),
// the header left out where there is one; reports fail the test.
std::vector<std::string> LastFields(const std::vector<std::string> &args, const std::string &input,
                                    char separator, bool header) {
    std::istringstream in(input);
    TStringSink out;
    std::ostringstream err;
    EXPECT_EQ(RunCli(args, in, out, err, {'.'}), kExitOk) << err.str();
    std::vector<std::string> results;
    std::istringstream lines(out.Text());
    std::string line;
    if (header) {
        std::getline(lines, line);
    }
    while (std::getline(lines, line)) {
        results.push_back(line.substr(line.rfind(separator) + 1));
    }
    return results;
}

// The result column of a CSV run, one entry per row.
std::vector<std::string> Results(std::vector<std::string> args, const std::string &input = "") {
    args.insert(args.begin() + 1, "--csv");
    return LastFields(args, input, ',', true);
}

// The curves of the tests: IEC 60751, the old American 0.00392 curve, a
// certificate's Pt1000, and the IEC curve in the Callendar form.
struct TCurveCase {
    const char *name;
    std::vector<std::string> options;
    TExactCurve exact;
};

std::vector<TCurveCase> Curves() {
    TExactCurve old392{D("100"), D("3.9787e-3"), D("-5.8686e-7"), D("-4.167e-12")};
    TExactCurve certificate{D("1000.0123"), D("3.90912e-3"), D("-5.7801e-7"), D("-4.27e-12")};
    // alpha 0.00385055, delta 1.4999, beta 0.10863: A = alpha (1 + delta/100),
    // B = -alpha delta / 1e4, C = -alpha beta / 1e8.
    const TDecimal alpha = D("0.00385055");
    TExactCurve callendar{D("100"), alpha * (D("1") + D("1.4999e-2")),
                          D("0") - alpha * D("1.4999e-4"), D("0") - alpha * D("0.10863e-8")};
    return {
        {"IEC Pt100", {}, {}},
        {"IEC Pt1000", {"--type", "1000"}, {D("1000")}},
        {"0.00392", {"--coef", "3.9787e-3,-5.8686e-7,-4.167e-12"}, old392},
        {"certificate",
         {"--r0", "1000.0123", "--coef", "3.90912e-3;-5.7801e-7;-4.27e-12"},
         certificate},
        {"Callendar", {"--cvd", "0.00385055,1.4999,0.10863"}, callendar},
    };
}

const std::vector<std::string> kTemperatures = {
    "-200.1", "-200", "-183.5", "-100", "-38.8344", "-0.01", "0",       "0.01", "20",
    "25",     "100",  "220",    "300",  "419.527",  "500",   "660.323", "820",  "850"};

TEST(T2r, WritesTheEquationsValueRoundedHalfAwayFromZero) {
    for (const TCurveCase &curve : Curves()) {
        for (const int digits : {2, 3, 6}) {
            SCOPED_TRACE(std::string(curve.name) + ", digits " + std::to_string(digits));
            std::vector<std::string> args = {"t2r", "--digits", std::to_string(digits)};
            args.insert(args.end(), curve.options.begin(), curve.options.end());
            args.push_back("--");
            std::vector<std::string> expected;
            for (const std::string &t : kTemperatures) {
                args.push_back(t);
                expected.push_back(curve.exact.Resistance(D(t)).Rounded(digits));
            }
            EXPECT_EQ(Results(args), expected);
        }
    }
}

TEST(T2r, RoundsTheHalfwayValuesOfPt1000AwayFromZero) {
    // The equation's value is exactly halfway at each of these (1077.935 at
    // 20 °C); the window's rounding sends some of them down.
    const std::vector<std::string> expected = {"1077.94", "1385.06", "1831.88",
                                               "2120.52", "2539.62", "2809.78",
                                               "3201.16", "3452.84", "3816.50"};
    EXPECT_EQ(Results({"t2r", "--type", "1000", "20", "100", "220", "300", "420", "500", "620",
                       "700", "820"}),
              expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string t = std::vector<std::string>{"20",  "100", "220", "300", "420",
                                                       "500", "620", "700", "820"}[i];
        EXPECT_EQ(TExactCurve{D("1000")}.Resistance(D(t)).Rounded(2), expected[i]) << t;
    }
}

TEST(R2t, WritesTheExactInverseRoundedHalfAwayFromZero) {
    for (const TCurveCase &curve : Curves()) {
        for (const int digits : {2, 5}) {
            SCOPED_TRACE(std::string(curve.name) + ", digits " + std::to_string(digits));
            std::vector<std::string> args = {"r2t", "--digits", std::to_string(digits)};
            args.insert(args.end(), curve.options.begin(), curve.options.end());
            std::vector<std::string> expected;
            // Resistances with 4 decimals near each temperature.
            for (const std::string &t : kTemperatures) {
                if (t == "-200.1" || t == "850") {
                    continue; // the window's limits differ by curve
                }
                const std::string r = curve.exact.Resistance(D(t)).Rounded(4);
                args.push_back(r);
                expected.push_back(curve.exact.Temperature(D(r), digits));
            }
            EXPECT_EQ(Results(args), expected);
        }
    }
}

// Every --digits accepted, 0 to 18: the first digits come from the extended
// value, the rest where it cannot decide from exact arithmetic, and each
// must be the exact value's.
TEST(EveryDigits, T2rAndR2tWriteTheExactValuesDigits) {
    const std::vector<std::string> temperatures = {"-200", "-183.5", "-38.8344", "-0.01", "0",
                                                   "25",   "300.5",  "660.323",  "850"};
    for (const TCurveCase &curve : Curves()) {
        for (int digits = 0; digits <= 18; ++digits) {
            SCOPED_TRACE(std::string(curve.name) + ", digits " + std::to_string(digits));
            std::vector<std::string> t2r = {"t2r", "--digits", std::to_string(digits)};
            std::vector<std::string> r2t = {"r2t", "--digits", std::to_string(digits)};
            t2r.insert(t2r.end(), curve.options.begin(), curve.options.end());
            r2t.insert(r2t.end(), curve.options.begin(), curve.options.end());
            t2r.push_back("--");
            std::vector<std::string> resistances;
            std::vector<std::string> temperaturesBack;
            for (const std::string &t : temperatures) {
                t2r.push_back(t);
                resistances.push_back(curve.exact.Resistance(D(t)).Rounded(digits));
                const std::string r = curve.exact.Resistance(D(t)).Rounded(5);
                r2t.push_back(r);
                temperaturesBack.push_back(curve.exact.TemperatureDigits(D(r), digits));
            }
            EXPECT_EQ(Results(t2r), resistances);
            EXPECT_EQ(Results(r2t), temperaturesBack);
        }
    }
}

TEST(EveryDigits, ExactResultsAndHalfwayCasesStayExact) {
    // The figures: no ...999997 tails; 28 significant digits for
    // the largest R0 are all the exact value's.
    EXPECT_EQ(Results({"t2r", "--digits", "18", "25", "850"}),
              (std::vector<std::string>{"109.734656250000000000", "390.481125000000000000"}));
    const TExactCurve largest{D("2147483647")};
    EXPECT_EQ(Results({"t2r", "--r0", "2147483647", "--digits", "18", "850", "-200.1"}),
              (std::vector<std::string>{largest.Resistance(D("850")).Rounded(18),
                                        largest.Resistance(D("-200.1")).Rounded(18)}));
    // Halfway at 8 decimals (109.734656250 at 7 rounds up), and an input
    // with far more digits than any binary value holds.
    EXPECT_EQ(Results({"t2r", "--digits", "7", "25"}), (std::vector<std::string>{"109.7346563"}));
    const std::string longInput = "25." + std::string(4940, '0') + "1";
    EXPECT_EQ(Results({"t2r", "--digits", "7", longInput}),
              (std::vector<std::string>{"109.7346563"}));
    EXPECT_EQ(Results({"t2r", "--digits", "2", "25." + std::string(4940, '0')}),
              (std::vector<std::string>{"109.73"}));
    // A resistance exactly at a temperature's halfway point, both signs.
    const TExactCurve iec;
    for (const char *t : {"25.005", "-25.005", "0.5", "-0.5"}) {
        const std::string r = iec.Resistance(D(t)).Rounded(30);
        EXPECT_EQ(Results({"r2t", "--digits", std::string(t).find('5') == 2 ? "0" : "2", r}),
                  (std::vector<std::string>{
                      iec.TemperatureDigits(D(r), std::string(t).find('5') == 2 ? 0 : 2)}))
            << t;
    }
    // Past 5000 characters too: a resistance a hair above that of -0.5 °C
    // lies above the halfway point, so its temperature rounds to 0.
    const std::string aboveHalf =
        iec.Resistance(D("-0.5")).Rounded(30) + std::string(6000, '0') + "1";
    EXPECT_EQ(Results({"r2t", "--digits", "0", aboveHalf}), (std::vector<std::string>{"0"}));
}

// Below -100 °C the solver often stalls at the extended resolution and
// bisects; every digit must still be the exact root's. Resistances where
// the last digit once came out one unit off at 12 decimals, random ones
// with a fixed seed, and ones whose root lies a hair from a halfway point
// at 12 decimals.
TEST(EveryDigits, R2tBelowMinus100) {
    const TExactCurve iec;
    std::vector<std::string> resistances = {"27.730442988908237", "21.762805753067894",
                                            "31.028522523813432", "36.984513840575055"};
    std::mt19937_64 random(60751);
    std::uniform_real_distribution<double> ohms(18.53, 60.25);
    for (int i = 0; i < 12; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", ohms(random));
        resistances.emplace_back(text);
    }
    for (const char *halfway : {"-178.5089260549265", "-123.4567890123455", "-199.9999999999995"}) {
        resistances.push_back(iec.Resistance(D(halfway)).Rounded(16));
    }
    for (int digits = 0; digits <= 18; ++digits) {
        SCOPED_TRACE("digits " + std::to_string(digits));
        std::vector<std::string> args = {"r2t", "--digits", std::to_string(digits)};
        std::vector<std::string> expected;
        for (const std::string &r : resistances) {
            args.push_back(r);
            expected.push_back(iec.TemperatureDigits(D(r), digits));
        }
        EXPECT_EQ(Results(args), expected);
    }
    EXPECT_EQ(Results({"r2t", "--digits", "12", "27.730442988908237"}),
              (std::vector<std::string>{"-178.508926054926"}));
}

TEST(EveryDigits, TablesInEveryUnitAndTheirTolerances) {
    const TExactCurve iec;
    for (const int digits : {0, 4, 9, 13, 18}) {
        SCOPED_TRACE("digits " + std::to_string(digits));
        std::vector<std::string> expected;
        for (const char *t : {"-200", "-133.33", "-66.66", "0.01", "66.68", "133.35"}) {
            const TDecimal celsius = D(t) - D("273.15") + D("273.15");
            expected.push_back(iec.Resistance(celsius).Rounded(digits));
        }
        EXPECT_EQ(Results({"table", "--digits", std::to_string(digits), "--from", "-200", "--to",
                           "140", "--step", "66.67"}),
                  expected);
        expected.clear();
        for (const char *k : {"73.15", "173.15", "273.15", "373.15"}) {
            expected.push_back(iec.Resistance(D(k) - D("273.15")).Rounded(digits));
        }
        EXPECT_EQ(Results({"table", "--unit", "K", "--digits", std::to_string(digits), "--from",
                           "73.15", "--to", "373.15", "--step", "100"}),
                  expected);
        expected.clear();
        for (const char *r : {"20", "100.25", "180.5"}) {
            expected.push_back(iec.TemperatureDigits(D(r), digits));
        }
        EXPECT_EQ(Results({"table", "--ohms", "--digits", std::to_string(digits), "--from", "20",
                           "--to", "181", "--step", "80.25"}),
                  expected);
    }
}

TEST(Lead, IsAddedToResistancesWrittenAndSubtractedFromResistancesRead) {
    const TExactCurve iec;
    EXPECT_EQ(Results({"t2r", "--lead", "0.35", "--digits", "4", "25", "-100"}),
              (std::vector<std::string>{(iec.Resistance(D("25")) + D("0.35")).Rounded(4),
                                        (iec.Resistance(D("-100")) + D("0.35")).Rounded(4)}));
    EXPECT_EQ(Results({"r2t", "--lead", "0.35", "--digits", "4", "110.0846", "60.6056"}),
              (std::vector<std::string>{iec.Temperature(D("109.7346"), 4),
                                        iec.Temperature(D("60.2556"), 4)}));
    // A resistance table reads its column as measured, leads included.
    EXPECT_EQ(Results({"table", "--ohms", "--lead", "1.5", "--from", "101.5", "--to", "140",
                       "--step", "38.5"}),
              (std::vector<std::string>{"0.00", iec.Temperature(D("138.5"), 2)}));
    EXPECT_EQ(
        Results({"table", "--lead", "1.5", "--from", "0", "--to", "100", "--step", "100"}),
        (std::vector<std::string>{"101.50", (iec.Resistance(D("100")) + D("1.5")).Rounded(2)}));
}

TEST(R2t, TakesTheWindowsLimitsThemselvesForAnyR0) {
    // R0 with three decimals: 0.185·R0 and 3.905·R0 are decimals of six,
    // which the reader and the curve's R0 round to binary independently.
    std::uint32_t seed = 2024;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1664525 + 1013904223;
        const std::string r0 =
            std::to_string(seed % 2000000 + 1) + "." + std::to_string(100 + (seed >> 8) % 900);
        SCOPED_TRACE("--r0 " + r0);
        const std::string lowest = (D(r0) * D("0.185")).Rounded(6);
        const std::string highest = (D(r0) * D("3.905")).Rounded(6);
        const std::string lead = "0.25";
        for (const std::vector<std::string> &options :
             {std::vector<std::string>{}, std::vector<std::string>{"--lead", lead}}) {
            const std::string add = options.empty() ? "0" : lead;
            std::vector<std::string> args = {"r2t", "--r0", r0};
            args.insert(args.end(), options.begin(), options.end());
            const auto run = [&](const std::string &value) {
                std::vector<std::string> withValue = args;
                withValue.push_back(value);
                std::istringstream in;
                TStringSink out;
                std::ostringstream err;
                return RunCli(withValue, in, out, err, {'.'});
            };
            EXPECT_EQ(run((D(lowest) + D(add)).Rounded(6)), kExitOk);
            EXPECT_EQ(run((D(highest) + D(add)).Rounded(6)), kExitOk);
            EXPECT_EQ(run((D(lowest) + D(add) - D("0.000001")).Rounded(6)), kExitBadInput);
            EXPECT_EQ(run((D(highest) + D(add) + D("0.000001")).Rounded(6)), kExitBadInput);
        }
    }
}

TEST(Units, ApplyToTheTemperaturesReadAndWritten) {
    const TExactCurve iec;
    // Fahrenheit values of decimal Celsius temperatures: F = 1.8 C + 32.
    EXPECT_EQ(Results({"t2r", "--unit", "F", "--digits", "4", "--", "-328", "77", "212", "1562"}),
              (std::vector<std::string>{
                  iec.Resistance(D("-200")).Rounded(4), iec.Resistance(D("25")).Rounded(4),
                  iec.Resistance(D("100")).Rounded(4), iec.Resistance(D("850")).Rounded(4)}));
    EXPECT_EQ(Results({"t2r", "--unit", "k", "--digits", "4", "73.15", "298.15"}),
              (std::vector<std::string>{iec.Resistance(D("-200")).Rounded(4),
                                        iec.Resistance(D("25")).Rounded(4)}));
    // K is °C + 273.15, exactly: round the Celsius root to the same digits.
    const std::string celsius = iec.Temperature(D("109.7346"), 4);
    EXPECT_EQ(Results({"r2t", "--unit", "K", "--digits", "4", "109.7346"}),
              (std::vector<std::string>{(D(celsius) + D("273.15")).Rounded(4)}));
    EXPECT_EQ(Results({"r2t", "--unit", "F", "138.5055", "100"}),
              (std::vector<std::string>{"212.00", "32.00"}));
}

TEST(Table, WritesResistancesForTemperaturesAndTemperaturesForResistances) {
    const TExactCurve pt500{D("500")};
    std::vector<std::string> expected;
    for (const char *t : {"-200", "-150", "-100", "-50", "0", "50", "100"}) {
        expected.push_back(pt500.Resistance(D(t)).Rounded(3));
    }
    EXPECT_EQ(Results({"table", "--type", "500", "--digits", "3", "--from", "-200", "--to", "100",
                       "--step", "50"}),
              expected);
    expected.clear();
    for (const char *r : {"92.5", "400", "707.5", "1015", "1322.5", "1630", "1937.5"}) {
        expected.push_back(pt500.Temperature(D(r), 3));
    }
    EXPECT_EQ(Results({"table", "--ohms", "--type", "500", "--digits", "3", "--from", "92.5",
                       "--to", "1952.5", "--step", "307.5"}),
              expected);
}

// Halfway points of the written digits, and values within a few units of
// their last place: the extended value lies on either side of the exact one
// by at most the curve's error bound, so only that bound sends them to the
// exact arithmetic. Each run passes the decided neighbour first, so the
// halfway value meets the digits kept from it. R0 = 100.1 is 2^-54 of itself
// too small as a double, which moves every result by far more than the
// arithmetic's own few units, towards the lower neighbour.
struct THalfway {
    const char *name;
    std::vector<std::string> options;
    TExactCurve exact;
    std::vector<std::string> values; // exactly halfway at `digits`
    int digits;
};

std::vector<THalfway> HalfwayResistances() {
    return {
        {"Pt1000", {"--type", "1000"}, {D("1000")}, {"20", "100", "220", "420", "500", "820"}, 2},
        {"R0 100.1", {"--r0", "100.1"}, {D("100.1")}, {"20", "100", "220", "420", "500", "820"}, 6},
        {"R0 1000.0123", {"--r0", "1000.0123"}, {D("1000.0123")}, {"20", "300.5", "849.5"}, 9},
    };
}

// The result field of each line of a --column run (blank runs apart).
std::vector<std::string> ColumnResults(const std::vector<std::string> &args,
                                       const std::string &input) {
    return LastFields(args, input, ' ', false);
}

TEST(HalfwayPoints, TableRowsRoundAsTheExactValue) {
    const TDecimal step = D("0.000001");
    for (const THalfway &c : HalfwayResistances()) {
        for (const std::string &t : c.values) {
            SCOPED_TRACE(std::string(c.name) + " at " + t);
            const std::string from = (D(t) - D("3") * step).Rounded(6);
            std::vector<std::string> args = {
                "table",   "--digits", std::to_string(c.digits),          "--from",
                from,      "--to",     (D(t) + D("3") * step).Rounded(6), "--step",
                "0.000001"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            std::vector<std::string> expected;
            for (int i = 0; i <= 6; ++i) {
                expected.push_back(
                    c.exact.Resistance(D(from) + D(std::to_string(i)) * step).Rounded(c.digits));
            }
            EXPECT_EQ(Results(args), expected);
        }
    }
    // Temperatures halfway at 0 to 2 decimals whose resistances have at
    // most nine, so that a row of the table lies on them: rows a unit of the
    // ninth decimal below, at and above. Close to 0 °C the extended
    // temperature's error is many units of its own last place.
    struct TOhmRow {
        const char *r0;
        const char *t;
        int digits;
    };
    const TOhmRow ohmRows[] = {
        {"1000", "0.5", 0},       {"1000", "20.5", 0},      {"1000", "300.5", 0},
        {"1000", "849.5", 0},     {"100000", "0.05", 1},    {"100000", "1.05", 1},
        {"100000", "2.05", 1},    {"10000000", "0.005", 2}, {"10000000", "0.015", 2},
        {"10000000", "0.025", 2}, {"10000000", "0.035", 2}, {"10000000", "0.045", 2},
    };
    for (const TOhmRow &row : ohmRows) {
        SCOPED_TRACE(std::string("--ohms, R0 ") + row.r0 + " at " + row.t);
        const TExactCurve curve{D(row.r0)};
        const TDecimal unit = D("1e-9");
        const std::string from = (curve.Resistance(D(row.t)) - D("2") * unit).Rounded(9);
        std::vector<std::string> expected;
        for (int i = 0; i <= 4; ++i) {
            expected.push_back(
                curve.TemperatureDigits(D(from) + D(std::to_string(i)) * unit, row.digits));
        }
        EXPECT_EQ(Results({"table", "--ohms", "--r0", row.r0, "--digits",
                           std::to_string(row.digits), "--from", from, "--to",
                           (D(from) + D("4") * unit).Rounded(9), "--step", "0.000000001"}),
                  expected);
    }
}

TEST(HalfwayPoints, ColumnLinesRoundAsTheExactValue) {
    for (const THalfway &c : HalfwayResistances()) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"t2r", "--column", "1", "--digits",
                                         std::to_string(c.digits)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string input;
        std::vector<std::string> expected;
        for (const std::string &t : c.values) {
            // A neighbour decided first, then the halfway point and texts a
            // few units of an extended value's last place to either side.
            for (const TDecimal &value :
                 {D(t) - D("0.000001"), D(t), D(t) - D("1e-17"), D(t) + D("1e-17")}) {
                input += value.Rounded(17) + "\n";
                expected.push_back(c.exact.Resistance(value).Rounded(c.digits));
            }
        }
        EXPECT_EQ(ColumnResults(args, input), expected);
    }
    // Temperatures halfway below 0 °C, where R0 = 100.1 moves the extended
    // result towards 0, and resistances a unit of the 20th decimal off.
    const TExactCurve r0{D("100.1")};
    std::string input;
    std::vector<std::string> expected;
    for (const char *t : {"-0.5", "-150.5", "-20.5"}) {
        const TDecimal r = r0.Resistance(D(t));
        for (const TDecimal &value : {r + D("1e-6"), r, r - D("1e-20"), r + D("1e-20")}) {
            input += value.Rounded(30) + "\n";
            expected.push_back(r0.TemperatureDigits(value, 0));
        }
    }
    EXPECT_EQ(ColumnResults({"r2t", "--column", "1", "--r0", "100.1", "--digits", "0"}, input),
              expected);
}

} // namespace
