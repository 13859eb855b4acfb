// The equation for any coefficients, beyond what the window needs: its
// slope, whether it rises over a range, and its exact inverse. A sensor's
// calibration certificate gives its own A, B and C; a curve that rises
// over a range has exactly one temperature for each resistance there, and
// TemperatureForRatio finds it.
//
// Everything runs in extended precision with the equation of sensor.h
// (ResistanceRatio), so that the IEC 60751 curve here is the window's. No
// routine reports an error, throws or keeps state; the contracts say what
// an argument outside them gives.
#pragma once

#include "kelvaro/extended.h"
#include "kelvaro/sensor.h"

namespace kelvaro {

// d(R/R0)/dt at t (°C): A + 2·B·t, plus C·(4·t − 300)·t² below 0 °C.
//   RatioSlope(0, kIec60751) == A,  RatioSlope(100, kIec60751) ≈ 0.0037928
Extended RatioSlope(Extended t, const CvdCoefficients &k = kIec60751) noexcept;

// True when R/R0 rises strictly over [lo, hi] (°C; the two ends in either
// order): the slope is above 0 at every point. Decided on the slope at the
// ends, at 0 °C and at the slope's turning points below 0 °C, the only
// places where the piecewise polynomial slope can take its smallest value.
// False for a NaN end or coefficient.
//   RisesOver(kIec60751, -200.1, 850.1) == true
//   RisesOver({-3.9083e-3_x, 0, 0}, 0, 1) == false
bool RisesOver(const CvdCoefficients &k, Extended lo, Extended hi) noexcept;

// The temperature t in [lo, hi] (°C, lo < hi) at which R/R0 equals ratio,
// for coefficients that rise over [lo, hi]; lo or hi for a ratio at or
// beyond the ratio there. Newton steps from the root of the quadratic
// part, each kept inside a bracket that only shrinks (a step that would
// leave it bisects instead, and after 100 steps every step bisects),
// until the residual R/R0(t) − ratio as computed is at most 2^-60 of the
// terms' magnitudes T = 1 + |A·t| + |B·t²| (+ |C·(t − 100)·t³| below
// 0 °C), or the bracket holds no number between its ends.
// The bound: the residual as computed is off by less than 2^-61.1·T (seven
// roundings of extended arithmetic), so the bracket's ends are always on
// their sides of the root, and an accepted t has a true residual below
// 2^-59.4·T. Where the slope of R/R0 is at least s over [lo, hi], the result
// lies within 2^-59·T/s of the exact root of the equation for these
// coefficients and this ratio, or, at a bracket with no number inside,
// within one unit of t plus 2^-61·T/s. For IEC 60751 at −178.5 °C: under
// 7e-16 °C; at most 2^-59·4.7/0.0029 < 3e-15 °C over −200…850 °C.
//   TemperatureForRatio(ResistanceRatio(-200), kIec60751, -200.1, 850.1) ≈ -200 (< 1e-15)
Extended TemperatureForRatio(Extended ratio, const CvdCoefficients &k, Extended lo,
                             Extended hi) noexcept;

} // namespace kelvaro
