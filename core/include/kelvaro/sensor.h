// Platinum resistance thermometer conversion: the Callendar-Van Dusen
// equation with the IEC 60751 coefficients, for Pt100, Pt500 and Pt1000.
//
//   T >= 0 °C:  R = R0 · (1 + A·T + B·T²)
//   T <  0 °C:  R = R0 · (1 + A·T + B·T² + C·(T − 100)·T³)
//
// Every operation runs in the extended format (see extended.h), in a fixed
// order and grouping; a value is rounded to double only where the contract
// below says so. The results are therefore exact to the last bit, and the
// rounding to hundredths of TempToOhm depends on it (at 20 °C for Pt1000 the
// exact value 1077.935 lies halfway, and only this evaluation gives 1077.93).
//
// None of the routines reports an error, throws or keeps state: a result
// depends only on the arguments, and an argument out of range, an infinity
// or a NaN yields a sentinel.
#pragma once

#include "kelvaro/extended.h"

#include <cstdint>

namespace kelvaro {

// The sensor types: a type is its nominal resistance R0 at 0 °C in ohms.
// 100, 500 and 1000 are the valid types; every other value means that no
// valid type is selected.
constexpr bool IsValidPtTyp(std::int32_t r0) noexcept {
    return r0 == 100 || r0 == 500 || r0 == 1000;
}

inline constexpr double kTempToOhmOutOfRange = 0.0;
inline constexpr double kOhmToTempOutOfRange = -999.0;

// Resistance in ohms at temperature t (°C) for nominal resistance r0,
// rounded to hundredths of an ohm (ties to even on the double resistance
// times 100). Accepts -200.1 <= t < 850.1 with both literals rounded to
// double; any other t, ±infinity and NaN give 0.0. r0 is not checked: it
// scales by whatever value it holds.
//   TempToOhm(100, 25) == 109.73,   TempToOhm(100, -200) == 18.52
//   TempToOhm(1000, 20) == 1077.93, TempToOhm(1000, 220) == 1831.88
//   TempToOhm(100, 850.1) == 0.0
double TempToOhm(std::int32_t r0, double t) noexcept;

// Temperature in °C for resistance r (ohms) of a sensor with nominal
// resistance r0, not rounded and without any range check: the root of the
// quadratic part that passes through 0 °C at r0, raised below 0 °C by the
// correction |T|^3.5 / 4.86e7. Requires r0 > 0 and r below about 7.6·r0.
//   SolveTemp(100, 18.5) ≈ -200.042758,  SolveTemp(1000, 3905) ≈ 850.064497
double SolveTemp(std::int32_t r0, double r) noexcept;

// Temperature in °C for resistance r (ohms) of type r0. Accepts r in the
// type's window, limits included: 18.5…390.5 (Pt100), 92.5…1952.5 (Pt500),
// 185…3905 (Pt1000). Outside it, for an invalid type, for ±infinity and NaN
// the result is -999.0.
//   OhmToTemp(100, 138.51) ≈ 100.011865,  OhmToTemp(100, 18.49) == -999.0
double OhmToTemp(std::int32_t r0, double r) noexcept;

// Building blocks of the routines above, for programs that need the same
// arithmetic for a sensor of any nominal resistance.

// The coefficients of the equation. The defaults are those of IEC 60751,
// each the extended value nearest the decimal.
struct CvdCoefficients {
    Extended a = 3.9083e-3_x;
    Extended b = -5.775e-7_x;
    Extended c = -4.183e-12_x;
};
inline constexpr CvdCoefficients kIec60751{};

// The bounds of TempToOhm's range, inclusive, each the extended value nearest
// the decimal. Each lies strictly between two doubles: the double nearest
// -200.1 lies above the lowest and is accepted, the double nearest 850.1 lies
// above the highest and is not.
inline constexpr Extended kLowestTemperature = -200.1_x;
inline constexpr Extended kHighestTemperature = 850.1_x;

// True when t lies in the range of TempToOhm, kLowestTemperature <= t <=
// kHighestTemperature: -200.1 <= t < 850.1 with both literals rounded to
// double. False for NaN.
bool InTemperatureRange(double t) noexcept;

// R/R0 of the equation at t (°C), in the order and grouping TempToOhm uses:
// (B·t² + (A·t + 1)), plus (t·(t·t))·((t − 100)·C) below 0 °C. No range
// check.
Extended ResistanceRatio(Extended t, const CvdCoefficients &k = kIec60751) noexcept;

// TempToOhm's rounding of a resistance to hundredths: r times 100 (exact in
// extended), rounded to a whole number with ties to even, divided by 100.
//   RoundToHundredths(1831.875) == 1831.88, RoundToHundredths(0.125) == 0.12
double RoundToHundredths(double r) noexcept;

// SolveTemp with R0 held as an extended value, so that R0 may have a
// fraction. For every whole r0, SolveTempFor(r0, r) == SolveTemp(r0, r).
double SolveTempFor(double r0, double r) noexcept;

} // namespace kelvaro
