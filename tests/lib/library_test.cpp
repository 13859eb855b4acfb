// libkelvaro through its C interface against kelvaro-cli run inside the
// test (RunCli): the same texts, the same fit output and the same words for
// a refusal; the values against the exact value of the equation (exact
// rationals, each double's value read from its exact decimal expansion);
// arrays, threads and the caller's floating-point state.
#include "kelvaro/kelvaro.h"

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/convert.h"
#include "kelvaro/cli/rounded_curve.h"
#include "kelvaro/exact.h"
#include "kelvaro/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelvaro;
using namespace kelvaro::cli;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TFree {
    void operator()(kelvaro_sensor *sensor) const noexcept { kelvaro_sensor_free(sensor); }
    void operator()(kelvaro_fit *fit) const noexcept { kelvaro_fit_free(fit); }
};
using TSensorPtr = std::unique_ptr<kelvaro_sensor, TFree>;
using TFitPtr = std::unique_ptr<kelvaro_fit, TFree>;

// A sensor of the library and the same sensor as kelvaro-cli's options.
struct TSensorCase {
    const char *name;
    double r0;
    kelvaro_curve curve;
    double coefficients[3];
    double lead;
    kelvaro_unit unit;
    unsigned flags;
    std::vector<std::string> options;
};

const TSensorCase kSensors[] = {
    {"Pt100", 100, KELVARO_IEC60751, {}, 0, KELVARO_CELSIUS, 0, {}},
    {"Pt1000", 1000, KELVARO_IEC60751, {}, 0, KELVARO_CELSIUS, 0, {"--type", "1000"}},
    {"R0 123.4 in F",
     123.4,
     KELVARO_IEC60751,
     {},
     0,
     KELVARO_FAHRENHEIT,
     0,
     {"--r0", "123.4", "--unit", "F"}},
    {"certificate",
     100,
     KELVARO_COEF,
     {3.9092e-3, -5.8e-7, -4.2e-12},
     0.25,
     KELVARO_KELVIN,
     0,
     {"--coef", "0.0039092,-5.8e-07,-4.2e-12", "--lead", "0.25", "--unit", "K"}},
    {"Callendar",
     500,
     KELVARO_CVD,
     {0.00385, 1.4999, 0.10863},
     0,
     KELVARO_CELSIUS,
     0,
     {"--r0", "500", "--cvd", "0.00385,1.4999,0.10863"}},
    {"window Pt1000",
     1000,
     KELVARO_IEC60751,
     {},
     0,
     KELVARO_CELSIUS,
     KELVARO_WINDOW,
     {"--type", "1000", "--window"}},
};

TSensorPtr MakeSensor(const TSensorCase &c) {
    kelvaro_sensor *sensor = nullptr;
    kelvaro_message message;
    EXPECT_EQ(kelvaro_sensor_new(c.r0, c.curve, c.coefficients, c.lead, c.unit, c.flags, &sensor,
                                 &message),
              KELVARO_OK)
        << message.text;
    return TSensorPtr(sensor);
}

struct TRun {
    int status;
    std::string out;
    std::string err;
};

TRun RunProgram(const std::vector<std::string> &args, const std::string &input = "") {
    std::istringstream in(input);
    TStringSink out;
    std::ostringstream err;
    const int status = RunCli(args, in, out, err, TSeparators{'.'});
    return {status, out.Text(), err.str()};
}

std::string Shortest(double value) {
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

// kelvaro-cli's result column for one value: its CSV row's second field.
std::string CliText(const TSensorCase &c, bool toOhm, double value, int digits) {
    std::vector<std::string> args = {toOhm ? "t2r" : "r2t", "--csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if ((c.flags & KELVARO_WINDOW) == 0) {
        args.insert(args.end(), {"--digits", std::to_string(digits)});
    }
    args.insert(args.end(), {"--", Shortest(value)});
    const TRun run = RunProgram(args);
    const std::size_t row = run.out.find('\n') + 1;
    const std::size_t comma = run.out.find(',', row);
    return run.status == 0 ? run.out.substr(comma + 1, run.out.find('\n', comma) - comma - 1)
                           : run.err;
}

std::string LibraryText(const kelvaro_sensor *sensor, bool toOhm, double value, int digits) {
    char text[64];
    kelvaro_message message;
    const kelvaro_status status = (toOhm ? kelvaro_t2r_text : kelvaro_r2t_text)(
        sensor, value, digits, text, sizeof text, &message);
    return status == KELVARO_OK
               ? std::string(text)
               : "kelvaro-cli: argument 1: \"" + Shortest(value) + "\": " + message.text + "\n";
}

TEST(LibraryText, IsKelvaroClisOnRandomValuesOfEverySensor) {
    std::mt19937_64 random(20261216);
    for (const TSensorCase &c : kSensors) {
        SCOPED_TRACE(c.name);
        const TSensorPtr sensor = MakeSensor(c);
        double r0 = 0;
        kelvaro_sensor_coefficients(sensor.get(), &r0, nullptr, nullptr, nullptr);
        std::uniform_real_distribution<double> temperature(-205, 855);
        std::uniform_real_distribution<double> ratio(0.18, 3.92);
        std::uniform_int_distribution<int> digits(0, 18);
        for (int i = 0; i < 40; ++i) {
            // Short decimals as a logger writes them, and full doubles.
            double t = temperature(random);
            double r = ratio(random) * r0 + c.lead;
            if (i % 2 == 0) {
                t = std::round(t * 1000) / 1000;
                r = std::round(r * 10000) / 10000;
            }
            const int d = digits(random);
            SCOPED_TRACE(Shortest(t) + " " + Shortest(r) + " digits " + std::to_string(d));
            EXPECT_EQ(LibraryText(sensor.get(), true, t, d), CliText(c, true, t, d));
            EXPECT_EQ(LibraryText(sensor.get(), false, r, d), CliText(c, false, r, d));
        }
    }
}

TEST(LibraryText, DecidesHalfwayCasesAndWritesTheWindowsTexts) {
    const TSensorPtr pt1000 = MakeSensor(kSensors[1]);
    const TSensorPtr window = MakeSensor(kSensors[5]);
    // 1077.935 ohms exactly at 20 °C: half away from zero; the window rounds
    // its double to 1077.93 and writes five significant digits.
    EXPECT_EQ(LibraryText(pt1000.get(), true, 20, 2), "1077.94");
    EXPECT_EQ(LibraryText(window.get(), true, 20, 2), "1077.90");
    EXPECT_EQ(LibraryText(pt1000.get(), true, 20, 18), "1077.935000000000000000");
}

TEST(LibraryValues, AreTheCurvesExtendedResults) {
    for (const TSensorCase &c : kSensors) {
        SCOPED_TRACE(c.name);
        const TSensorPtr sensor = MakeSensor(c);
        if ((c.flags & KELVARO_WINDOW) != 0) {
            double r = 0;
            ASSERT_EQ(kelvaro_t2r(sensor.get(), 20, &r, nullptr), KELVARO_OK);
            EXPECT_EQ(r, TempToOhm(1000, 20));
            double t = 0;
            ASSERT_EQ(kelvaro_r2t(sensor.get(), 1077.93, &t, nullptr), KELVARO_OK);
            EXPECT_EQ(t, OhmToTemp(1000, 1077.93));
            continue;
        }
        const TUnit unit = static_cast<TUnit>(c.unit);
        for (const double celsius : {-200.0, -38.5, 0.0, 25.0, 419.527, 850.0}) {
            const double given = static_cast<double>(FromCelsius(unit, celsius));
            SCOPED_TRACE(given);
            kelvaro_extended bits{};
            double r = 0;
            ASSERT_EQ(kelvaro_t2r_extended(sensor.get(), given, &bits, nullptr), KELVARO_OK);
            ASSERT_EQ(kelvaro_t2r(sensor.get(), given, &r, nullptr), KELVARO_OK);
            // The extended value is kelvaro-cli's first approximation; the
            // double, the exact value rounded, lies within a few units of it.
            const Extended value = ExtendedFromBits(bits.significand, bits.sign_exponent);
            const double rounded = static_cast<double>(value);
            EXPECT_LE(std::abs(r - rounded), 4 * (std::nextafter(rounded, 1e300) - rounded));
            if (c.curve == KELVARO_IEC60751) {
                const TCurve curve{static_cast<Extended>(c.r0), kIec60751};
                const Extended expected =
                    Resistance(curve, ToCelsius(unit, static_cast<Extended>(given))) +
                    static_cast<Extended>(c.lead);
                EXPECT_EQ(SignificandOf(value), SignificandOf(expected));
                EXPECT_EQ(SignAndExponentOf(value), SignAndExponentOf(expected));
            }
            // Back through the exact inverse: the temperature again.
            double t = 0;
            ASSERT_EQ(kelvaro_r2t(sensor.get(), r, &t, nullptr), KELVARO_OK);
            EXPECT_NEAR(t, given, 1e-9);
        }
    }
}

// A double's value exactly, from its decimal expansion, which "%.1100e"
// writes in full.
TRational ExactOf(double x) {
    char text[1200];
    std::snprintf(text, sizeof text, "%.1100e", x);
    return TRational::FromText(text, '.');
}

// Whether d is the double nearest the exact value v, ties to even, where
// order(x) is the sign of v − x for an exact x; an exact 0 must be +0.0.
bool IsNearest(double d, const std::function<int(const TRational &)> &order) {
    const double below = std::nextafter(d, -1e300);
    const double above = std::nextafter(d, 1e300);
    const TRational half(1, 2);
    const int low = order((ExactOf(below) + ExactOf(d)) * half);
    const int high = order((ExactOf(d) + ExactOf(above)) * half);
    const bool even = (std::bit_cast<std::uint64_t>(d) & 1U) == 0;
    if (d == 0 && order(TRational(0)) == 0 && std::signbit(d)) {
        return false;
    }
    return (low > 0 || (low == 0 && even)) && (high < 0 || (high == 0 && even));
}

// A sensor's curve exactly, from the numbers as the library takes them
// (their shortest decimal texts).
struct TExactSensor {
    TExactCurve curve;
    TRational lead;
    TUnit unit;

    explicit TExactSensor(const TSensorCase &c)
        : lead(TRational::FromText(Shortest(c.lead), '.')), unit(static_cast<TUnit>(c.unit)) {
        curve.r0 = TRational::FromText(Shortest(c.r0), '.');
        const auto exact = [](double x) { return TRational::FromText(Shortest(x), '.'); };
        if (c.curve == KELVARO_COEF) {
            curve.a = exact(c.coefficients[0]);
            curve.b = exact(c.coefficients[1]);
            curve.c = exact(c.coefficients[2]);
        } else if (c.curve == KELVARO_CVD) {
            const TRational alpha = exact(c.coefficients[0]);
            const TRational delta = exact(c.coefficients[1]);
            curve.a = alpha * (TRational(1) + delta * TRational(1, 100));
            curve.b = TRational(0) - alpha * delta * TRational(1, 10000);
            curve.c = TRational(0) - alpha * exact(c.coefficients[2]) * TRational(1, 100000000);
        }
    }
    TRational Resistance(const TRational &t) const {
        return curve.Resistance(ToCelsius(unit, t)) + lead;
    }
};

bool T2rIsNearest(const TExactSensor &exact, double t, double r) {
    const TRational value = exact.Resistance(ExactOf(t));
    return IsNearest(r, [&](const TRational &x) { return Compare(value, x); });
}

// The curve rises: the temperature lies above x where r lies above the
// resistance at x.
bool R2tIsNearest(const TExactSensor &exact, double r, double t) {
    const TRational given = ExactOf(r);
    return IsNearest(t, [&](const TRational &x) { return Compare(given, exact.Resistance(x)); });
}

// Sensors beside kSensors: units, leads and an R0 no double holds, the
// settings in which the doubles of R0 and the leads were most off.
const TSensorCase kMoreSensors[] = {
    {"R0 123.4, leads, F", 123.4, KELVARO_IEC60751, {}, 0.0123, KELVARO_FAHRENHEIT, 0, {}},
    {"Pt500 in K", 500, KELVARO_IEC60751, {}, 0, KELVARO_KELVIN, 0, {}},
    {"R0 2718.2818284590451, leads",
     2718.2818284590451,
     KELVARO_IEC60751,
     {},
     1.4142135623730951,
     KELVARO_CELSIUS,
     0,
     {}},
};

std::vector<TSensorCase> ExactlyRoundedSensors() {
    std::vector<TSensorCase> sensors;
    for (const TSensorCase &c : kSensors) {
        if ((c.flags & KELVARO_WINDOW) == 0) {
            sensors.push_back(c);
        }
    }
    sensors.insert(sensors.end(), std::begin(kMoreSensors), std::end(kMoreSensors));
    return sensors;
}

TEST(LibraryValues, AreTheExactValuesCorrectlyRounded) {
    std::mt19937_64 random(20261218);
    std::size_t checked = 0;
    for (const TSensorCase &c : ExactlyRoundedSensors()) {
        SCOPED_TRACE(c.name);
        const TSensorPtr sensor = MakeSensor(c);
        const TExactSensor exact(c);
        std::uniform_real_distribution<double> celsius(-200, 850);
        for (int i = 0; i < 300; ++i) {
            const double t = static_cast<double>(
                FromCelsius(exact.unit, static_cast<Extended>(celsius(random))));
            double r = 0;
            ASSERT_EQ(kelvaro_t2r(sensor.get(), t, &r, nullptr), KELVARO_OK) << Shortest(t);
            EXPECT_TRUE(T2rIsNearest(exact, t, r)) << Shortest(t) << " -> " << Shortest(r);
            // A resistance beside it, somewhere between its neighbours.
            const double given =
                r * (1 + 0x1p-40 * std::uniform_real_distribution<>(-1, 1)(random));
            double back = 0;
            ASSERT_EQ(kelvaro_r2t(sensor.get(), given, &back, nullptr), KELVARO_OK)
                << Shortest(given);
            EXPECT_TRUE(R2tIsNearest(exact, given, back))
                << Shortest(given) << " -> " << Shortest(back);
            checked += 2;
        }
    }
    EXPECT_EQ(checked, 2 * 300 * ExactlyRoundedSensors().size());
}

// t2r takes the temperatures whose value in °C, computed in extended and
// rounded to double, lies in the range; the doubles at and beside its
// limits in every unit, as the extended result (kelvaro_t2r_extended) takes
// them.
TEST(LibraryValues, TakeTheTemperaturesAtTheRangesLimitsAsTheExtendedResult) {
    for (const TSensorCase &c : ExactlyRoundedSensors()) {
        SCOPED_TRACE(c.name);
        const TSensorPtr sensor = MakeSensor(c);
        for (const Extended limit : {kLowestTemperature, kHighestTemperature}) {
            double t = static_cast<double>(FromCelsius(static_cast<TUnit>(c.unit), limit));
            for (int i = 0; i < 8; ++i) {
                t = std::nextafter(t, -1e9);
            }
            for (int i = 0; i < 16; ++i, t = std::nextafter(t, 1e9)) {
                double r = 0;
                kelvaro_extended bits{};
                EXPECT_EQ(kelvaro_t2r(sensor.get(), t, &r, nullptr),
                          kelvaro_t2r_extended(sensor.get(), t, &bits, nullptr))
                    << Shortest(t);
            }
        }
    }
}

// The cases that were off, 0 °C, and the values the fast path cannot
// decide: resistances next to R0 (temperatures within 1e-13 °C of 0), and
// exact midpoints between two doubles.
TEST(LibraryValues, AreCorrectlyRoundedWhereTheFastPathCannotDecide) {
    struct TRow {
        TSensorCase sensor;
        bool toOhm;
        double given;
        double expected; // NaN: only checked against the exact value
    };
    const TSensorCase pt100 = kSensors[0];
    const TSensorCase fractional = kMoreSensors[0];
    const TSensorCase leads{
        "R0 100.5 leads 0.25", 100.5, KELVARO_IEC60751, {}, 0.25, KELVARO_CELSIUS, 0, {}};
    const TSensorCase fahrenheit{
        "Pt100 in F", 100, KELVARO_IEC60751, {}, 0, KELVARO_FAHRENHEIT, 0, {}};
    // R = 1 + t/1024: at 500 + 2^-43 exactly halfway between 1.48828125
    // (even) and the double above it; at 500 + 3·2^-43 halfway between an
    // odd one and the even one above.
    const TSensorCase dyadic{
        "R0 1, A 2^-10", 1, KELVARO_COEF, {0x1p-10, 0, 0}, 0, KELVARO_CELSIUS, 0, {}};
    const TRow rows[] = {
        {pt100, false, 36.984513840575055, -156.55951713579333},
        {pt100, false, 100, 0.0},
        {pt100, true, 0, 100},
        {pt100, true, 25, 109.73465625},
        {leads, false, 100.75, 0.0},
        {fahrenheit, false, 100, 32},
        {dyadic, true, 500 + 0x1p-43, 1.48828125},
        {dyadic, true, 500 + 3 * 0x1p-43, 1.48828125 + 0x1p-51},
        {fractional, false, 123.4123, kNaN},
        {fractional, false, std::nextafter(123.4123, 0.0), kNaN},
        {fractional, false, std::nextafter(123.4123, 1e9), kNaN},
        {fractional, true, std::nextafter(32.0, 0.0), kNaN},
        {fahrenheit, false, std::nextafter(100.0, 0.0), kNaN},
        {fahrenheit, false, 93.034, kNaN}, // near 0 °F
    };
    for (const TRow &row : rows) {
        SCOPED_TRACE(std::string(row.sensor.name) + (row.toOhm ? " t2r " : " r2t ") +
                     Shortest(row.given));
        const TSensorPtr sensor = MakeSensor(row.sensor);
        const TExactSensor exact(row.sensor);
        double result = 0;
        ASSERT_EQ(
            (row.toOhm ? kelvaro_t2r : kelvaro_r2t)(sensor.get(), row.given, &result, nullptr),
            KELVARO_OK);
        if (!std::isnan(row.expected)) {
            EXPECT_EQ(result, row.expected) << Shortest(result);
            EXPECT_EQ(std::signbit(result), std::signbit(row.expected));
        }
        EXPECT_TRUE(row.toOhm ? T2rIsNearest(exact, row.given, result)
                              : R2tIsNearest(exact, row.given, result))
            << Shortest(result);
    }
}

// The exact path, which the fast one leaves only the rare values, gives
// the fast path's doubles wherever it is asked; so does the fast path
// without fused multiply-adds (which the library takes where the processor
// has none).
TEST(RoundedCurve, ExactPathAndPathWithoutFmaGiveTheFastPathsDoubles) {
    std::mt19937_64 random(1812);
    for (const TSensorCase &c : ExactlyRoundedSensors()) {
        SCOPED_TRACE(c.name);
        const TExactSensor exact(c);
        const TRoundedCurve curve(exact.curve, exact.lead, exact.unit);
        const TRoundedCurve withoutFma(exact.curve, exact.lead, exact.unit, false);
        std::uniform_real_distribution<double> celsius(-200, 850);
        for (int i = 0; i < 400; ++i) {
            const double t = static_cast<double>(
                FromCelsius(exact.unit, static_cast<Extended>(celsius(random))));
            const double r = curve.Resistance(t);
            const double given = r * (1 + 0x1p-45);
            const double back = curve.Temperature(given);
            EXPECT_EQ(withoutFma.Resistance(t), r) << Shortest(t);
            EXPECT_EQ(withoutFma.Temperature(given), back) << Shortest(given);
            if (i % 10 == 0) {
                // Searched from a start some way off.
                EXPECT_EQ(curve.ExactResistance(t, r * (1 + 1e-9)), r) << Shortest(t);
                EXPECT_EQ(curve.ExactTemperature(given, back + 1), back) << Shortest(given);
            }
        }
    }
}

// At a limit of the window kelvaro-cli compares the decimal exactly; the
// library takes the same resistances, the limit's double and its neighbours.
TEST(LibraryValues, TakeTheWindowsLimitsAsKelvaroCliDoes) {
    for (const double r0 : {99.99, 123.4, 0.7, 1234.567}) {
        TSensorCase c{"fractional R0", r0, KELVARO_IEC60751,      {}, 0,
                      KELVARO_CELSIUS, 0,  {"--r0", Shortest(r0)}};
        const TSensorPtr sensor = MakeSensor(c);
        for (const double limit : {r0 * 0.185, r0 * 3.905}) {
            for (const double r : {std::nextafter(limit, 0.0), limit, std::nextafter(limit, 1e9)}) {
                SCOPED_TRACE(Shortest(r0) + ": " + Shortest(r));
                double t = 0;
                const kelvaro_status status = kelvaro_r2t(sensor.get(), r, &t, nullptr);
                const TRun run = RunProgram({"r2t", "--r0", Shortest(r0), "--", Shortest(r)});
                EXPECT_EQ(status == KELVARO_OK, run.status == 0) << run.err;
                EXPECT_EQ(std::isnan(t), run.status != 0);
            }
        }
    }
}

// r2t of a window's sensor in °C takes a resistance well inside the range
// straight to the window's routine; everywhere, near the limits too, that
// gives what the extended result rounded to double gives, and the window's
// temperature itself.
TEST(LibraryValues, GiveTheWindowsTemperatureTheLongWayAndTheShortWayAlike) {
    for (const double r0 : {100.0, 500.0, 1000.0, 100.5, 200.0}) {
        const TSensorCase c{"window",       r0, KELVARO_IEC60751, {}, 0, KELVARO_CELSIUS,
                            KELVARO_WINDOW, {}};
        const TSensorPtr sensor = MakeSensor(c);
        std::vector<double> values;
        for (int i = 0; i <= 4000; ++i) {
            values.push_back(r0 * (0.17 + 3.76 * i / 4000.0));
        }
        for (const double limit : {r0 * 0.185, r0 * 3.905}) {
            for (const double scale : {1.0, 1 + 0x1p-46, 1 - 0x1p-46, 1 + 0x1p-43, 1 - 0x1p-43}) {
                double r = limit * scale;
                for (int k = 0; k < 200; ++k) {
                    values.push_back(r);
                    values.push_back(limit * scale - (r - limit * scale));
                    r = std::nextafter(r, 1e9);
                }
            }
        }
        for (const double r : values) {
            SCOPED_TRACE(Shortest(r0) + ": " + Shortest(r));
            double t = 0;
            kelvaro_extended bits{};
            kelvaro_message shortWay;
            kelvaro_message longWay;
            const kelvaro_status status = kelvaro_r2t(sensor.get(), r, &t, &shortWay);
            ASSERT_EQ(kelvaro_r2t_extended(sensor.get(), r, &bits, &longWay), status);
            EXPECT_STREQ(shortWay.text, longWay.text);
            const double expected =
                static_cast<double>(ExtendedFromBits(bits.significand, bits.sign_exponent));
            EXPECT_EQ(std::memcmp(&t, &expected, sizeof t), 0) << t << " " << expected;
            if (status == KELVARO_OK) {
                EXPECT_EQ(t, WindowTemperature(r, r0));
            }
        }
    }
}

// What the library refuses, and its words: kelvaro-cli's.
TEST(LibraryRefusals, SayWhatKelvaroCliSays) {
    struct TRow {
        const char *name;
        double r0;
        kelvaro_curve curve;
        double coefficients[3];
        double lead;
        unsigned flags;
        const char *message;
    };
    const TRow rows[] = {
        {"negative R0", -5, KELVARO_IEC60751, {}, 0, 0, "r0 must be above 0, got -5"},
        {"R0 too large",
         3e9,
         KELVARO_IEC60751,
         {},
         0,
         0,
         "r0 must be at most 2147483647, got 3e+09"},
        {"NaN R0", NAN, KELVARO_IEC60751, {}, 0, 0, "r0 must be above 0, got nan"},
        {"infinite coefficient",
         100,
         KELVARO_COEF,
         {INFINITY, 0, 0},
         0,
         0,
         "coefficients must be finite, got inf"},
        {"negative lead", 100, KELVARO_IEC60751, {}, -1, 0, "lead must be from 0 to 1e9, got -1"},
        {"falling curve",
         100,
         KELVARO_COEF,
         {-3.9e-3, 0, 0},
         0,
         0,
         "coefficients: the curve does not rise over −200.1 … 850.1 °C, so a resistance there "
         "has no single temperature"},
        {"window with leads",
         100,
         KELVARO_IEC60751,
         {},
         1,
         KELVARO_WINDOW,
         "give lead or window, not both"},
        {"unknown flag", 100, KELVARO_IEC60751, {}, 0, 8, "no such unit, curve or flag"},
    };
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.name);
        kelvaro_sensor *sensor = reinterpret_cast<kelvaro_sensor *>(1);
        kelvaro_message message;
        EXPECT_EQ(kelvaro_sensor_new(row.r0, row.curve, row.coefficients, row.lead, KELVARO_CELSIUS,
                                     row.flags, &sensor, &message),
                  KELVARO_BAD_ARGUMENT);
        EXPECT_EQ(sensor, nullptr);
        if (row.message != nullptr) {
            EXPECT_STREQ(message.text, row.message);
        } else {
            EXPECT_STRNE(message.text, "");
        }
    }
    const TSensorPtr pt100 = MakeSensor(kSensors[0]);
    kelvaro_message message;
    double value = 0;
    EXPECT_EQ(kelvaro_t2r(pt100.get(), 850.1, &value, &message), KELVARO_OUT_OF_RANGE);
    EXPECT_TRUE(std::isnan(value));
    EXPECT_STREQ(message.text, "outside the range from −200.1 to below 850.1 °C");
    EXPECT_EQ(kelvaro_r2t(pt100.get(), 18.49, &value, &message), KELVARO_OUT_OF_RANGE);
    EXPECT_STREQ(message.text, "outside the range from 18.5 to 390.5 Ω");
    EXPECT_EQ(kelvaro_r2t(pt100.get(), 18.5, &value, &message), KELVARO_OK);
    EXPECT_STREQ(message.text, "");
    char text[8];
    EXPECT_EQ(kelvaro_t2r_text(pt100.get(), 25, 19, text, sizeof text, &message),
              KELVARO_BAD_ARGUMENT);
    EXPECT_EQ(std::string(message.text).substr(0, 17), "digits: \"19\": giv");
    EXPECT_EQ(kelvaro_t2r_text(pt100.get(), 25, 6, text, sizeof text, &message),
              KELVARO_BUFFER_TOO_SMALL);
    EXPECT_EQ(kelvaro_t2r_text(pt100.get(), NAN, 2, text, sizeof text, &message),
              KELVARO_BAD_ARGUMENT);
    EXPECT_EQ(kelvaro_t2r(nullptr, 25, &value, &message), KELVARO_BAD_ARGUMENT);
}

// The _format functions tell the size a text takes, as snprintf does: to
// a NULL text of size 0, to a buffer too small (writing nothing) and to
// one large enough; a refusal tells none.
TEST(LibraryText, TellsTheSizeItNeeds) {
    const TSensorPtr pt100 = MakeSensor(kSensors[0]);
    for (const int digits : {0, 2, 18}) {
        SCOPED_TRACE(digits);
        const std::string expected = LibraryText(pt100.get(), true, -38.83, digits);
        std::size_t needed = 0;
        EXPECT_EQ(kelvaro_t2r_format(pt100.get(), -38.83, digits, nullptr, 0, &needed, nullptr),
                  KELVARO_BUFFER_TOO_SMALL);
        EXPECT_EQ(needed, expected.size() + 1);
        std::string small(needed - 1, 'x');
        needed = 0;
        EXPECT_EQ(kelvaro_t2r_format(pt100.get(), -38.83, digits, small.data(), small.size(),
                                     &needed, nullptr),
                  KELVARO_BUFFER_TOO_SMALL);
        EXPECT_EQ(small, std::string(expected.size(), 'x'));
        EXPECT_EQ(needed, expected.size() + 1);
        std::string text(needed, 'x');
        needed = 0;
        EXPECT_EQ(kelvaro_t2r_format(pt100.get(), -38.83, digits, text.data(), text.size(), &needed,
                                     nullptr),
                  KELVARO_OK);
        EXPECT_EQ(needed, text.size());
        EXPECT_STREQ(text.c_str(), expected.c_str());
        std::size_t rNeeded = 0;
        EXPECT_EQ(kelvaro_r2t_format(pt100.get(), 18.52, digits, nullptr, 0, &rNeeded, nullptr),
                  KELVARO_BUFFER_TOO_SMALL);
        EXPECT_EQ(rNeeded, LibraryText(pt100.get(), false, 18.52, digits).size() + 1);
    }
    std::size_t needed = 99;
    kelvaro_message message;
    EXPECT_EQ(kelvaro_r2t_format(pt100.get(), 10, 2, nullptr, 0, &needed, &message),
              KELVARO_OUT_OF_RANGE);
    EXPECT_EQ(needed, 99U);
    EXPECT_STREQ(message.text, "outside the range from 18.5 to 390.5 Ω");
    EXPECT_EQ(kelvaro_t2r_format(pt100.get(), 25, 2, nullptr, 4, &needed, nullptr),
              KELVARO_BAD_ARGUMENT);
}

TEST(LibraryArrays, AreTheSingleValuesOnBothThreadsInPlaceToo) {
    const TSensorPtr sensor = MakeSensor(kSensors[3]);
    // Above the size that is split between two threads, with values outside.
    std::vector<double> t(40000);
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = -210.0 + 1070.0 * static_cast<double>(i) / static_cast<double>(t.size());
    }
    std::vector<double> r(t.size());
    std::size_t refused = 0;
    ASSERT_EQ(kelvaro_t2r_array(sensor.get(), t.data(), r.data(), t.size(), &refused), KELVARO_OK);
    std::size_t outside = 0;
    for (std::size_t i = 0; i < t.size(); i += 7) {
        double single = 0;
        if (kelvaro_t2r(sensor.get(), t[i], &single, nullptr) != KELVARO_OK) {
            EXPECT_TRUE(std::isnan(r[i])) << t[i];
        } else {
            EXPECT_EQ(r[i], single) << t[i];
        }
    }
    for (const double value : r) {
        outside += std::isnan(value) ? 1 : 0;
    }
    EXPECT_EQ(refused, outside);
    EXPECT_GT(refused, 0U);
    // On any number of threads, those that fit 1024 values each or fewer,
    // the same values and count.
    for (const unsigned threads : {1U, 2U, 3U, 39U, 40U, 300U}) {
        SCOPED_TRACE(threads);
        std::vector<double> again(t.size());
        std::size_t counted = 0;
        ASSERT_EQ(kelvaro_t2r_array_threads(sensor.get(), t.data(), again.data(), t.size(),
                                            &counted, threads),
                  KELVARO_OK);
        EXPECT_EQ(counted, refused);
        EXPECT_EQ(std::memcmp(again.data(), r.data(), r.size() * sizeof(double)), 0);
    }
    std::vector<double> back = r;
    ASSERT_EQ(kelvaro_r2t_array(sensor.get(), back.data(), back.data(), back.size(), &refused),
              KELVARO_OK);
    EXPECT_EQ(refused, outside);
    for (std::size_t i = 0; i < t.size(); i += 7) {
        if (!std::isnan(back[i])) {
            EXPECT_NEAR(back[i], t[i], 1e-9);
        }
    }
}

TEST(LibraryThreads, ShareASensorAndGiveEachTheSameTexts) {
    const TSensorPtr sensor = MakeSensor(kSensors[4]);
    std::vector<std::string> expected;
    for (int i = 0; i < 50; ++i) {
        expected.push_back(LibraryText(sensor.get(), true, -200 + 21.1 * i, 9));
    }
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int n = 0; n < 4; ++n) {
        threads.emplace_back([&, n] {
            for (int i = 49; i >= 0; --i) {
                wrong[n] += LibraryText(sensor.get(), true, -200 + 21.1 * i, 9) != expected[i];
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

#if (defined(__x86_64__) || defined(__i386__)) && !defined(KELVARO_SOFT_EXTENDED)
TEST(LibraryFpu, ComputesInExtendedPrecisionAndGivesTheCallersControlWordBack) {
    const TSensorPtr sensor = MakeSensor(kSensors[0]);
    kelvaro_extended expected{};
    ASSERT_EQ(kelvaro_r2t_extended(sensor.get(), 123.456789, &expected, nullptr), KELVARO_OK);
    // A caller that rounds to double precision, upwards.
    const std::uint16_t callers = 0x0A7F;
    asm volatile("fldcw %0" : : "m"(callers));
    kelvaro_extended got{};
    const kelvaro_status status = kelvaro_r2t_extended(sensor.get(), 123.456789, &got, nullptr);
    const std::uint16_t after = FpuControl();
    SetFpuControl();
    EXPECT_EQ(status, KELVARO_OK);
    EXPECT_EQ(got.significand, expected.significand);
    EXPECT_EQ(got.sign_exponent, expected.sign_exponent);
    EXPECT_EQ(after, callers);
}
#endif

#if defined(__GLIBC__) && defined(FE_INVALID) && defined(FE_UPWARD)
// A caller that traps invalid operations, division by zero and overflow
// (feenableexcept) gets no trap from the library, NaN and infinity given
// included, and has its traps, its rounding mode and its flags back; in
// any rounding mode the doubles are the same.
TEST(LibraryFpu, RaisesNoTrapAndGivesTheCallersStateBack) {
    const TSensorPtr sensor = MakeSensor(kSensors[3]);
    const double values[] = {kNaN, std::numeric_limits<double>::infinity(), 25.0, 1e308, -0.0};
    const auto convertAll = [&] {
        std::vector<double> results;
        for (const double v : values) {
            double r = 0;
            kelvaro_t2r(sensor.get(), v, &r, nullptr);
            results.push_back(r);
            kelvaro_r2t(sensor.get(), v, &r, nullptr);
            results.push_back(r);
            kelvaro_message message;
            kelvaro_t2r(sensor.get(), v, &r, &message);
            kelvaro_extended bits{};
            kelvaro_r2t_extended(sensor.get(), v, &bits, &message);
            char text[64];
            kelvaro_t2r_text(sensor.get(), v, 6, text, sizeof text, &message);
            kelvaro_r2t_text(sensor.get(), v, 6, text, sizeof text, &message);
            double celsius = 0;
            kelvaro_tolerance(KELVARO_CLASS_B, v, sensor.get(), &celsius, &r, nullptr);
        }
        std::vector<double> array(std::begin(values), std::end(values));
        kelvaro_t2r_array(sensor.get(), array.data(), array.data(), array.size(), nullptr);
        results.insert(results.end(), array.begin(), array.end());
        return results;
    };
    const std::vector<double> expected = convertAll();
    EXPECT_EXIT(
        {
            // The flags the conversions above raised, cleared as a caller
            // that enables traps must (a pending flag would trap at once).
            std::feclearexcept(FE_ALL_EXCEPT);
            const int traps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
            if (feenableexcept(traps) == -1) {
                std::_Exit(0); // a processor without traps
            }
            convertAll();
            std::_Exit(fegetexcept() == traps && !std::fetestexcept(traps) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        SCOPED_TRACE(mode);
        std::fesetround(mode);
        const std::vector<double> got = convertAll();
        const int after = std::fegetround();
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(after, mode);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i]),
                      std::bit_cast<std::uint64_t>(expected[i]))
                << i;
        }
    }
}
#endif

TEST(LibraryTolerance, IsTheClassesAtATemperature) {
    struct TRow {
        kelvaro_class cls;
        double t;
        double celsius;
        unsigned validity;
    };
    const TRow rows[] = {
        {KELVARO_CLASS_AA, 0, 0.1, KELVARO_VALID_WIRE | KELVARO_VALID_FILM},
        {KELVARO_CLASS_A, -100, 0.35, KELVARO_VALID_WIRE},
        {KELVARO_CLASS_B, 100, 0.8, KELVARO_VALID_WIRE | KELVARO_VALID_FILM},
        {KELVARO_CLASS_C, 700, 7.6, 0},
    };
    const TSensorPtr pt100 = MakeSensor(kSensors[0]);
    for (const TRow &row : rows) {
        SCOPED_TRACE(kelvaro_class_name(row.cls));
        double celsius = 0;
        double ohms = 0;
        unsigned validity = 99;
        ASSERT_EQ(kelvaro_tolerance(row.cls, row.t, pt100.get(), &celsius, &ohms, &validity),
                  KELVARO_OK);
        EXPECT_DOUBLE_EQ(celsius, row.celsius);
        EXPECT_EQ(validity, row.validity);
        // In ohms: the tolerance times the curve's slope there.
        double below = 0;
        double above = 0;
        kelvaro_t2r(pt100.get(), row.t - 1e-3, &below, nullptr);
        kelvaro_t2r(pt100.get(), row.t + 1e-3, &above, nullptr);
        EXPECT_NEAR(ohms, celsius * (above - below) / 2e-3, 1e-6);
    }
    double celsius = 0;
    EXPECT_EQ(kelvaro_tolerance(KELVARO_CLASS_B, 900, nullptr, &celsius, nullptr, nullptr),
              KELVARO_OUT_OF_RANGE);
    EXPECT_EQ(
        kelvaro_tolerance(static_cast<kelvaro_class>(4), 0, nullptr, &celsius, nullptr, nullptr),
        KELVARO_BAD_ARGUMENT);
    EXPECT_EQ(kelvaro_class_name(static_cast<kelvaro_class>(4)), nullptr);
}

// Point sets for fit, with the options the library and kelvaro-cli take.
struct TFitCase {
    const char *name;
    std::vector<kelvaro_point> points;
    kelvaro_unit unit;
    double lead;
    int type;
    kelvaro_element element;
    std::vector<std::string> options;
};

std::string FitInput(const std::vector<kelvaro_point> &points) {
    std::string input;
    for (const kelvaro_point &p : points) {
        input += Shortest(p.t) + " " + Shortest(p.r);
        if (p.u_t != 0 || p.u_r != 0) {
            input += " " + Shortest(p.u_t) + " " + Shortest(p.u_r);
        }
        input += "\n";
    }
    return input;
}

TEST(LibraryFit, WritesWhatKelvaroCliFitWrites) {
    const std::vector<kelvaro_point> scattered = {{0, 100, 0, 0},
                                                  {100, 138.5055, 0, 0},
                                                  {200, 175.856, 0, 0},
                                                  {-100, 60.2558, 0, 0},
                                                  {300, 212.052, 0, 0}};
    const std::vector<kelvaro_point> stated = {{-40, 84.2707, 0.01, 0.0005},
                                               {0, 100.0012, 0.01, 0.0005},
                                               {50, 119.4008, 0.01, 0.0005},
                                               {150, 157.3331, 0.02, 0.0005},
                                               {250, 194.1018, 0.02, 0.0005}};
    const TFitCase cases[] = {
        {"scattered", scattered, KELVARO_CELSIUS, 0, 0, KELVARO_WIRE_WOUND, {}},
        {"stated, film, Pt100",
         stated,
         KELVARO_CELSIUS,
         0,
         100,
         KELVARO_FILM,
         {"--type", "100", "--element", "film"}},
        {"kelvin with leads",
         {{273.15, 100.5, 0, 0}, {373.15, 139.0055, 0, 0}, {473.15, 176.356, 0, 0}},
         KELVARO_KELVIN,
         0.5,
         0,
         KELVARO_WIRE_WOUND,
         {"--unit", "K", "--lead", "0.5"}},
    };
    for (const TFitCase &c : cases) {
        SCOPED_TRACE(c.name);
        kelvaro_fit *made = nullptr;
        kelvaro_message message;
        ASSERT_EQ(kelvaro_fit_new(c.points.data(), c.points.size(), c.unit, c.lead, c.type,
                                  c.element, &made, &message),
                  KELVARO_OK)
            << message.text;
        const TFitPtr fit(made);
        for (const bool csv : {false, true}) {
            std::vector<std::string> args = {"fit"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            if (csv) {
                args.push_back("--csv");
            }
            const TRun run = RunProgram(args, FitInput(c.points));
            ASSERT_EQ(run.status, 0) << run.err;
            std::size_t needed = 0;
            EXPECT_EQ(kelvaro_fit_text(fit.get(), csv, nullptr, 0, &needed),
                      KELVARO_BUFFER_TOO_SMALL);
            std::string text(needed, '\0');
            ASSERT_EQ(kelvaro_fit_text(fit.get(), csv, text.data(), text.size(), nullptr),
                      KELVARO_OK);
            text.pop_back();
            EXPECT_EQ(text, run.out);
        }
    }
}

TEST(LibraryFit, GivesTheCurveItsUncertaintyAndItsClass) {
    // IEC 60751's Pt100 at three temperatures, exactly: its coefficients, C
    // left at IEC 60751's, no uncertainty without spare points.
    const kelvaro_point exact[] = {{0, 100, 0, 0}, {100, 138.5055, 0, 0}, {200, 175.856, 0, 0}};
    kelvaro_fit *made = nullptr;
    ASSERT_EQ(kelvaro_fit_new(exact, 3, KELVARO_CELSIUS, 0, 0, KELVARO_WIRE_WOUND, &made, nullptr),
              KELVARO_OK);
    const TFitPtr fit(made);
    double k[4];
    int cFitted = 1;
    kelvaro_fit_coefficients(fit.get(), k, &cFitted);
    EXPECT_NEAR(k[0], 100, 1e-12);
    EXPECT_NEAR(k[1], 3.9083e-3, 1e-15);
    EXPECT_NEAR(k[2], -5.775e-7, 1e-18);
    EXPECT_EQ(k[3], static_cast<double>(kIec60751.c));
    EXPECT_EQ(cFitted, 0);
    double covariance[16];
    EXPECT_EQ(kelvaro_fit_covariance(fit.get(), covariance), 0);
    EXPECT_EQ(kelvaro_fit_uncertainty(fit.get(), 50), 0.0);
    double residuals[3];
    EXPECT_EQ(kelvaro_fit_residuals(fit.get(), residuals, nullptr), 3U);
    int best = -2;
    int nominal = 0;
    kelvaro_class_verdict verdicts[4];
    EXPECT_EQ(kelvaro_fit_conformity(fit.get(), &best, &nominal, verdicts), 1);
    EXPECT_EQ(best, KELVARO_CLASS_AA);
    EXPECT_EQ(nominal, 100);
    EXPECT_EQ(verdicts[KELVARO_CLASS_AA].verdict, KELVARO_MET);

    // Too few points: kelvaro-cli's reason.
    kelvaro_message message;
    EXPECT_EQ(kelvaro_fit_new(exact, 2, KELVARO_CELSIUS, 0, 0, KELVARO_WIRE_WOUND, &made, &message),
              KELVARO_NO_FIT);
    const TRun run = RunProgram({"fit"}, FitInput({exact[0], exact[1]}));
    EXPECT_EQ("kelvaro-cli: " + std::string(message.text) + "\n", run.err);
    // A point outside the range: its report, by the point's number.
    const kelvaro_point outside[] = {{0, 100, 0, 0}, {900, 300, 0, 0}, {200, 175.856, 0, 0}};
    EXPECT_EQ(
        kelvaro_fit_new(outside, 3, KELVARO_CELSIUS, 0, 0, KELVARO_WIRE_WOUND, &made, &message),
        KELVARO_NO_FIT);
    EXPECT_STREQ(message.text,
                 "point 2: \"900 300\": outside the range from −200.1 to below 850.1 °C");
}

} // namespace
