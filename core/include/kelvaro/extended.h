// The extended arithmetic that every conversion and number rule of Kelvaro
// rests on: the 80-bit x87 format with a 64-bit significand, rounded to
// nearest with ties to even after every operation.
//
// On x86 with GCC or Clang `long double` is that format, computed by the
// x87. Every other processor (or a build with KELVARO_SOFT_EXTENDED) gets
// SoftExtended, the same format in software, so that no result drifts in the
// last digit; where long double is used, the compile-time checks below hold
// it to that format.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

// Where long double is not the x87 format (every processor but x86), or when
// the build asks for it, Extended is the software form of that format.
#if !defined(KELVARO_SOFT_EXTENDED) &&                                                             \
    !((defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64)
#define KELVARO_SOFT_EXTENDED 1
#endif

#ifdef KELVARO_SOFT_EXTENDED
#include "kelvaro/soft_extended.h"
#endif

namespace kelvaro {

#ifdef KELVARO_SOFT_EXTENDED
using Extended = SoftExtended;
#else
using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Kelvaro needs long double to be the x87 extended format (64-bit significand)");
static_assert(std::numeric_limits<Extended>::max_exponent == 16384,
              "Kelvaro needs long double to have a 15-bit exponent");
#endif

#ifndef KELVARO_SOFT_EXTENDED
// The bytes of an x87 long double: significand, sign and exponent, then the
// padding up to sizeof(long double) (16 bytes on amd64, 12 on i386).
struct X87Image {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::uint16_t padding[(sizeof(long double) - 10) / 2];
};
#endif

// The extended value of these bits: the significand with its explicit
// integer bit (bit 63), then the sign (bit 15) and the exponent biased by
// 16383. No arithmetic is involved, so no flag is raised.
constexpr Extended ExtendedFromBits(std::uint64_t significand,
                                    std::uint16_t signAndExponent) noexcept {
#ifdef KELVARO_SOFT_EXTENDED
    return SoftExtended::FromBits(significand, signAndExponent);
#else
    return std::bit_cast<long double>(X87Image{significand, signAndExponent, {}});
#endif
}

// The significand (with its integer bit) of value's encoding.
constexpr std::uint64_t SignificandOf(Extended value) noexcept {
#ifdef KELVARO_SOFT_EXTENDED
    return value.Significand();
#else
    return std::bit_cast<X87Image>(value).significand;
#endif
}

// The sign (bit 15) and biased exponent of value's encoding.
constexpr std::uint16_t SignAndExponentOf(Extended value) noexcept {
#ifdef KELVARO_SOFT_EXTENDED
    return value.SignAndExponent();
#else
    return std::bit_cast<X87Image>(value).signAndExponent;
#endif
}

namespace literal {

// A literal rounded to the extended format at compile time with exact
// integer arithmetic, so that a constant has the same bits on every
// processor (a long double literal is rounded to binary128 on some and to a
// double on others). Decimal (3.9083e-3) or hexadecimal (0x1.8p-3), as C++
// writes them; a result below the normal range is denormalised, then
// rounded once.
class ExactLiteral {
public:
    static consteval Extended Round(const char *text) {
        ExactLiteral number;
        const bool hexadecimal = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const std::uint32_t base = hexadecimal ? 16 : 10;
        const char exponentLetter = hexadecimal ? 'p' : 'e';
        int exponent = 0; // of 10, or of 2 for a hexadecimal literal
        bool fraction = false;
        const char *c = hexadecimal ? text + 2 : text;
        for (; *c != '\0' && (*c | 0x20) != exponentLetter; ++c) {
            if (*c == '.') {
                fraction = true;
                continue;
            }
            number.MultiplyAdd(base, Digit(*c, base));
            exponent -= fraction ? (hexadecimal ? 4 : 1) : 0;
        }
        if (*c != '\0') {
            ++c;
            const bool negative = *c == '-';
            if (*c == '-' || *c == '+') {
                ++c;
            }
            int e = 0;
            for (; *c != '\0'; ++c) {
                e = e * 10 + static_cast<int>(Digit(*c, 10));
            }
            exponent += negative ? -e : e;
        }
        if (number.size_ == 0) {
            return ExtendedFromBits(0, 0);
        }
        int binaryScale = 0; // the value is number * 2^binaryScale
        bool sticky = false;
        if (hexadecimal) {
            binaryScale = exponent;
        } else if (exponent >= 0) {
            for (; exponent >= 9; exponent -= 9) {
                number.MultiplyAdd(1'000'000'000, 0);
            }
            for (; exponent > 0; --exponent) {
                number.MultiplyAdd(10, 0);
            }
        } else {
            // number * 2^k / 10^n with k large enough for 66 bits of quotient.
            const int n = -exponent;
            binaryScale = -(68 + n * 10 / 3 + 1);
            number.ShiftLeft(-binaryScale);
            int left = n;
            for (; left >= 9; left -= 9) {
                sticky = number.Divide(1'000'000'000) || sticky;
            }
            for (; left > 0; --left) {
                sticky = number.Divide(10) || sticky;
            }
        }
        const int length = number.BitLength();
        const int leading = length - 1 + binaryScale; // the exponent of the top bit
        // 64 bits for a normal result, fewer below 2^-16382.
        const int kept = leading >= -16382 ? 64 : 64 - (-16382 - leading);
        std::uint64_t significand = 0;
        for (int i = 0; i < kept; ++i) {
            significand = (significand << 1) | number.Bit(length - 1 - i);
        }
        const bool half = number.Bit(length - 1 - kept) != 0;
        for (int i = length - 2 - kept; i >= 0 && !sticky; --i) {
            sticky = number.Bit(i) != 0;
        }
        int biased = leading >= -16382 ? leading + 16383 : 0;
        if (half && (sticky || (significand & 1) != 0)) {
            ++significand;
            if (significand == 0) {
                significand = std::uint64_t{1} << 63;
                ++biased;
            } else if (biased == 0 && significand == std::uint64_t{1} << 63) {
                biased = 1;
            }
        }
        if (biased >= 0x7FFF) {
            throw "an extended literal beyond the largest extended value";
        }
        return ExtendedFromBits(significand, static_cast<std::uint16_t>(biased));
    }

private:
    static constexpr int kWords = 520; // 16,640 bits: 10^4608 and more

    static consteval std::uint32_t Digit(char c, std::uint32_t base) {
        std::uint32_t d = 99;
        if (c >= '0' && c <= '9') {
            d = static_cast<std::uint32_t>(c - '0');
        } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
            d = static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
        }
        if (d >= base) {
            throw "not a digit of an extended literal";
        }
        return d;
    }

    constexpr void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (int i = 0; i < size_; ++i) {
            const std::uint64_t v = std::uint64_t{words_[i]} * factor + carry;
            words_[i] = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0) {
            if (size_ == kWords) {
                throw "an extended literal is too long";
            }
            words_[size_++] = static_cast<std::uint32_t>(carry);
        }
    }

    constexpr void ShiftLeft(int bits) {
        for (; bits >= 32; bits -= 32) {
            if (size_ == kWords) {
                throw "an extended literal is too long";
            }
            for (int i = size_; i > 0; --i) {
                words_[i] = words_[i - 1];
            }
            words_[0] = 0;
            ++size_;
        }
        for (; bits > 0; --bits) {
            MultiplyAdd(2, 0);
        }
    }

    // Divides by divisor; true if the remainder is not 0.
    constexpr bool Divide(std::uint32_t divisor) {
        std::uint64_t rest = 0;
        for (int i = size_ - 1; i >= 0; --i) {
            const std::uint64_t v = (rest << 32) | words_[i];
            words_[i] = static_cast<std::uint32_t>(v / divisor);
            rest = v % divisor;
        }
        while (size_ > 0 && words_[size_ - 1] == 0) {
            --size_;
        }
        return rest != 0;
    }

    constexpr int BitLength() const {
        return size_ == 0 ? 0 : 32 * size_ - std::countl_zero(words_[size_ - 1]);
    }

    constexpr std::uint64_t Bit(int i) const {
        return i < 0 || i >= 32 * size_ ? 0 : (words_[i / 32] >> (i % 32)) & 1;
    }

    std::array<std::uint32_t, kWords> words_{};
    int size_ = 0;
};

} // namespace literal

// An extended constant from its literal, rounded to nearest, ties to even,
// the same on every processor: 3.9083e-3_x, 1e4608_x, 0xf7c9d33869688af8p+9_x.
consteval Extended operator""_x(const char *text) {
    return literal::ExactLiteral::Round(text);
}

// The functions of extended values that the core and kelvaro-cli use. Code
// outside this header calls these, never the <cmath> functions on an
// Extended, so that every one of them has exactly one definition to keep
// bit for bit equal to the x87's.
// - Sqrt: the correctly rounded square root (fsqrt).
// - Exp, Log: e^x and ln x to within an ulp or so (the C library's on the
//   x87; correctly rounded in the software form).
// - RoundToInt64: to the nearest integer, ties to even (fistp); a value
//   beyond the range of std::int64_t (or NaN) gives its lowest value, as
//   the x87 does.
// - ToLongDouble: x as the C library's long double, for its text functions;
//   exact where long double holds every extended value (x86, and the
//   binary128 of arm64 and s390x), rounded to a double where it is one.
// The software form declares its own beside its type (and two more that
// only the tests use, whose x87 forms are in the tests' support,
// kelvaro/extended_support.h).
#ifndef KELVARO_SOFT_EXTENDED
// One line each, as a table.
// clang-format off
inline Extended Sqrt(Extended x) noexcept { return std::sqrt(x); }
inline Extended Exp(Extended x) noexcept { return std::exp(x); }
inline Extended Log(Extended x) noexcept { return std::log(x); }
inline Extended Abs(Extended x) noexcept { return std::fabs(x); }
inline Extended Floor(Extended x) noexcept { return std::floor(x); }
inline bool IsNaN(Extended x) noexcept { return std::isnan(x); }
inline bool IsInf(Extended x) noexcept { return std::isinf(x); }
inline bool IsFinite(Extended x) noexcept { return std::isfinite(x); }
inline std::int64_t RoundToInt64(Extended x) noexcept { return std::llrint(x); }
inline long double ToLongDouble(Extended x) noexcept { return x; }
inline bool SignBit(Extended x) noexcept { return std::signbit(x); }
// clang-format on
#endif

// The x87 control word the program runs with: 64-bit significand precision,
// rounding to nearest, ties to even, and every exception masked. Hardware
// traps stay masked because the windowing toolkit and the font stack are not
// built to run with them; the one error the program can meet, an overflow
// when an extended value is stored as a double, is detected at the store.
inline constexpr std::uint16_t kFpuControl = 0x037F;

// Sets the x87 control word to kFpuControl and the SSE rounding mode to
// nearest. Called once at start; never throws.
void SetFpuControl() noexcept;

// The current x87 control word.
std::uint16_t FpuControl() noexcept;

// The message of FloatOverflow, in UTF-8 ("ü" is two bytes). The window
// shows it with QString::fromUtf8.
inline constexpr char kFloatOverflowMessage[] = "Gleitkommaüberlauf";
static_assert(sizeof kFloatOverflowMessage == 20, "the source must be read as UTF-8");

// The floating-point overflow error: an extended value beyond the range of
// doubles was stored as a double. what() is kFloatOverflowMessage.
class FloatOverflow : public std::overflow_error {
public:
    FloatOverflow();
};

// The checked store of an extended value to a double, rounded to nearest
// (ties to even) under the program's rounding mode.
// - A finite value whose magnitude rounds past DBL_MAX, that is
//   |value| >= (2 - 2^-53) * 2^1023, throws FloatOverflow.
// - A value below the range of normal doubles becomes a subnormal or 0,
//   with its sign, and raises no error.
// - Infinities and NaN pass through unchanged. TextToNumber never yields
//   them, so in the program the store fails only for overflow.
//   StoreDouble(1e308_x) == 1e308,  StoreDouble(1e-400_x) == 0.0,
//   StoreDouble(1e400_x) throws FloatOverflow
double StoreDouble(Extended value);

} // namespace kelvaro
