// Fitting a sensor's curve to its calibration points: R0, A, B and C of
// the equation by linear least squares, and how far the fitted curve lies
// from the standard IEC 60751 curve.
//
// R = R0 + (R0·A)·t + (R0·B)·t² + (R0·C)·(t − 100)·t³ (the last term only
// below 0 °C) is linear in R0, R0·A, R0·B and R0·C, so the fit is one
// linear least-squares problem, solved by a column-pivoting Householder QR
// decomposition in extended precision (never by the normal equations,
// which square the problem's condition). C is fitted only when a point
// lies below 0 °C; otherwise it is 0.
#pragma once

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/convert.h"
#include "kelvaro/extended.h"
#include "kelvaro/sensor.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaro::cli {

// A calibration point: temperature in °C, resistance in ohms.
struct TCalibrationPoint {
    Extended t;
    Extended r;
};

// A fitted curve and how well it meets the points.
struct TFit {
    TCurve curve;
    // Per point, in the order given: resistance minus the curve's, in ohms,
    // and that difference as a temperature (divided by the curve's slope
    // there), in °C.
    std::vector<Extended> residualOhms;
    std::vector<Extended> residualCelsius;
};

// The smallest R0 a fit gives; below it the points are not a sensor's.
inline constexpr double kLowestFittedR0 = 1e-6;

// The least-squares curve through the points. Throws TCommandError
// (kExitBadInput, "no fit: " and the reason) where the points do not
// determine it: fewer points than unknowns, or fewer
// different temperatures than unknowns (all points at one temperature),
// temperatures too close together to tell the unknowns apart, a fitted R0
// outside kLowestFittedR0 … kHighestR0, or a fitted curve that does not rise
// over the points' temperatures.
//   FitCurve({{0, 100}, {100, 138.5055}, {200, 175.856}}) -> R0 100, A 3.9083e-3, B -5.775e-7
TFit FitCurve(std::span<const TCalibrationPoint> points);

// The lowest and the highest temperature of the points (at least one).
std::pair<Extended, Extended> PointRange(std::span<const TCalibrationPoint> points);

// The temperature (°C) at which the IEC 60751 curve of R0 r0 has the
// resistance r; r lies near that curve's resistances from -273.15 °C up.
Extended IecTemperature(Extended r0, Extended r);

// The largest deviation of curve from the IEC 60751 curve of the same R0
// over [lo, hi] (°C): the temperature that the IEC curve gives for the
// curve's resistance, less the temperature, largest in magnitude.
struct TDeviation {
    Extended celsius; // with its sign
    Extended at;      // where, °C
    // The best IEC 60751 class whose wire-wound range holds [lo, hi] and
    // whose tolerance the deviation stays within over the whole range.
    std::optional<TToleranceClass> bestClass;
};
TDeviation DeviationFromIec(const TCurve &curve, Extended lo, Extended hi);

} // namespace kelvaro::cli
