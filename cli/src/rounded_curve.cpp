#include "kelvaro/cli/rounded_curve.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>

// The error bound. Every double-double operation below is one of Joldes,
// Muller and Popescu's ("Tight and rigorous error bounds for basic building
// blocks of double-word arithmetic", ACM TOMS 44, 2017): each result is
// the exact result of the operation on its computed operands times
// (1 + d) with |d| <= 7u² < 2^-103 (u = 2^-53: AccurateDWPlusDW 3u²,
// DWPlusFP 2u², DWTimesFP1 1.5u² + 4u³, DWTimesDW1 7u²). Every constant is
// within 2^-103 of its decimal, relatively (checked when it is made), and
// so counts as one more such operation; R0 + leads may be off by more,
// which sumError_ bounds and the bound adds as it is. The input double is
// exact. So the computed value is the exact expression with each of its
// terms multiplied by at most k factors (1 + d), k the most operations on
// a path from a leaf to the result: at most 11 (R0·C, a product of two
// constants that counts three, its product with c − 100 and with c³, three
// sums; on c's way c², c³ and the products and sums after, and for a unit
// other than °C two more on the way to °C). Hence the error is at most
// γ_k·T ≤ 11·2^-103·(1 + 2^-90)·T < 2^-99.4·T, where T is the same
// expression with every leaf and constant replaced by its magnitude and
// every difference by a sum (the "magnitude" below), except that R0 +
// leads less r counts as one leaf of its own magnitude: the sum of two
// double-doubles is relatively accurate however much cancels. The code
// takes 2^-96·T, and doubles that again where it compares, which covers
// the rounding of T's own evaluation in doubles many times over. A product
// that underflows loses its error term (at most 2^-1074, times at most
// 2^32 on its way up): 2^-900·(R0 + 1) covers that. Where c itself is so
// near 0 that its sign is in doubt, the branch of the equation is, and
// the bound is infinite (the exact path decides).

// The fast path's pieces are inlined into each of its two compilations.
#define KELVARO_INLINE __attribute__((always_inline)) inline

namespace kelvaro::cli {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Where the compiler may use fused multiply-adds everywhere (arm64, or x86
// built for FMA), the one kind of arithmetic; on other x86 processors the
// fast path exists twice and each sensor picks the one its processor runs.
#ifdef FP_FAST_FMA
constexpr bool kFastFma = true;
#else
constexpr bool kFastFma = false;
#endif

// Error-free transformations: the rounded result and its exact error.
KELVARO_INLINE TDd TwoSum(double a, double b) noexcept {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// For |a| >= |b| (or a == 0).
KELVARO_INLINE TDd FastTwoSum(double a, double b) noexcept {
    const double s = a + b;
    return {s, b - (s - a)};
}

// With kFma the processor's fused multiply-add gives the error (in a
// function compiled for it, see TRoundedCurve::Resistance); else Dekker's
// product, from a and b split into halves of 26 bits.
template <bool kFma> KELVARO_INLINE TDd TwoProduct(double a, double b) noexcept {
    const double p = a * b;
    if constexpr (kFma) {
        return {p, __builtin_fma(a, b, -p)};
    } else {
        constexpr double kSplit = 134217729.0; // 2^27 + 1
        const double ca = kSplit * a;
        const double ah = ca - (ca - a);
        const double al = a - ah;
        const double cb = kSplit * b;
        const double bh = cb - (cb - b);
        const double bl = b - bh;
        return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
    }
}

// AccurateDWPlusDW.
KELVARO_INLINE TDd Add(TDd x, TDd y) noexcept {
    const TDd s = TwoSum(x.hi, y.hi);
    const TDd t = TwoSum(x.lo, y.lo);
    const TDd v = FastTwoSum(s.hi, s.lo + t.hi);
    return FastTwoSum(v.hi, t.lo + v.lo);
}

// DWPlusFP.
KELVARO_INLINE TDd Add(TDd x, double y) noexcept {
    const TDd s = TwoSum(x.hi, y);
    return FastTwoSum(s.hi, x.lo + s.lo);
}

// DWTimesDW1.
template <bool kFma = kFastFma> KELVARO_INLINE TDd Multiply(TDd x, TDd y) noexcept {
    const TDd c = TwoProduct<kFma>(x.hi, y.hi);
    return FastTwoSum(c.hi, c.lo + (x.hi * y.lo + x.lo * y.hi));
}

// DWTimesFP1.
template <bool kFma = kFastFma> KELVARO_INLINE TDd Multiply(TDd x, double y) noexcept {
    const TDd c = TwoProduct<kFma>(x.hi, y);
    const TDd t = FastTwoSum(c.hi, x.lo * y);
    return FastTwoSum(t.hi, t.lo + c.lo);
}

// TwoSum, for a double c in ResistanceLess.
KELVARO_INLINE TDd Add(double x, double y) noexcept {
    return TwoSum(x, y);
}

template <bool kFma = kFastFma> KELVARO_INLINE TDd Multiply(double x, double y) noexcept {
    return TwoProduct<kFma>(x, y);
}

KELVARO_INLINE double Hi(TDd x) noexcept {
    return x.hi;
}

KELVARO_INLINE double Hi(double x) noexcept {
    return x;
}

KELVARO_INLINE TDd Negated(TDd x) noexcept {
    return {-x.hi, -x.lo};
}

// An approximation of x / y (relative error about 2^-100), for the
// constants only.
TDd Divide(TDd x, TDd y) noexcept {
    const double q1 = x.hi / y.hi;
    const TDd rest = Add(x, Negated(Multiply(y, q1)));
    return FastTwoSum(q1, rest.hi / y.hi);
}

// Doubles as integers in their order; -0.0 and +0.0 are both 0.
std::int64_t KeyOf(double x) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto magnitude = static_cast<std::int64_t>(bits & 0x7FFFFFFFFFFFFFFFU);
    return (bits >> 63) != 0 ? -magnitude : magnitude;
}

double ValueOf(std::int64_t key) noexcept {
    const std::uint64_t bits = key >= 0
                                   ? static_cast<std::uint64_t>(key)
                                   : (std::uint64_t{1} << 63) | static_cast<std::uint64_t>(-key);
    return std::bit_cast<double>(bits);
}

bool IsEven(double x) noexcept {
    return (std::bit_cast<std::uint64_t>(x) & 1U) == 0;
}

TBigInt PowerOfTwo(int n) {
    TBigInt result(1);
    TBigInt base(std::int64_t{1} << 62);
    for (int i = 0; i < n / 62; ++i) {
        result = result * base;
    }
    return result * TBigInt(std::int64_t{1} << (n % 62));
}

// The double's value exactly.
TRational ExactOf(double x) {
    if (x == 0) {
        return TRational(0);
    }
    int exponent = 0;
    const double fraction = std::frexp(x, &exponent);
    const auto significand = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    if (exponent >= 0) {
        return TRational(TBigInt(significand) * PowerOfTwo(exponent));
    }
    return TRational(TBigInt(significand), PowerOfTwo(-exponent));
}

// An integer as a double-double, from its decimal digits nine at a time.
TDd DdOf(const TBigInt &n) {
    const std::string digits = n.MagnitudeDigits();
    TDd x;
    std::size_t begin = 0;
    std::size_t length = digits.size() % 9 == 0 ? 9 : digits.size() % 9;
    while (begin < digits.size()) {
        double chunk = 0;
        double scale = 1;
        for (std::size_t i = begin; i < begin + length; ++i) {
            chunk = chunk * 10 + (digits[i] - '0');
            scale *= 10;
        }
        x = Add(Multiply(x, scale), chunk);
        begin += length;
        length = 9;
    }
    return n.Sign() < 0 ? Negated(x) : x;
}

TDd ApproximationOf(const TRational &q) {
    return Divide(DdOf(q.num), DdOf(q.den));
}

// The double-double nearest q (to within a unit of its lo), and a bound of
// its distance from q: 0 where it is q exactly.
TDd DdOf(const TRational &q, double &error) {
    TDd x = ApproximationOf(q);
    if (!std::isfinite(x.hi) || !std::isfinite(x.lo)) {
        error = kInfinity;
        return x;
    }
    const TRational rest = q - ExactOf(x.hi) - ExactOf(x.lo);
    if (rest.Sign() == 0) {
        error = 0;
        return x;
    }
    // The rest (some 2^-100 of q) to within 2^-52 of it, and the rounding
    // of the new lo, half a unit of it, under 2^-105 of q.
    const double correction = ApproximationOf(rest).hi;
    x = FastTwoSum(x.hi, x.lo + correction);
    error = 0x1p-52 * std::abs(correction) + 0x1p-104 * std::abs(x.hi);
    if (!std::isfinite(error)) {
        error = kInfinity;
    }
    return x;
}

// The double nearest the exact value v that order describes: order(x) is
// the sign of v − x for an exact x. start: a double near v. Steps out
// from it by doubling steps, bisects down to two neighbours, and compares
// v with the midpoint between them.
template <typename Order> double NearestDouble(double start, const Order &order) {
    constexpr std::int64_t kLargest = 0x7FEFFFFFFFFFFFFF; // the largest finite double
    const auto at = [&](std::int64_t key) { return order(ExactOf(ValueOf(key))); };
    std::int64_t key = std::isfinite(start) ? KeyOf(start) : 0;
    int o = at(key);
    if (o == 0) {
        return ValueOf(key);
    }
    std::int64_t low = key;
    std::int64_t high = key;
    for (std::int64_t step = 1;; step *= 2) {
        // The keys left on that side, in unsigned arithmetic (up to twice
        // kLargest), so that no sum overflows.
        const auto k = static_cast<std::uint64_t>(key);
        const auto most = static_cast<std::uint64_t>(kLargest);
        const std::uint64_t room = o > 0 ? most - k : k + most;
        const std::int64_t next = static_cast<std::uint64_t>(step) > room
                                      ? (o > 0 ? kLargest : -kLargest)
                                  : o > 0 ? key + step
                                          : key - step;
        const int there = at(next);
        if (there == 0) {
            return ValueOf(next);
        }
        if ((there > 0) != (o > 0) || next == kLargest || next == -kLargest) {
            (o > 0 ? high : low) = next;
            break;
        }
        (o > 0 ? low : high) = next;
    }
    while (low + 1 < high) { // keys of both signs: no difference that overflows
        const std::int64_t middle = std::midpoint(low, high);
        const int there = at(middle);
        if (there == 0) {
            return ValueOf(middle);
        }
        (there > 0 ? low : high) = middle;
    }
    // v lies strictly between the two.
    const double below = ValueOf(low);
    const double above = ValueOf(high);
    const int half = order((ExactOf(below) + ExactOf(above)) * TRational(1, 2));
    const double nearest = half > 0 ? above : half < 0 ? below : IsEven(below) ? below : above;
    // A negative value too small for any double rounds to -0.0.
    return nearest == 0 && high == 0 ? -0.0 : nearest;
}

// The distances from d to the midpoints below and above it, for a finite
// d with |d| >= 2^-960 (its neighbours' gaps are normal doubles then).
KELVARO_INLINE void HalfGaps(double d, double &below, double &above) noexcept {
    constexpr std::uint64_t kSignificand = (std::uint64_t{1} << 52) - 1;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(d) & 0x7FFFFFFFFFFFFFFFU;
    const std::uint64_t exponent = bits >> 52;
    const double half = std::bit_cast<double>((exponent - 53) << 52); // half a unit
    // Below a power of two the gap toward 0 is half as wide.
    const double towardZero = (bits & kSignificand) == 0 ? half / 2 : half;
    below = d > 0 ? towardZero : half;
    above = d > 0 ? half : towardZero;
}

// Whether the interval v ± error lies between the midpoints around v.hi,
// so that v.hi is the nearest double to every value in it.
KELVARO_INLINE bool Decided(TDd v, double error) noexcept {
    if (!(std::abs(v.hi) >= 0x1p-960 && std::abs(v.hi) < kInfinity)) {
        return false;
    }
    double below = 0;
    double above = 0;
    HalfGaps(v.hi, below, above);
    const double e = 2 * error;
    return v.lo >= 0 ? v.lo + e < above * (1 - 0x1p-50) : -v.lo + e < below * (1 - 0x1p-50);
}

// The midpoint between the neighbours x and y as a double-double: its hi
// the even one, which rounding to nearest gives for it. x not subnormal.
TDd Midpoint(double x, double y) noexcept {
    const double even = IsEven(x) ? x : y;
    const double odd = IsEven(x) ? y : x;
    return {even, (odd - even) * 0.5};
}

} // namespace

TRoundedCurve::TRoundedCurve(const TExactCurve &curve, const TRational &lead, TUnit unit,
                             [[maybe_unused]] bool fusedMultiplyAdd)
    : exact_(curve), lead_(lead), unit_(unit) {
    const auto make = [&](const TRational &q) {
        double error = 0;
        const TDd x = DdOf(q, error);
        exactOnly_ = exactOnly_ || !(error <= 0x1p-103 * std::abs(x.hi));
        return x;
    };
    // The constants no sensor changes, made once.
    struct TCommon {
        TExactCurve iec;
        TDd a, b, c, kelvin, fromF, toF;
        bool exact = true;
    };
    static const TCommon common = [] {
        TCommon made;
        const auto dd = [&](const TRational &q) {
            double error = 0;
            const TDd x = DdOf(q, error);
            made.exact = made.exact && error <= 0x1p-103 * std::abs(x.hi);
            return x;
        };
        made.a = dd(made.iec.a);
        made.b = dd(made.iec.b);
        made.c = dd(made.iec.c);
        made.kelvin = dd(TRational(27315, 100));
        made.fromF = dd(TRational(5, 9));
        made.toF = dd(TRational(9, 5));
        return made;
    }();
    exactOnly_ = !common.exact;
    if (Compare(curve.a, common.iec.a) == 0 && Compare(curve.b, common.iec.b) == 0 &&
        Compare(curve.c, common.iec.c) == 0) {
        a_ = common.a;
        b_ = common.b;
        c_ = common.c;
    } else {
        a_ = make(curve.a);
        b_ = make(curve.b);
        c_ = make(curve.c);
    }
    kelvin_ = common.kelvin;
    fromF_ = common.fromF;
    toF_ = common.toF;
    r0_ = make(curve.r0);
    // Products of two constants: three operations of the bound each.
    ra_ = Multiply(r0_, a_);
    rb_ = Multiply(r0_, b_);
    rc_ = Multiply(r0_, c_);
    sum_ = DdOf(curve.r0 + lead, sumError_);
#if KELVARO_FMA_DISPATCH
    __builtin_cpu_init();
    fma_ = fusedMultiplyAdd && __builtin_cpu_supports("fma");
#endif
    exactOnly_ = exactOnly_ || !(sumError_ < kInfinity);
}

template <bool kFma>
KELVARO_INLINE TDd TRoundedCurve::Celsius(TDd m, double &magnitude) const noexcept {
    magnitude = std::abs(m.hi) + std::abs(m.lo);
    switch (unit_) {
    case TUnit::Kelvin:
        magnitude += 273.15;
        return Add(m, Negated(kelvin_));
    case TUnit::Fahrenheit:
        magnitude = (magnitude + 32) * 0.5556;
        return Multiply<kFma>(Add(m, -32.0), fromF_);
    case TUnit::Celsius:
        break;
    }
    return m;
}

// c is a double-double, or a double where it is one (t2r in °C, r2t's
// estimate): the products with it are then the cheaper DWTimesFP1.
template <bool kFma, typename TCelsius>
KELVARO_INLINE TRoundedCurve::TBounded TRoundedCurve::ResistanceLess(TCelsius c, double cMagnitude,
                                                                     double r) const noexcept {
    const double sign = Hi(c);
    // R0·(ratio − 1) = RA·c + RB·c², and below 0 °C + RC·(c − 100)·c³, in
    // the order that keeps the chains of dependent operations short.
    const TDd c2 = Multiply<kFma>(c, c);
    TDd higher = Multiply<kFma>(rb_, c2);
    double qMagnitude = std::abs(a_.hi) + cMagnitude * std::abs(b_.hi);
    if (sign < 0) {
        higher =
            Add(higher, Multiply<kFma>(Multiply<kFma>(rc_, Add(c, -100.0)), Multiply<kFma>(c2, c)));
        qMagnitude += std::abs(c_.hi) * (cMagnitude + 100) * cMagnitude * cMagnitude;
    }
    const TDd rest = r == 0 ? sum_ : Add(sum_, -r);
    const TDd value = Add(rest, Add(Multiply<kFma>(ra_, c), higher));
    const double r0 = std::abs(r0_.hi);
    double error = 0x1p-96 * (std::abs(rest.hi) + r0 * cMagnitude * qMagnitude) +
                   sumError_ * (1 + 0x1p-50) + 0x1p-900 * (r0 + 1);
    if (sign != 0 && std::abs(sign) <= 0x1p-90 * cMagnitude) {
        error = kInfinity; // the branch is in doubt
    }
    return {value, error};
}

template <bool kFma> KELVARO_INLINE double TRoundedCurve::ResistanceWith(double t) const {
    double magnitude = 0;
    const TBounded r =
        unit_ == TUnit::Celsius
            ? ResistanceLess<kFma>(t, std::abs(t), 0.0)
            : ResistanceLess<kFma>(Celsius<kFma>({t, 0.0}, magnitude), magnitude, 0.0);
    if (!exactOnly_ && Decided(r.value, r.error)) {
        return r.value.hi;
    }
    return ExactResistance(t, r.value.hi);
}

KELVARO_INLINE double TRoundedCurve::Estimate(double r) const noexcept {
    // Newton's method in doubles on ratio − 1 = y from the root of the
    // quadratic part (written without its cancellation).
    const double a = a_.hi;
    const double b = b_.hi;
    const double c = c_.hi;
    const double y = (r - sum_.hi) / r0_.hi;
    double t = 2 * y / (a + std::sqrt(std::max(a * a + 4 * b * y, 0.0)));
    for (int step = 0; step < 12; ++step) {
        double q = a + b * t;
        double slope = a + 2 * b * t;
        if (t < 0) {
            q = a + (b + c * (t - 100) * t) * t;
            slope += c * (4 * t - 300) * t * t;
        }
        const double change = (t * q - y) / slope;
        t -= change;
        if (!(std::abs(change) > 0x1p-52 * std::abs(t))) {
            break;
        }
    }
    return t;
}

template <bool kFma>
KELVARO_INLINE double TRoundedCurve::Enclosed(double t0, const TBounded &g) const noexcept {
    // On an interval J = t0 ± w around the estimate, the curve's slope lies
    // between sLow > 0 and sHigh: its value at t0 computed in doubles
    // (within 2^-48 of the magnitudes of its terms: some ten roundings and
    // the constants' his, each within 2^-53) and the most its second
    // derivative R0·(2B + C·(12t² − 600t)) can move it over J. Where g at
    // t0 (the resistance less r, within e of G) is smaller than sLow·w, the
    // temperature lies in J, and by the mean value theorem at t0 − g/s for
    // a slope s in [sLow, sHigh].
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const double a = std::abs(a_.hi);
    const double b = std::abs(b_.hi);
    const double c = std::abs(c_.hi);
    const double r0 = r0_.hi;
    const double at = std::abs(t0);
    double slope = a_.hi + 2 * b_.hi * t0;
    double slopeMagnitude = a + 2 * b * at;
    if (t0 < 0) {
        slope += c_.hi * (4 * t0 - 300) * t0 * t0;
        slopeMagnitude += c * (4 * at + 300) * at * at;
    }
    slope *= r0;
    const double e = 2 * g.error + std::abs(g.value.lo);
    const double G = g.value.hi;
    const double gMagnitude = std::abs(G) + e;
    if (!(slope > 0) || !(gMagnitude < kInfinity)) {
        return kNone;
    }
    const double w = 2 * gMagnitude / slope + 0x1p-1000;
    const double far = at + w;
    const double spread =
        (0x1p-48 * r0 * slopeMagnitude + r0 * (2 * b + c * (12 * far + 600) * far) * w) *
        (1 + 0x1p-40);
    const double sLow = slope - spread;
    const double sHigh = slope + spread;
    if (!(sLow > 0) || !(sLow * w > gMagnitude * (1 + 0x1p-50))) {
        return kNone;
    }
    // t − t0 between the extremes of −g/s, widened for their roundings.
    const double n1 = -(G - e);
    const double n2 = -(G + e);
    const double q[] = {n1 / sLow, n1 / sHigh, n2 / sLow, n2 / sHigh};
    double low = std::min(std::min(q[0], q[1]), std::min(q[2], q[3]));
    double high = std::max(std::max(q[0], q[1]), std::max(q[2], q[3]));
    // The unit's value at t0 (within unitError), and t − t0 in the unit.
    TDd v{t0, 0.0};
    double unitError = 0;
    if (unit_ == TUnit::Kelvin) {
        v = Add(v, kelvin_);
        unitError = 0x1p-100 * (at + 273.15);
    } else if (unit_ == TUnit::Fahrenheit) {
        v = Add(Multiply<kFma>(v, toF_), 32.0);
        unitError = 0x1p-100 * (1.8 * at + 32);
        low *= 1.8;
        high *= 1.8;
    }
    low -= 0x1p-50 * std::abs(low);
    high += 0x1p-50 * std::abs(high);
    const double d = v.hi + (v.lo + (low + high) / 2);
    if (!(std::abs(d) >= 0x1p-960 && std::abs(d) < kInfinity)) {
        return kNone;
    }
    // The value less d: o, exact, plus v.lo, plus the step; the slack
    // covers the unit's error and the roundings of these few sums.
    const TDd o = TwoSum(v.hi, -d);
    const double base = o.hi + (o.lo + v.lo);
    const double slack = unitError + 0x1p-50 * (std::abs(o.hi) + std::abs(o.lo) + std::abs(v.lo) +
                                                std::abs(low) + std::abs(high));
    double below = 0;
    double above = 0;
    HalfGaps(d, below, above);
    if (base + low - slack > -below && base + high + slack < above) {
        return d;
    }
    return kNone;
}

template <bool kFma> KELVARO_INLINE double TRoundedCurve::TemperatureWith(double r) const {
    const double t0 = Estimate(r);
    if (exactOnly_ || !std::isfinite(t0)) {
        const double start = unit_ == TUnit::Kelvin       ? t0 + 273.15
                             : unit_ == TUnit::Fahrenheit ? t0 * 1.8 + 32
                                                          : t0;
        return ExactTemperature(r, start);
    }
    const TBounded g = ResistanceLess<kFma>(t0, std::abs(t0), r);
    const double d0 = Enclosed<kFma>(t0, g);
    if (d0 == d0) {
        return d0;
    }
    // Else one Newton step in double-double, and the candidate certified at
    // the midpoints around it.
    double slope = a_.hi + 2 * b_.hi * t0;
    if (t0 < 0) {
        slope += c_.hi * (4 * t0 - 300) * t0 * t0;
    }
    const TDd celsius = TwoSum(t0, -g.value.hi / (slope * r0_.hi));
    const TDd inUnit = unit_ == TUnit::Kelvin       ? Add(celsius, kelvin_)
                       : unit_ == TUnit::Fahrenheit ? Add(Multiply<kFma>(celsius, toF_), 32.0)
                                                    : celsius;
    double d = inUnit.hi;
    // The temperature lies between the midpoints around d where the
    // curve's resistance at the lower one lies below r and at the upper
    // one above it; a candidate one off moves to its neighbour.
    for (int tries = 0; tries < 3 && std::abs(d) >= 0x1p-1000 && std::abs(d) < kInfinity; ++tries) {
        const double down = std::nextafter(d, -kInfinity);
        const double up = std::nextafter(d, kInfinity);
        double lowMagnitude = 0;
        double highMagnitude = 0;
        const TDd lowCelsius = Celsius<kFma>(Midpoint(down, d), lowMagnitude);
        const TDd highCelsius = Celsius<kFma>(Midpoint(d, up), highMagnitude);
        const TBounded low = ResistanceLess<kFma>(lowCelsius, lowMagnitude, r);
        const TBounded high = ResistanceLess<kFma>(highCelsius, highMagnitude, r);
        if (low.value.hi < -2 * low.error && high.value.hi > 2 * high.error) {
            return d;
        }
        if (low.value.hi > 2 * low.error) {
            d = down;
        } else if (high.value.hi < -2 * high.error) {
            d = up;
        } else {
            break;
        }
    }
    return ExactTemperature(r, d);
}

double TRoundedCurve::ExactResistance(double t, double start) const {
    const TRational value = exact_.Resistance(ToCelsius(unit_, ExactOf(t))) + lead_;
    return NearestDouble(start, [&](const TRational &x) { return Compare(value, x); });
}

double TRoundedCurve::ExactTemperature(double r, double start) const {
    // The curve rises: the temperature lies above x where r lies above the
    // curve's resistance at x.
    const TRational given = ExactOf(r) - lead_;
    return NearestDouble(start, [&](const TRational &x) {
        return Compare(given, exact_.Resistance(ToCelsius(unit_, x)));
    });
}

// After the definitions above, so that they are inlined into each.
#if KELVARO_FMA_DISPATCH
__attribute__((target("fma"))) double TRoundedCurve::ResistanceFma(const TRoundedCurve &curve,
                                                                   double t) {
    return curve.ResistanceWith<true>(t);
}

__attribute__((target("fma"))) double TRoundedCurve::TemperatureFma(const TRoundedCurve &curve,
                                                                    double r) {
    return curve.TemperatureWith<true>(r);
}
#endif

double TRoundedCurve::Resistance(double t) const {
#if KELVARO_FMA_DISPATCH
    if (fma_) {
        return ResistanceFma(*this, t);
    }
#endif
    return ResistanceWith<kFastFma>(t);
}

double TRoundedCurve::Temperature(double r) const {
#if KELVARO_FMA_DISPATCH
    if (fma_) {
        return TemperatureFma(*this, r);
    }
#endif
    return TemperatureWith<kFastFma>(r);
}

} // namespace kelvaro::cli
