#include "kelvaro/cli/fit.h"

#include "float_to_chars.h"
#include "statistics.h"

#include "kelvaro/curve.h"
#include "kelvaro/numtext.h"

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
#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>

namespace kelvaro::cli {

namespace {

using TMatrix = Eigen::Matrix<Extended, Eigen::Dynamic, Eigen::Dynamic>;
using TVector = Eigen::Matrix<Extended, Eigen::Dynamic, 1>;

// The columns are scaled to u = t / 100 so that each is of order 1 over the
// conversion's range and the rank decision compares like with like.
constexpr Extended kScale = 100.0_x;
// The factor of each unknown over its coefficient times R0: 1, 100, 100²,
// 100⁴.
constexpr Extended kTermScale[] = {1.0_x, 100.0_x, 10000.0_x, 100000000.0_x};

// Samples of the deviation from IEC 60751 over the points' range, besides
// the points' own temperatures.
constexpr int kDeviationSamples = 4000;

// The extended arithmetic's unit roundoff.
constexpr Extended kRoundoff = 0x1p-64_x;
// The largest share of its size by which the rounding of the points to the
// extended precision may move a coefficient: 10 of its significant digits
// then follow from the points as written.
constexpr Extended kLargestRelativeError = 1e-10_x;

// IEC 60751's R0 (as 1), A, B and C: the size of each unknown over R0.
constexpr Extended kIecCoefficients[] = {1.0_x, kIec60751.a, kIec60751.b, kIec60751.c};

// Constants that templates use: clang before 16 calls a consteval literal
// operator at run time inside a template's instance.
constexpr Extended kOne = 1.0_x;
constexpr Extended kGoldenRatio = 0.6180339887498948482_x;

// C is fitted when its standard uncertainty is at most this share of IEC
// 60751's |C|.
constexpr Extended kCDetermined = 0.5_x;

// Double-extended arithmetic: a value as the unevaluated sum of two
// extended numbers, |lo| at most half a unit in hi's last place, so about
// 128 significant bits. The refinement below computes the residuals in it,
// where the points' resistances and the curve's cancel to a few digits.
using TDouble = TDoubleExtended;

// Splits a into two halves of 32 bits each (Dekker's constant 2^32 + 1).
constexpr Extended kSplitter = 4294967297.0_x;

TDouble QuickTwoSum(Extended a, Extended b) {
    const Extended s = a + b;
    return {s, b - (s - a)};
}

TDouble TwoSum(Extended a, Extended b) {
    const Extended s = a + b;
    const Extended bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

TDouble TwoProduct(Extended a, Extended b) {
    const Extended p = a * b;
    const Extended ca = kSplitter * a;
    const Extended ah = ca - (ca - a);
    const Extended al = a - ah;
    const Extended cb = kSplitter * b;
    const Extended bh = cb - (cb - b);
    const Extended bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

TDouble operator+(TDouble a, TDouble b) {
    const TDouble s = TwoSum(a.hi, b.hi);
    return QuickTwoSum(s.hi, s.lo + (a.lo + b.lo));
}

TDouble operator-(TDouble a) {
    return {-a.hi, -a.lo};
}

TDouble operator*(TDouble a, TDouble b) {
    const TDouble p = TwoProduct(a.hi, b.hi);
    return QuickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

TDouble operator/(TDouble a, TDouble b) {
    const Extended q = a.hi / b.hi;
    const TDouble rest = a + -(b * TDouble{q, 0.0_x});
    return QuickTwoSum(q, (rest.hi + rest.lo) / b.hi);
}

TCommandError NoFit(const std::string &reason) {
    return TCommandError{kExitBadInput, "no fit: " + reason};
}

std::string Shortest(Extended value) {
    char text[32];
    const auto result = FloatToChars(text, text + sizeof text, static_cast<double>(value));
    return {text, result.ptr};
}

std::string Plural(std::size_t n, const char *one, const char *many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// The design's row at t for the unknowns R0, R0·A·100, R0·B·100², and
// R0·C·100⁴ when C is fitted; with C fixed at IEC 60751's, its term joins
// R0's column.
std::array<Extended, 4> DesignRow(Extended t, bool withC) {
    const Extended u = t / kScale;
    const Extended cTerm = u < 0.0_x ? (u - 1.0_x) * u * u * u : 0.0_x;
    if (withC) {
        return {1.0_x, u, u * u, cTerm};
    }
    return {1.0_x + kIec60751.c * kTermScale[3] * cTerm, u, u * u, 0.0_x};
}

// One least-squares solution: the unknowns, (XᵀWX)⁻¹, and after
// refinement the unknowns to double the extended precision with a bound of
// their remaining error.
struct TSolution {
    Eigen::Index unknowns = 0;
    TVector x;
    TMatrix inverse; // (XᵀWX)⁻¹
    bool fullRank = false;
    bool refined = false;
    std::array<TDouble, 4> exact{};
    std::array<Extended, 4> error{};
};

// weights[i] scales point i's row: 1 / its standard uncertainty, or 1.
TSolution Solve(std::span<const TCalibrationPoint> points, bool withC,
                const std::vector<Extended> &weights) {
    TSolution s;
    s.unknowns = withC ? 4 : 3;
    const auto rows = static_cast<Eigen::Index>(points.size());
    TMatrix design(rows, s.unknowns);
    TVector resistance(rows);
    for (Eigen::Index i = 0; i < rows; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const auto row = DesignRow(points[index].t, withC);
        for (Eigen::Index j = 0; j < s.unknowns; ++j) {
            design(i, j) = row[static_cast<std::size_t>(j)] * weights[index];
        }
        resistance(i) = points[index].r * weights[index];
    }
    Eigen::ColPivHouseholderQR<TMatrix> qr(design);
    qr.setThreshold(1e-15_x);
    s.fullRank = qr.rank() == s.unknowns;
    if (!s.fullRank) {
        return s;
    }
    s.x = qr.solve(resistance);
    // (XᵀWX)⁻¹ = P R⁻¹ R⁻ᵀ Pᵀ.
    const TMatrix r =
        qr.matrixR().topLeftCorner(s.unknowns, s.unknowns).template triangularView<Eigen::Upper>();
    const TMatrix rInverse =
        r.template triangularView<Eigen::Upper>().solve(TMatrix::Identity(s.unknowns, s.unknowns));
    const TMatrix unpermuted = rInverse * rInverse.transpose();
    s.inverse = qr.colsPermutation() * unpermuted * qr.colsPermutation().transpose();
    return s;
}

// DesignRow in double-extended arithmetic.
std::array<TDouble, 4> ExactDesignRow(TDouble t, bool withC) {
    const TDouble u = t / TDouble{kScale, 0.0_x};
    const TDouble square = u * u;
    const TDouble cTerm =
        u.hi < 0.0_x ? (u + TDouble{-1.0_x, 0.0_x}) * square * u : TDouble{0.0_x, 0.0_x};
    if (withC) {
        return {TDouble{1.0_x, 0.0_x}, u, square, cTerm};
    }
    const Extended fixedC = kIec60751.c * kTermScale[3];
    return {TDouble{1.0_x, 0.0_x} + TDouble{fixedC, 0.0_x} * cTerm, u, square, TDouble{}};
}

// Refines s to the least-squares solution of the points as read (each value
// an extended number, the weights as given), by iterative refinement: the
// residuals and XᵀW(r − Xx) in double-extended arithmetic, the correction
// from (XᵀWX)⁻¹. Each step shrinks the error by about the roundoff times the
// square of the problem's condition; where a step does not halve the last
// one the arithmetic cannot give the solution and s stays unrefined. The
// error left after the last step is at most that step (its successor being
// at most half of it, and so on).
void Refine(std::span<const TCalibrationPoint> points, bool withC,
            const std::vector<Extended> &weights, TSolution &s) {
    const auto n = static_cast<std::size_t>(s.unknowns);
    std::vector<std::array<TDouble, 4>> rows;
    std::vector<TDouble> data;
    rows.reserve(points.size());
    data.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TCalibrationPoint &p = points[i];
        std::array<TDouble, 4> row = ExactDesignRow(QuickTwoSum(p.t, p.tBelow), withC);
        for (TDouble &f : row) {
            f = f * TDouble{weights[i], 0.0_x};
        }
        rows.push_back(row);
        data.push_back(QuickTwoSum(p.r, p.rBelow) * TDouble{weights[i], 0.0_x});
    }
    std::array<TDouble, 4> x{};
    for (std::size_t j = 0; j < n; ++j) {
        x[j] = {s.x(static_cast<Eigen::Index>(j)), 0.0_x};
    }
    constexpr int kSteps = 12;
    // Beyond this share of an unknown's size a correction changes nothing
    // that double-extended arithmetic holds; below the second a solution
    // whose corrections no longer shrink has settled, 10^-24 of itself
    // from the exact one.
    constexpr Extended kNothingLeft = 0x1p-120_x;
    constexpr Extended kSettled = 0x1p-80_x;
    // An unknown near 0 is measured against the size IEC 60751's curve
    // gives it.
    std::array<Extended, 4> scale{};
    for (std::size_t j = 0; j < n; ++j) {
        scale[j] = Abs(s.x(0) * kIecCoefficients[j] * kTermScale[j]);
    }
    Extended last = 0.0_x;
    std::array<Extended, 4> lastStep{};
    for (int step = 0; step < kSteps; ++step) {
        std::array<TDouble, 4> gradient{};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            TDouble fitted{};
            for (std::size_t j = 0; j < n; ++j) {
                fitted = fitted + rows[i][j] * x[j];
            }
            const TDouble residual = data[i] + -fitted;
            for (std::size_t j = 0; j < n; ++j) {
                gradient[j] = gradient[j] + rows[i][j] * residual;
            }
        }
        TVector g(s.unknowns);
        for (std::size_t j = 0; j < n; ++j) {
            g(static_cast<Eigen::Index>(j)) = gradient[j].hi + gradient[j].lo;
        }
        const TVector correction = s.inverse * g;
        Extended size = 0.0_x;
        std::array<Extended, 4> thisStep{};
        for (std::size_t j = 0; j < n; ++j) {
            const Extended c = correction(static_cast<Eigen::Index>(j));
            x[j] = x[j] + TDouble{c, 0.0_x};
            thisStep[j] = Abs(c);
            size = std::max(size, Abs(c) / std::max(Abs(x[j].hi), scale[j]));
        }
        if (step > 0 && !(size <= 0.5_x * last)) {
            // No longer converging: settled at the arithmetic's noise, or
            // not at all.
            if (!(last <= kSettled)) {
                return;
            }
            break;
        }
        last = size;
        lastStep = thisStep;
        if (size <= kNothingLeft) {
            break;
        }
    }
    s.refined = true;
    for (std::size_t j = 0; j < n; ++j) {
        s.exact[j] = x[j];
        s.x(static_cast<Eigen::Index>(j)) = x[j].hi;
        s.error[j] = lastStep[j] + 4.0_x * kRoundoff * kRoundoff * Abs(x[j].hi);
    }
}

TCurve CurveOf(const TVector &x, bool withC) {
    TCurve curve;
    curve.r0 = x(0);
    curve.k.a = x(1) / (x(0) * kTermScale[1]);
    curve.k.b = x(2) / (x(0) * kTermScale[2]);
    curve.k.c = withC ? x(3) / (x(0) * kTermScale[3]) : kIec60751.c;
    return curve;
}

// CurveOf from the refined unknowns: each coefficient the extended number
// nearest the quotient of the unknowns' double-extended values.
TCurve ExactCurveOf(const TSolution &s, bool withC) {
    const auto coefficient = [&](std::size_t j) {
        const TDouble q = s.exact[j] / (s.exact[0] * TDouble{kTermScale[j], 0.0_x});
        return q.hi + q.lo;
    };
    TCurve curve;
    curve.r0 = s.exact[0].hi + s.exact[0].lo;
    curve.k.a = coefficient(1);
    curve.k.b = coefficient(2);
    curve.k.c = withC ? coefficient(3) : kIec60751.c;
    return curve;
}

std::vector<Extended> Ones(std::size_t n) {
    return std::vector<Extended>(n, 1.0_x);
}

// 1 / each point's combined standard uncertainty at the curve's slope;
// sigma(point) gives what stands for its uncertainty.
template <typename Sigma>
std::vector<Extended> Weights(std::span<const TCalibrationPoint> points, const TCurve &curve,
                              Sigma sigma) {
    std::vector<Extended> weights;
    for (const TCalibrationPoint &p : points) {
        weights.push_back(kOne / sigma(p, Slope(curve, p.t)));
    }
    return weights;
}

// The solution weighted by the points' stated uncertainties, at the slope
// of the curve it gives: from the unweighted curve's slope, each round
// solves (and refines) with the weights of the last round's curve, until
// no unknown moves by more than 10^-17 of itself. Each round changes the
// weights by the slope's change, parts per million for points that lie
// near the curve; points that lie far from it for their uncertainties can
// make the rounds swing instead, and then converged stays false.
struct TStatedSolution {
    TSolution s;
    bool converged = false;
};

TStatedSolution SolveStated(std::span<const TCalibrationPoint> points, bool withC) {
    constexpr int kRounds = 50;
    constexpr Extended kSteady = 1e-17_x;
    TStatedSolution result;
    TSolution &s = result.s;
    s = Solve(points, withC, Ones(points.size()));
    for (int round = 0; round < kRounds && s.fullRank; ++round) {
        const TVector before = s.x;
        const std::vector<Extended> weights =
            Weights(points, CurveOf(s.x, withC), PointUncertaintyOhms);
        s = Solve(points, withC, weights);
        if (!s.fullRank) {
            break;
        }
        Refine(points, withC, weights, s);
        if (!s.refined) {
            break; // the arithmetic cannot give this round's solution
        }
        bool steady = true;
        for (Eigen::Index j = 0; j < s.unknowns && steady; ++j) {
            const Extended typical = Abs(s.x(0) * kIecCoefficients[static_cast<std::size_t>(j)] *
                                         kTermScale[static_cast<std::size_t>(j)]);
            steady = Abs(s.x(j) - before(j)) <= kSteady * std::max(Abs(s.x(j)), typical);
        }
        if (steady) {
            result.converged = true;
            break;
        }
    }
    return result;
}

Extended SumOfSquares(std::span<const TCalibrationPoint> points, const TSolution &s, bool withC,
                      const std::vector<Extended> &weights) {
    Extended sum = 0.0_x;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto row = DesignRow(points[i].t, withC);
        Extended fitted = 0.0_x;
        for (Eigen::Index j = 0; j < s.unknowns; ++j) {
            fitted += row[static_cast<std::size_t>(j)] * s.x(j);
        }
        const Extended residual = (points[i].r - fitted) * weights[i];
        sum += residual * residual;
    }
    return sum;
}

// Whether the points below 0 °C determine C (see fit.h).
bool DeterminesC(std::span<const TCalibrationPoint> points, bool stated) {
    // A weighted iteration that does not settle with C does not determine it.
    TStatedSolution attempt;
    if (stated) {
        attempt = SolveStated(points, true);
    } else {
        attempt.s = Solve(points, true, Ones(points.size()));
        attempt.converged = true;
    }
    const TSolution &trial = attempt.s;
    if (!attempt.converged || !trial.fullRank || !(trial.x(0) > 0.0_x)) {
        return false;
    }
    // The standard uncertainty of R0·C·100⁴ over R0 and 100⁴ is that of C.
    const Extended perC = trial.x(0) * kTermScale[3];
    const Extended limit = kCDetermined * Abs(kIec60751.c);
    if (stated) {
        return Sqrt(trial.inverse(3, 3)) / perC <= limit;
    }
    Extended variance = 0.0_x;
    const bool rounded = std::all_of(points.begin(), points.end(),
                                     [](const TCalibrationPoint &p) { return p.rounding > 0.0_x; });
    if (rounded) {
        const TCurve curve = CurveOf(trial.x, true);
        const TSolution noise =
            Solve(points, true, Weights(points, curve, [](const TCalibrationPoint &p, Extended) {
                      return p.rounding;
                  }));
        variance = noise.fullRank ? noise.inverse(3, 3) : variance;
    }
    const std::size_t spare = points.size() - 4;
    if (spare > 0) {
        const Extended s2 =
            SumOfSquares(points, trial, true, Ones(points.size())) / static_cast<Extended>(spare);
        variance = std::max(variance, s2 * trial.inverse(3, 3));
    }
    if (!rounded && spare == 0) {
        return true; // nothing tells the points' noise: exact points determine C
    }
    return Sqrt(variance) / perC <= limit;
}

} // namespace

std::optional<TDoubleExtended> ReadDoubleExtended(std::string_view text, char separator) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    at += !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    std::uint64_t digits = 0;
    std::size_t whole = 0;
    std::size_t fraction = 0;
    bool separated = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == separator && !separated) {
            separated = true;
        } else if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            ++(separated ? fraction : whole);
        } else {
            return std::nullopt;
        }
    }
    if (whole + fraction == 0 || whole + fraction > 19 || fraction > 18) {
        return std::nullopt;
    }
    // The digits and 10^fraction are exact in extended (10^19 < 2^64, 5^18 <
    // 2^64); their quotient is the one inexact step.
    const TDouble value =
        TDouble{static_cast<Extended>(digits), 0.0_x} / TDouble{kPowersOfTen[fraction], 0.0_x};
    return negative ? -value : value;
}

TDoubleExtended ToCelsius(TUnit unit, TDoubleExtended value) {
    switch (unit) {
    case TUnit::Fahrenheit:
        return (value + TDouble{-32.0_x, 0.0_x}) * TDouble{5.0_x, 0.0_x} / TDouble{9.0_x, 0.0_x};
    case TUnit::Kelvin:
        return value + -(TDouble{27315.0_x, 0.0_x} / TDouble{100.0_x, 0.0_x});
    case TUnit::Celsius:
        break;
    }
    return value;
}

TDoubleExtended Difference(TDoubleExtended a, TDoubleExtended b) {
    return a + -b;
}

bool UncertaintiesStated(std::span<const TCalibrationPoint> points) noexcept {
    return std::any_of(points.begin(), points.end(),
                       [](const TCalibrationPoint &p) { return p.uT > 0.0_x || p.uR > 0.0_x; });
}

Extended PointUncertaintyOhms(const TCalibrationPoint &point, Extended slope) noexcept {
    const Extended fromT = slope * point.uT;
    return Sqrt(point.uR * point.uR + fromT * fromT);
}

TFit FitCurve(std::span<const TCalibrationPoint> points) {
    const bool below = std::any_of(points.begin(), points.end(),
                                   [](const TCalibrationPoint &p) { return p.t < 0.0_x; });
    std::set<Extended> temperatures;
    for (const TCalibrationPoint &p : points) {
        temperatures.insert(p.t);
    }
    if (points.size() < 3) {
        throw NoFit(Plural(points.size(), "point", "points") +
                    " cannot determine the 3 unknowns R0, A and B; give at least 3 at different "
                    "temperatures");
    }
    if (temperatures.size() < 3) {
        throw NoFit("the points leave R0, A and B undetermined: they lie at " +
                    Plural(temperatures.size(), "temperature", "different temperatures") +
                    " (3 are needed)");
    }
    const bool stated = UncertaintiesStated(points);
    if (stated) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!(points[i].uT > 0.0_x || points[i].uR > 0.0_x)) {
                throw NoFit("point " + std::to_string(i + 1) +
                            " has no uncertainty while others have: give every point its "
                            "uncertainty, or --u-temp or --u-ohm for all");
            }
        }
    }
    const bool withC = below && temperatures.size() >= 4 && DeterminesC(points, stated);
    const char *names = withC ? "R0, A, B and C" : "R0, A and B";
    const auto range = PointRange(points);
    const Extended lo = range.first;
    const Extended hi = range.second;

    TSolution s;
    std::vector<Extended> weights = Ones(points.size());
    if (stated) {
        const TStatedSolution weighted = SolveStated(points, withC);
        if (weighted.s.fullRank && weighted.s.refined && !weighted.converged) {
            throw NoFit("the weighted fit does not converge: the points lie too far from any "
                        "curve of " +
                        std::string(names) +
                        " for their stated uncertainties to weight them steadily; check the "
                        "points and their uncertainties");
        }
        s = weighted.s;
    } else {
        s = Solve(points, withC, weights);
        if (s.fullRank) {
            Refine(points, withC, weights, s);
        }
    }
    const auto tooClose = [&] {
        return NoFit("the points' temperatures lie too close together to determine " +
                     std::string(names) + " (from " + Shortest(lo) + " to " + Shortest(hi) +
                     " \u00B0C): spread them over the range the sensor will be used in");
    };
    if (!s.fullRank || !s.refined) {
        throw tooClose();
    }
    if (stated) {
        weights = Weights(points, CurveOf(s.x, withC), PointUncertaintyOhms);
    }
    // The unknowns are the least-squares solution of the points as held, to
    // s.error. Each value differs from its written one by its rounding to
    // the precision it is held in (double-extended for an exact point, else
    // extended; of its decimal text, of the conversion from °F or K and of
    // the leads' subtraction): at most 2 units of that precision, from a
    // temperature's magnitude plus 460 (°F and K reach it through their
    // offsets). Through (XᵀWX)⁻¹XᵀW that moves each unknown by at most
    // `moved`. A coefficient that moves by more than kLargestRelativeError
    // of its size cannot be told from the points as written: the points are
    // nearly singular. One within that of 0 is 0. A coefficient's size is
    // judged against its own or, for one near 0, against the size IEC
    // 60751's gives it.
    std::array<Extended, 4> moved{};
    {
        const TCurve curve = CurveOf(s.x, withC);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const TCalibrationPoint &p = points[i];
            const Extended roundoff = p.exact ? 4.0_x * kRoundoff * kRoundoff : kRoundoff;
            const Extended shift =
                2.0_x * roundoff * (Abs(p.r) + Abs(Slope(curve, p.t)) * (Abs(p.t) + 460.0_x));
            const auto row = DesignRow(p.t, withC);
            for (Eigen::Index j = 0; j < s.unknowns; ++j) {
                Extended sensitivity = 0.0_x;
                for (Eigen::Index k = 0; k < s.unknowns; ++k) {
                    sensitivity += s.inverse(j, k) * row[static_cast<std::size_t>(k)];
                }
                // A bound: the sensitivity's own rounding is far below it.
                moved[static_cast<std::size_t>(j)] +=
                    Abs(sensitivity) * weights[i] * weights[i] * shift * 1.001_x;
            }
        }
    }
    for (Eigen::Index j = 1; j < s.unknowns; ++j) {
        const auto index = static_cast<std::size_t>(j);
        const Extended error = moved[index] + s.error[index];
        const Extended typical = Abs(s.x(0) * kIecCoefficients[index] * kTermScale[index]);
        if (error > kLargestRelativeError * std::max(Abs(s.x(j)), typical)) {
            throw tooClose();
        }
        if (Abs(s.x(j)) <= error) {
            s.x(j) = 0.0_x;
            s.exact[index] = {};
        }
    }
    const Extended r0 = s.x(0);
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
    fit.cFitted = withC;
    fit.curve = ExactCurveOf(s, withC);
    if (!RisesOver(fit.curve.k, lo, hi)) {
        throw NoFit("the fitted curve does not rise over the points' temperatures: the points "
                    "are not those of a platinum sensor");
    }
    for (const TCalibrationPoint &p : points) {
        const Extended ohms = p.r - Resistance(fit.curve, p.t);
        fit.residualOhms.push_back(ohms);
        fit.residualCelsius.push_back(ohms / Slope(fit.curve, p.t));
    }

    TFitUncertainty &u = fit.uncertainty;
    u.stated = stated;
    u.dof = static_cast<int>(points.size()) - static_cast<int>(s.unknowns);
    u.available = stated || u.dof > 0;
    if (u.dof > 0) {
        u.chiSquareLimit = ChiSquareQuantile(u.dof, 0.95);
    }
    if (!u.available) {
        return fit;
    }
    TMatrix terms = s.inverse;
    if (stated) {
        u.chiSquare =
            SumOfSquares(points, s, withC, Weights(points, fit.curve, PointUncertaintyOhms));
        u.k = 2.0_x;
    } else {
        const Extended s2 =
            SumOfSquares(points, s, withC, Ones(points.size())) / static_cast<Extended>(u.dof);
        terms *= s2;
        u.k = static_cast<Extended>(StudentQuantile(u.dof, kCoverage));
    }
    // The coefficients' covariance through the Jacobian of R0, A, B, C =
    // x0, x1 / (100·x0), x2 / (100²·x0), x3 / (100⁴·x0).
    TMatrix jacobian = TMatrix::Zero(4, s.unknowns);
    jacobian(0, 0) = 1.0_x;
    for (Eigen::Index j = 1; j < s.unknowns; ++j) {
        const Extended scale = kTermScale[static_cast<std::size_t>(j)];
        jacobian(j, 0) = -s.x(j) / (scale * r0 * r0);
        jacobian(j, j) = 1.0_x / (scale * r0);
    }
    const TMatrix covariance = jacobian * terms * jacobian.transpose();
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            const auto ei = static_cast<Eigen::Index>(i);
            const auto ej = static_cast<Eigen::Index>(j);
            u.covariance[i][j] = covariance(ei, ej);
            u.terms[i][j] = ei < s.unknowns && ej < s.unknowns ? terms(ei, ej) : 0.0_x;
        }
    }
    return fit;
}

Extended CurveUncertainty(const TFit &fit, Extended t) {
    const TFitUncertainty &u = fit.uncertainty;
    if (!u.available) {
        return 0.0_x;
    }
    const auto row = DesignRow(t, fit.cFitted);
    Extended variance = 0.0_x;
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            variance += row[i] * u.terms[i][j] * row[j];
        }
    }
    return u.k * Sqrt(std::max(variance, 0.0_x)) / Slope(fit.curve, t);
}

namespace {

// Golden-section refinement of the largest of f between a and b.
template <typename F> Extended LargestNear(F f, Extended a, Extended b) {
    const Extended ratio = kGoldenRatio;
    Extended x1 = b - ratio * (b - a);
    Extended x2 = a + ratio * (b - a);
    Extended f1 = f(x1);
    Extended f2 = f(x2);
    for (int i = 0; i < 60; ++i) {
        if (f1 < f2) {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + ratio * (b - a);
            f2 = f(x2);
        } else {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - ratio * (b - a);
            f1 = f(x1);
        }
    }
    return f1 < f2 ? x2 : x1;
}

// The most sampled maxima refined: more than a curve of this kind has, and
// few enough where the samples are the arithmetic's noise around 0.
constexpr std::size_t kRefinedMaxima = 16;

// The largest of f beyond its samples (ts in order, values f there), and
// where, starting from best: every sample at least as large as its
// neighbours brackets a maximum between them, found by golden-section
// search. A smooth f exceeds such a sample between its neighbours by less
// than the sample's larger difference to them, so a sample that cannot
// reach the best by that is passed over; of the others the kRefinedMaxima
// likeliest are refined.
template <typename F>
std::pair<Extended, Extended> LargestBetween(F f, const std::vector<Extended> &ts,
                                             const std::vector<Extended> &values,
                                             std::pair<Extended, Extended> best) {
    const std::size_t n = ts.size();
    std::vector<std::pair<Extended, std::size_t>> candidates;
    for (std::size_t i = 0; i < n; ++i) {
        const Extended before = i > 0 ? values[i - 1] : values[i];
        const Extended after = i + 1 < n ? values[i + 1] : values[i];
        if (values[i] >= before && values[i] >= after) {
            const Extended reach = values[i] + std::max(values[i] - before, values[i] - after);
            if (reach >= best.first) {
                candidates.emplace_back(reach, i);
            }
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const auto &x, const auto &y) { return x.first > y.first; });
    candidates.resize(std::min(candidates.size(), kRefinedMaxima));
    for (const auto &candidate : candidates) {
        const std::size_t i = candidate.second;
        const Extended a = ts[i > 0 ? i - 1 : i];
        const Extended b = ts[i + 1 < n ? i + 1 : i];
        if (!(a < b)) {
            continue;
        }
        const Extended t = LargestNear(f, a, b);
        const Extended value = f(t);
        if (value > best.first) {
            best = {value, t};
        }
    }
    return best;
}

} // namespace

std::pair<Extended, Extended> LargestUncertainty(const TFit &fit, Extended lo, Extended hi) {
    constexpr int kSamples = 1000;
    const auto u = [&](Extended t) { return CurveUncertainty(fit, t); };
    std::vector<Extended> ts;
    std::vector<Extended> values;
    std::pair<Extended, Extended> largest{0.0_x, lo};
    for (int i = 0; i <= kSamples; ++i) {
        ts.push_back(i == kSamples ? hi : lo + (hi - lo) * i / kSamples);
        values.push_back(u(ts.back()));
        if (values.back() > largest.first) {
            largest = {values.back(), ts.back()};
        }
    }
    if (!fit.uncertainty.available || !(lo < hi)) {
        return largest;
    }
    return LargestBetween(u, ts, values, largest);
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

std::string_view ElementName(TElement element) noexcept {
    return element == TElement::Film ? "film" : "wire-wound";
}

std::pair<double, double> ValidityRange(const TToleranceClass &cls, TElement element) noexcept {
    return element == TElement::Film ? std::pair{cls.filmLowest, cls.filmHighest}
                                     : std::pair{cls.wireLowest, cls.wireHighest};
}

bool InValidityRange(const TToleranceClass &cls, TElement element, Extended t) noexcept {
    const TValidity validity = ValidityAt(cls, static_cast<double>(t));
    return validity == TValidity::WireWoundAndFilm ||
           validity == (element == TElement::Film ? TValidity::Film : TValidity::WireWound);
}

namespace {

// A place where the deviation is judged: its temperature, deviation and
// expanded uncertainty, and the point it is (or none).
struct TPlace {
    Extended t;
    Extended deviation;
    Extended u;
    std::optional<std::size_t> point;
};

// The class's verdict over the places that eachPlace(visit) visits: the
// worst excess of |deviation| − U over the tolerance decides "not met", the
// worst of |deviation| + U "undecided".
template <typename EachPlace> void JudgeClass(TClassVerdict &verdict, EachPlace eachPlace) {
    using TState = TClassVerdict::TState;
    std::optional<Extended> worstOut;
    std::optional<Extended> worstDoubt;
    const TPlace *out = nullptr;
    const TPlace *doubt = nullptr;
    // Clang 14 (WebAssembly's) calls a consteval literal at run time inside
    // a template's lambda: the zero is a constant of the function's.
    constexpr Extended kZero = 0.0_x;
    eachPlace([&](const TPlace &place) {
        const Extended tolerance = ToleranceCelsius(verdict.cls, place.t);
        const Extended lower = Abs(place.deviation) - place.u - tolerance;
        const Extended upper = Abs(place.deviation) + place.u - tolerance;
        if (lower > kZero && (!worstOut || lower > *worstOut)) {
            worstOut = lower;
            out = &place;
        }
        if (upper > kZero && (!worstDoubt || upper > *worstDoubt)) {
            worstDoubt = upper;
            doubt = &place;
        }
    });
    const TPlace *decisive = out != nullptr ? out : doubt;
    verdict.state = out != nullptr     ? TState::NotMet
                    : doubt != nullptr ? TState::Undecided
                                       : TState::Met;
    if (decisive != nullptr) {
        verdict.where =
            decisive->point ? TClassVerdict::TWhere::Point : TClassVerdict::TWhere::Curve;
        verdict.point = decisive->point.value_or(0);
        verdict.at = decisive->t;
        verdict.deviation = decisive->deviation;
        verdict.u = decisive->u;
        verdict.tolerance = ToleranceCelsius(verdict.cls, decisive->t);
    }
}

} // namespace

TConformity Judge(const TCurve &curve, Extended lo, Extended hi,
                  std::span<const TCalibrationPoint> points, const TFit *fit,
                  const TConformityOptions &options) {
    TConformity result;
    result.element = options.element;
    result.typeGiven = options.type != 0;
    result.guarded = fit != nullptr && fit->uncertainty.stated;
    int nominal = options.type;
    if (nominal == 0) {
        Extended nearest = 0.0_x;
        for (const int r0 : kNominalR0) {
            const Extended off = Abs(curve.r0 / static_cast<Extended>(r0) - 1.0_x);
            if (nominal == 0 || off < nearest) {
                nominal = r0;
                nearest = off;
            }
        }
    }
    result.nominalR0 = nominal;
    result.nominalFits =
        !(Abs(curve.r0 / static_cast<Extended>(nominal) - 1.0_x) > kNominalR0Tolerance);
    if (!result.nominalFits) {
        return result;
    }
    const Extended r0 = static_cast<Extended>(nominal);
    const auto deviation = [&](Extended t) { return IecTemperature(r0, Resistance(curve, t)) - t; };
    const auto curveU = [&](Extended t) {
        return result.guarded ? CurveUncertainty(*fit, t) : 0.0_x;
    };

    // The curve at the samples, at 0 °C (where the tolerance has its kink)
    // and at the points' temperatures.
    std::vector<TPlace> places;
    const auto add = [&](Extended t) { places.push_back({t, deviation(t), curveU(t), {}}); };
    for (int i = 0; i <= kDeviationSamples; ++i) {
        add(i == kDeviationSamples ? hi : lo + (hi - lo) * i / kDeviationSamples);
    }
    if (lo < 0.0_x && hi > 0.0_x) {
        add(0.0_x);
    }
    for (const TCalibrationPoint &p : points) {
        add(p.t);
    }
    for (const TPlace &place : places) {
        if (Abs(place.deviation) > Abs(result.deviation)) {
            result.deviation = place.deviation;
            result.at = place.t;
        }
    }
    // The largest deviation refined between the samples around it.
    const Extended step = (hi - lo) / kDeviationSamples;
    if (step > 0.0_x) {
        const Extended a = std::max(lo, result.at - step);
        const Extended b = std::min(hi, result.at + step);
        const Extended t = LargestNear([&](Extended x) { return Abs(deviation(x)); }, a, b);
        const Extended d = deviation(t);
        if (Abs(d) > Abs(result.deviation)) {
            result.deviation = d;
            result.at = t;
        }
    }
    // And between the samples around every other maximum among them.
    if (step > 0.0_x) {
        const auto size = [&](Extended t) { return Abs(deviation(t)); };
        std::vector<Extended> ts;
        std::vector<Extended> values;
        for (int i = 0; i <= kDeviationSamples; ++i) {
            ts.push_back(places[static_cast<std::size_t>(i)].t);
            values.push_back(Abs(places[static_cast<std::size_t>(i)].deviation));
        }
        const auto [largest, at] =
            LargestBetween(size, ts, values, {Abs(result.deviation), result.at});
        if (largest > Abs(result.deviation)) {
            result.deviation = deviation(at);
            result.at = at;
        }
    }
    // The points themselves, with their own uncertainty.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TCalibrationPoint &p = points[i];
        const Extended u = result.guarded
                               ? fit->uncertainty.k * PointUncertaintyOhms(p, Slope(curve, p.t)) /
                                     Slope(curve, p.t)
                               : 0.0_x;
        places.push_back({p.t, IecTemperature(r0, p.r) - p.t, u, i});
    }

    const auto inside = [&](const TToleranceClass &cls, Extended t) {
        return InValidityRange(cls, options.element, t);
    };
    for (const TToleranceClass &cls : kToleranceClasses) {
        TClassVerdict verdict;
        verdict.cls = cls;
        verdict.validity = ValidityRange(cls, options.element);
        // The part of [lo, hi] inside the validity range: an end inside
        // stays, one outside moves to the range's edge.
        const bool loInside = inside(cls, lo);
        const bool hiInside = inside(cls, hi);
        verdict.from = loInside ? lo : std::max(lo, static_cast<Extended>(verdict.validity.first));
        verdict.to = hiInside ? hi : std::min(hi, static_cast<Extended>(verdict.validity.second));
        if (!(verdict.from <= verdict.to) && !loInside && !hiInside) {
            verdict.state = TClassVerdict::TState::NotApplicable;
            verdict.where = TClassVerdict::TWhere::Range;
            verdict.from = verdict.to = 0.0_x;
            verdict.whole = false;
        } else if (loInside && hiInside) {
            JudgeClass(verdict,
                       [&](auto visit) { std::for_each(places.begin(), places.end(), visit); });
        } else {
            // The places inside, and the curve at the part's ends (an end
            // inside only by the allowance for rounding leaves it one
            // temperature wide).
            verdict.from = std::min(verdict.from, verdict.to);
            verdict.whole = false;
            const TPlace ends[] = {
                {verdict.from, deviation(verdict.from), curveU(verdict.from), {}},
                {verdict.to, deviation(verdict.to), curveU(verdict.to), {}}};
            JudgeClass(verdict, [&](auto visit) {
                for (const TPlace &place : places) {
                    if (inside(cls, place.t)) {
                        visit(place);
                    }
                }
                std::for_each(std::begin(ends), std::end(ends), visit);
            });
        }
        if (!result.met && verdict.state == TClassVerdict::TState::Met) {
            result.met = cls;
        }
        result.classes.push_back(verdict);
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (std::none_of(std::begin(kToleranceClasses), std::end(kToleranceClasses),
                         [&](const TToleranceClass &cls) { return inside(cls, points[i].t); })) {
            result.unjudged.emplace_back(i, points[i].t);
        }
    }
    return result;
}

} // namespace kelvaro::cli
