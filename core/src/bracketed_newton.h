// The root of a rising function by Newton's steps inside a bracket, shared
// by the platinum curve's inverse and the thermocouples'. Internal to the
// core.
#pragma once

#include "kelvaro/extended.h"

namespace kelvaro {

// The root in [lo, hi] of a function that rises there, from the first
// guess t inside: each step's residual f(t) decides the bracket's side
// where accept(t, f) does not hold, and a Newton step (by slope(t)) that
// would leave the bracket bisects it instead, as every step does after
// kNewtonSteps. Ends at the first t whose residual accept(t, f) takes, or
// where the bracket holds no number between its ends (t is then one of
// them). The residual at the result goes to *last. accept must take every
// residual whose sign its rounding might have changed, so that the bracket
// always holds the root.
template <typename Residual, typename Accept, typename Slope>
Extended BracketedNewton(Extended t, Extended lo, Extended hi, Residual residual, Accept accept,
                         Slope slope, Extended *last = nullptr) {
    constexpr int kNewtonSteps = 100;
    constexpr int kMostSteps = 400;
    Extended f = 0;
    for (int step = 0; step < kMostSteps; ++step) {
        f = residual(t);
        if (accept(t, f)) {
            break;
        }
        (f < 0 ? lo : hi) = t;
        Extended next = t - f / slope(t);
        if (step >= kNewtonSteps || !(next > lo && next < hi)) {
            next = lo + (hi - lo) / 2;
        }
        if (!(next > lo && next < hi)) {
            break;
        }
        t = next;
    }
    if (last != nullptr) {
        *last = f;
    }
    return t;
}

} // namespace kelvaro
