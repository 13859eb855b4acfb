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
// leave it bisects instead), until the step is below 1e-15 °C relative to
// max(1, |t|): the result is within a few units of the extended resolution
// of the exact root, far below 1e-9 °C. At most 200 steps.
//   TemperatureForRatio(ResistanceRatio(-200), kIec60751, -200.1, 850.1) ≈ -200 (< 1e-15)
Extended TemperatureForRatio(Extended ratio, const CvdCoefficients &k, Extended lo,
                             Extended hi) noexcept;

} // namespace kelvaro
