// kelvaro-cli fit against points generated exactly (exact_decimal.h) from
// known coefficients: the coefficients come back to within the points'
// rounding, noise shows in the residuals, and points that cannot
// determine the curve are refused.
#include "exact_decimal.h"
#include "kelvaro/cli/commands.h"
#include "kelvaro/exact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kelvaro::cli;
using kelvaro::test::D;
using kelvaro::test::TDecimal;
using kelvaro::test::TExactCurve;

struct TResult {
    int status;
    std::string out;
    std::string err;
};

TResult Fit(const std::string &points, std::vector<std::string> options = {}) {
    options.insert(options.begin(), "fit");
    std::istringstream in(points);
    TStringSink out;
    std::ostringstream err;
    const int status = RunCli(options, in, out, err, {'.'});
    return {status, out.Text(), err.str()};
}

// "T R" lines of the curve at the temperatures, R rounded to `decimals`,
// plus `noise(i)` ohms on point i.
template <typename Noise>
std::string Points(const TExactCurve &curve, const std::vector<std::string> &temperatures,
                   int decimals, Noise noise) {
    std::string text = "# T_C R_ohm\n";
    for (std::size_t i = 0; i < temperatures.size(); ++i) {
        const TDecimal r = curve.Resistance(D(temperatures[i])) + D(noise(i));
        text += temperatures[i] + (i % 2 == 0 ? " " : "\t;") + r.Rounded(decimals) + "\n";
    }
    return text;
}
std::string Points(const TExactCurve &curve, const std::vector<std::string> &temperatures,
                   int decimals) {
    return Points(curve, temperatures, decimals, [](std::size_t) { return std::string("0"); });
}

// The value after "NAME = " in the output.
std::string Value(const std::string &out, const std::string &name) {
    const std::size_t at = out.find(name + " = ");
    EXPECT_NE(at, std::string::npos) << name;
    const std::size_t begin = at + name.size() + 3;
    return out.substr(begin, out.find('\n', begin) - begin);
}

// The residual columns (mΩ, mK) of the point rows.
std::vector<std::pair<double, double>> Residuals(const std::string &out) {
    std::vector<std::pair<double, double>> residuals;
    std::istringstream lines(out.substr(out.find("dT_mK")));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && !line.empty()) {
        std::istringstream fields(line);
        double t, r, dr, dt;
        fields >> t >> r >> dr >> dt;
        residuals.emplace_back(dr, dt);
    }
    return residuals;
}

const std::vector<std::string> kWide = {"-196",     "-100",    "-38.8344", "0",      "29.7646",
                                        "156.5985", "231.928", "419.527",  "660.323"};

TEST(Fit, GivesBackTheCoefficientsOfExactPointsWithinTheirRounding) {
    struct Row {
        const char *name;
        TExactCurve curve;
        std::vector<std::string> temperatures;
        bool withC;
    };
    const Row rows[] = {
        {"certificate Pt100",
         {D("100.0123"), D("3.9092e-3"), D("-5.7801e-7"), D("-4.27e-12")},
         kWide,
         true},
        {"IEC Pt1000", {D("1000")}, kWide, true},
        {"above 0 only",
         {D("99.987"), D("3.9101e-3"), D("-5.79e-7"), D("0")},
         {"0", "50", "100", "200", "300", "420"},
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const TResult result = Fit(Points(row.curve, row.temperatures, 6));
        ASSERT_EQ(result.status, kExitOk) << result.err;
        const TExactCurve fitted{D(Value(result.out, "R0")), D(Value(result.out, "A")),
                                 D(Value(result.out, "B")), D(Value(result.out, "C"))};
        // Without points below 0 °C, C stays IEC 60751's and says so.
        EXPECT_EQ(Value(result.out, "C") == "-4.18300000000000e-12", !row.withC);
        EXPECT_EQ(result.out.find("C fixed") == std::string::npos, row.withC);
        // Over the points' range the fitted curve stays within a few µΩ
        // (times R0/100) of the true one: the points were rounded to 1 µΩ.
        const int lowest = row.withC ? -200 : 0;
        for (int t = lowest; t <= 650; t += 50) {
            const std::string text = std::to_string(t);
            const TDecimal difference = fitted.Resistance(D(text)) - row.curve.Resistance(D(text));
            const double ohms = std::stod(difference.Rounded(9));
            EXPECT_LE(std::fabs(ohms), row.temperatures.size() == kWide.size() ? 5e-5 : 2e-4) << t;
        }
        for (const auto &[dr, dt] : Residuals(result.out)) {
            EXPECT_LE(std::fabs(dr), 0.001);
            EXPECT_LE(std::fabs(dt), 0.01);
        }
    }
}

TEST(Fit, ShowsNoiseInTheResidualsAtTheNoisesSize) {
    // A fixed pseudo-random noise of up to ±2 mΩ on 40 points.
    std::vector<std::string> temperatures;
    for (int i = 0; i < 40; ++i) {
        temperatures.push_back(std::to_string(-190 + i * 25));
    }
    std::srand(12);
    std::vector<int> noise;
    for (std::size_t i = 0; i < temperatures.size(); ++i) {
        noise.push_back(std::rand() % 4001 - 2000); // µΩ
    }
    const TResult result = Fit(Points(TExactCurve{}, temperatures, 6, [&](std::size_t i) {
        return std::to_string(noise[i]) + "e-6";
    }));
    ASSERT_EQ(result.status, kExitOk) << result.err;
    const auto residuals = Residuals(result.out);
    ASSERT_EQ(residuals.size(), temperatures.size());
    double sumOfSquares = 0;
    double largest = 0;
    for (const auto &[dr, dt] : residuals) {
        sumOfSquares += dr * dr;
        largest = std::max(largest, std::fabs(dr));
        EXPECT_LE(std::fabs(dt), 12.0); // mK: 2.5 mΩ over at least 0.34 Ω/°C
    }
    const double rms = std::sqrt(sumOfSquares / static_cast<double>(residuals.size()));
    EXPECT_GT(rms, 0.5);     // mΩ: the noise is there
    EXPECT_LT(rms, 1.5);     // uniform ±2 mΩ has an rms of 1.15 mΩ
    EXPECT_LT(largest, 2.6); // and the fit adds little to the largest
}

TEST(Fit, ComparesTheCurveWithIec60751AndNamesTheClassItMeets) {
    // The IEC curve itself over 0 to 250 °C meets AA with no deviation.
    const TResult iec = Fit(Points(TExactCurve{}, {"0", "50", "100", "150", "250"}, 6));
    EXPECT_NE(iec.out.find("0.0000 \u00B0C at"), std::string::npos) << iec.out;
    EXPECT_NE(iec.out.find("met (wire-wound): AA\n"), std::string::npos) << iec.out;
    // A steeper curve: the deviation grows to its largest at 100 °C, where
    // the IEC curve reads the fitted curve's resistance as a warmer
    // temperature; too much for AA and A, within B (0.8 °C there).
    const TExactCurve steep{D("100"), D("3.9283e-3"), D("-5.775e-7"), D("0")};
    const TResult result = Fit(Points(steep, {"0", "25", "50", "75", "100"}, 9));
    ASSERT_EQ(result.status, kExitOk) << result.err;
    const std::string iecTemperature = TExactCurve{}.Temperature(steep.Resistance(D("100")), 4);
    const std::string deviation = (D(iecTemperature) - D("100")).Rounded(4);
    EXPECT_NE(result.out.find(": " + deviation + " \u00B0C at 100.00 \u00B0C"), std::string::npos)
        << deviation << '\n'
        << result.out;
    EXPECT_NE(result.out.find("met (wire-wound): B\n"), std::string::npos) << result.out;
}

TEST(Fit, WritesTheCoefficientsAsOneCsvRow) {
    const std::string points = Points(TExactCurve{}, {"0", "100", "200"}, 6);
    const TResult result = Fit(points, {"--csv"});
    // R0, A, B, C first; without spare points no uncertainties; the class,
    // the range it holds over, none undecided, the element.
    EXPECT_EQ(result.out, "100.0000000,3.90830000000000e-03,-5.77500000000000e-07,"
                          "-4.18300000000000e-12,,,,,,,AA,0.00,200.00,,wire-wound\n");
    std::string comma = points;
    for (char &c : comma) {
        c = c == '.' ? ',' : c;
    }
    EXPECT_EQ(Fit(comma, {"--csv", "--sep", ","}).out,
              "100,0000000;3,90830000000000e-03;-5,77500000000000e-07;-4,18300000000000e-12;;;;;;;"
              "AA;0,00;200,00;;wire-wound\n");
    // A small R0 keeps its significant digits, and is no standard one.
    EXPECT_EQ(Fit("0 0.25\n100 0.3462637\n200 0.43964\n", {"--csv"}).out,
              "0.250000000,3.90829600000000e-03,-5.77480000000000e-07,-4.18300000000000e-12,,,,,,,"
              "none,,,,wire-wound\n");
    // With a spare point: the standard uncertainties, k and the largest U.
    const TResult spare = Fit("0 100\n50 119.4\n100 138.5055\n200 175.856\n", {"--csv"});
    EXPECT_EQ(std::count(spare.out.begin(), spare.out.end(), ','), 14) << spare.out;
    EXPECT_NE(spare.out.find(",,"), std::string::npos) << spare.out; // C's is empty: C is fixed
    EXPECT_NE(spare.out.find(",13.97,"), std::string::npos) << spare.out; // Student's t, ν = 1
}

TEST(Fit, ReadsTemperaturesInTheUnitAndSubtractsTheLeads) {
    // 32 °F, 212 °F, 392 °F are 0, 100 and 200 °C; the leads add 0.5 Ω.
    const TResult result =
        Fit("32 100.5\n212 139.0055\n392 176.356\n", {"--unit", "F", "--lead", "0.5", "--csv"});
    EXPECT_EQ(result.out, "100.0000000,3.90830000000000e-03,-5.77500000000000e-07,"
                          "-4.18300000000000e-12,,,,,,,AA,0.00,200.00,,wire-wound\n");
}

TEST(Fit, RefusesPointsThatCannotDetermineTheCurve) {
    struct Row {
        const char *name;
        std::string points;
        const char *message;
    };
    const Row rows[] = {
        {"no points", "# nothing\n\n", "0 points cannot determine the 3 unknowns"},
        {"two points", "0 100\n100 138.5055\n", "2 points cannot determine the 3 unknowns"},
        {"one temperature", "25 109.73\n25 109.74\n25 109.735\n25 109.7\n",
         "they lie at 1 temperature"},
        {"two temperatures", "0 100\n100 138.5\n100 138.51\n0 100.01\n",
         "they lie at 2 different temperatures"},

        {"a bad line", "0 100\n100 138.5055\nx 1\n200 175.856\n", "line 3: \"x 1\""},
        {"a fifth field", "0 100\n100 138.5055 1 1 1\n200 175.856\n", "line 2:"},
        {"a bad uncertainty", "0 100\n100 138.5055 x\n200 175.856\n", "line 2:"},
        {"a negative uncertainty", "0 100\n100 138.5055 -1\n200 175.856\n", "line 2:"},
        {"an uncertainty for some points only", "0 100 0.01\n100 138.5055\n200 175.856 0.01\n",
         "point 2 has no uncertainty"},
        {"temperatures 1e-5 apart", "0 100\n1e-5 100.000039083\n2e-5 100.000078166\n",
         "too close together"},
        {"temperatures 1e-5 apart with uncertainties",
         "0 100 0.01\n0.00001 100.000039083 0.01\n0.00002 100.000078166 0.01\n",
         "too close together"},
        {"outside the range", "0 100\n900 400\n200 175.856\n", "outside"},
        {"no platinum sensor", "0 -1\n100 -2\n200 -3\n", "R0 is not above 0"},
        {"a falling curve", "0 100\n100 90\n200 80\n", "does not rise"},
        {"temperatures 1e-10 apart", "0 100\n1e-10 100.0000001\n2e-10 100.0000002\n",
         "too close together"},
        {"an R0 far below a sensor's", "0 1e-300\n100 1.385e-300\n200 1.75856e-300\n",
         "R0 lies outside 1e-6"},
        // Uncertainties of 8 to 39 K on points that lie far from any curve:
        // the weights swing from round to round.
        {"a weighted iteration that does not settle",
         "4.62 101.3696 8.299 0.03059\n454.77 272.0410 22.48 0.002124\n"
         "497.27 268.5114 0.05603 0.0001087\n548.25 288.2482 39.41 0\n",
         "the weighted fit does not converge"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const TResult result = Fit(row.points);
        EXPECT_EQ(result.status, kExitBadInput);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    }
}

// The least-squares coefficients of "T R" points (°C, Ω) solved exactly:
// the normal equations of the decimal values as fractions, by Cramer's
// rule; C fixed at IEC 60751's -4.183e-12 unless withC.
struct TExactFit {
    kelvaro::TRational r0;
    std::vector<kelvaro::TRational> coefficients; // A, B and, with C, C
};

kelvaro::TRational Determinant(const std::vector<std::vector<kelvaro::TRational>> &m) {
    using kelvaro::TRational;
    if (m.size() == 1) {
        return m[0][0];
    }
    TRational sum(0);
    for (std::size_t column = 0; column < m.size(); ++column) {
        std::vector<std::vector<TRational>> minor;
        for (std::size_t i = 1; i < m.size(); ++i) {
            minor.emplace_back();
            for (std::size_t j = 0; j < m.size(); ++j) {
                if (j != column) {
                    minor.back().push_back(m[i][j]);
                }
            }
        }
        const TRational term = m[0][column] * Determinant(minor);
        sum = column % 2 == 0 ? sum + term : sum - term;
    }
    return sum;
}

TExactFit ExactFit(const std::string &points, bool withC) {
    using kelvaro::TRational;
    const std::size_t n = withC ? 4 : 3;
    const TRational c = TRational::FromText("-4.183e-12", '.');
    std::vector<std::vector<TRational>> normal(n, std::vector<TRational>(n, TRational(0)));
    std::vector<TRational> right(n, TRational(0));
    std::istringstream lines(points);
    std::string t;
    std::string r;
    while (lines >> t >> r) {
        const TRational x = TRational::FromText(t, '.');
        const TRational y = TRational::FromText(r, '.');
        const TRational cTerm = x.Sign() < 0 ? (x - TRational(100)) * x * x * x : TRational(0);
        std::vector<TRational> row = {withC ? TRational(1) : TRational(1) + c * cTerm, x, x * x};
        if (withC) {
            row.push_back(cTerm);
        }
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                normal[i][j] = normal[i][j] + row[i] * row[j];
            }
            right[i] = right[i] + row[i] * y;
        }
    }
    const TRational determinant = Determinant(normal);
    std::vector<TRational> unknowns;
    for (std::size_t k = 0; k < n; ++k) {
        auto replaced = normal;
        for (std::size_t i = 0; i < n; ++i) {
            replaced[i][k] = right[i];
        }
        unknowns.push_back(Determinant(replaced));
    }
    // Each unknown is its determinant over the normal matrix's; A, B and C
    // are the ratios of the others to R0's.
    TExactFit fit{{unknowns[0].num * determinant.den, unknowns[0].den * determinant.num}, {}};
    for (std::size_t k = 1; k < n; ++k) {
        fit.coefficients.push_back(
            {unknowns[k].num * unknowns[0].den, unknowns[k].den * unknowns[0].num});
    }
    return fit;
}

// x rounded half away from zero to 15 significant digits, written as the
// fit writes a coefficient: "3.90830000000000e-03".
std::string Scientific15(kelvaro::TRational x) {
    using kelvaro::TBigInt;
    using kelvaro::TRational;
    if (x.den.Sign() < 0) {
        x = {TBigInt(0) - x.num, TBigInt(0) - x.den};
    }
    if (x.Sign() == 0) {
        return "0.00000000000000e+00";
    }
    // The exponent from the digit counts, then corrected.
    int exponent = static_cast<int>(x.num.MagnitudeDigits().size()) -
                   static_cast<int>(x.den.MagnitudeDigits().size());
    for (;;) {
        const int shift = 14 - exponent;
        const TRational scaled = shift >= 0 ? x * TRational(TBigInt::PowerOfTen(shift))
                                            : x * TRational(1, TBigInt::PowerOfTen(-shift));
        const std::string digits = kelvaro::RoundedScaled(scaled, 0).MagnitudeDigits();
        if (digits.size() > 15) {
            ++exponent;
        } else if (digits.size() < 15) {
            --exponent;
        } else {
            char tail[16];
            std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+',
                          exponent < 0 ? -exponent : exponent);
            return (x.Sign() < 0 ? "-" : "") + digits.substr(0, 1) + "." + digits.substr(1) + tail;
        }
    }
}

TEST(Fit, WritesTheDigitsOfTheExactLeastSquaresSolution) {
    // Every digit written is that of the exact solution of the points as
    // written. The sets: the two that an extended solve could not give to
    // 10 digits (one point below 0 °C and C from it), sensors with noise on
    // 4 to 8 points, and 3 exact points ever closer together (their
    // condition growing as the square of 100 °C over the spacing).
    std::vector<std::string> sets = {
        "-13.20 474.24870\n136.95 762.17025\n456.12 1331.03450\n152.20 790.68618\n",
        "50.00 1194.7040\n44.24 1172.4928\n14.69 1057.9493\n-10.00 961.4801\n40.62 "
        "1158.5143\n",
    };
    std::mt19937 random(2718);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    for (int n = 0; n < 24; ++n) {
        const double r0 = 100 * (n % 3 == 0 ? 1 : n % 3 == 1 ? 5 : 10) * (1 + uniform(-1e-3, 1e-3));
        const double lo = uniform(-200, 50);
        const double hi = uniform(lo + 30, 660);
        const int count = 4 + n % 5;
        std::string text;
        for (int i = 0; i < count; ++i) {
            const double t = lo + (hi - lo) * (i + uniform(0, 0.9)) / count;
            const double r = r0 * (1 + 3.9083e-3 * t - 5.775e-7 * t * t +
                                   (t < 0 ? -4.183e-12 * (t - 100) * t * t * t : 0)) +
                             uniform(-2e-3, 2e-3);
            char line[64];
            std::snprintf(line, sizeof line, "%.2f %.5f\n", t, r);
            text += line;
        }
        sets.push_back(text);
    }
    for (const char *spacing : {"50", "5", "0.5", "0.05", "0.01"}) {
        const TDecimal d = D(spacing);
        std::string text;
        for (const TDecimal &t : {D("20"), D("20") + d, D("20") + d + d}) {
            text += t.Rounded(2) + " " + TExactCurve{}.Resistance(t).Rounded(15) + "\n";
        }
        sets.push_back(text);
    }
    for (const std::string &points : sets) {
        SCOPED_TRACE(points);
        const TResult result = Fit(points);
        ASSERT_EQ(result.status, kExitOk) << result.err;
        const bool withC = result.out.find("C fixed") == std::string::npos;
        const TExactFit exact = ExactFit(points, withC);
        EXPECT_EQ(Value(result.out, "R0"),
                  kelvaro::ScaledText(kelvaro::RoundedScaled(exact.r0, 7), 7, '.'));
        const char *names[] = {"A", "B", "C"};
        for (std::size_t i = 0; i < exact.coefficients.size(); ++i) {
            EXPECT_EQ(Value(result.out, names[i]), Scientific15(exact.coefficients[i])) << names[i];
        }
        // The same points written in K and in °F (exactly) are the same
        // points: the same digits.
        for (const char *unit : {"K", "F"}) {
            std::istringstream lines(points);
            std::string converted;
            std::string t;
            std::string r;
            while (lines >> t >> r) {
                converted += (unit == std::string("K") ? (D(t) + D("273.15")).Rounded(2)
                                                       : (D(t) * D("1.8") + D("32")).Rounded(3)) +
                             " " + r + "\n";
            }
            const TResult other = Fit(converted, {"--unit", unit});
            ASSERT_EQ(other.status, kExitOk) << other.err;
            for (const char *name : {"R0", "A", "B", "C"}) {
                EXPECT_EQ(Value(other.out, name), Value(result.out, name)) << unit << ' ' << name;
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Conformity with IEC 60751: the classes judged against the nominal curve
// (the IEC curve of the nominal R0), over the fitted curve and every point.

namespace {

// The line that names the class met.
std::string ClassMet(const std::string &out) {
    const std::size_t at = out.find("tolerance class met");
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

// What the line of class `name` says after "class NAME (...): " ("" where
// there is none).
std::string ClassLine(const std::string &out, const std::string &name) {
    const std::size_t at = out.find("\nclass " + name + " (");
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t begin = out.find("): ", at) + 3;
    return out.substr(begin, out.find('\n', begin) - begin);
}

// "T R" lines of IEC 60751 points of R0 r0 over [lo, hi] in `count` steps,
// and, where offset is not 0, the point at t read off by offset °C (its
// resistance that of t + offset).
std::string IecPoints(const std::string &r0, double lo, double hi, int count, double t = 0,
                      double offset = 0) {
    const TExactCurve curve{D(r0)};
    std::string text;
    const auto line = [&](double at, double off) {
        char temperature[32];
        char reading[32];
        std::snprintf(temperature, sizeof temperature, "%.4f", at);
        std::snprintf(reading, sizeof reading, "%.6f", at + off);
        text += std::string(temperature) + " " + curve.Resistance(D(reading)).Rounded(9) + "\n";
    };
    for (int i = 0; i <= count; ++i) {
        line(lo + (hi - lo) * i / count, 0);
    }
    if (offset != 0) {
        line(t, offset);
    }
    return text;
}

double ToleranceOf(const char *cls, double t) {
    struct Band {
        const char *name;
        double a;
        double b;
    };
    for (const Band &band : {Band{"AA", 0.1, 0.0017}, Band{"A", 0.15, 0.002}, Band{"B", 0.3, 0.005},
                             Band{"C", 0.6, 0.01}}) {
        if (std::string(cls) == band.name) {
            return band.a + band.b * std::fabs(t);
        }
    }
    return 0;
}

// "%.4f" of t: the temperatures of the random sensors' points.
std::string Fixed4(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", t);
    return text;
}

// The exact deviation (measured − nominal) of resistance r at t from the
// nominal curve, to 1e-6 °C.
double ExactDeviation(const TExactCurve &nominal, const TDecimal &r, double t) {
    return std::stod((D(nominal.Temperature(r, 6)) - D(Fixed4(t))).Rounded(6));
}

// A sensor's exact deviation from the nominal curve on a grid of `steps`
// over [lo, hi], 0 °C included where it lies inside.
std::vector<std::pair<double, double>> CurveDeviation(const TExactCurve &sensor,
                                                      const TExactCurve &nominal, double lo,
                                                      double hi, int steps) {
    std::vector<std::pair<double, double>> curve;
    for (int i = 0; i <= steps; ++i) {
        const double t = lo + (hi - lo) * i / steps;
        curve.emplace_back(t, ExactDeviation(nominal, sensor.Resistance(D(Fixed4(t))), t));
    }
    if (lo < 0 && hi > 0) {
        curve.emplace_back(0, ExactDeviation(nominal, sensor.Resistance(D("0")), 0));
    }
    return curve;
}

// A class's validity range for the element, °C.
std::pair<double, double> ValidityOf(const char *cls, bool film) {
    struct Validity {
        const char *name;
        double wire[2];
        double film[2];
    };
    const Validity classes[] = {{"AA", {-50, 250}, {0, 150}},
                                {"A", {-100, 450}, {-30, 300}},
                                {"B", {-196, 600}, {-50, 500}},
                                {"C", {-196, 600}, {-50, 600}}};
    for (const Validity &v : classes) {
        if (std::string(cls) == v.name) {
            const double *range = film ? v.film : v.wire;
            return {range[0], range[1]};
        }
    }
    return {0, 0};
}

// "%.2f" of t.
std::string Fixed2(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", t);
    return text;
}

// What the last line says after "tolerance class met (element)": the best
// class met over the part [a, b] of [lo, hi] inside its validity range for
// the element, with that part where it is not the whole (" from a to b
// °C: AA"), or ": none"; worst(class, a, b) gives the class's worst margin
// there (<= 0: within its tolerance). nullopt where a class's margin lies
// within `reach` of 0, too near its edge for the test's grid to tell.
template <typename Worst>
std::optional<std::string> ExpectedClass(double lo, double hi, bool film, double reach,
                                         Worst worst) {
    std::string expected = ": none";
    for (const char *cls : {"C", "B", "A", "AA"}) {
        const auto [lowest, highest] = ValidityOf(cls, film);
        const double a = std::max(lo, lowest);
        const double b = std::min(hi, highest);
        if (a > b) {
            continue; // not applicable
        }
        const double margin = worst(cls, a, b);
        if (std::fabs(margin) <= reach) {
            return std::nullopt;
        }
        if (margin <= 0) {
            expected =
                (a == lo && b == hi ? std::string()
                                    : " from " + Fixed2(a) + " to " + Fixed2(b) + " \u00B0C") +
                ": " + cls;
        }
    }
    return expected;
}

} // namespace

TEST(Conformity, WritesTheClassItsRangeTheUndecidedAndTheElementInTheCsvRow) {
    // AA over the part of -100 … 450 °C inside its range; B met with AA left
    // undecided (exact points with u_T = 0.1 K); a film element where no
    // class applies.
    const auto tail = [](const std::string &row) {
        std::string fields = row;
        for (int i = 0; i < 10; ++i) {
            fields = fields.substr(fields.find(',') + 1);
        }
        return fields;
    };
    EXPECT_EQ(tail(Fit(IecPoints("100", -100, 450, 11), {"--csv"}).out),
              "AA,-50.00,250.00,,wire-wound\n");
    EXPECT_EQ(tail(Fit(IecPoints("100", 0, 100, 10), {"--csv", "--u-temp", "0.1"}).out),
              "B,0.00,100.00,AA,wire-wound\n");
    EXPECT_EQ(tail(Fit(IecPoints("100", -199, -60, 7), {"--csv", "--element", "film"}).out),
              "none,,,,film\n");
}

TEST(Conformity, JudgesAgainstTheNominalCurveAndEveryPoint) {
    struct Row {
        const char *name;
        std::string points;
        std::vector<std::string> options;
        const char *met;
        const char *reason; // a text the output holds
    };
    const Row rows[] = {
        // R0 0.2008 Ω high reads +0.51 °C at 0 °C: beyond B's 0.3 °C.
        {"R0 off nominal",
         IecPoints("100.2008", 0, 200, 8),
         {},
         "(wire-wound): C",
         "class B (wire-wound, -196 to 600 \u00B0C): not met: the curve deviates 0.51"},
        {"data in kilohms",
         IecPoints("0.1", 0, 200, 8),
         {},
         "(wire-wound): none",
         "not within 5 % of 100, 500 or 1000"},
        {"the type named",
         IecPoints("100", 0, 200, 8),
         {"--type", "500"},
         "(wire-wound): none",
         "not within 5 % of the type's 500"},
        {"Pt1000", IecPoints("1000", 0, 250, 10), {}, "(wire-wound): AA", "of Pt1000"},
        // AA judged over the part of the range inside its own.
        {"wire-wound A range",
         IecPoints("100", -100, 450, 11),
         {},
         "(wire-wound) from -50.00 to 250.00 \u00B0C: AA",
         "class AA (wire-wound, -50 to 250 \u00B0C): met from -50.00 to 250.00 \u00B0C\n"
         "class A (wire-wound, -100 to 450 \u00B0C): met\n"},
        {"film AA", IecPoints("100", 0, 150, 6), {"--element", "film"}, "(film): AA", ""},
        {"film A range",
         IecPoints("100", -30, 150, 6),
         {"--element", "film"},
         "(film) from 0.00 to 150.00 \u00B0C: AA",
         "class AA (film, 0 to 150 \u00B0C): met from 0.00 to 150.00 \u00B0C\n"},
        // A point 1.09 °C off at 200 °C among 21: beyond A's 0.55 °C there.
        {"an outlier",
         IecPoints("100", 0, 190, 19, 200, 1.09),
         {},
         "(wire-wound): B",
         "class A (wire-wound, -100 to 450 \u00B0C): not met: point 21 at 200.00 \u00B0C "
         "deviates 1.09"},
        // A 5.6 °C typo: beyond C's 2.6 °C.
        {"a typo",
         IecPoints("100", 0, 190, 19, 200, 5.6),
         {},
         "(wire-wound): none",
         "point 21 at 200.00 \u00B0C deviates 5.60"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const TResult result = Fit(row.points, row.options);
        ASSERT_EQ(result.status, kExitOk) << result.err;
        EXPECT_EQ(ClassMet(result.out), std::string("tolerance class met ") + row.met)
            << result.out;
        EXPECT_NE(result.out.find(row.reason), std::string::npos) << result.out;
    }
}

TEST(Conformity, EachClassHoldsJustInsideItsBandAndNotJustOutside) {
    // A point read off by 97 % and by 103 % of a class's tolerance, at
    // several temperatures of the class's range, among 41 exact points:
    // the point decides, the curve moves by a fraction of it.
    struct Class {
        const char *name;
        const char *next;
        double lo;
        double hi;
    };
    const Class classes[] = {{"AA", "A", -50, 250},
                             {"A", "B", -100, 450},
                             {"B", "C", -196, 600},
                             {"C", "none", -196, 600}};
    for (const Class &cls : classes) {
        for (const double t : {cls.lo + 5, 0.0, (cls.lo + cls.hi) / 2, cls.hi - 5}) {
            for (const double share : {0.97, -0.97, 1.03, -1.03}) {
                SCOPED_TRACE(std::string(cls.name) + " at " + std::to_string(t) + " by " +
                             std::to_string(share));
                const double offset = share * ToleranceOf(cls.name, t);
                const TResult result = Fit(IecPoints("100", cls.lo, cls.hi, 40, t + 0.5, offset));
                ASSERT_EQ(result.status, kExitOk) << result.err;
                // The class itself, over its whole range (the best class
                // met may be a better one over a part of it), and beyond its
                // tolerance the next, wider one.
                const std::string verdict = ClassLine(result.out, cls.name);
                if (std::fabs(share) < 1) {
                    EXPECT_EQ(verdict, "met") << result.out;
                } else {
                    const std::string notMet = "not met: point 42 at " + Fixed2(t + 0.5) + " ";
                    EXPECT_EQ(verdict.substr(0, notMet.size()), notMet) << result.out;
                    EXPECT_EQ(ClassLine(result.out, cls.next),
                              std::string(cls.next) == "none" ? "" : "met")
                        << result.out;
                }
            }
        }
    }
}

TEST(Conformity, GuardedAcceptanceWithStatedUncertainties) {
    // Exact IEC points with u_T = 0.1 K: U = 0.2 K at the points, within
    // B's tolerance but not AA's or A's, though the points lie on the curve.
    const std::string points = IecPoints("100", 0, 100, 10);
    const TResult guarded = Fit(points, {"--u-temp", "0.1"});
    ASSERT_EQ(guarded.status, kExitOk) << guarded.err;
    EXPECT_EQ(ClassMet(guarded.out), "tolerance class met (wire-wound): B (AA undecided)")
        << guarded.out;
    EXPECT_NE(guarded.out.find("decision rule: guarded acceptance"), std::string::npos);
    EXPECT_NE(guarded.out.find("class AA (wire-wound, -50 to 250 \u00B0C): undecided"),
              std::string::npos)
        << guarded.out;
    // The same points without uncertainties: simple acceptance, and said so.
    const TResult simple = Fit(points);
    EXPECT_EQ(ClassMet(simple.out), "tolerance class met (wire-wound): AA");
    EXPECT_NE(simple.out.find("simple acceptance (no uncertainties given)"), std::string::npos);
    // A point 0.5 °C off at 50 °C with U = 0.2 K is beyond AA's and A's
    // tolerance even less its U: not met, not undecided.
    const TResult off =
        Fit(IecPoints("100", 0, 100, 10, 50.5, 0.5), {"--u-temp", "0.1", "--u-ohm", "0.0001"});
    EXPECT_NE(off.out.find("class A (wire-wound, -100 to 450 \u00B0C): not met: point 12"),
              std::string::npos)
        << off.out;
    EXPECT_EQ(ClassMet(off.out), "tolerance class met (wire-wound): C (B undecided)");
}

TEST(Conformity, EachClassIsJudgedOverThePartOfTheRangeInsideItsOwn) {
    // Exact IEC points over a range ending just inside a class's range edge
    // and just outside it; and a point 1.5 times the tolerance off just
    // inside the edge, which fails the class, and just outside, which does
    // not decide it (the curve moves by a fraction of the point's offset).
    struct Edge {
        const char *cls;
        bool film;
        double t;
        bool low;
    };
    std::vector<Edge> edges;
    for (const bool film : {false, true}) {
        for (const char *cls : {"AA", "A", "B", "C"}) {
            const auto [lowest, highest] = ValidityOf(cls, film);
            edges.push_back({cls, film, lowest, true});
            edges.push_back({cls, film, highest, false});
        }
    }
    for (const Edge &edge : edges) {
        const std::vector<std::string> element = {"--element", edge.film ? "film" : "wire"};
        const double inward = edge.low ? 1 : -1;
        const double far = edge.t + inward * 100; // inside every range edge's class
        SCOPED_TRACE(std::string(edge.cls) + (edge.film ? " film " : " wire ") +
                     std::to_string(edge.t));
        const auto range = [&](double end, double other) {
            return edge.low ? std::pair{end, other} : std::pair{other, end};
        };
        for (const double by : {0.01, -0.01}) {
            const auto [lo, hi] = range(edge.t + inward * by, far);
            const TResult result = Fit(IecPoints("100", lo, hi, 20), element);
            ASSERT_EQ(result.status, kExitOk) << result.err;
            const std::string part = edge.low ? Fixed2(edge.t) + " to " + Fixed2(far)
                                              : Fixed2(far) + " to " + Fixed2(edge.t);
            EXPECT_EQ(ClassLine(result.out, edge.cls),
                      by > 0 ? std::string("met") : "met from " + part + " \u00B0C")
                << result.out;
        }
        // The points reach 20 °C beyond the edge (within the conversion's
        // range), and to 0 °C inside, or 100 °C from the edge, so that R0 is
        // not extrapolated far; 25 of them, and the point off is the 26th.
        const double farther = std::fabs(edge.t) < 100 ? far : 0;
        const auto [lo, hi] = range(std::max(edge.t - inward * 20, -199.9), farther);
        for (const double by : {0.01, -0.01}) {
            const double at = edge.t + inward * by;
            const TResult result =
                Fit(IecPoints("100", lo, hi, 24, at, 1.5 * ToleranceOf(edge.cls, at)), element);
            ASSERT_EQ(result.status, kExitOk) << result.err;
            const std::string verdict = ClassLine(result.out, edge.cls);
            const std::string part = edge.low ? Fixed2(edge.t) + " to " + Fixed2(farther)
                                              : Fixed2(farther) + " to " + Fixed2(edge.t);
            if (by > 0) {
                EXPECT_EQ(verdict.substr(0, 8), "not met ") << result.out;
                EXPECT_NE(verdict.find(" \u00B0C: point 26 at " + Fixed2(at) + " \u00B0C deviates"),
                          std::string::npos)
                    << result.out;
            } else {
                EXPECT_EQ(verdict, "met from " + part + " \u00B0C") << result.out;
            }
        }
    }
    // -50 °C and 250 °C from kelvins lie in AA's range whatever their
    // rounding: the whole range is judged.
    const TResult kelvin =
        Fit("223.15 80.3063\n300 110.4522\n400 148.6475\n523.15 194.0981\n", {"--unit", "K"});
    ASSERT_EQ(kelvin.status, kExitOk) << kelvin.err;
    EXPECT_EQ(ClassLine(kelvin.out, "AA"), "met") << kelvin.out;
    EXPECT_EQ(ClassMet(kelvin.out), "tolerance class met (wire-wound): AA") << kelvin.out;
}

TEST(Conformity, AGoodSensorCalibratedBeyondTheClassesRangesMeetsThemThere) {
    // Issue 36's Pt100 from -196.1 to 420 °C, 0.16 °C from nominal at most:
    // every class is met over its part of the range; the point at -196.1 °C,
    // outside every class's range, is shown and decides nothing.
    const TResult result = Fit("-196.1 20.2020 .015 .0003\n-80 68.3369 .01 .0003\n"
                               "0 100.0178 .005 .0003\n100 138.5320 .01 .0003\n"
                               "200 175.8923 .015 .0003\n420 254.0141 .03 .0003\n");
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_NE(result.out.find("\n-196.1   20.2020 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(
                  "class AA (wire-wound, -50 to 250 \u00B0C): met from -50.00 to 250.00 \u00B0C\n"
                  "class A (wire-wound, -100 to 450 \u00B0C): met from -100.00 to 420.00 \u00B0C\n"
                  "class B (wire-wound, -196 to 600 \u00B0C): met from -196.00 to 420.00 \u00B0C\n"
                  "class C (wire-wound, -196 to 600 \u00B0C): met from -196.00 to 420.00 \u00B0C\n"
                  "point 1 at -196.10 \u00B0C lies outside every class's validity range "
                  "(wire-wound) and decides no class\n"
                  "tolerance class met (wire-wound) from -50.00 to 250.00 \u00B0C: AA\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find(": not met"), std::string::npos) << result.out;
}

TEST(Conformity, AClassWhoseRangeTheCalibratedRangeMissesIsNotApplicable) {
    // 260 to 600 °C: AA's range ends at 250 °C.
    const TResult above = Fit(IecPoints("100", 260, 600, 10));
    ASSERT_EQ(above.status, kExitOk) << above.err;
    EXPECT_EQ(ClassLine(above.out, "AA"), "not applicable: the calibrated range lies outside")
        << above.out;
    EXPECT_EQ(ClassLine(above.out, "A"), "met from 260.00 to 450.00 \u00B0C") << above.out;
    EXPECT_EQ(ClassLine(above.out, "B"), "met") << above.out;
    EXPECT_EQ(ClassMet(above.out),
              "tolerance class met (wire-wound) from 260.00 to 450.00 \u00B0C: A")
        << above.out;
    EXPECT_EQ(above.out.find(": not met"), std::string::npos) << above.out;
    // A film element below -50 °C: no class applies, and every point lies
    // outside every class's range.
    const TResult below = Fit(IecPoints("100", -199, -60, 7), {"--element", "film"});
    ASSERT_EQ(below.status, kExitOk) << below.err;
    for (const char *cls : {"AA", "A", "B", "C"}) {
        EXPECT_EQ(ClassLine(below.out, cls), "not applicable: the calibrated range lies outside")
            << below.out;
    }
    EXPECT_NE(below.out.find("\npoints 1 at -199.00 \u00B0C, 2 at -179.14 \u00B0C, 3 at -159.29 "
                             "\u00B0C, 4 at -139.43 \u00B0C, 5 at -119.57 \u00B0C and 3 more lie "
                             "outside every class's validity range (film) and decide no class\n"),
              std::string::npos)
        << below.out;
    EXPECT_EQ(ClassMet(below.out), "tolerance class met (film): none (not applicable)");
    EXPECT_EQ(below.out.find(": not met"), std::string::npos) << below.out;
}

TEST(Conformity, APointOutsideEveryClasssRangeDecidesNothing) {
    // At -198 °C, 1.2 times the tolerance B would have there off nominal:
    // below every wire-wound class's range, so no class is judged by it.
    const TResult result = Fit(IecPoints("100", -190, 100, 58, -198, 1.2 * ToleranceOf("B", -198)));
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_NE(result.out.find("\n-198.0000 "), std::string::npos) << result.out; // shown
    EXPECT_NE(result.out.find("\npoint 60 at -198.00 \u00B0C lies outside every class's validity "
                              "range (wire-wound) and decides no class\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(ClassLine(result.out, "B"), "met from -196.00 to 100.00 \u00B0C") << result.out;
    EXPECT_EQ(ClassLine(result.out, "C"), "met from -196.00 to 100.00 \u00B0C") << result.out;
    EXPECT_EQ(result.out.find("point 60 at -198.00 \u00B0C deviates"), std::string::npos)
        << result.out;
}

TEST(Conformity, RandomSensorsAgreeWithAnExactJudgement) {
    // Sensors with R0 within 0.1 % of nominal and A and B near IEC 60751's,
    // exact points over a range, some with an outlier; the expected class
    // from the exact deviations on a grid and at the points. Cases within
    // the grid's reach of a band's edge, or of the outlier's pull on the
    // curve, are left out.
    std::mt19937 random(2611);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const std::pair<double, double> ranges[] = {{-50, 250}, {0, 150},    {-30, 300}, {-100, 450},
                                                {-50, 500}, {-196, 600}, {0, 100}};
    int judged = 0;
    for (int n = 0; n < 40; ++n) {
        const int nominal = n % 3 == 0 ? 100 : n % 3 == 1 ? 1000 : 500;
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", nominal * (1 + uniform(-1e-3, 1e-3)));
        const std::string r0 = text;
        std::snprintf(text, sizeof text, "%.6e", 3.9083e-3 + uniform(-3e-6, 3e-6));
        const std::string a = text;
        std::snprintf(text, sizeof text, "%.5e", -5.775e-7 + uniform(-3e-9, 3e-9));
        const std::string b = text;
        const TExactCurve sensor{D(r0), D(a), D(b)};
        const TExactCurve iec{D(std::to_string(nominal))};
        const double lo = ranges[n % std::size(ranges)].first;
        const double hi = ranges[n % std::size(ranges)].second;
        const bool isFilm = n % 2 == 1;
        const bool outlier = n % 4 == 3;
        const double outlierBy = outlier ? uniform(-0.8, 0.8) : 0.0;

        std::string points;
        std::vector<std::pair<double, double>> pointDeviation; // t, d
        const auto add = [&](double t, double by) {
            const std::string r = sensor.Resistance(D(Fixed4(t + by))).Rounded(9);
            points += Fixed4(t) + " " + r + "\n";
            pointDeviation.emplace_back(t, ExactDeviation(iec, D(r), t));
        };
        for (int i = 0; i <= 12; ++i) {
            add(lo + (hi - lo) * i / 12, 0);
        }
        if (outlier) {
            add(lo + (hi - lo) * 0.37, outlierBy);
        }
        // The outlier pulls the fitted curve by at most a third of its
        // offset (13 points, 3 unknowns); the grid misses at most 2e-3 °C
        // between its samples over these ranges. A point's own margin is
        // exact to 1e-5 °C. Each class over the part of the range inside
        // its own, by the curve there and the points there.
        const double pull = std::fabs(outlierBy) / 3 + 2e-3;
        bool pointsClear = true;
        const auto expected =
            ExpectedClass(lo, hi, isFilm, pull, [&](const char *cls, double from, double to) {
                double worstCurve = -1e9;
                for (const auto &[t, d] : CurveDeviation(sensor, iec, from, to, 30)) {
                    worstCurve = std::max(worstCurve, std::fabs(d) - ToleranceOf(cls, t));
                }
                double worstPoint = -1e9;
                for (const auto &[t, d] : pointDeviation) {
                    if (t >= from && t <= to) {
                        worstPoint = std::max(worstPoint, std::fabs(d) - ToleranceOf(cls, t));
                    }
                }
                pointsClear = pointsClear && std::fabs(worstPoint) > 1e-5;
                // The curve's margin decides the reach; a point beyond its
                // tolerance fails the class whatever the curve does.
                return worstPoint > 0 ? std::max(worstPoint, pull + 1) : worstCurve;
            });
        if (!expected || !pointsClear) {
            continue;
        }
        ++judged;
        SCOPED_TRACE(r0 + " " + a + " " + b + (isFilm ? " film" : " wire") +
                     (outlier ? " outlier " + std::to_string(outlierBy) : ""));
        const TResult result = Fit(points, {"--element", isFilm ? "film" : "wire"});
        ASSERT_EQ(result.status, kExitOk) << result.err;
        EXPECT_EQ(ClassMet(result.out), std::string("tolerance class met (") +
                                            (isFilm ? "film" : "wire-wound") + ")" + *expected)
            << result.out;
    }
    EXPECT_GE(judged, 25); // most cases are clear of the edges
}

// ---------------------------------------------------------------------------
// Uncertainty: the weighted fit, the coefficients' covariance and U, against
// an independent computation by the normal equations in long double.

namespace {

using TLong = long double;

struct TWeightedPoint {
    TLong t;
    TLong r;
    TLong uT;
    TLong uR;
};

struct TIndependentFit {
    TLong p[4];      // R0, R0·A·100, R0·B·100², R0·C·100⁴
    TLong cov[4][4]; // of p
    TLong Slope(TLong t) const {
        const TLong u = t / 100;
        const TLong c = u < 0 ? (4 * u * u * u - 3 * u * u) : 0;
        const TLong cTerm = withC ? p[3] : -4.183e-12L * 1e8L * p[0];
        return (p[1] + 2 * p[2] * u + cTerm * c) / 100;
    }
    // With C fixed at IEC 60751's, its term joins R0's and C's unknown is
    // left out (its column 0).
    bool withC = true;
    void Row(TLong t, TLong f[4]) const {
        const TLong u = t / 100;
        const TLong c = u < 0 ? (u - 1) * u * u * u : 0;
        f[0] = withC ? 1 : 1 - 4.183e-12L * 1e8L * c;
        f[1] = u;
        f[2] = u * u;
        f[3] = withC ? c : 0;
    }
    // The standard uncertainty of the curve's resistance at t.
    TLong CurveU(TLong t) const {
        TLong f[4];
        Row(t, f);
        TLong v = 0;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                v += f[i] * cov[i][j] * f[j];
            }
        }
        return std::sqrt(v);
    }
};

// Weights 1 / (u_R² + (slope·u_T)²) at the fitted curve's slope, iterated
// from unit weights; Gauss-Jordan elimination gives the solution and the
// inverse of the normal matrix.
TIndependentFit WeightedFit(const std::vector<TWeightedPoint> &points, bool withC = true) {
    TIndependentFit fit{};
    fit.withC = withC;
    const int n = withC ? 4 : 3;
    for (int round = 0; round < 30; ++round) {
        TLong a[4][8] = {};
        TLong b[4] = {};
        for (const TWeightedPoint &p : points) {
            const TLong slope = round == 0 ? 1 : fit.Slope(p.t);
            const TLong w = round == 0 ? 1 : 1 / (p.uR * p.uR + slope * slope * p.uT * p.uT);
            TLong f[4];
            fit.Row(p.t, f);
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    a[i][j] += w * f[i] * f[j];
                }
                b[i] += w * f[i] * p.r;
            }
        }
        for (int i = 0; i < n; ++i) {
            a[i][4 + i] = 1;
        }
        for (int c = 0; c < n; ++c) {
            int pivot = c;
            for (int i = c + 1; i < n; ++i) {
                pivot = std::fabs(a[i][c]) > std::fabs(a[pivot][c]) ? i : pivot;
            }
            std::swap(a[c], a[pivot]);
            std::swap(b[c], b[pivot]);
            const TLong d = a[c][c];
            for (int j = 0; j < 8; ++j) {
                a[c][j] /= d;
            }
            b[c] /= d;
            for (int i = 0; i < n; ++i) {
                if (i != c) {
                    const TLong m = a[i][c];
                    for (int j = 0; j < 8; ++j) {
                        a[i][j] -= m * a[c][j];
                    }
                    b[i] -= m * b[c];
                }
            }
        }
        for (int i = 0; i < n; ++i) {
            fit.p[i] = b[i];
            for (int j = 0; j < n; ++j) {
                fit.cov[i][j] = a[i][4 + j];
            }
        }
    }
    return fit;
}

// The value of the line that begins with `name`, as a number.
double Number(const std::string &out, const std::string &name) {
    const std::size_t at = out.find("\n" + name);
    EXPECT_NE(at, std::string::npos) << name;
    return std::stod(out.substr(at + 1 + name.size()));
}

} // namespace

TEST(Uncertainty, WeightedFitCovarianceAndUAgreeWithAnIndependentComputation) {
    const TExactCurve sensor{D("100.0512"), D("3.9071e-3"), D("-5.7698e-7"), D("-4.31e-12")};
    const char *temperatures[] = {"-190", "-150", "-100", "-50", "-20", "0",   "30",
                                  "100",  "160",  "230",  "300", "420", "500", "600"};
    std::string text;
    std::vector<TWeightedPoint> points;
    for (std::size_t i = 0; i < std::size(temperatures); ++i) {
        // A deterministic scatter of a few tenths of a mΩ, and uncertainties
        // that differ from point to point.
        const std::string noise = std::to_string(static_cast<int>(i * 37 % 9) - 4) + "e-4";
        const std::string r = (sensor.Resistance(D(temperatures[i])) + D(noise)).Rounded(7);
        const std::string uT = std::to_string(0.002 + 0.0005 * static_cast<double>(i % 3));
        const std::string uR = i % 2 == 0 ? "0.0002" : "0.0001";
        text += std::string(temperatures[i]) + " " + r + " " + uT + " " + uR + "\n";
        points.push_back(
            {std::stold(temperatures[i]), std::stold(r), std::stold(uT), std::stold(uR)});
    }
    const TResult result = Fit(text);
    ASSERT_EQ(result.status, kExitOk) << result.err;
    ASSERT_EQ(result.out.find("C fixed"), std::string::npos) << result.out;
    const TIndependentFit fit = WeightedFit(points);
    const TLong r0 = fit.p[0];
    const TLong coefficients[] = {r0, fit.p[1] / (100 * r0), fit.p[2] / (1e4L * r0),
                                  fit.p[3] / (1e8L * r0)};
    // long double is a double on some processors: the normal equations then
    // lose more digits.
    const double digits = sizeof(long double) > sizeof(double) ? 1e-12 : 1e-8;
    const char *names[] = {"R0", "A", "B", "C"};
    const TLong scales[] = {1, 100, 1e4L, 1e8L};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        const double printed = std::stod(Value(result.out, names[i]));
        // R0 is written to 7 decimals, the others to 15 significant digits.
        EXPECT_NEAR(printed, static_cast<double>(coefficients[i]),
                    i == 0 ? 5.1e-8 : digits * std::fabs(static_cast<double>(coefficients[i])));
        // u(θ)² through θ = p_i / (scale·p0): ∂θ/∂p0 = −p_i / (scale·p0²).
        TLong variance = fit.cov[0][0];
        if (i > 0) {
            const TLong d0 = -fit.p[i] / (scales[i] * r0 * r0);
            const TLong di = 1 / (scales[i] * r0);
            variance =
                d0 * d0 * fit.cov[0][0] + 2 * d0 * di * fit.cov[0][i] + di * di * fit.cov[i][i];
        }
        const double u = std::sqrt(static_cast<double>(variance));
        const double shown = Number(result.out, "u(" + std::string(names[i]) + ") = ");
        EXPECT_NEAR(shown, u, 0.051 * u); // written to 2 significant digits
    }
    // U of the curve at each point, k = 2, in mK to 3 decimals.
    std::istringstream lines(result.out.substr(result.out.find("U_mK")));
    std::string line;
    std::getline(lines, line);
    for (const TWeightedPoint &p : points) {
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream fields(line);
        double t, r, dr, dt, shown;
        fields >> t >> r >> dr >> dt >> shown;
        const double expected = static_cast<double>(2 * fit.CurveU(p.t) / fit.Slope(p.t) * 1000);
        EXPECT_NEAR(shown, expected, 0.00051 + expected * digits) << line;
    }
    EXPECT_NE(result.out.find("k = 2.00"), std::string::npos);
}

TEST(Uncertainty, TheLargestUIsTheCurvesMaximumNotASamplesValue) {
    // Sensors with points below and above 0 °C and stated uncertainties,
    // whose U often peaks between the points: the largest U written is the
    // maximum of the independent fit's U, found on a grid 10 times denser
    // than the program's samples and refined by bisecting its slope, to
    // the written 0.001 mK; and U where it is said to be is that maximum.
    std::mt19937 random(1618);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    int inside = 0;
    for (int n = 0; n < 150; ++n) {
        const double lo = uniform(-200, -20);
        const double hi = uniform(50, 500);
        const int count = 4 + n % 6;
        std::string text;
        std::vector<TWeightedPoint> points;
        for (int i = 0; i < count; ++i) {
            const std::string t = Fixed2(lo + (hi - lo) * (i + uniform(0, 0.8)) / (count - 0.2));
            const std::string r = TExactCurve{}.Resistance(D(t)).Rounded(5);
            char u[32];
            std::snprintf(u, sizeof u, "%.4f %.5f", uniform(0.002, 0.02), uniform(1e-4, 1e-3));
            text += t + " " + r + " " + u + "\n";
            std::istringstream given(u);
            TLong uT = 0;
            TLong uR = 0;
            given >> uT >> uR;
            points.push_back({std::stold(t), std::stold(r), uT, uR});
        }
        SCOPED_TRACE(text);
        const TResult result = Fit(text);
        ASSERT_EQ(result.status, kExitOk) << result.err;
        const TIndependentFit fit =
            WeightedFit(points, result.out.find("C fixed") == std::string::npos);
        const double first = static_cast<double>(points.front().t);
        const double last = static_cast<double>(points.back().t);
        const auto mK = [&](double t) {
            return static_cast<double>(2 * fit.CurveU(t) / fit.Slope(t) * 1000);
        };
        const auto slope = [&](double t) { return mK(t + 1e-4) - mK(t - 1e-4); };
        constexpr int kGrid = 10000;
        double largest = std::max(mK(first), mK(last));
        for (int i = 1; i < kGrid; ++i) {
            double a = first + (last - first) * (i - 1) / kGrid;
            double b = first + (last - first) * (i + 1) / kGrid;
            if (slope(a) > 0 && slope(b) < 0) {
                for (int k = 0; k < 60; ++k) {
                    const double m = (a + b) / 2;
                    (slope(m) > 0 ? a : b) = m;
                }
                largest = std::max(largest, mK((a + b) / 2));
            }
        }
        const std::string said = "U at most ";
        const std::size_t at = result.out.find(said);
        ASSERT_NE(at, std::string::npos) << result.out;
        const double written = std::stod(result.out.substr(at + said.size()));
        const double where = std::stod(result.out.substr(result.out.find("(at ", at) + 4));
        EXPECT_NEAR(written, largest, 0.0005 + 1e-9 * largest) << result.out;
        EXPECT_NEAR(mK(where), largest, 1e-6 * largest) << result.out;
        inside += where > first + 0.01 && where < last - 0.01 ? 1 : 0;
    }
    EXPECT_GE(inside, 30); // the peak lies between the ends in many
}

TEST(Uncertainty, SaysWhatTheScatterAndTheDegreesOfFreedomTell) {
    struct Row {
        const char *name;
        std::string points;
        std::vector<std::string> options;
        const char *text;
    };
    const std::string scattered = "0 100.004\n50 119.393\n100 138.510\n150 157.320\n200 175.850\n";
    const Row rows[] = {
        {"no spare point",
         "0 100\n100 138.5055\n200 175.856\n",
         {},
         "no uncertainty: 3 points for as many unknowns leave no degrees of freedom"},
        {"scatter from the residuals",
         scattered,
         {},
         "from the scatter of the residuals (\u03BD = 2)"},
        {"Student's t for two degrees of freedom", scattered, {}, "k = 4.53"},
        {"a scatter the uncertainties explain",
         scattered,
         {"--u-ohm", "0.01"},
         "(\u03BD = 2, \u03C7\u00B2 = 0.61 within its 95 % limit 5.99)"},
        {"a scatter beyond the uncertainties",
         scattered,
         {"--u-ohm", "0.001"},
         "warning: the points scatter more than their uncertainties explain"},
        {"stated, without spare points",
         "0 100\n100 138.5055\n200 175.856\n",
         {"--u-temp", "0.01"},
         "\u03BD = 0: the residuals are 0 by construction"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const TResult result = Fit(row.points, row.options);
        ASSERT_EQ(result.status, kExitOk) << result.err;
        EXPECT_NE(result.out.find(row.text), std::string::npos) << result.out;
    }
}

TEST(Fit, FitsCOnlyWhereThePointsBelowZeroDetermineIt) {
    struct Row {
        const char *name;
        std::string points;
        const char *c; // C as written
        bool fixed;
    };
    const TExactCurve noC{D("100"), D("3.9083e-3"), D("-5.775e-7"), D("0")};
    // Whole temperatures: their resistances have at most 15 decimals, so
    // the points are the curves' own, not rounded.
    const std::vector<std::string> kWhole = {"-196", "-100", "-50", "-20", "0",
                                             "30",   "100",  "200", "400", "660"};
    const Row rows[] = {
        // An ice point read as -0.03 °C cannot tell C from 0.
        {"an ice point below 0", "-0.03 99.988276\n100 138.5055\n200 175.856\n300 212.0515\n",
         "-4.18300000000000e-12", true},
        {"an ice point further below 0",
         "-0.003 99.998828\n100 138.5055\n200 175.856\n300 212.0515\n", "-4.18300000000000e-12",
         true},
        // Points to -196 °C determine it; exact points of a curve without C
        // give 0, not the arithmetic's residue.
        {"exact points without C", Points(noC, kWhole, 15), "0.00000000000000e+00", false},
        {"exact IEC points", Points(TExactCurve{}, kWhole, 15), "-4.18300000000000e-12", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const TResult result = Fit(row.points);
        ASSERT_EQ(result.status, kExitOk) << result.err;
        EXPECT_EQ(Value(result.out, "C"), row.c);
        EXPECT_EQ(result.out.find("C fixed") != std::string::npos, row.fixed) << result.out;
        EXPECT_NE(result.out.find("only, the calibrated range"), std::string::npos);
    }
}

TEST(Fit, FitsCWhileItsUncertaintyIsAtMostHalfOfIec60751s) {
    // Points of a certificate's curve whose C's standard uncertainty, by an
    // independent computation, lies just below and just above half of IEC
    // 60751's |C|: C is fitted below, fixed above. The uncertainty scales
    // with the points' stated u_R, or without them with their scatter, so
    // each side is reached by scaling one set of points.
    const TExactCurve sensor{D("100.0123"), D("3.9092e-3"), D("-5.7801e-7"), D("-4.27e-12")};
    const std::vector<std::string> temperatures = {"-100", "-50", "-20", "0",  "50",
                                                   "100",  "200", "300", "400"};
    const auto text = [&](double scatter) {
        return Points(sensor, temperatures, 9, [&](std::size_t i) {
            char noise[32];
            std::snprintf(noise, sizeof noise, "%.12f",
                          scatter * 2.5e-4 * (static_cast<int>(i * 37 % 9) - 4));
            return std::string(noise);
        });
    };
    // u(C) / |C of IEC 60751| for the points: from u_R where it is stated,
    // else from the scatter of the residuals with n - 4 degrees of freedom.
    const auto share = [&](const std::string &points, std::optional<double> uR) {
        std::vector<TWeightedPoint> read;
        std::istringstream lines(points);
        for (std::string line; std::getline(lines, line);) {
            if (line[0] != '#') {
                std::istringstream fields(line);
                std::string t, r;
                fields >> t >> r;
                read.push_back(
                    {std::stold(t), std::stold(r.substr(r[0] == ';')), 0, uR.value_or(1)});
            }
        }
        const TIndependentFit fit = WeightedFit(read);
        TLong variance = fit.cov[3][3];
        if (!uR) {
            TLong squares = 0;
            for (const TWeightedPoint &p : read) {
                TLong f[4];
                fit.Row(p.t, f);
                const TLong residual =
                    p.r - (f[0] * fit.p[0] + f[1] * fit.p[1] + f[2] * fit.p[2] + f[3] * fit.p[3]);
                squares += residual * residual;
            }
            variance *= squares / static_cast<TLong>(read.size() - 4);
        }
        return static_cast<double>(std::sqrt(variance) / (fit.p[0] * 1e8L) / 4.183e-12L);
    };
    for (const bool stated : {true, false}) {
        SCOPED_TRACE(stated ? "stated u_R" : "scatter of the residuals");
        // Exact points with u_R = 1 Ω, or points scattered by 1 unit.
        const double unit = stated ? share(text(0), 1.0) : share(text(1), std::nullopt);
        for (const double wanted : {0.45, 0.55}) {
            SCOPED_TRACE(wanted);
            const double scale = wanted / unit;
            const std::string points = text(stated ? 0 : scale);
            const std::optional<double> uR =
                stated ? std::optional<double>(scale) : std::optional<double>();
            ASSERT_NEAR(share(points, uR), wanted, 0.005);
            std::vector<std::string> options;
            if (stated) {
                char u[32];
                std::snprintf(u, sizeof u, "%.6g", scale);
                options = {"--u-ohm", u};
            }
            const TResult result = Fit(points, options);
            ASSERT_EQ(result.status, kExitOk) << result.err;
            const bool fixed = wanted > 0.5;
            EXPECT_EQ(result.out.find("C fixed") != std::string::npos, fixed) << result.out;
            EXPECT_EQ(Value(result.out, "C") == "-4.18300000000000e-12", fixed) << result.out;
        }
    }
}

TEST(Conformity, RandomSensorsWithUncertaintiesAgreeWithAGuardedJudgement) {
    // Exact points of sensors off nominal R0 with stated uncertainties: the
    // expected verdict from the exact deviations and the U of an
    // independent weighted fit, by guarded acceptance. Cases within the
    // grid's reach of an edge are left out.
    std::mt19937 random(4711);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const std::pair<double, double> ranges[] = {{0, 150}, {-50, 250}, {-30, 300}, {-100, 450}};
    int judged = 0;
    for (int n = 0; n < 24; ++n) {
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", 100 * (1 + uniform(-6e-4, 6e-4)));
        const std::string r0 = text;
        std::snprintf(text, sizeof text, "%.6e", 3.9083e-3 + uniform(-2e-6, 2e-6));
        const TExactCurve sensor{D(r0), D(text)};
        const TExactCurve iec{};
        const double lo = ranges[n % std::size(ranges)].first;
        const double hi = ranges[n % std::size(ranges)].second;
        const bool isFilm = n % 2 == 1;
        std::snprintf(text, sizeof text, "%.3f", uniform(0.005, 0.06));
        const std::string uT = text;
        std::string points;
        std::vector<TWeightedPoint> weighted;
        std::vector<std::pair<double, double>> pointDeviation;
        for (int i = 0; i <= 10; ++i) {
            const std::string t = Fixed4(lo + (hi - lo) * i / 10);
            const std::string r = sensor.Resistance(D(t)).Rounded(9);
            points += t + " " + r + " " + uT + " 0.0001\n";
            weighted.push_back({std::stold(t), std::stold(r), std::stold(uT), 0.0001L});
            pointDeviation.emplace_back(std::stod(t), ExactDeviation(iec, D(r), std::stod(t)));
        }
        const TResult result = Fit(points, {"--element", isFilm ? "film" : "wire"});
        ASSERT_EQ(result.status, kExitOk) << result.err;
        // Whether C is fitted is decided and tested elsewhere: the same here.
        const TIndependentFit fit =
            WeightedFit(weighted, result.out.find("C fixed") == std::string::npos);
        const auto curveU = [&](double t) {
            return static_cast<double>(2 * fit.CurveU(t) / fit.Slope(t));
        };
        const auto pointU = [&](double t) {
            const double slope = static_cast<double>(fit.Slope(t));
            const double u = std::stod(uT);
            return 2 * std::sqrt(u * u + (1e-4 / slope) * (1e-4 / slope));
        };
        // Met: |d| + U within the tolerance everywhere in the class's part
        // of the range; the best class met.
        const auto expected =
            ExpectedClass(lo, hi, isFilm, 2e-3, [&](const char *cls, double from, double to) {
                double worst = -1e9;
                for (const auto &[t, d] : CurveDeviation(sensor, iec, from, to, 30)) {
                    worst = std::max(worst, std::fabs(d) + curveU(t) - ToleranceOf(cls, t));
                }
                for (const auto &[t, d] : pointDeviation) {
                    if (t >= from && t <= to) {
                        worst = std::max(worst, std::fabs(d) + pointU(t) - ToleranceOf(cls, t));
                    }
                }
                return worst;
            });
        if (!expected) {
            continue;
        }
        ++judged;
        SCOPED_TRACE(r0 + " u_T " + uT + (isFilm ? " film" : " wire") + "\n" + points);
        const std::string met = ClassMet(result.out);
        const std::string prefix = std::string("tolerance class met (") +
                                   (isFilm ? "film" : "wire-wound") + ")" + *expected;
        EXPECT_EQ(met.substr(0, prefix.size()), prefix) << result.out;
        EXPECT_TRUE(met.size() == prefix.size() || met[prefix.size()] == ' ') << met;
    }
    EXPECT_GE(judged, 15);
}
