// The arithmetic of kelvaro-cli: the window's conversions for a sensor of any
// nominal resistance R0, the full-precision values behind them, an exact
// inverse of the equation, and the IEC 60751 tolerance classes.
//
// For R0 = 100, 500 and 1000 the default conversions are the core's
// TempToOhm and OhmToTemp themselves, so that the command line and the
// window always agree. For any other whole R0 up to 2147483647 they are the
// same core routines with that R0 (TempToOhm, SolveTemp). For an R0 with a
// fraction the core's building blocks run with R0 held as an extended value
// (RoundToHundredths, SolveTempFor).
//
// OhmToTemp has resistance windows for 100, 500 and 1000 only. For any R0
// the window here is that of Pt100 scaled by R0/100, 0.185·R0 … 3.905·R0,
// which gives exactly the core's windows for the three standard types.
//
// Nothing here reports an error or throws: callers check the ranges first.
#pragma once

#include "kelvaro/extended.h"
#include "kelvaro/sensor.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvaro::cli {

// The largest nominal resistance accepted, the capacity of a signed 32-bit R0.
inline constexpr double kHighestR0 = 2147483647.0;

// The resistance window for R0: 0.185·R0 … 3.905·R0, limits included. For
// R0 = 100, 500, 1000 these are exactly 18.5 … 390.5, 92.5 … 1952.5 and
// 185 … 3905.
struct TWindow {
    double lowest;
    double highest;
    bool Contains(double r) const noexcept { return r >= lowest && r <= highest; }
};
TWindow ResistanceWindow(double r0) noexcept;

// The window's resistance at t (°C) for R0: TempToOhm's result, rounded to
// hundredths. Requires InTemperatureRange(t) and 0 < r0 <= kHighestR0.
//   WindowResistance(25, 100) == 109.73, WindowResistance(25, 1000) == 1097.35
double WindowResistance(double t, double r0) noexcept;

// The resistance at t (°C) before TempToOhm rounds it to hundredths: the
// equation evaluated in extended and rounded once to double.
//   FullResistance(-200, 100) ≈ 18.52008,  FullResistance(850, 100) ≈ 390.4811
double FullResistance(double t, double r0) noexcept;

// The window's temperature for resistance r of a sensor with R0: the result
// of SolveTemp (OhmToTemp for 100, 500 and 1000), not rounded. Requires
// ResistanceWindow(r0).Contains(r).
//   WindowTemperature(138.51, 100) ≈ 100.011865
double WindowTemperature(double r, double r0) noexcept;

// The temperature at which the equation, the C term below 0 °C included,
// gives resistance r: Newton iteration in extended precision, started at the
// root of the quadratic part. Accurate to well below 1e-9 °C over the whole
// window. Requires ResistanceWindow(r0).Contains(r).
//   ExactTemperature(FullResistance(-200, 100), 100) ≈ -200 (error < 1e-12)
double ExactTemperature(double r, double r0) noexcept;

// dR/dT (ohms per °C) of the equation at t for R0.
double Slope(double t, double r0) noexcept;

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

// The class named AA, A, B or C (either case); nullopt for any other name.
std::optional<TToleranceClass> ToleranceClass(std::string_view name) noexcept;

// ±(a + b·|t|) in °C.
double ToleranceCelsius(const TToleranceClass &cls, double t) noexcept;

// The tolerance in ohms at t: the tolerance in °C times the slope there.
double ToleranceOhms(const TToleranceClass &cls, double t, double r0) noexcept;

// Which elements the class is valid for at t (°C).
enum class TValidity { None, WireWound, Film, WireWoundAndFilm };
TValidity ValidityAt(const TToleranceClass &cls, double t) noexcept;

} // namespace kelvaro::cli
