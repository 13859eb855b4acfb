// The exact temperature at which a sensor's curve gives a resistance: the
// root of the equation at an exact decimal resistance, for the results whose
// digits the extended value leaves open (r2t, table --ohms and the
// tolerances of its rows). Only integer and rational arithmetic (exact.h):
// the rounded root is the same on every processor.
#pragma once

#include "kelvaro/cli/convert.h"
#include "kelvaro/exact.h"
#include "kelvaro/extended.h"

#include <functional>

namespace kelvaro::cli {

// The exact temperature, in unit, at which the curve gives resistance r
// (leads taken off), rounded half away from zero to a multiple of
// 10^-digits. estimate is the extended result in unit, within error of it.
// The curve must rise over the conversion's range.
TBigInt RoundedTemperature(const TExactCurve &curve, TUnit unit, const TRational &r,
                           Extended estimate, Extended error, int digits);

// The multiple k of 10^-digits (digits at most 18) that a root rounds to,
// half away from zero: the largest k for which above(k) holds, where
// above(k) tells whether the root lies above (k − ½)·10^-digits (or at it,
// as the rounding decides) and holds for every k below one that it holds
// for. The search starts at estimate, within error of the root (error may
// be infinite), widens by doubling steps and then bisects.
TBigInt RoundedMultiple(const std::function<bool(const TBigInt &)> &above, Extended estimate,
                        Extended error, int digits);

// The temperature (°C) at which the curve gives resistance r (leads taken
// off), held exactly as a narrowing interval, for results that are
// functions of it. estimate is the extended temperature, within error of
// the exact one. Nothing is computed until Rounded is called; the interval
// is kept for the next call.
class TTemperatureRoot {
public:
    TTemperatureRoot(const TExactCurve &curve, TRational r, Extended estimate, Extended error)
        : curve_(curve), r_(std::move(r)), estimate_(estimate), error_(error) {}

    // f's exact value at the temperature, rounded half away from zero to a
    // multiple of 10^-digits. slopeBound bounds |f'| over the conversion's
    // range. Where the temperature has at most 18 decimals f is taken there
    // exactly; elsewhere the interval is halved until every value f takes
    // in it rounds alike. Throws TCommandError where no halving decides (f
    // exactly halfway at an irrational temperature).
    TBigInt Rounded(const TRational &slopeBound, int digits,
                    const std::function<TRational(const TRational &)> &f);

private:
    const TExactCurve &curve_;
    TRational r_;
    Extended estimate_;
    Extended error_;
    bool started_ = false;
    bool exact_ = false;
    // The temperature lies in [low_, high_] / scale_.
    TBigInt low_;
    TBigInt high_;
    TBigInt scale_;
};

} // namespace kelvaro::cli
