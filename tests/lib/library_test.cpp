// libkelvaro through its C interface against kelvaro-cli run inside the
// test (RunCli): the same texts, the same fit output and the same words for
// a refusal; the values against the curve's extended arithmetic; arrays,
// threads and the caller's floating-point state.
#include "kelvaro/kelvaro.h"

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/convert.h"
#include "kelvaro/extended.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelvaro;
using namespace kelvaro::cli;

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
            const Extended value = ExtendedFromBits(bits.significand, bits.sign_exponent);
            EXPECT_EQ(r, static_cast<double>(value));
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
        {"negative R0",
         -5,
         KELVARO_IEC60751,
         {},
         0,
         0,
         "--r0: \"-5\": give a resistance above 0 and at most 2147483647 ohms"},
        {"R0 too large",
         3e9,
         KELVARO_IEC60751,
         {},
         0,
         0,
         "--r0: \"3e+09\": give a resistance above 0 and at most 2147483647 ohms"},
        {"NaN R0", NAN, KELVARO_IEC60751, {}, 0, 0, nullptr},
        {"negative lead",
         100,
         KELVARO_IEC60751,
         {},
         -1,
         0,
         "--lead: \"-1\": give a resistance from 0 to 1e9 ohms"},
        {"falling curve",
         100,
         KELVARO_COEF,
         {-3.9e-3, 0, 0},
         0,
         0,
         "--coef: the curve does not rise over −200.1 … 850.1 °C, so a resistance there has no "
         "single temperature"},
        {"window with leads",
         100,
         KELVARO_IEC60751,
         {},
         1,
         KELVARO_WINDOW,
         "--lead excludes --window"},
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
    EXPECT_EQ(std::string(message.text).substr(0, 19), "--digits: \"19\": giv");
    EXPECT_EQ(kelvaro_t2r_text(pt100.get(), 25, 6, text, sizeof text, &message),
              KELVARO_BUFFER_TOO_SMALL);
    EXPECT_EQ(kelvaro_t2r_text(pt100.get(), NAN, 2, text, sizeof text, &message),
              KELVARO_BAD_ARGUMENT);
    EXPECT_EQ(kelvaro_t2r(nullptr, 25, &value, &message), KELVARO_BAD_ARGUMENT);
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
    // A point outside the range: its line's report.
    const kelvaro_point outside[] = {{0, 100, 0, 0}, {900, 300, 0, 0}, {200, 175.856, 0, 0}};
    EXPECT_EQ(
        kelvaro_fit_new(outside, 3, KELVARO_CELSIUS, 0, 0, KELVARO_WIRE_WOUND, &made, &message),
        KELVARO_NO_FIT);
    EXPECT_STREQ(message.text,
                 "line 2: \"900 300\": outside the range from −200.1 to below 850.1 °C");
}

} // namespace
