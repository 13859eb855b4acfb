// Correctly rounded doubles of a sensor's curve, libkelvaro's values: the
// double nearest the exact value of the equation at the double given
// (t2r), or of its exact inverse (r2t), ties to even, with the sensor's
// decimals (R0, the leads, A, B and C, 273.15 and 5/9) taken exactly; an
// exact 0 is +0.0.
//
// A value is evaluated in double-double arithmetic (about 106 bits) with a
// bound of its error proven in rounded_curve.cpp. Where the bound cannot
// carry the value across a midpoint between neighbouring doubles, the
// double between the two midpoints around it is the answer. Only where it
// can is the value decided in exact rational arithmetic (kelvaro/exact.h): at an
// exact midpoint, within some 2^-95 of one, and for a temperature within
// about 1e-13 °C of 0 where R0 plus the leads is no double-double exactly
// (a few resistances next to R0). r2t finds a candidate by Newton's method
// and certifies it the same way: the curve rises, so the temperature lies
// between the midpoints around the candidate exactly where the resistance
// given lies between the curve's resistances there.
//
// Only doubles: no x87 and no long double, so the results are the same on
// every processor. The arithmetic needs rounding to nearest and no flush
// of subnormals, which the library sets for its calls.
#pragma once

#include "kelvaro/cli/convert.h"
#include "kelvaro/exact.h"

// On x86 built without FMA, the fast path is compiled a second time for
// processors with it, and each curve picks the one its processor runs.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(__FMA__)
#define KELVARO_FMA_DISPATCH 1
#else
#define KELVARO_FMA_DISPATCH 0
#endif

namespace kelvaro::cli {

// A double-double: hi + lo with |lo| at most half a unit of hi.
struct TDd {
    double hi = 0.0;
    double lo = 0.0;
};

// A curve with its leads and unit, made once per sensor.
class TRoundedCurve {
public:
    // Throws std::bad_alloc. The curve must rise over the conversion's
    // range (as a settled sensor's does). fusedMultiplyAdd false keeps to
    // the path without fused multiply-adds where the processor has them
    // (for the tests of that path).
    TRoundedCurve(const TExactCurve &curve, const TRational &lead, TUnit unit,
                  bool fusedMultiplyAdd = true);

    // The resistance (ohms, leads included) at t in the unit, correctly
    // rounded. For t whose temperature in °C lies in the conversion's range
    // (the caller checks). Throws std::bad_alloc only on the exact path.
    //   Resistance(25) == 109.73465625 (IEC 60751, R0 100: exact there)
    double Resistance(double t) const;

    // The temperature in the unit at resistance r (ohms, leads included),
    // correctly rounded; +0.0 where it is exactly 0. For r whose
    // temperature lies in or within rounding errors of the conversion's
    // range (the caller checks). Throws std::bad_alloc only on the exact
    // path.
    //   Temperature(100) == +0.0, Temperature(36.984513840575055) ==
    //   -156.55951713579333 (IEC 60751, R0 100)
    double Temperature(double r) const;

    // The same values by the exact arithmetic alone, searched from start
    // (a double near them): the reference the fast path is tested against.
    double ExactResistance(double t, double start) const;
    double ExactTemperature(double r, double start) const;

private:
    // The value and error bound of (R0 + leads − r) + R0·c·Q(c), the curve's
    // resistance at c (°C) less r, for c within cError of the exact c.
    struct TBounded {
        TDd value;
        double error;
    };
    template <bool kFma, typename TCelsius>
    TBounded ResistanceLess(TCelsius c, double cMagnitude, double r) const noexcept;
    // The unit's value m in °C, and a bound of the magnitudes it came from.
    template <bool kFma> TDd Celsius(TDd m, double &magnitude) const noexcept;
    // Resistance and Temperature with or without fused multiply-adds.
    template <bool kFma> double ResistanceWith(double t) const;
    template <bool kFma> double TemperatureWith(double r) const;
#if KELVARO_FMA_DISPATCH
    static double ResistanceFma(const TRoundedCurve &curve, double t);
    static double TemperatureFma(const TRoundedCurve &curve, double r);
#endif
    // The temperature (°C) at r by Newton's method in doubles.
    double Estimate(double r) const noexcept;
    // The double nearest the temperature in the unit, where the bound of g
    // (the resistance at t0 less r) and of the curve's slope near t0 decide
    // it; NaN where they do not.
    template <bool kFma> double Enclosed(double t0, const TBounded &g) const noexcept;

    TExactCurve exact_;
    TRational lead_;
    TUnit unit_;
    // The decimals as double-doubles; sum_ is R0 + leads, sumError_ a
    // bound of its difference from the exact sum (0 where it is exact).
    // The others are within 2^-103 of their decimals.
    TDd r0_, a_, b_, c_, sum_;
    TDd ra_, rb_, rc_; // R0·A, R0·B, R0·C
    double sumError_ = 0.0;
    TDd kelvin_;             // 273.15
    TDd fromF_;              // 5/9
    TDd toF_;                // 9/5
    bool exactOnly_ = false; // a constant's double-double too far off: all exactly
    bool fma_ = false;       // the processor has fused multiply-adds
};

} // namespace kelvaro::cli
