#include "kelvaro/sensor.h"

#include "kelvaro/extended.h"

namespace kelvaro {

namespace {

constexpr Extended kA = kIec60751.a;
constexpr Extended kB = kIec60751.b;

constexpr Extended kCorrectionDivisor = 4.86e7_x;

struct Window {
    double lowest;
    double highest;
};

// Resistance windows of OhmToTemp, limits included. Each limit maps to
// -200.042758 °C and 850.064497 °C for its type.
constexpr bool WindowFor(std::int32_t r0, Window &window) noexcept {
    switch (r0) {
    case 100:
        window = {18.5, 390.5};
        return true;
    case 500:
        window = {92.5, 1952.5};
        return true;
    case 1000:
        window = {185.0, 3905.0};
        return true;
    default:
        return false;
    }
}

// x^y as exp(y · ln x) in extended precision; 0 for x = 0. x is never
// negative here.
Extended PowerOf(Extended x, Extended y) noexcept {
    if (x == 0.0_x) {
        return 0.0_x;
    }
    return Exp(y * Log(x));
}

} // namespace

bool InTemperatureRange(double t) noexcept {
    const Extended tx = t;
    // Written so that NaN fails the test.
    return tx >= kLowestTemperature && tx <= kHighestTemperature;
}

Extended ResistanceRatio(Extended t, const CvdCoefficients &k) noexcept {
    const Extended t2 = t * t;
    const Extended q = (k.b * t2) + ((k.a * t) + 1.0_x);
    if (t >= 0.0_x) {
        return q;
    }
    const Extended t3 = t * (t * t);
    return (t3 * ((t - 100.0_x) * k.c)) + q;
}

double RoundToHundredths(double r) noexcept {
    // A double times 100 always fits the 64-bit significand: this is exact.
    const Extended hundredths = static_cast<Extended>(r) * 100.0_x;
    const std::int64_t k = RoundToInt64(hundredths);
    return static_cast<double>(static_cast<Extended>(k) / 100.0_x);
}

double TempToOhm(std::int32_t r0, double t) noexcept {
    if (!InTemperatureRange(t)) {
        return kTempToOhmOutOfRange;
    }
    const double r = static_cast<double>(ResistanceRatio(t) * static_cast<Extended>(r0));
    return RoundToHundredths(r);
}

double SolveTempFor(double r0Value, double r) noexcept {
    // 4·R0, −R0 and 2·R0 are exact in extended for every R0 a double holds,
    // so a whole R0 gives the results of the integer products.
    const Extended r0 = r0Value;
    const Extended a = r0 * kA;
    const Extended d = (a * a) - ((r0 - static_cast<Extended>(r)) * ((4.0_x * r0) * kB));
    const Extended s = PowerOf(d, 0.5_x);
    double t = static_cast<double>((s + (-r0 * kA)) / ((2.0_x * r0) * kB));
    if (r0 > static_cast<Extended>(r)) {
        const Extended magnitude = Abs(static_cast<Extended>(t));
        t = static_cast<double>((PowerOf(magnitude, 3.5_x) / kCorrectionDivisor) +
                                static_cast<Extended>(t));
    }
    return t;
}

double SolveTemp(std::int32_t r0, double r) noexcept {
    return SolveTempFor(r0, r);
}

double OhmToTemp(std::int32_t r0, double r) noexcept {
    Window window{};
    if (!WindowFor(r0, window)) {
        return kOhmToTempOutOfRange;
    }
    if (!(r >= window.lowest && r <= window.highest)) {
        return kOhmToTempOutOfRange;
    }
    return SolveTemp(r0, r);
}

} // namespace kelvaro
