// The x87 extended format computed in software, for processors without an
// x87 (and, on request, on x86 too). Every operation gives, bit for bit, what
// the x87 gives at 64-bit precision with rounding to nearest, ties to even,
// and every exception masked:
// - the format: a 64-bit significand with an explicit integer bit, a 15-bit
//   exponent biased by 16383, a sign; held as two integers, so that the bits
//   are the same on little- and big-endian machines;
// - results below the normal range are denormalised and then rounded once
//   (masked underflow); results beyond it become infinities;
// - an invalid operation (inf - inf, 0 * inf, 0 / 0, inf / inf, the square
//   root of a negative number, an operand in an encoding the x87 refuses:
//   unnormal, pseudo-infinity, pseudo-NaN) gives the default NaN, negative
//   with the significand 0xC000000000000000; a NaN operand is passed on
//   quietened;
// - a pseudo-denormal operand is read as the value it encodes.
// The arithmetic works on 64-bit integers only (no 128-bit integer type, so
// that 32-bit processors build the same code) and touches no floating-point
// state.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>

#include "kelvaro/wide_integer.h"

namespace kelvaro {

class SoftExtended;

namespace soft {

inline constexpr int kBias = 16383;
inline constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
inline constexpr std::uint16_t kSignBit = 0x8000;
inline constexpr std::uint16_t kExponentMask = 0x7FFF;

// What an encoding holds. Invalid: unnormal, pseudo-infinity, pseudo-NaN.
enum class Kind : std::uint8_t { Zero, Finite, Infinity, NaN, Invalid };

// A value taken apart: significand * 2^(exponent - 63), the significand's
// top bit set for Finite.
struct Parts {
    Kind kind;
    bool negative;
    int exponent;
    std::uint64_t significand;
};

} // namespace soft

class SoftExtended {
public:
    constexpr SoftExtended() noexcept = default;

    // Exact, as the x87's load of a double: subnormal doubles included; a
    // signalling NaN is quietened.
    constexpr SoftExtended(double value) noexcept { // NOLINT: implicit, as for long double
        const auto bits = std::bit_cast<std::uint64_t>(value);
        const bool negative = (bits >> 63) != 0;
        const int biased = static_cast<int>((bits >> 52) & 0x7FF);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        const std::uint16_t sign = negative ? soft::kSignBit : 0;
        if (biased == 0x7FF) {
            significand_ =
                fraction == 0 ? soft::kIntegerBit : soft::kIntegerBit | soft::kQuietBit | (fraction << 11);
            signAndExponent_ = static_cast<std::uint16_t>(sign | soft::kExponentMask);
        } else if (biased == 0) {
            signAndExponent_ = sign;
            if (fraction != 0) {
                const int shift = std::countl_zero(fraction);
                significand_ = fraction << shift;
                signAndExponent_ = static_cast<std::uint16_t>(sign | (soft::kBias - 1011 - shift));
            }
        } else {
            significand_ = soft::kIntegerBit | (fraction << 11);
            signAndExponent_ = static_cast<std::uint16_t>(sign | (biased - 1023 + soft::kBias));
        }
    }

    // Exact for every integer type up to 64 bits.
    template <std::integral T>
    constexpr SoftExtended(T value) noexcept { // NOLINT: implicit, as for long double
        const bool negative = value < 0;
        const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                                 : static_cast<std::uint64_t>(value);
        if (magnitude != 0) {
            const int shift = std::countl_zero(magnitude);
            significand_ = magnitude << shift;
            signAndExponent_ = static_cast<std::uint16_t>((negative ? soft::kSignBit : 0) |
                                                          (soft::kBias + 63 - shift));
        }
    }

    // The value of these bits: the significand with its integer bit (bit
    // 63), then the sign (bit 15) and the biased exponent.
    static constexpr SoftExtended FromBits(std::uint64_t significand,
                                           std::uint16_t signAndExponent) noexcept {
        SoftExtended x;
        x.significand_ = significand;
        x.signAndExponent_ = signAndExponent;
        return x;
    }
    constexpr std::uint64_t Significand() const noexcept { return significand_; }
    constexpr std::uint16_t SignAndExponent() const noexcept { return signAndExponent_; }

    static constexpr SoftExtended Infinity(bool negative = false) noexcept {
        return FromBits(soft::kIntegerBit,
                        static_cast<std::uint16_t>((negative ? soft::kSignBit : 0) | soft::kExponentMask));
    }
    // The x87's default NaN ("real indefinite").
    static constexpr SoftExtended DefaultNaN() noexcept {
        return FromBits(soft::kIntegerBit | soft::kQuietBit, 0xFFFF);
    }

    constexpr soft::Parts Unpack() const noexcept {
        const bool negative = (signAndExponent_ & soft::kSignBit) != 0;
        const int biased = signAndExponent_ & soft::kExponentMask;
        const bool integerBit = (significand_ & soft::kIntegerBit) != 0;
        if (biased == soft::kExponentMask) {
            if (!integerBit) {
                return {soft::Kind::Invalid, negative, 0, 0};
            }
            return {significand_ == soft::kIntegerBit ? soft::Kind::Infinity : soft::Kind::NaN,
                    negative, 0, significand_};
        }
        if (biased == 0) {
            if (significand_ == 0) {
                return {soft::Kind::Zero, negative, 0, 0};
            }
            const int shift = std::countl_zero(significand_);
            return {soft::Kind::Finite, negative, 1 - soft::kBias - shift, significand_ << shift};
        }
        if (!integerBit) {
            return {soft::Kind::Invalid, negative, 0, 0};
        }
        return {soft::Kind::Finite, negative, biased - soft::kBias, significand_};
    }

    // (high + low / 2^64 + a sticky bit below) * 2^(exponent - 63), high's
    // top bit set, rounded to the format: denormalised first if below the
    // normal range, then rounded once, ties to even; infinity beyond it.
    static constexpr SoftExtended Round(bool negative, int exponent, std::uint64_t high,
                                        std::uint64_t low, bool sticky) noexcept {
        int biased = exponent + soft::kBias;
        if (biased <= 0) {
            const int shift = 1 - biased;
            if (shift >= 128) {
                sticky = sticky || high != 0 || low != 0;
                high = 0;
                low = 0;
            } else if (shift >= 64) {
                const int rest = shift - 64;
                sticky = sticky || low != 0;
                if (rest > 0) {
                    sticky = sticky || (high << (64 - rest)) != 0;
                    low = high >> rest;
                } else {
                    low = high;
                }
                high = 0;
            } else {
                sticky = sticky || (low << (64 - shift)) != 0;
                low = (low >> shift) | (high << (64 - shift));
                high >>= shift;
            }
            biased = 0;
        }
        const bool half = (low >> 63) != 0;
        const bool beyondHalf = (low << 1) != 0 || sticky;
        if (half && (beyondHalf || (high & 1) != 0)) {
            ++high;
            if (high == 0) {
                high = soft::kIntegerBit;
                ++biased;
            } else if (biased == 0 && high == soft::kIntegerBit) {
                biased = 1;
            }
        }
        if (biased >= soft::kExponentMask) {
            return Infinity(negative);
        }
        return FromBits(high, static_cast<std::uint16_t>((negative ? soft::kSignBit : 0) | biased));
    }

    // Rounded to nearest, ties to even, as the x87's store of a double:
    // subnormal results denormalised and rounded once, infinity beyond
    // DBL_MAX, NaN quietened with its top significand bits.
    explicit constexpr operator double() const noexcept {
        const soft::Parts p = Unpack();
        const std::uint64_t sign = p.negative ? std::uint64_t{1} << 63 : 0;
        constexpr std::uint64_t kInfinityBits = std::uint64_t{0x7FF} << 52;
        switch (p.kind) {
        case soft::Kind::Zero:
            return std::bit_cast<double>(sign);
        case soft::Kind::Infinity:
            return std::bit_cast<double>(sign | kInfinityBits);
        case soft::Kind::NaN:
            return std::bit_cast<double>(sign | kInfinityBits | (std::uint64_t{1} << 51) |
                                         ((p.significand >> 11) & ((std::uint64_t{1} << 52) - 1)));
        case soft::Kind::Invalid:
            return std::bit_cast<double>(std::uint64_t{0xFFF8} << 48);
        case soft::Kind::Finite:
            break;
        }
        int biased = p.exponent + 1023;
        if (biased >= 0x7FF) {
            return std::bit_cast<double>(sign | kInfinityBits);
        }
        int shift = 11;
        if (biased <= 0) {
            shift += 1 - biased;
            biased = 0;
        }
        std::uint64_t kept = 0;
        bool half = false;
        bool beyondHalf = false;
        if (shift < 64) {
            kept = p.significand >> shift;
            const std::uint64_t rest = p.significand << (64 - shift);
            half = (rest >> 63) != 0;
            beyondHalf = (rest << 1) != 0;
        } else if (shift == 64) {
            half = true; // the top bit is set
            beyondHalf = (p.significand << 1) != 0;
        }
        if (half && (beyondHalf || (kept & 1) != 0)) {
            ++kept;
        }
        // A carry out of a normal significand reaches the exponent field, a
        // carry out of a subnormal one makes it the smallest normal: both
        // are right as they are when the fields are added.
        std::uint64_t bits = biased == 0 ? kept
                                         : (static_cast<std::uint64_t>(biased) << 52) +
                                               (kept - (std::uint64_t{1} << 52));
        if (bits >= kInfinityBits) {
            bits = kInfinityBits;
        }
        return std::bit_cast<double>(sign | bits);
    }

    // Toward zero, as a C++ conversion; a value beyond T's range (or NaN)
    // gives T's lowest value for a signed T, as the x86 conversion does.
    template <std::integral T>
    explicit constexpr operator T() const noexcept {
        const soft::Parts p = Unpack();
        constexpr int kBits = std::numeric_limits<T>::digits;
        if (p.kind == soft::Kind::Zero || (p.kind == soft::Kind::Finite && p.exponent < 0)) {
            return 0;
        }
        if (p.kind != soft::Kind::Finite || p.exponent >= kBits) {
            return std::numeric_limits<T>::min();
        }
        const std::uint64_t whole = p.significand >> (63 - p.exponent);
        return p.negative ? static_cast<T>(0 - whole) : static_cast<T>(whole);
    }

    // Writes the value for test messages: its nearest double and its bits.
    friend std::ostream &operator<<(std::ostream &out, SoftExtended value);

    constexpr SoftExtended operator-() const noexcept {
        return FromBits(significand_, static_cast<std::uint16_t>(signAndExponent_ ^ soft::kSignBit));
    }
    constexpr SoftExtended operator+() const noexcept { return *this; }

    friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) noexcept {
        return Add(a, b, false);
    }
    friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) noexcept {
        return Add(a, b, true);
    }
    friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) noexcept {
        const soft::Parts x = a.Unpack();
        const soft::Parts y = b.Unpack();
        const bool negative = x.negative != y.negative;
        if (x.kind != soft::Kind::Finite || y.kind != soft::Kind::Finite) {
            if (IsSpecialNaN(x, y)) {
                return PropagateNaN(a, b);
            }
            const bool zero = x.kind == soft::Kind::Zero || y.kind == soft::Kind::Zero;
            const bool infinite = x.kind == soft::Kind::Infinity || y.kind == soft::Kind::Infinity;
            if (zero && infinite) {
                return DefaultNaN();
            }
            return infinite ? Infinity(negative) : Zero(negative);
        }
        const wide::Wide product = wide::Multiply(x.significand, y.significand);
        int exponent = x.exponent + y.exponent;
        std::uint64_t high = product.high;
        std::uint64_t low = product.low;
        if ((high & soft::kIntegerBit) != 0) {
            ++exponent;
        } else {
            high = (high << 1) | (low >> 63);
            low <<= 1;
        }
        return Round(negative, exponent, high, low, false);
    }
    friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) noexcept {
        const soft::Parts x = a.Unpack();
        const soft::Parts y = b.Unpack();
        const bool negative = x.negative != y.negative;
        if (x.kind != soft::Kind::Finite || y.kind != soft::Kind::Finite) {
            if (IsSpecialNaN(x, y)) {
                return PropagateNaN(a, b);
            }
            if (x.kind == y.kind) { // 0 / 0, inf / inf
                return DefaultNaN();
            }
            return x.kind == soft::Kind::Infinity || y.kind == soft::Kind::Zero ? Infinity(negative)
                                                                              : Zero(negative);
        }
        std::uint64_t remainder = 0;
        std::uint64_t quotient = 0;
        int exponent = x.exponent - y.exponent;
        if (x.significand >= y.significand) {
            quotient = wide::Divide(x.significand >> 1, x.significand << 63, y.significand, remainder);
        } else {
            quotient = wide::Divide(x.significand, 0, y.significand, remainder);
            --exponent;
        }
        std::uint64_t below = 0;
        const std::uint64_t low = wide::Divide(remainder, 0, y.significand, below);
        return Round(negative, exponent, quotient, low, below != 0);
    }

    constexpr SoftExtended &operator+=(SoftExtended b) noexcept { return *this = *this + b; }
    constexpr SoftExtended &operator-=(SoftExtended b) noexcept { return *this = *this - b; }
    constexpr SoftExtended &operator*=(SoftExtended b) noexcept { return *this = *this * b; }
    constexpr SoftExtended &operator/=(SoftExtended b) noexcept { return *this = *this / b; }

    // The x87's comparison: NaN (and a refused encoding) is unordered, and
    // -0 == +0.
    friend constexpr std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) noexcept {
        const soft::Parts x = a.Unpack();
        const soft::Parts y = b.Unpack();
        if (x.kind >= soft::Kind::NaN || y.kind >= soft::Kind::NaN) {
            return std::partial_ordering::unordered;
        }
        const int signX = x.kind == soft::Kind::Zero ? 0 : x.negative ? -1 : 1;
        const int signY = y.kind == soft::Kind::Zero ? 0 : y.negative ? -1 : 1;
        if (signX != signY) {
            return signX < signY ? std::partial_ordering::less : std::partial_ordering::greater;
        }
        if (signX == 0) {
            return std::partial_ordering::equivalent;
        }
        // Same sign, both finite or infinite: compare magnitudes.
        const int exponentX = x.kind == soft::Kind::Infinity ? 1 << 20 : x.exponent;
        const int exponentY = y.kind == soft::Kind::Infinity ? 1 << 20 : y.exponent;
        std::partial_ordering magnitude = std::partial_ordering::equivalent;
        if (exponentX != exponentY) {
            magnitude = exponentX < exponentY ? std::partial_ordering::less
                                              : std::partial_ordering::greater;
        } else if (x.significand != y.significand) {
            magnitude = x.significand < y.significand ? std::partial_ordering::less
                                                      : std::partial_ordering::greater;
        }
        if (signX < 0) {
            return 0 <=> magnitude;
        }
        return magnitude;
    }
    friend constexpr bool operator==(SoftExtended a, SoftExtended b) noexcept {
        return (a <=> b) == 0;
    }

private:
    static constexpr SoftExtended Zero(bool negative) noexcept {
        return FromBits(0, negative ? soft::kSignBit : 0);
    }

    // Either operand a NaN or a refused encoding.
    static constexpr bool IsSpecialNaN(const soft::Parts &x, const soft::Parts &y) noexcept {
        return x.kind >= soft::Kind::NaN || y.kind >= soft::Kind::NaN;
    }

    // The result of an operation with a NaN operand, as the x87 chooses it:
    // a refused encoding gives the default NaN; of two NaNs a quiet one
    // before a signalling one, then the larger significand; the chosen NaN
    // quietened.
    static constexpr SoftExtended PropagateNaN(SoftExtended a, SoftExtended b) noexcept {
        const soft::Parts x = a.Unpack();
        const soft::Parts y = b.Unpack();
        if (x.kind == soft::Kind::Invalid || y.kind == soft::Kind::Invalid) {
            return DefaultNaN();
        }
        SoftExtended chosen = a;
        if (x.kind != soft::Kind::NaN) {
            chosen = b;
        } else if (y.kind == soft::Kind::NaN) {
            const bool quietA = (a.significand_ & soft::kQuietBit) != 0;
            const bool quietB = (b.significand_ & soft::kQuietBit) != 0;
            if (quietA != quietB) {
                chosen = quietA ? a : b;
            } else if ((b.significand_ & ~soft::kQuietBit) > (a.significand_ & ~soft::kQuietBit)) {
                chosen = b;
            }
        }
        chosen.significand_ |= soft::kQuietBit;
        return chosen;
    }

    static constexpr SoftExtended Add(SoftExtended a, SoftExtended b, bool subtract) noexcept {
        soft::Parts x = a.Unpack();
        soft::Parts y = b.Unpack();
        if (subtract) {
            y.negative = !y.negative;
        }
        if (x.kind != soft::Kind::Finite || y.kind != soft::Kind::Finite) {
            if (IsSpecialNaN(x, y)) {
                return PropagateNaN(a, b);
            }
            if (x.kind == soft::Kind::Infinity) {
                if (y.kind == soft::Kind::Infinity && x.negative != y.negative) {
                    return DefaultNaN();
                }
                return Infinity(x.negative);
            }
            if (y.kind == soft::Kind::Infinity) {
                return Infinity(y.negative);
            }
            if (x.kind == soft::Kind::Zero && y.kind == soft::Kind::Zero) {
                return Zero(x.negative && y.negative);
            }
            // One zero: the other operand, exactly (a subnormal stays as it
            // is; a pseudo-denormal is read as its value).
            const soft::Parts &other = x.kind == soft::Kind::Zero ? y : x;
            return Round(other.negative, other.exponent, other.significand, 0, false);
        }
        // x the larger magnitude.
        if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand)) {
            const soft::Parts t = x;
            x = y;
            y = t;
        }
        const int distance = x.exponent - y.exponent;
        // y's significand shifted right by `distance` into high:low, with a
        // sticky bit for what falls off the 128 bits.
        std::uint64_t yHigh = 0;
        std::uint64_t yLow = 0;
        bool sticky = false;
        if (distance == 0) {
            yHigh = y.significand;
        } else if (distance < 64) {
            yHigh = y.significand >> distance;
            yLow = y.significand << (64 - distance);
        } else if (distance == 64) {
            yLow = y.significand;
        } else if (distance < 128) {
            yLow = y.significand >> (distance - 64);
            sticky = (y.significand << (128 - distance)) != 0;
        } else {
            sticky = true;
        }
        std::uint64_t high = x.significand;
        std::uint64_t low = 0;
        int exponent = x.exponent;
        if (x.negative == y.negative) {
            low = yLow;
            high += yHigh;
            if (high < yHigh) { // carry out: shift right by one
                sticky = sticky || (low & 1) != 0;
                low = (low >> 1) | (high << 63);
                high = (high >> 1) | soft::kIntegerBit;
                ++exponent;
            }
            return Round(x.negative, exponent, high, low, sticky);
        }
        // Subtraction; the sticky bit stands for a little below the 128
        // bits, so it borrows one from them.
        const std::uint64_t borrowLow = (yLow != 0 || sticky) ? 1 : 0;
        low = 0 - yLow - (sticky ? 1 : 0);
        high = high - yHigh - borrowLow;
        if (high == 0 && low == 0 && !sticky) {
            return Zero(false); // x - x is +0 when rounding to nearest
        }
        if (high == 0) {
            high = low;
            low = 0;
            exponent -= 64;
        }
        const int shift = std::countl_zero(high);
        if (shift > 0) {
            high = (high << shift) | (low >> (64 - shift));
            low <<= shift;
            exponent -= shift;
        }
        return Round(x.negative, exponent, high, low, sticky);
    }

    std::uint64_t significand_ = 0;
    std::uint16_t signAndExponent_ = 0;
};

} // namespace kelvaro

template <>
class std::numeric_limits<kelvaro::SoftExtended> {
public:
    static constexpr bool is_specialized = true;
    static constexpr bool is_signed = true;
    static constexpr bool is_integer = false;
    static constexpr bool is_exact = false;
    static constexpr bool has_infinity = true;
    static constexpr bool has_quiet_NaN = true;
    static constexpr bool has_signaling_NaN = true;
    static constexpr std::float_denorm_style has_denorm = std::denorm_present;
    static constexpr bool has_denorm_loss = false;
    static constexpr std::float_round_style round_style = std::round_to_nearest;
    static constexpr bool is_iec559 = true;
    static constexpr bool is_bounded = true;
    static constexpr bool is_modulo = false;
    static constexpr int digits = 64;
    static constexpr int digits10 = 18;
    static constexpr int max_digits10 = 21;
    static constexpr int radix = 2;
    static constexpr int min_exponent = -16381;
    static constexpr int min_exponent10 = -4931;
    static constexpr int max_exponent = 16384;
    static constexpr int max_exponent10 = 4932;
    static constexpr bool traps = false;
    static constexpr bool tinyness_before = true;

    static constexpr kelvaro::SoftExtended min() noexcept {
        return kelvaro::SoftExtended::FromBits(kelvaro::soft::kIntegerBit, 1);
    }
    static constexpr kelvaro::SoftExtended max() noexcept {
        return kelvaro::SoftExtended::FromBits(~std::uint64_t{0}, 0x7FFE);
    }
    static constexpr kelvaro::SoftExtended lowest() noexcept { return -max(); }
    static constexpr kelvaro::SoftExtended epsilon() noexcept {
        return kelvaro::SoftExtended::FromBits(kelvaro::soft::kIntegerBit, 16383 - 63);
    }
    static constexpr kelvaro::SoftExtended round_error() noexcept { return 0.5; }
    static constexpr kelvaro::SoftExtended infinity() noexcept {
        return kelvaro::SoftExtended::Infinity();
    }
    static constexpr kelvaro::SoftExtended quiet_NaN() noexcept {
        return kelvaro::SoftExtended::FromBits(kelvaro::soft::kIntegerBit | kelvaro::soft::kQuietBit,
                                               kelvaro::soft::kExponentMask);
    }
    static constexpr kelvaro::SoftExtended signaling_NaN() noexcept {
        return kelvaro::SoftExtended::FromBits(kelvaro::soft::kIntegerBit | (std::uint64_t{1} << 61),
                                               kelvaro::soft::kExponentMask);
    }
    static constexpr kelvaro::SoftExtended denorm_min() noexcept {
        return kelvaro::SoftExtended::FromBits(1, 0);
    }
};

namespace kelvaro {

// The functions of extended values (see extended.h), in software.
SoftExtended Sqrt(SoftExtended x) noexcept;
SoftExtended Exp(SoftExtended x) noexcept;
SoftExtended Log(SoftExtended x) noexcept;
SoftExtended Floor(SoftExtended x) noexcept;
std::int64_t RoundToInt64(SoftExtended x) noexcept;
SoftExtended TimesPowerOfTwo(SoftExtended x, int n) noexcept;
SoftExtended NextAfter(SoftExtended x, SoftExtended toward) noexcept;
long double ToLongDouble(SoftExtended x) noexcept;
constexpr SoftExtended Abs(SoftExtended x) noexcept {
    return SoftExtended::FromBits(x.Significand(), x.SignAndExponent() & soft::kExponentMask);
}
constexpr bool SignBit(SoftExtended x) noexcept {
    return (x.SignAndExponent() & soft::kSignBit) != 0;
}
constexpr bool IsNaN(SoftExtended x) noexcept {
    return x.Unpack().kind >= soft::Kind::NaN;
}
constexpr bool IsInf(SoftExtended x) noexcept {
    return x.Unpack().kind == soft::Kind::Infinity;
}
constexpr bool IsFinite(SoftExtended x) noexcept {
    return x.Unpack().kind <= soft::Kind::Finite;
}

} // namespace kelvaro
