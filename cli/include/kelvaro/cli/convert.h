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

#include "kelvaro/exact.h"
#include "kelvaro/extended.h"
#include "kelvaro/sensor.h"

#include <optional>
#include <string_view>

namespace kelvaro::cli {

// The largest nominal resistance accepted, the capacity of a signed 32-bit R0.
inline constexpr double kHighestR0 = 2147483647.0;

// The units of temperatures read and written.
enum class TUnit { Celsius, Fahrenheit, Kelvin };

char UnitLetter(TUnit unit) noexcept;             // C, F, K
std::string_view UnitSymbol(TUnit unit) noexcept; // °C, °F, K
Extended ToCelsius(TUnit unit, Extended value) noexcept;
Extended FromCelsius(TUnit unit, Extended celsius) noexcept;
// Degrees of the unit per kelvin: 1.8 for °F, else 1.
Extended PerKelvin(TUnit unit) noexcept;
// The same, exactly: °F = 9/5 °C + 32, K = °C + 273.15.
TRational ToCelsius(TUnit unit, const TRational &value);
TRational FromCelsius(TUnit unit, const TRational &celsius);

// A curve's numbers exactly as the user gave them (or IEC 60751's), for
// the exact value of the equation where the extended one cannot decide a
// written digit.
struct TExactCurve {
    TRational r0{100};
    TRational a = TRational::FromText("3.9083e-3", '.');
    TRational b = TRational::FromText("-5.775e-7", '.');
    TRational c = TRational::FromText("-4.183e-12", '.');

    // R0 · (1 + A·t + B·t² + C·(t − 100)·t³), the C term below 0 °C only.
    TRational Resistance(const TRational &t) const;
    // dR/dt.
    TRational Slope(const TRational &t) const;
};

// A sensor's curve: R = R0 · ResistanceRatio(t, k).
struct TCurve {
    Extended r0 = 100.0_x;
    CvdCoefficients k{};

    // True for the IEC 60751 coefficients, those of the window.
    bool IsStandard() const noexcept {
        return k.a == kIec60751.a && k.b == kIec60751.b && k.c == kIec60751.c;
    }

    // Bounds of the error of Resistance (ohms) and of Temperature (°C, for
    // resistances up to rHighest) in the conversion's range: the extended
    // arithmetic's error with a margin of eight, so that a
    // written digit decided from the extended value is the exact value's.
    Extended ResistanceError() const noexcept;
    Extended TemperatureError(Extended rHighest) const noexcept;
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

// The same limits exactly, from the numbers the user gave: 0.185·R0 and
// 3.905·R0 of the R0 given (not of its double), or the exact curve's
// resistances at the ends of the range. A value within a rounding error of
// a limit is compared with these, so that 3.905·R0 itself is taken for any
// R0.
struct TExactWindow {
    TRational lowest;
    TRational highest;
};
TExactWindow ExactResistanceWindow(const TCurve &curve, const TExactCurve &exact);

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
    std::string_view aText; // a and b exactly
    std::string_view bText;
    double wireLowest;
    double wireHighest;
    double filmLowest;
    double filmHighest;
};

// The classes from the best (AA) to the widest (C).
inline constexpr TToleranceClass kToleranceClasses[] = {
    {"AA", 0.1_x, 0.0017_x, "0.1", "0.0017", -50.0, 250.0, 0.0, 150.0},
    {"A", 0.15_x, 0.002_x, "0.15", "0.002", -100.0, 450.0, -30.0, 300.0},
    {"B", 0.3_x, 0.005_x, "0.3", "0.005", -196.0, 600.0, -50.0, 500.0},
    {"C", 0.6_x, 0.01_x, "0.6", "0.01", -196.0, 600.0, -50.0, 600.0},
};

// The class named AA, A, B or C (either case); nullopt for any other name.
std::optional<TToleranceClass> ToleranceClass(std::string_view name) noexcept;

// ±(a + b·|t|) in °C.
Extended ToleranceCelsius(const TToleranceClass &cls, Extended t) noexcept;

// The tolerance in ohms at t: the tolerance in °C times the curve's slope.
Extended ToleranceOhms(const TToleranceClass &cls, Extended t, const TCurve &curve) noexcept;

// The same exactly, at an exact t: ToleranceCelsius, and that times the
// curve's slope.
TRational ExactToleranceCelsius(const TToleranceClass &cls, const TRational &t);
TRational ExactToleranceOhms(const TToleranceClass &cls, const TRational &t,
                             const TExactCurve &curve);

// Which elements the class is valid for at t (°C).
enum class TValidity { None, WireWound, Film, WireWoundAndFilm };
TValidity ValidityAt(const TToleranceClass &cls, double t) noexcept;

} // namespace kelvaro::cli
