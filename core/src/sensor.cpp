#include "kelvaro/sensor.h"

#include "kelvaro/extended.h"

#include <cmath>

namespace kelvaro {

std::int32_t PtTyp = 0;

namespace {

// IEC 60751 coefficients, each the extended value nearest the decimal.
constexpr Extended kA = 3.9083e-3L;
constexpr Extended kB = -5.775e-7L;
constexpr Extended kC = -4.183e-12L;

// Inclusive bounds of TempToOhm. Each lies strictly between two doubles, so
// the double nearest -200.1 is accepted and the double nearest 850.1 is not.
constexpr Extended kLowestTemp = -200.1L;
constexpr Extended kHighestTemp = 850.1L;

constexpr Extended kCorrectionDivisor = 4.86e7L;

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
    if (x == 0.0L) {
        return 0.0L;
    }
    return std::exp(y * std::log(x));
}

} // namespace

double TempToOhm(double t) noexcept {
    const Extended tx = t;
    // Written so that NaN fails the test and yields the sentinel.
    if (!(tx >= kLowestTemp && tx <= kHighestTemp)) {
        return kTempToOhmOutOfRange;
    }
    const Extended t2 = tx * tx;
    Extended p;
    if (tx >= 0.0L) {
        p = (kB * t2) + ((kA * tx) + 1.0L);
    } else {
        const Extended q = (kB * t2) + ((kA * tx) + 1.0L);
        const Extended t3 = tx * (tx * tx);
        p = (t3 * ((tx - 100.0L) * kC)) + q;
    }
    const double r = static_cast<double>(p * static_cast<Extended>(PtTyp));
    // A double times 100 always fits the 64-bit significand: this is exact.
    const Extended hundredths = static_cast<Extended>(r) * 100.0L;
    const std::int64_t k = std::llrint(hundredths);
    return static_cast<double>(static_cast<Extended>(k) / 100.0L);
}

double SolveTemp(std::int32_t r0, double r) noexcept {
    const Extended r0x = r0;
    const Extended a = r0x * kA;
    const Extended fourR0 = static_cast<Extended>(std::int64_t{4} * r0);
    const Extended d = (a * a) - ((r0x - static_cast<Extended>(r)) * (fourR0 * kB));
    const Extended s = PowerOf(d, 0.5L);
    const Extended minusR0 = static_cast<Extended>(-std::int64_t{r0});
    const Extended twoR0 = static_cast<Extended>(std::int64_t{2} * r0);
    double t = static_cast<double>((s + (minusR0 * kA)) / (twoR0 * kB));
    if (r0x > static_cast<Extended>(r)) {
        const Extended magnitude = std::fabs(static_cast<Extended>(t));
        t = static_cast<double>((PowerOf(magnitude, 3.5L) / kCorrectionDivisor) +
                                static_cast<Extended>(t));
    }
    return t;
}

double OhmToTemp(double r) noexcept {
    Window window{};
    if (!WindowFor(PtTyp, window)) {
        return kOhmToTempOutOfRange;
    }
    if (!(r >= window.lowest && r <= window.highest)) {
        return kOhmToTempOutOfRange;
    }
    return SolveTemp(PtTyp, r);
}

} // namespace kelvaro
