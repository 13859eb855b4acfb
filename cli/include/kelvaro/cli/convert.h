// The arithmetic of kelvaro-cli: a sensor's curve (its R0 and the
// coefficients of the equation, IEC 60751's or its certificate's), the
// window's conversions for comparison, and the IEC 60751 tolerance classes.
//
// The equation, its slope and its exact inverse are the core's (sensor.h,
// curve.h); this file only binds them to an R0 and to the conversion's
// range. The window's conversions are the core's TempToOhm and OhmToTemp
// for R0 = 100, 500 and 1000, the same routines with that R0 for any other
// whole R0 up to 2147483647, and the core's building blocks with R0 held as
// an extended value (RoundToHundredths, SolveTempFor) for an R0 with a
// fraction.
//
// Nothing here reports an error or throws: callers check the ranges first.
#pragma once

#include "kelvaro/extended.h"
#include "kelvaro/sensor.h"

#include <optional>
#include <string_view>

namespace kelvaro::cli {

// The largest nominal resistance accepted, the capacity of a signed 32-bit R0.
inline constexpr double kHighestR0 = 2147483647.0;

// A sensor's curve: R = R0 · ResistanceRatio(t, k).
struct TCurve {
    Extended r0 = 100.0_x;
    CvdCoefficients k{};

    // True for the IEC 60751 coefficients, those of the window.
    bool IsStandard() const noexcept {
        return k.a == kIec60751.a && k.b == kIec60751.b && k.c == kIec60751.c;
    }
};

// The resistances r2t accepts, limits included. For the IEC 60751 curve
// the window's: that of Pt100 scaled by R0/100, 0.185·R0 … 3.905·R0, which
// is exactly 18.5 … 390.5, 92.5 … 1952.5 and 185 … 3905 for the three
// types. For other coefficients the curve's resistances at the ends of the
// conversion's range.
struct TWindow {
    double lowest;
    double highest;
    bool Contains(double r) const noexcept { return r >= lowest && r <= highest; }
};
TWindow ResistanceWindow(const TCurve &curve) noexcept;

// The resistance at t (°C), not rounded. No range check.
//   Resistance({100}, 25) == 109.7345625 (to the extended resolution)
Extended Resistance(const TCurve &curve, Extended t) noexcept;

// dR/dt (ohms per °C) at t.
Extended Slope(const TCurve &curve, Extended t) noexcept;

// The temperature at which the curve gives r: the exact inverse of the
// equation, C term included, to the extended resolution. Requires a curve
// that rises over the conversion's range (RisesOver) and r in its window.
//   Temperature({100}, Resistance({100}, -200)) ≈ -200 (error < 1e-12)
Extended Temperature(const TCurve &curve, Extended r) noexcept;

// The window's resistance at t (°C) for R0: TempToOhm's result, rounded to
// hundredths. Requires InTemperatureRange(t) and 0 < r0 <= kHighestR0.
//   WindowResistance(25, 100) == 109.73, WindowResistance(25, 1000) == 1097.35
double WindowResistance(double t, double r0) noexcept;

// The window's temperature for resistance r of a sensor with R0: the result
// of SolveTemp (OhmToTemp for 100, 500 and 1000), not rounded. Requires
// ResistanceWindow({r0}).Contains(r).
//   WindowTemperature(138.51, 100) ≈ 100.011865
double WindowTemperature(double r, double r0) noexcept;

// An IEC 60751:2008 tolerance class: tolerance ±(a + b·|t|) in °C, and the
// temperature ranges (°C, inclusive) in which the class may be claimed for
// wire-wound and for film elements.
struct TToleranceClass {
    std::string_view name;
    Extended a;
    Extended b;
    double wireLowest;
    double wireHighest;
    double filmLowest;
    double filmHighest;
};

// The classes from the best (AA) to the widest (C).
inline constexpr TToleranceClass kToleranceClasses[] = {
    {"AA", 0.1_x, 0.0017_x, -50.0, 250.0, 0.0, 150.0},
    {"A", 0.15_x, 0.002_x, -100.0, 450.0, -30.0, 300.0},
    {"B", 0.3_x, 0.005_x, -196.0, 600.0, -50.0, 500.0},
    {"C", 0.6_x, 0.01_x, -196.0, 600.0, -50.0, 600.0},
};

// The class named AA, A, B or C (either case); nullopt for any other name.
std::optional<TToleranceClass> ToleranceClass(std::string_view name) noexcept;

// ±(a + b·|t|) in °C.
Extended ToleranceCelsius(const TToleranceClass &cls, Extended t) noexcept;

// The tolerance in ohms at t: the tolerance in °C times the curve's slope.
Extended ToleranceOhms(const TToleranceClass &cls, Extended t, const TCurve &curve) noexcept;

// Which elements the class is valid for at t (°C).
enum class TValidity { None, WireWound, Film, WireWoundAndFilm };
TValidity ValidityAt(const TToleranceClass &cls, double t) noexcept;

} // namespace kelvaro::cli
