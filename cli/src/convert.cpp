#include "kelvaro/cli/convert.h"

#include "kelvaro/sensor.h"

#include <cmath>

namespace kelvaro::cli {

namespace {

constexpr Extended kA = kIec60751.a;
constexpr Extended kB = kIec60751.b;
constexpr Extended kC = kIec60751.c;

// Temperatures computed from °F or K can miss a range limit by a rounding
// error; the validity ranges of the classes allow for that much.
constexpr double kValiditySlack = 1e-9;

bool IsWhole(double r0) noexcept {
    return r0 == std::floor(r0) && r0 <= kHighestR0;
}

} // namespace

TWindow ResistanceWindow(double r0) noexcept {
    const Extended r0x = r0;
    return {static_cast<double>(r0x * 185.0L / 1000.0L),
            static_cast<double>(r0x * 3905.0L / 1000.0L)};
}

double FullResistance(double t, double r0) noexcept {
    return static_cast<double>(ResistanceRatio(t) * static_cast<Extended>(r0));
}

double WindowResistance(double t, double r0) noexcept {
    if (IsWhole(r0)) {
        return TempToOhm(static_cast<std::int32_t>(r0), t);
    }
    return RoundToHundredths(FullResistance(t, r0));
}

double WindowTemperature(double r, double r0) noexcept {
    if (IsWhole(r0)) {
        const auto whole = static_cast<std::int32_t>(r0);
        if (IsValidPtTyp(whole)) {
            return OhmToTemp(whole, r);
        }
        return SolveTemp(whole, r);
    }
    return SolveTempFor(r0, r);
}

double ExactTemperature(double r, double r0) noexcept {
    // Solve p(t) = r / r0 for the polynomial p of the equation. The ratio
    // carries one rounding (relative 5e-20), far below the goal.
    const Extended w = static_cast<Extended>(r) / static_cast<Extended>(r0);
    const Extended d = kA * kA - 4.0L * kB * (1.0L - w);
    Extended t = (std::sqrt(d) - kA) / (2.0L * kB);
    // The quadratic root lies within 2.4 °C of the solution over the
    // window and the polynomial is smooth and monotonic there: Newton
    // converges quadratically and a handful of steps reach the extended
    // resolution. The limit only guards against a pathological argument.
    for (int step = 0; step < 50; ++step) {
        Extended f = (kB * t + kA) * t - (w - 1.0L);
        Extended df = 2.0L * kB * t + kA;
        if (t < 0.0L) {
            const Extended t2 = t * t;
            f += kC * (t - 100.0L) * t2 * t;
            df += kC * (4.0L * t - 300.0L) * t2;
        }
        const Extended delta = f / df;
        t -= delta;
        if (std::fabs(delta) <= 1e-15L) {
            break;
        }
    }
    return static_cast<double>(t);
}

double Slope(double t, double r0) noexcept {
    const Extended tx = t;
    Extended df = 2.0L * kB * tx + kA;
    if (tx < 0.0L) {
        df += kC * (4.0L * tx - 300.0L) * tx * tx;
    }
    return static_cast<double>(df * static_cast<Extended>(r0));
}

std::optional<TToleranceClass> ToleranceClass(std::string_view name) noexcept {
    // IEC 60751:2008, table 3: tolerance and range of validity per class.
    static constexpr TToleranceClass kClasses[] = {
        {"AA", 0.1L, 0.0017L, -50.0, 250.0, 0.0, 150.0},
        {"A", 0.15L, 0.002L, -100.0, 450.0, -30.0, 300.0},
        {"B", 0.3L, 0.005L, -196.0, 600.0, -50.0, 500.0},
        {"C", 0.6L, 0.01L, -196.0, 600.0, -50.0, 600.0},
    };
    for (const TToleranceClass &cls : kClasses) {
        if (name.size() != cls.name.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char c = name[i] >= 'a' && name[i] <= 'z' ? char(name[i] - 'a' + 'A') : name[i];
            same = same && c == cls.name[i];
        }
        if (same) {
            return cls;
        }
    }
    return std::nullopt;
}

double ToleranceCelsius(const TToleranceClass &cls, double t) noexcept {
    return static_cast<double>(cls.a + cls.b * std::fabs(static_cast<Extended>(t)));
}

double ToleranceOhms(const TToleranceClass &cls, double t, double r0) noexcept {
    return static_cast<double>(static_cast<Extended>(ToleranceCelsius(cls, t)) *
                               static_cast<Extended>(Slope(t, r0)));
}

TValidity ValidityAt(const TToleranceClass &cls, double t) noexcept {
    const auto inside = [t](double lowest, double highest) {
        return t >= lowest - kValiditySlack && t <= highest + kValiditySlack;
    };
    const bool wire = inside(cls.wireLowest, cls.wireHighest);
    const bool film = inside(cls.filmLowest, cls.filmHighest);
    if (wire && film) {
        return TValidity::WireWoundAndFilm;
    }
    if (wire) {
        return TValidity::WireWound;
    }
    return film ? TValidity::Film : TValidity::None;
}

} // namespace kelvaro::cli
