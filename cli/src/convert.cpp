#include "kelvaro/cli/convert.h"

#include "kelvaro/curve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelvaro::cli {

namespace {

// Temperatures computed from °F or K can miss a range limit by a rounding
// error; the validity ranges of the classes allow for that much.
constexpr double kValiditySlack = 1e-9;

bool IsWhole(double r0) noexcept {
    return r0 == std::floor(r0) && r0 <= kHighestR0;
}

} // namespace

char UnitLetter(TUnit unit) noexcept {
    return unit == TUnit::Fahrenheit ? 'F' : unit == TUnit::Kelvin ? 'K' : 'C';
}

std::string_view UnitSymbol(TUnit unit) noexcept {
    return unit == TUnit::Fahrenheit ? "\u00B0F" : unit == TUnit::Kelvin ? "K" : "\u00B0C";
}

Extended ToCelsius(TUnit unit, Extended value) noexcept {
    switch (unit) {
    case TUnit::Fahrenheit:
        return (value - 32.0_x) * 5.0_x / 9.0_x;
    case TUnit::Kelvin:
        return value - 273.15_x;
    case TUnit::Celsius:
        break;
    }
    return value;
}

Extended FromCelsius(TUnit unit, Extended celsius) noexcept {
    switch (unit) {
    case TUnit::Fahrenheit:
        return celsius * 9.0_x / 5.0_x + 32.0_x;
    case TUnit::Kelvin:
        return celsius + 273.15_x;
    case TUnit::Celsius:
        break;
    }
    return celsius;
}

Extended PerKelvin(TUnit unit) noexcept {
    return unit == TUnit::Fahrenheit ? 1.8_x : 1.0_x;
}

TRational ToCelsius(TUnit unit, const TRational &value) {
    switch (unit) {
    case TUnit::Fahrenheit:
        return (value - TRational(32)) * TRational(5, 9);
    case TUnit::Kelvin:
        return value - TRational(27315, 100);
    case TUnit::Celsius:
        break;
    }
    return value;
}

TRational FromCelsius(TUnit unit, const TRational &celsius) {
    switch (unit) {
    case TUnit::Fahrenheit:
        return celsius * TRational(9, 5) + TRational(32);
    case TUnit::Kelvin:
        return celsius + TRational(27315, 100);
    case TUnit::Celsius:
        break;
    }
    return celsius;
}

TRational TExactCurve::Resistance(const TRational &t) const {
    TRational ratio = TRational(1) + a * t + b * t * t;
    if (t.Sign() < 0) {
        ratio = ratio + c * (t - TRational(100)) * t * t * t;
    }
    return r0 * ratio;
}

TRational TExactCurve::Slope(const TRational &t) const {
    TRational slope = a + TRational(2) * b * t;
    if (t.Sign() < 0) {
        slope = slope + c * (TRational(4) * t - TRational(300)) * t * t;
    }
    return r0 * slope;
}

namespace {

// 2^-56: 256 units of the extended resolution (2^-64 relative). The
// equation takes about ten rounded operations, each off by at most half a
// unit of its result, which is bounded by the sum of the terms' magnitudes;
// t carries at most four more from its reading and the unit, and the slope
// times |t| is at most a few times that sum; the leads add one. That is
// under 32 units: 256 leaves a factor of eight. R0's own rounding comes
// on top (R0Rounding). The solver's result is
// within a few units of t. A looser bound only sends more results to the
// exact arithmetic: at 2^-40 every t2r result from 9 digits on went there.
constexpr Extended kErrorMargin = 0x1p-56_x;

// R0 is held as a double (the window's routines take it so): a given R0
// with a fraction is off by up to half a unit of a double, 2^-53 of it,
// which every resistance carries, and every ratio read from a resistance.
Extended R0Rounding(Extended r0) noexcept {
    return Floor(r0) == r0 ? Extended{0} : 0x1p-53_x;
}

// The magnitudes of the ends of the conversion's range, rounded up.
constexpr Extended kRangeT{851};
constexpr Extended kRangeNegativeT{201};

// The largest the equation's terms 1 + |A·t| + |B·t²| + |C·(t − 100)·t³|
// add up to over the conversion's range.
Extended TermsBound(const CvdCoefficients &k) noexcept {
    return 1 + Abs(k.a) * kRangeT + Abs(k.b) * kRangeT * kRangeT +
           Abs(k.c) * (kRangeNegativeT + 100) * kRangeNegativeT * kRangeNegativeT * kRangeNegativeT;
}

} // namespace

Extended TCurve::ResistanceError() const noexcept {
    // Every term's own error is a few units of its magnitude's resolution,
    // and t's error from the input and the unit a few of t's.
    return (kErrorMargin + R0Rounding(r0)) * Abs(r0) * TermsBound(k);
}

Extended TCurve::TemperatureError(Extended rHighest) const noexcept {
    // The slope dR/dt / R0 is smallest at an end of the range, at 0 °C,
    // or where its own derivative 2B + C·(12t² − 600t) vanishes below 0.
    Extended slope = RatioSlope(-kRangeNegativeT, k);
    for (const Extended t : {kRangeT, Extended{0}}) {
        slope = std::min(slope, RatioSlope(t, k));
    }
    slope = std::min(slope, k.a);
    if (k.c != 0) {
        const Extended d = 625 - k.b / (6 * k.c);
        if (d >= 0) {
            for (const Extended t : {25 - Sqrt(d), 25 + Sqrt(d)}) {
                if (t > -kRangeNegativeT && t < 0) {
                    slope = std::min(slope, RatioSlope(t, k));
                }
            }
        }
    }
    if (!(slope > 0)) {
        return Extended{1e30}; // no digit can be decided: every result is computed exactly
    }
    // The ratio's error over the slope (halved for the slope's own
    // rounding), t's few units from the unit and the solver's last unit,
    // and the solver's residual: TemperatureForRatio ends within 2^-59 of
    // the terms over the slope of the exact root for the ratio it is given.
    const Extended ratio = Abs(rHighest) / Abs(r0);
    return kErrorMargin * ((ratio + 8) / (slope / 2) + kRangeT) +
           R0Rounding(r0) * ratio / (slope / 2) + 0x1p-59_x * TermsBound(k) / slope;
}

TWindow ResistanceWindow(const TCurve &curve) noexcept {
    if (curve.IsStandard()) {
        return {static_cast<double>(curve.r0 * 185.0_x / 1000.0_x),
                static_cast<double>(curve.r0 * 3905.0_x / 1000.0_x)};
    }
    return {static_cast<double>(Resistance(curve, kLowestTemperature)),
            static_cast<double>(Resistance(curve, kHighestTemperature))};
}

TExactWindow ExactResistanceWindow(const TCurve &curve, const TExactCurve &exact) {
    if (curve.IsStandard()) {
        return {exact.r0 * TRational(185, 1000), exact.r0 * TRational(3905, 1000)};
    }
    return {exact.Resistance(TRational(-2001, 10)), exact.Resistance(TRational(8501, 10))};
}

Extended Resistance(const TCurve &curve, Extended t) noexcept {
    return ResistanceRatio(t, curve.k) * curve.r0;
}

Extended Slope(const TCurve &curve, Extended t) noexcept {
    return RatioSlope(t, curve.k) * curve.r0;
}

Extended Temperature(const TCurve &curve, Extended r) noexcept {
    return TemperatureForRatio(r / curve.r0, curve.k, kLowestTemperature, kHighestTemperature);
}

double WindowResistance(double t, double r0) noexcept {
    if (IsWhole(r0)) {
        return TempToOhm(static_cast<std::int32_t>(r0), t);
    }
    return RoundToHundredths(static_cast<double>(ResistanceRatio(t) * static_cast<Extended>(r0)));
}

double WindowTemperature(double r, double r0) noexcept {
    if (IsWhole(r0)) {
        const auto whole = static_cast<std::int32_t>(r0);
        return IsValidPtTyp(whole) ? OhmToTemp(whole, r) : SolveTemp(whole, r);
    }
    return SolveTempFor(r0, r);
}

std::optional<TToleranceClass> ToleranceClass(std::string_view name) noexcept {
    for (const TToleranceClass &cls : kToleranceClasses) {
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

Extended ToleranceCelsius(const TToleranceClass &cls, Extended t) noexcept {
    return cls.a + cls.b * Abs(t);
}

Extended ToleranceOhms(const TToleranceClass &cls, Extended t, const TCurve &curve) noexcept {
    return ToleranceCelsius(cls, t) * Slope(curve, t);
}

TRational ExactToleranceCelsius(const TToleranceClass &cls, const TRational &t) {
    const TRational magnitude = t.Sign() < 0 ? TRational(0) - t : t;
    return TRational::FromText(cls.aText, '.') + TRational::FromText(cls.bText, '.') * magnitude;
}

TRational ExactToleranceOhms(const TToleranceClass &cls, const TRational &t,
                             const TExactCurve &curve) {
    return ExactToleranceCelsius(cls, t) * curve.Slope(t);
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
