#include "kelvaro/curve.h"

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
    for (int step = 0; step < 200; ++step) {
        const Extended f = ResistanceRatio(t, k) - ratio;
        if (f == 0.0_x) {
            break;
        }
        (f < 0.0_x ? lo : hi) = t;
        Extended next = t - f / RatioSlope(t, k);
        if (!(next > lo && next < hi)) {
            next = lo + (hi - lo) / 2.0_x;
        }
        const Extended change = Abs(next - t);
        t = next;
        if (change <= 1e-15_x * std::max(1.0_x, Abs(t)) || !(lo < t && t < hi)) {
            break;
        }
    }
    return t;
}

} // namespace kelvaro
