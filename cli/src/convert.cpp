#include "kelvaro/cli/convert.h"

#include "kelvaro/curve.h"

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

TWindow ResistanceWindow(const TCurve &curve) noexcept {
    if (curve.IsStandard()) {
        return {static_cast<double>(curve.r0 * 185.0_x / 1000.0_x),
                static_cast<double>(curve.r0 * 3905.0_x / 1000.0_x)};
    }
    return {static_cast<double>(Resistance(curve, kLowestTemperature)),
            static_cast<double>(Resistance(curve, kHighestTemperature))};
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
