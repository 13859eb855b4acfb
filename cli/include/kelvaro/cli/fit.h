// Fitting a sensor's curve to its calibration points: R0, A, B and C of
// the equation by (weighted) linear least squares, their uncertainties,
// and the sensor's conformity with the IEC 60751 tolerance classes.
//
// R = R0 + (R0·A)·t + (R0·B)·t² + (R0·C)·(t − 100)·t³ (the last term only
// below 0 °C) is linear in R0, R0·A, R0·B and R0·C, so the fit is one
// linear least-squares problem, solved by a column-pivoting Householder QR
// decomposition in extended precision (never by the normal equations,
// which square the problem's condition), then refined with residuals in
// double-extended arithmetic, so that the 15 digits written of A, B and C
// are those of the exact solution of the points as written, not of the
// QR's, whose last 2 or 3 digits the problem's condition spoils.
//
// C is fitted only where the points below 0 °C determine it: where its
// standard uncertainty from the points is at most half the size of IEC
// 60751's C, so that a C of the standard's size would stand out at k = 2.
// The points' noise for that decision is their stated uncertainty, or,
// without one, the larger of the rounding of the resistances as written and
// the scatter of the residuals. Otherwise C stays IEC 60751's.
#pragma once

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/convert.h"
#include "kelvaro/extended.h"
#include "kelvaro/sensor.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaro::cli {

// A calibration point: temperature in °C, resistance in ohms, and their
// standard uncertainties (k = 1; 0 when not given) in K and ohms.
// rounding is the standard uncertainty in ohms that the resistance's last
// written digit alone gives (0 when unknown). tBelow and rBelow are what
// the temperature's and the resistance's written values exceed t and r by,
// to the extended precision (0 when unknown): the fit solves for the
// written values, not for their extended roundings. exact says that t +
// tBelow and r + rBelow are the written values to double-extended
// precision (about 38 digits).
struct TCalibrationPoint {
    Extended t;
    Extended r;
    Extended uT = 0.0_x;
    Extended uR = 0.0_x;
    Extended rounding = 0.0_x;
    Extended tBelow = 0.0_x;
    Extended rBelow = 0.0_x;
    bool exact = false;
};

// A value to about twice the extended precision, the unevaluated sum hi +
// lo with |lo| at most half a unit of hi's last place.
struct TDoubleExtended {
    Extended hi = 0.0_x;
    Extended lo = 0.0_x;
};

// The value of a short decimal text (a sign, at most 19 digits with at most
// 18 after the separator, as ReadShortDecimal takes) to double-extended
// precision; nullopt for any other text.
//   ReadDoubleExtended("0.1", '.') -> {0.1 rounded, 0.1 less that}
std::optional<TDoubleExtended> ReadDoubleExtended(std::string_view text, char separator);

// ToCelsius to double-extended precision.
TDoubleExtended ToCelsius(TUnit unit, TDoubleExtended value);

// a − b, to double-extended precision.
TDoubleExtended Difference(TDoubleExtended a, TDoubleExtended b);

// True when some point states an uncertainty.
bool UncertaintiesStated(std::span<const TCalibrationPoint> points) noexcept;

// The combined standard uncertainty of a point in ohms: u_R and the slope
// times u_T, added in quadrature.
Extended PointUncertaintyOhms(const TCalibrationPoint &point, Extended slope) noexcept;

using TMatrix4 = std::array<std::array<Extended, 4>, 4>;

// What the fit knows of its own uncertainty.
struct TFitUncertainty {
    bool stated = false;        // from the points' stated uncertainties (else from the scatter)
    bool available = false;     // false without stated uncertainties and without spare points
    int dof = 0;                // ν: points less unknowns
    Extended chiSquare = 0.0_x; // with stated uncertainties: Σ (residual / u)²
    double chiSquareLimit = 0;  // its 95 % quantile for ν (0 for ν = 0)
    Extended k = 0.0_x;         // the coverage factor of U: 2, or Student's t at 95.45 % for ν
    TMatrix4 covariance{};      // of R0, A, B and C (C's row and column 0 when C is fixed)
    // The covariance of the fitted resistance's terms: R0, and R0·A, R0·B,
    // R0·C times 100, 100², 100⁴ (for U of the curve at any temperature).
    TMatrix4 terms{};
};

// A fitted curve and how well it meets the points.
struct TFit {
    TCurve curve;
    bool cFitted = false;
    // Per point, in the order given: resistance minus the curve's, in ohms,
    // and that difference as a temperature (divided by the curve's slope
    // there), in °C.
    std::vector<Extended> residualOhms;
    std::vector<Extended> residualCelsius;
    TFitUncertainty uncertainty;
};

// The smallest R0 a fit gives; below it the points are not a sensor's.
inline constexpr double kLowestFittedR0 = 1e-6;

// The least-squares curve through the points, weighted by the points'
// stated uncertainties where any are given (then every point needs one
// above 0; the weights are those at the slope of the curve they give).
// R0, A, B and C are the least-squares solution of the written values
// (t + tBelow, r + rBelow) to about 10^-24 of themselves: the QR solution
// refined with residuals in double-extended arithmetic until the
// corrections no longer shrink. Throws TCommandError (kExitBadInput, "no
// fit: " and the reason) where the points do not determine it: fewer
// points than unknowns, or fewer different temperatures than unknowns
// (all points at one temperature); temperatures too close together to
// tell the unknowns apart in the arithmetic's precision (the refinement
// does not converge, or the points' rounding to the precision they are
// held in, bounded, could move A, B or C by more than 10^-10 of itself);
// a weighted iteration whose rounds do not settle; a fitted R0 outside
// kLowestFittedR0 … kHighestR0, or a fitted curve that does not rise over
// the points' temperatures. A coefficient within that bound of 0 (the C
// of exact points of a curve without C) is 0.
//   FitCurve({{0, 100}, {100, 138.5055}, {200, 175.856}}) -> R0 100, A 3.9083e-3, B -5.775e-7
TFit FitCurve(std::span<const TCalibrationPoint> points);

// The expanded uncertainty U (°C) of the fitted curve's temperature at t:
// the standard uncertainty of its resistance there, over its slope, times
// k. 0 when the fit has no uncertainty.
Extended CurveUncertainty(const TFit &fit, Extended t);

// The largest U of the fitted curve over [lo, hi] (°C), and where: the
// largest of 1,001 samples, and between the samples the maximum next to
// every sample at least as large as its neighbours (golden-section search
// to the arithmetic's precision). {0, lo} when the fit has no uncertainty.
std::pair<Extended, Extended> LargestUncertainty(const TFit &fit, Extended lo, Extended hi);

// The lowest and the highest temperature of the points (at least one).
std::pair<Extended, Extended> PointRange(std::span<const TCalibrationPoint> points);

// The temperature (°C) at which the IEC 60751 curve of R0 r0 has the
// resistance r; r lies near that curve's resistances from -273.15 °C up.
Extended IecTemperature(Extended r0, Extended r);

// The element a class's validity range is taken for.
enum class TElement { WireWound, Film };
std::string_view ElementName(TElement element) noexcept; // "wire-wound", "film"

// The temperatures (°C) in which cls may be claimed for the element.
std::pair<double, double> ValidityRange(const TToleranceClass &cls, TElement element) noexcept;

// The standard nominal resistances: Pt100, Pt500, Pt1000.
inline constexpr int kNominalR0[] = {100, 500, 1000};
// How far a fitted R0 may lie from its nominal one, relative, for a class.
inline constexpr Extended kNominalR0Tolerance = 0.05_x;

struct TConformityOptions {
    int type = 0; // the nominal R0 (100, 500, 1000); 0: the one nearest the fitted R0
    TElement element = TElement::WireWound;
};

// Whether t (°C) lies in the class's validity range for the element
// (ValidityAt's, which allows for the rounding of °F and K).
bool InValidityRange(const TToleranceClass &cls, TElement element, Extended t) noexcept;

// One class's verdict and where it was decided. A class is judged over the
// part of the calibrated range inside its validity range, [from, to]; it is
// not applicable where the calibrated range lies wholly outside that.
struct TClassVerdict {
    // NotApplicable last, so that the others keep their values.
    enum class TState { Met, NotMet, Undecided, NotApplicable };
    // Where: the calibrated range outside the class's validity range (not
    // applicable), the fitted curve at a temperature, or a point.
    enum class TWhere { Nowhere, Range, Curve, Point };
    TToleranceClass cls;
    TState state = TState::Met;
    TWhere where = TWhere::Nowhere;
    std::size_t point = 0;      // the point's index, for TWhere::Point
    Extended at = 0.0_x;        // °C
    Extended deviation = 0.0_x; // °C, with its sign: the curve's or the point's less nominal
    Extended u = 0.0_x;         // its expanded uncertainty, °C (0 under simple acceptance)
    Extended tolerance = 0.0_x; // the class's there, °C
    std::pair<double, double> validity;
    // The part of the calibrated range judged, °C, and whether that is the
    // whole calibrated range (0 to 0, not whole, when not applicable).
    Extended from = 0.0_x;
    Extended to = 0.0_x;
    bool whole = true;
};

// The sensor's conformity with IEC 60751: the deviation of the fitted
// curve and of every point from the nominal curve (the IEC 60751 curve of
// the nominal R0) over the calibrated range [lo, hi], judged for each
// class over the part of [lo, hi] inside the class's validity range (the
// curve there and the points there; a point outside decides nothing for
// the class). With stated uncertainties the decision rule is guarded
// acceptance (met when |deviation| + U <= tolerance everywhere, not met
// when |deviation| − U > tolerance somewhere, undecided otherwise);
// without them, simple acceptance.
struct TConformity {
    int nominalR0 = 100;      // the type's, or the standard one nearest the fitted R0
    bool typeGiven = false;   // the type was given, not taken as the nearest
    bool nominalFits = false; // the fitted R0 lies within kNominalR0Tolerance of it

    bool guarded = false;
    TElement element = TElement::WireWound;
    Extended deviation = 0.0_x;         // the curve's largest, with its sign, °C
    Extended at = 0.0_x;                // where, °C
    std::vector<TClassVerdict> classes; // AA to C; empty unless nominalFits
    std::optional<TToleranceClass> met; // the best class met (over its verdict's from … to)
    // The points outside every class's validity range, which decide no
    // class: their indices and temperatures (°C); empty unless nominalFits.
    std::vector<std::pair<std::size_t, Extended>> unjudged;
};
// fit may be null (a curve without points: simple acceptance).
TConformity Judge(const TCurve &curve, Extended lo, Extended hi,
                  std::span<const TCalibrationPoint> points, const TFit *fit,
                  const TConformityOptions &options);

} // namespace kelvaro::cli
