// kelvaro-cli fit against points generated exactly (exact_decimal.h) from
// known coefficients: the coefficients come back to within the points'
// rounding, noise shows in the residuals, and points that cannot
// determine the curve are refused.
#include "exact_decimal.h"
#include "kelvaro/cli/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
    // R0, A, B, C first; without spare points no uncertainties; the class.
    EXPECT_EQ(result.out, "100.0000000,3.90830000000000e-03,-5.77500000000000e-07,"
                          "-4.18300000000000e-12,,,,,,,AA\n");
    std::string comma = points;
    for (char &c : comma) {
        c = c == '.' ? ',' : c;
    }
    EXPECT_EQ(Fit(comma, {"--csv", "--sep", ","}).out,
              "100,0000000;3,90830000000000e-03;-5,77500000000000e-07;-4,18300000000000e-12;;;;;;;"
              "AA\n");
    // A small R0 keeps its significant digits, and is no standard one.
    EXPECT_EQ(Fit("0 0.25\n100 0.3462637\n200 0.43964\n", {"--csv"}).out,
              "0.250000000,3.90829600000000e-03,-5.77480000000000e-07,-4.18300000000000e-12,,,,,,,"
              "none\n");
    // With a spare point: the standard uncertainties, k and the largest U.
    const TResult spare = Fit("0 100\n50 119.4\n100 138.5055\n200 175.856\n", {"--csv"});
    EXPECT_EQ(std::count(spare.out.begin(), spare.out.end(), ','), 10) << spare.out;
    EXPECT_NE(spare.out.find(",,"), std::string::npos) << spare.out; // C's is empty: C is fixed
    EXPECT_NE(spare.out.find(",13.97,"), std::string::npos) << spare.out; // Student's t, ν = 1
}

TEST(Fit, ReadsTemperaturesInTheUnitAndSubtractsTheLeads) {
    // 32 °F, 212 °F, 392 °F are 0, 100 and 200 °C; the leads add 0.5 Ω.
    const TResult result =
        Fit("32 100.5\n212 139.0055\n392 176.356\n", {"--unit", "F", "--lead", "0.5", "--csv"});
    EXPECT_EQ(result.out, "100.0000000,3.90830000000000e-03,-5.77500000000000e-07,"
                          "-4.18300000000000e-12,,,,,,,AA\n");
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
        {"outside the range", "0 100\n900 400\n200 175.856\n", "outside"},
        {"no platinum sensor", "0 -1\n100 -2\n200 -3\n", "R0 is not above 0"},
        {"a falling curve", "0 100\n100 90\n200 80\n", "does not rise"},
        {"temperatures 1e-10 apart", "0 100\n1e-10 100.0000001\n2e-10 100.0000002\n",
         "too close together"},
        {"an R0 far below a sensor's", "0 1e-300\n100 1.385e-300\n200 1.75856e-300\n",
         "R0 lies outside 1e-6"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const TResult result = Fit(row.points);
        EXPECT_EQ(result.status, kExitBadInput);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    }
}

} // namespace
