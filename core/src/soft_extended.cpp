// The functions of the software extended format that are not plain
// arithmetic: the square root and rounding to integers on 64-bit integers,
// e^x and ln x (their evaluation in soft_exp_log.cpp).
#include "kelvaro/soft_extended.h"

#include "soft_exp_log.h"

#include <limits>

#include <cmath>
#include <ios>
#include <ostream>

namespace kelvaro {

namespace {

using soft::Kind;
using soft::Parts;
using wide::Wide;

constexpr bool Less(Wide a, Wide b) noexcept {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

constexpr Wide Plus(Wide a, std::uint64_t b) noexcept {
    const std::uint64_t low = a.low + b;
    return {a.high + (low < b ? 1 : 0), low};
}

// floor(sqrt(n)) for 2^126 <= n < 2^128: a double's estimate from above,
// one Newton step from above (which cannot undershoot), then at most a few
// steps down.
std::uint64_t RootOf(Wide n) noexcept {
    constexpr double kTwo64 = 18446744073709551616.0;
    const double estimate = std::sqrt(static_cast<double>(n.high) * kTwo64);
    std::uint64_t y = ~std::uint64_t{0};
    if (estimate < kTwo64 - 8192.0) {
        y = static_cast<std::uint64_t>(estimate) + 4096;
    }
    if (n.high >= y) {
        return ~std::uint64_t{0}; // n >= y * 2^64 > (2^64 - 1)^2
    }
    std::uint64_t remainder = 0;
    const std::uint64_t q = wide::Divide(n.high, n.low, y, remainder);
    y = (y >> 1) + (q >> 1) + (y & q & 1);
    while (Less(n, wide::Multiply(y, y))) {
        --y;
    }
    return y;
}

SoftExtended QuietNaN(SoftExtended x) noexcept {
    if (x.Unpack().kind == Kind::Invalid) {
        return SoftExtended::DefaultNaN();
    }
    return SoftExtended::FromBits(x.Significand() | soft::kQuietBit, x.SignAndExponent());
}

} // namespace

SoftExtended Sqrt(SoftExtended x) noexcept {
    const Parts p = x.Unpack();
    switch (p.kind) {
    case Kind::Zero:
        return x;
    case Kind::NaN:
    case Kind::Invalid:
        return QuietNaN(x);
    case Kind::Infinity:
        return p.negative ? SoftExtended::DefaultNaN() : x;
    case Kind::Finite:
        break;
    }
    if (p.negative) {
        return SoftExtended::DefaultNaN();
    }
    // x = s * 2^(e - 63) = n * 2^(e - 63 - shift) with an even power of two.
    const int power = p.exponent - 63;
    const int shift = (power % 2 == 0) ? 64 : 63;
    const Wide n =
        shift == 64 ? Wide{p.significand, 0} : Wide{p.significand >> 1, p.significand << 63};
    const std::uint64_t root = RootOf(n);
    // An exact square root never lies halfway between two integers, so the
    // remainder n - root^2 against root decides: above root^2 + root is
    // above the half.
    const Wide square = wide::Multiply(root, root);
    const Wide halfway = Plus(square, root);
    std::uint64_t below = 0;
    if (Less(halfway, n)) {
        below = std::uint64_t{3} << 62;
    } else if (Less(square, n)) {
        below = std::uint64_t{1} << 62;
    }
    return SoftExtended::Round(false, (power - shift) / 2 + 63, root, below, false);
}

SoftExtended Exp(SoftExtended x) noexcept {
    const Parts p = x.Unpack();
    switch (p.kind) {
    case Kind::Zero:
        return 1;
    case Kind::NaN:
    case Kind::Invalid:
        return QuietNaN(x);
    case Kind::Infinity:
        return p.negative ? SoftExtended{0} : x;
    case Kind::Finite:
        break;
    }
    return soft::CorrectlyRoundedExp(p);
}

SoftExtended Log(SoftExtended x) noexcept {
    const Parts p = x.Unpack();
    switch (p.kind) {
    case Kind::Zero:
        return -SoftExtended::Infinity();
    case Kind::NaN:
    case Kind::Invalid:
        return QuietNaN(x);
    case Kind::Infinity:
        return p.negative ? SoftExtended::DefaultNaN() : x;
    case Kind::Finite:
        break;
    }
    if (p.negative) {
        return SoftExtended::DefaultNaN();
    }
    return soft::CorrectlyRoundedLog(p);
}

SoftExtended Floor(SoftExtended x) noexcept {
    const Parts p = x.Unpack();
    if (p.kind == Kind::NaN || p.kind == Kind::Invalid) {
        return QuietNaN(x);
    }
    if (p.kind != Kind::Finite || p.exponent >= 63) {
        return x; // zero, infinite or already whole
    }
    if (p.exponent < 0) {
        return p.negative ? SoftExtended{-1} : SoftExtended{0};
    }
    const int fractionBits = 63 - p.exponent;
    std::uint64_t whole = p.significand >> fractionBits;
    if (p.negative && (p.significand << (64 - fractionBits)) != 0) {
        ++whole;
    }
    const SoftExtended magnitude = whole;
    return p.negative ? -magnitude : magnitude;
}

std::int64_t RoundToInt64(SoftExtended x) noexcept {
    constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();
    const Parts p = x.Unpack();
    if (p.kind == Kind::Zero) {
        return 0;
    }
    if (p.kind != Kind::Finite || p.exponent >= 63) {
        return kIndefinite; // -2^63 itself included
    }
    if (p.exponent < -1) {
        return 0;
    }
    const int fractionBits = 63 - p.exponent; // 1 ... 64
    std::uint64_t whole = fractionBits == 64 ? 0 : p.significand >> fractionBits;
    const std::uint64_t fraction = p.significand << (64 - fractionBits);
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    if (fraction > kHalf || (fraction == kHalf && (whole & 1) != 0)) {
        ++whole;
    }
    if (whole > (std::uint64_t{1} << 63) || (whole == (std::uint64_t{1} << 63) && !p.negative)) {
        return kIndefinite;
    }
    return p.negative ? static_cast<std::int64_t>(0 - whole) : static_cast<std::int64_t>(whole);
}

std::ostream &operator<<(std::ostream &out, SoftExtended value) {
    const std::ios_base::fmtflags flags = out.flags();
    out << static_cast<double>(value) << " [" << std::hex << value.SignAndExponent() << ':'
        << value.Significand() << ']';
    out.flags(flags);
    return out;
}

long double ToLongDouble(SoftExtended x) noexcept {
    const Parts p = x.Unpack();
    long double magnitude = 0;
    switch (p.kind) {
    case Kind::Zero:
        break;
    case Kind::Infinity:
        magnitude = std::numeric_limits<long double>::infinity();
        break;
    case Kind::NaN:
    case Kind::Invalid:
        magnitude = std::numeric_limits<long double>::quiet_NaN();
        break;
    case Kind::Finite:
        magnitude = std::ldexp(static_cast<long double>(p.significand), p.exponent - 63);
        break;
    }
    return p.negative ? -magnitude : magnitude;
}

SoftExtended TimesPowerOfTwo(SoftExtended x, int n) noexcept {
    const Parts p = x.Unpack();
    if (p.kind == Kind::NaN || p.kind == Kind::Invalid) {
        return QuietNaN(x);
    }
    if (p.kind != Kind::Finite) {
        return x;
    }
    constexpr int kBeyondRange = 1 << 16; // far past both ends of the format
    const int scale = n > kBeyondRange ? kBeyondRange : n < -kBeyondRange ? -kBeyondRange : n;
    return SoftExtended::Round(p.negative, p.exponent + scale, p.significand, 0, false);
}

SoftExtended NextAfter(SoftExtended x, SoftExtended toward) noexcept {
    if (IsNaN(x) || IsNaN(toward)) {
        return IsNaN(x) ? QuietNaN(x) : QuietNaN(toward);
    }
    if (x == toward) {
        return toward;
    }
    const Parts p = x.Unpack();
    if (p.kind == Kind::Zero) {
        return SoftExtended::FromBits(1, toward < x ? soft::kSignBit : 0);
    }
    // Away from zero when moving in the direction of x's sign.
    const bool away = (toward > x) != p.negative;
    std::uint64_t significand = x.Significand();
    int biased = x.SignAndExponent() & soft::kExponentMask;
    if (p.kind == Kind::Infinity) { // toward the largest finite value
        significand = ~std::uint64_t{0};
        biased = soft::kExponentMask - 1;
    } else if (away) {
        if (++significand == 0) {
            significand = soft::kIntegerBit;
            ++biased;
        } else if (biased == 0 && significand == soft::kIntegerBit) {
            biased = 1;
        }
    } else {
        if (biased > 1 && significand == soft::kIntegerBit) {
            significand = ~std::uint64_t{0};
            --biased;
        } else {
            --significand;
            if (biased == 1 && significand < soft::kIntegerBit) {
                biased = 0;
            }
        }
    }
    return SoftExtended::FromBits(
        significand, static_cast<std::uint16_t>((p.negative ? soft::kSignBit : 0) | biased));
}

} // namespace kelvaro
