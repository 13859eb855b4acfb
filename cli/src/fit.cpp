#include "kelvaro/cli/fit.h"

#include "kelvaro/curve.h"

#include <Eigen/Dense>

#ifdef KELVARO_SOFT_EXTENDED
namespace kelvaro {
// The scalar functions Eigen looks up beside the software extended type.
inline SoftExtended abs(SoftExtended x) noexcept {
    return Abs(x);
}
inline SoftExtended sqrt(SoftExtended x) noexcept {
    return Sqrt(x);
}
} // namespace kelvaro
#endif

#include <algorithm>
#include <cmath>
#include <set>

namespace kelvaro::cli {

namespace {

using TMatrix = Eigen::Matrix<Extended, Eigen::Dynamic, Eigen::Dynamic>;
using TVector = Eigen::Matrix<Extended, Eigen::Dynamic, 1>;

// The columns are scaled to u = t / 100 so that each is of order 1 over the
// conversion's range and the rank decision compares like with like.
constexpr Extended kScale = 100.0_x;

// Samples of the deviation from IEC 60751 over the points' range, besides
// the points' own temperatures.
constexpr int kDeviationSamples = 4000;

TCommandError NoFit(const std::string &reason) {
    return TCommandError{kExitBadInput, "no fit: " + reason};
}

std::string Plural(std::size_t n, const char *one, const char *many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

} // namespace

TFit FitCurve(std::span<const TCalibrationPoint> points) {
    const bool withC = std::any_of(points.begin(), points.end(),
                                   [](const TCalibrationPoint &p) { return p.t < 0.0_x; });
    const std::size_t unknowns = withC ? 4 : 3;
    const char *names = withC ? "R0, A, B and C" : "R0, A and B";
    if (points.size() < unknowns) {
        throw NoFit(Plural(points.size(), "point", "points") + " cannot determine the " +
                    std::to_string(unknowns) + " unknowns " + names + "; give at least " +
                    std::to_string(unknowns) + " at different temperatures");
    }
    std::set<Extended> temperatures;
    for (const TCalibrationPoint &p : points) {
        temperatures.insert(p.t);
    }

    const auto rows = static_cast<Eigen::Index>(points.size());
    TMatrix design(rows, static_cast<Eigen::Index>(unknowns));
    TVector resistance(rows);
    for (Eigen::Index i = 0; i < rows; ++i) {
        const Extended u = points[static_cast<std::size_t>(i)].t / kScale;
        design(i, 0) = 1.0_x;
        design(i, 1) = u;
        design(i, 2) = u * u;
        if (withC) {
            design(i, 3) = u < 0.0_x ? (u - 1.0_x) * u * u * u : 0.0_x;
        }
        resistance(i) = points[static_cast<std::size_t>(i)].r;
    }
    Eigen::ColPivHouseholderQR<TMatrix> qr(design);
    qr.setThreshold(1e-15_x);
    if (temperatures.size() < unknowns) {
        throw NoFit("the points leave " + std::string(names) + " undetermined: they lie at " +
                    Plural(temperatures.size(), "temperature", "different temperatures") +
                    (withC ? " (C needs 4, one of them below 0 \u00B0C)" : " (3 are needed)"));
    }
    if (qr.rank() < static_cast<Eigen::Index>(unknowns)) {
        throw NoFit("the points' temperatures lie too close together to determine " +
                    std::string(names) +
                    " (their equations are singular in the arithmetic's precision); spread them "
                    "over the range to be used");
    }
    const TVector x = qr.solve(resistance);
    const Extended r0 = x(0);
    if (!(r0 > 0.0_x)) {
        throw NoFit(
            "the fitted R0 is not above 0 ohms: the points are not those of a platinum sensor");
    }
    if (!(r0 >= kLowestFittedR0 && r0 <= kHighestR0)) {
        throw NoFit("the fitted R0 lies outside 1e-6 \u2026 2147483647 ohms, the nominal "
                    "resistances this program takes: the points are not those of a platinum "
                    "sensor");
    }
    TFit fit;
    fit.curve.r0 = r0;
    fit.curve.k.a = x(1) / (r0 * kScale);
    fit.curve.k.b = x(2) / (r0 * kScale * kScale);
    fit.curve.k.c = withC ? x(3) / (r0 * kScale * kScale * kScale * kScale) : 0.0_x;
    const auto [lowest, highest] = std::minmax_element(
        points.begin(), points.end(),
        [](const TCalibrationPoint &p, const TCalibrationPoint &q) { return p.t < q.t; });
    if (!RisesOver(fit.curve.k, lowest->t, highest->t)) {
        throw NoFit("the fitted curve does not rise over the points' temperatures: the points "
                    "are not those of a platinum sensor");
    }
    for (const TCalibrationPoint &p : points) {
        const Extended ohms = p.r - Resistance(fit.curve, p.t);
        fit.residualOhms.push_back(ohms);
        fit.residualCelsius.push_back(ohms / Slope(fit.curve, p.t));
    }
    return fit;
}

std::pair<Extended, Extended> PointRange(std::span<const TCalibrationPoint> points) {
    Extended lo = points.front().t;
    Extended hi = lo;
    for (const TCalibrationPoint &p : points) {
        lo = std::min(lo, p.t);
        hi = std::max(hi, p.t);
    }
    return {lo, hi};
}

Extended IecTemperature(Extended r0, Extended r) {
    // The IEC curve rises from absolute zero to far beyond the conversion's
    // range, so every resistance near the curve's has its temperature there.
    constexpr Extended kLowest = -273.15_x;
    constexpr Extended kHighest = 3000.0_x;
    return TemperatureForRatio(r / r0, kIec60751, kLowest, kHighest);
}

TDeviation DeviationFromIec(const TCurve &curve, Extended lo, Extended hi) {
    const auto deviation = [&](Extended t) {
        return IecTemperature(curve.r0, Resistance(curve, t)) - t;
    };
    TDeviation result{0.0_x, lo, std::nullopt};
    std::vector<std::pair<Extended, Extended>> samples; // t, deviation
    for (int i = 0; i <= kDeviationSamples; ++i) {
        const Extended t = i == kDeviationSamples ? hi : lo + (hi - lo) * i / kDeviationSamples;
        const Extended d = deviation(t);
        samples.emplace_back(t, d);
        if (Abs(d) > Abs(result.celsius)) {
            result.celsius = d;
            result.at = t;
        }
    }
    for (const TToleranceClass &cls : kToleranceClasses) {
        const bool inRange = lo >= cls.wireLowest && hi <= cls.wireHighest;
        const bool within = std::all_of(samples.begin(), samples.end(), [&](const auto &sample) {
            return Abs(sample.second) <= ToleranceCelsius(cls, sample.first);
        });
        if (inRange && within) {
            result.bestClass = cls;
            break;
        }
    }
    return result;
}

} // namespace kelvaro::cli
