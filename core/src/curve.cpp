#include "kelvaro/curve.h"

#include "bracketed_newton.h"

#include <algorithm>

namespace kelvaro {

Extended RatioSlope(Extended t, const CvdCoefficients &k) noexcept {
    Extended slope = 2.0_x * k.b * t + k.a;
    if (t < 0.0_x) {
        slope += k.c * (4.0_x * t - 300.0_x) * t * t;
    }
    return slope;
}

bool RisesOver(const CvdCoefficients &k, Extended lo, Extended hi) noexcept {
    if (hi < lo) {
        std::swap(lo, hi);
    }
    if (!(lo <= hi) || IsNaN(k.a) || IsNaN(k.b) || IsNaN(k.c)) {
        return false;
    }
    Extended lowest = std::min(RatioSlope(lo, k), RatioSlope(hi, k));
    const auto consider = [&](Extended t) {
        if (t > lo && t < hi) {
            lowest = std::min(lowest, RatioSlope(t, k));
        }
    };
    consider(0.0_x);
    // Below 0 °C the slope's derivative is 2·B + C·(12·t² − 600·t).
    if (k.c != 0.0_x) {
        const Extended qa = 12.0_x * k.c;
        const Extended qb = -600.0_x * k.c;
        const Extended d = qb * qb - 4.0_x * qa * (2.0_x * k.b);
        if (d >= 0.0_x) {
            const Extended s = Sqrt(d);
            for (const Extended root : {(-qb - s) / (2.0_x * qa), (-qb + s) / (2.0_x * qa)}) {
                if (root < 0.0_x) {
                    consider(root);
                }
            }
        }
    }
    return lowest > 0.0_x;
}

namespace {

// The magnitudes of the equation's terms at t: 1 + |A·t| + |B·t²|, and
// |C·(t − 100)·t³| below 0 °C.
Extended RatioTerms(Extended t, const CvdCoefficients &k) noexcept {
    Extended terms = 1.0_x + Abs(k.a * t) + Abs(k.b * t * t);
    if (t < 0.0_x) {
        terms += Abs(k.c * (t - 100.0_x) * t * t * t);
    }
    return terms;
}

// The residual R/R0 − ratio that TemperatureForRatio accepts at t: 2^-60
// of the terms' magnitudes. ResistanceRatio rounds at most seven times,
// each result off by at most 2^-64 of a sum no larger than the terms', so
// the residual as computed is off by less than 7·2^-64 < 2^-61.1 of them:
// the true residual of an accepted t is below 2^-59.4 of the terms, and a
// residual above the allowance has its true sign. Next to every root lies
// a t that meets the allowance: the residual's smallest step (the slope
// times a unit of t) is far below it over the conversion's range, and the
// root's nearest t has a computed residual under twice the error.
Extended ResidualAllowance(Extended t, const CvdCoefficients &k) noexcept {
    return 0x1p-60_x * RatioTerms(t, k);
}

} // namespace

Extended TemperatureForRatio(Extended ratio, const CvdCoefficients &k, Extended lo,
                             Extended hi) noexcept {
    if (!(ratio > ResistanceRatio(lo, k))) {
        return lo;
    }
    if (!(ratio < ResistanceRatio(hi, k))) {
        return hi;
    }
    // The root of 1 + A·t + B·t² = ratio through 0 °C, or of its linear part.
    Extended t = (ratio - 1.0_x) / k.a;
    const Extended d = k.a * k.a - 4.0_x * k.b * (1.0_x - ratio);
    if (k.b != 0.0_x && d >= 0.0_x) {
        t = (Sqrt(d) - k.a) / (2.0_x * k.b);
    }
    if (!(t > lo && t < hi)) {
        t = lo + (hi - lo) / 2.0_x;
    }
    // Ends only at a t whose residual is within the allowance, or where the
    // bracket holds no number between its ends (then t is one of them).
    return BracketedNewton(
        t, lo, hi, [&](Extended x) { return ResistanceRatio(x, k) - ratio; },
        [&](Extended x, Extended f) { return Abs(f) <= ResidualAllowance(x, k); },
        [&](Extended x) { return RatioSlope(x, k); });
}

} // namespace kelvaro
