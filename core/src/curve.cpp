#include "kelvaro/curve.h"

#include <algorithm>
#include <cmath>

namespace kelvaro {

Extended RatioSlope(Extended t, const CvdCoefficients &k) noexcept {
    Extended slope = 2.0L * k.b * t + k.a;
    if (t < 0.0L) {
        slope += k.c * (4.0L * t - 300.0L) * t * t;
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
    consider(0.0L);
    // Below 0 °C the slope's derivative is 2·B + C·(12·t² − 600·t).
    if (k.c != 0.0L) {
        const Extended qa = 12.0L * k.c;
        const Extended qb = -600.0L * k.c;
        const Extended d = qb * qb - 4.0L * qa * (2.0L * k.b);
        if (d >= 0.0L) {
            const Extended s = Sqrt(d);
            for (const Extended root : {(-qb - s) / (2.0L * qa), (-qb + s) / (2.0L * qa)}) {
                if (root < 0.0L) {
                    consider(root);
                }
            }
        }
    }
    return lowest > 0.0L;
}

Extended TemperatureForRatio(Extended ratio, const CvdCoefficients &k, Extended lo,
                             Extended hi) noexcept {
    if (!(ratio > ResistanceRatio(lo, k))) {
        return lo;
    }
    if (!(ratio < ResistanceRatio(hi, k))) {
        return hi;
    }
    // The root of 1 + A·t + B·t² = ratio through 0 °C, or of its linear part.
    Extended t = (ratio - 1.0L) / k.a;
    const Extended d = k.a * k.a - 4.0L * k.b * (1.0L - ratio);
    if (k.b != 0.0L && d >= 0.0L) {
        t = (Sqrt(d) - k.a) / (2.0L * k.b);
    }
    if (!(t > lo && t < hi)) {
        t = lo + (hi - lo) / 2.0L;
    }
    for (int step = 0; step < 200; ++step) {
        const Extended f = ResistanceRatio(t, k) - ratio;
        if (f == 0.0L) {
            break;
        }
        (f < 0.0L ? lo : hi) = t;
        Extended next = t - f / RatioSlope(t, k);
        if (!(next > lo && next < hi)) {
            next = lo + (hi - lo) / 2.0L;
        }
        const Extended change = Abs(next - t);
        t = next;
        if (change <= 1e-15L * std::max(1.0L, Abs(t)) || !(lo < t && t < hi)) {
            break;
        }
    }
    return t;
}

} // namespace kelvaro
