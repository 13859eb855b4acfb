// e^x and ln x of the software extended format, correctly rounded (to
// nearest, ties to even; subnormal results rounded once at their own
// precision) on integers alone, so that every processor and WebAssembly
// compute them with the same code and no library beyond the C++ one.
//
// Ziv's method: the function is evaluated in fixed point with P fraction
// bits (P = 128 first) with a proven bound E on the error; when the two ends
// of [V - E, V + E] round to the same extended value, so does the true value
// (rounding is monotonic), and that is the result. Otherwise P doubles. Apart
// from e^0 = 1 and ln 1 = 0 (handled first) both functions are transcendental
// at every other representable point, so a finite P always decides; the
// hardest inputs of a 64-bit significand need about 150 bits, the first step
// decides all but about one input in 2^30.
#include "soft_exp_log.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace kelvaro {

namespace {

using soft::Kind;
using soft::Parts;

// A non-negative fixed-point number: limbs of 32 bits, least significant
// first; `fraction` limbs below the binary point, one above it (every value
// here is below 2^32). All numbers of one evaluation have the same size.
// Every operation truncates: its error is below one unit of the last place.
// The limbs live in the object (no allocation: an evaluation makes a few
// hundred numbers).
class TFixed {
public:
    // The most fraction limbs: 2048 bits.
    static constexpr int kMaxFraction = 64;

    explicit TFixed(int fraction) : size_(static_cast<std::size_t>(fraction) + 1) {}

    static TFixed Whole(int fraction, std::uint32_t value) {
        TFixed x(fraction);
        x.limbs_[x.size_ - 1] = value;
        return x;
    }
    // significand * 2^power, truncated.
    static TFixed FromBits(int fraction, std::uint64_t significand, int power) {
        TFixed x(fraction);
        const int shift = power + 32 * fraction; // where bit 0 of the significand goes
        for (int bit = 0; bit < 64; ++bit) {
            const int at = shift + bit;
            if (((significand >> bit) & 1) != 0 && at >= 0 && at < 32 * x.Size()) {
                x.limbs_[static_cast<std::size_t>(at / 32)] |= std::uint32_t{1} << (at % 32);
            }
        }
        return x;
    }
    // This number at `fraction` limbs (fewer: truncated).
    TFixed Narrowed(int fraction) const {
        TFixed x(fraction);
        const std::size_t drop = size_ - x.size_;
        for (std::size_t i = 0; i < x.size_; ++i) {
            x.limbs_[i] = limbs_[i + drop];
        }
        return x;
    }

    int Fraction() const { return Size() - 1; }
    bool IsZero() const {
        for (std::size_t i = 0; i < size_; ++i) {
            if (limbs_[i] != 0) {
                return false;
            }
        }
        return true;
    }

    friend bool operator<(const TFixed &a, const TFixed &b) {
        for (std::size_t i = a.size_; i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) {
                return a.limbs_[i] < b.limbs_[i];
            }
        }
        return false;
    }
    friend TFixed operator+(TFixed a, const TFixed &b) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < a.size_; ++i) {
            carry += std::uint64_t{a.limbs_[i]} + b.limbs_[i];
            a.limbs_[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        return a;
    }
    // a - b for b <= a.
    friend TFixed operator-(TFixed a, const TFixed &b) {
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < a.size_; ++i) {
            const std::uint64_t subtrahend = std::uint64_t{b.limbs_[i]} + borrow;
            borrow = a.limbs_[i] < subtrahend ? 1 : 0;
            a.limbs_[i] = static_cast<std::uint32_t>(a.limbs_[i] - subtrahend);
        }
        return a;
    }
    friend TFixed operator*(const TFixed &a, const TFixed &b) {
        const std::size_t n = a.size_;
        std::array<std::uint32_t, 2 * (kMaxFraction + 1)> product{};
        for (std::size_t i = 0; i < n; ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < n; ++j) {
                carry += product[i + j] + std::uint64_t{a.limbs_[i]} * b.limbs_[j];
                product[i + j] = static_cast<std::uint32_t>(carry);
                carry >>= 32;
            }
            product[i + n] = static_cast<std::uint32_t>(carry);
        }
        TFixed x(a.Fraction());
        for (std::size_t i = 0; i < n; ++i) {
            x.limbs_[i] = product[i + n - 1];
        }
        return x;
    }
    friend TFixed operator*(TFixed a, std::uint32_t m) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < a.size_; ++i) {
            carry += std::uint64_t{a.limbs_[i]} * m;
            a.limbs_[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        return a;
    }
    friend TFixed operator/(TFixed a, std::uint32_t d) {
        std::uint64_t rest = 0;
        for (std::size_t i = a.size_; i-- > 0;) {
            rest = (rest << 32) | a.limbs_[i];
            a.limbs_[i] = static_cast<std::uint32_t>(rest / d);
            rest %= d;
        }
        return a;
    }
    // a / b for b > 0, the quotient below 2^32: long division bit by bit.
    friend TFixed operator/(const TFixed &a, const TFixed &b) {
        const int bits = 32 * a.Size();
        TFixed quotient(a.Fraction());
        TFixed rest(a.Fraction());
        // The dividend is a * 2^(32 * fraction): a's bits, then zeros.
        for (int bit = bits + 32 * a.Fraction(); bit-- > 0;) {
            rest.ShiftLeftOne(bit >= 32 * a.Fraction() && a.Bit(bit - 32 * a.Fraction()));
            const bool fits = !(rest < b);
            if (fits) {
                rest = rest - b;
            }
            if (bit < bits && fits) {
                quotient.limbs_[static_cast<std::size_t>(bit / 32)] |= std::uint32_t{1}
                                                                       << (bit % 32);
            }
        }
        return quotient;
    }
    TFixed Half() const { return *this / 2; }

    // The value as significand bits for SoftExtended::Round: the exponent of
    // the top bit (the value in [2^exponent, 2^(exponent + 1))), 64 bits
    // from it, the next 64 and whether any lower bit is set. Not for zero.
    void Bits(int &exponent, std::uint64_t &high, std::uint64_t &low, bool &sticky) const {
        int top = 32 * Size() - 1;
        while (!Bit(top)) {
            --top;
        }
        exponent = top - 32 * Fraction();
        high = 0;
        low = 0;
        for (int i = 0; i < 128; ++i) {
            const bool set = top - i >= 0 && Bit(top - i);
            if (i < 64) {
                high = (high << 1) | (set ? 1 : 0);
            } else {
                low = (low << 1) | (set ? 1 : 0);
            }
        }
        sticky = false;
        for (int bit = top - 128; bit >= 0 && !sticky; --bit) {
            sticky = Bit(bit);
        }
    }

private:
    int Size() const { return static_cast<int>(size_); }
    bool Bit(int bit) const {
        return ((limbs_[static_cast<std::size_t>(bit / 32)] >> (bit % 32)) & 1) != 0;
    }
    void ShiftLeftOne(bool in) {
        std::uint32_t carry = in ? 1 : 0;
        for (std::size_t i = 0; i < size_; ++i) {
            const std::uint32_t out = limbs_[i] >> 31;
            limbs_[i] = (limbs_[i] << 1) | carry;
            carry = out;
        }
    }

    std::size_t size_;
    std::array<std::uint32_t, kMaxFraction + 1> limbs_{};
};

// The precisions tried, in limbs of 32 fraction bits: 128 bits first.
constexpr int kFirstFraction = 4;
constexpr int kLastFraction = TFixed::kMaxFraction;

// ln 2 = 2 atanh(1/3) = 2 * sum 1 / ((2k + 1) 3^(2k + 1)), once at the last
// precision (about 650 terms, each error below 2 units: far below 2^-2000);
// a narrower copy is truncated, one unit more.
const TFixed &Ln2() {
    static const TFixed ln2 = [] {
        TFixed sum(kLastFraction);
        TFixed power = TFixed::Whole(kLastFraction, 1) / 3;
        for (std::uint32_t k = 1; !power.IsZero(); k += 2) {
            sum = sum + power / k;
            power = power / 9;
        }
        return sum * 2;
    }();
    return ln2;
}

// The extended value nearest to sign * (v ± error) * 2^scale when both ends
// round to the same, otherwise false.
bool RoundsAlike(bool negative, const TFixed &v, const TFixed &error, int scale,
                 SoftExtended &result) {
    if (!(error < v)) {
        return false;
    }
    SoftExtended ends[2];
    const TFixed lower = v - error;
    const TFixed upper = v + error;
    for (int i = 0; i < 2; ++i) {
        int exponent = 0;
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        bool sticky = false;
        (i == 0 ? lower : upper).Bits(exponent, high, low, sticky);
        ends[i] = SoftExtended::Round(negative, exponent + scale, high, low, sticky);
    }
    if (ends[0].Significand() != ends[1].Significand() ||
        ends[0].SignAndExponent() != ends[1].SignAndExponent()) {
        return false;
    }
    result = ends[0];
    return true;
}

// The error bound of every evaluation below: 2^32 units of the last place.
// The largest share is |k| * (ln 2's error) with |k| < 2^15 and ln 2's error
// of a few units; the series add a few units per term, fewer than 2^12 terms.
TFixed ErrorBound(int fraction) {
    return TFixed::FromBits(fraction, 1, 32 - 32 * fraction);
}

// e^x for finite |x| < 2^14 at `fraction` limbs: x = k ln 2 + r with
// 0 <= r < ln 2, e^r by its Taylor series, 2^k by the exponent.
bool TryExp(const Parts &x, int fraction, SoftExtended &result) {
    const TFixed ln2 = Ln2().Narrowed(fraction);
    const TFixed magnitude = TFixed::FromBits(fraction, x.significand, x.exponent - 63);
    const double estimate =
        std::ldexp(static_cast<double>(x.significand), x.exponent - 63) / 0.6931471805599453;
    // |x| = j ln 2 + (-)r: for x >= 0 the largest j with j ln 2 <= x, for
    // x < 0 the smallest with j ln 2 >= |x|.
    auto j = static_cast<std::uint32_t>(x.negative ? std::ceil(estimate) : std::floor(estimate));
    TFixed multiple = ln2 * j;
    if (!x.negative) {
        while (magnitude < multiple) {
            --j;
            multiple = multiple - ln2;
        }
        while (!(magnitude < multiple + ln2)) {
            ++j;
            multiple = multiple + ln2;
        }
    } else {
        while (multiple < magnitude) {
            ++j;
            multiple = multiple + ln2;
        }
        while (j > 0 && !((multiple - ln2) < magnitude)) {
            --j;
            multiple = multiple - ln2;
        }
    }
    const TFixed r = x.negative ? multiple - magnitude : magnitude - multiple;
    TFixed sum = TFixed::Whole(fraction, 1);
    TFixed term = sum;
    for (std::uint32_t n = 1; !term.IsZero(); ++n) {
        term = term * r / n;
        sum = sum + term;
    }
    const int k = x.negative ? -static_cast<int>(j) : static_cast<int>(j);
    return RoundsAlike(false, sum, ErrorBound(fraction), k, result);
}

// ln x for finite x > 0 at `fraction` limbs: x = m * 2^e with
// 1/sqrt 2 < m < sqrt 2, ln m = 2 atanh((m - 1) / (m + 1)) by its series.
bool TryLog(const Parts &x, int fraction, SoftExtended &result) {
    constexpr std::uint64_t kSqrt2 = 0xB504F333F9DE6484; // sqrt 2 * 2^63, rounded up
    const bool halve = x.significand > kSqrt2;
    const int e = x.exponent + (halve ? 1 : 0);
    const TFixed m = TFixed::FromBits(fraction, x.significand, halve ? -64 : -63); // exact
    const TFixed one = TFixed::Whole(fraction, 1);
    const bool below = m < one;
    const TFixed u = (below ? one - m : m - one) / (m + one);
    const TFixed u2 = u * u;
    TFixed atanh(fraction);
    TFixed power = u;
    for (std::uint32_t k = 1; !power.IsZero(); k += 2) {
        atanh = atanh + power / k;
        power = power * u2;
    }
    const TFixed lnM = atanh * 2;
    const TFixed ln2e = Ln2().Narrowed(fraction) * static_cast<std::uint32_t>(e < 0 ? -e : e);
    // ln x = ±|e| ln 2 ± |ln m|, as a sign and a magnitude.
    bool negative = below;
    TFixed magnitude = lnM;
    if (e != 0) {
        if ((e < 0) == below) {
            negative = e < 0;
            magnitude = ln2e + lnM;
        } else if (lnM < ln2e) {
            negative = e < 0;
            magnitude = ln2e - lnM;
        } else {
            magnitude = lnM - ln2e;
        }
    }
    return RoundsAlike(negative, magnitude, ErrorBound(fraction), 0, result);
}

SoftExtended Evaluate(bool (*attempt)(const Parts &, int, SoftExtended &), const Parts &x) {
    SoftExtended result;
    for (int fraction = kFirstFraction; fraction <= kLastFraction; fraction *= 2) {
        if (attempt(x, fraction, result)) {
            return result;
        }
    }
    return result; // not reached: 2048 bits decide every extended argument
}

} // namespace

namespace soft {

SoftExtended CorrectlyRoundedExp(const Parts &x) {
    // e^16384 is beyond the largest value, e^-16384 below half the smallest.
    if (x.exponent >= 14) {
        return x.negative ? SoftExtended{0} : SoftExtended::Infinity();
    }
    return Evaluate(&TryExp, x);
}

SoftExtended CorrectlyRoundedLog(const Parts &x) {
    if (x.exponent == 0 && x.significand == kIntegerBit) {
        return 0;
    }
    return Evaluate(&TryLog, x);
}

} // namespace soft

} // namespace kelvaro
