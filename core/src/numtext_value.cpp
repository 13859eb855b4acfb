// The arithmetic of TextToNumber. Kept apart from the code that switches the
// floating-point state (numtext_read.cpp): a call into another translation
// unit is opaque to the compiler, so none of these operations can be moved
// before the switch or after the restore.
#include "numtext_internal.h"

#include "kelvaro/wide_integer.h"

#include <bit>

namespace kelvaro::numtext {

namespace {

// v * 10 + d for every digit; each operation rounded. Stops early once v has
// overflowed, since infinity stays infinite.
Extended AppendDigits(Extended v, std::string_view digits) noexcept {
    for (const char c : digits) {
        v = v * 10 + static_cast<Extended>(c - '0');
        if (IsInf(v)) {
            break;
        }
    }
    return v;
}

constexpr std::size_t kExactDigits = 19; // 10^19 - 1 < 2^64
constexpr std::int64_t kExactScale = 18; // 10^18 < 2^60

// x * 2^exponent as an extended value, x a 64-bit significand with its top
// bit set. Built from the bits, so no floating-point operation (and no flag)
// is involved.
Extended MakeExtended(std::uint64_t x, int exponent) noexcept {
    return FromBits(x, static_cast<std::uint16_t>(exponent + 63 + kExtendedBias));
}

// q * 2^exponent, rounded up to the next q when `roundUp`; a carry out of
// the 64 bits moves into the exponent.
Extended RoundedExtended(std::uint64_t q, int exponent, bool roundUp) noexcept {
    if (roundUp && ++q == 0) {
        q = std::uint64_t{1} << 63;
        ++exponent;
    }
    return MakeExtended(q, exponent);
}

int BitLength(std::uint64_t x) noexcept {
    return static_cast<int>(std::bit_width(x));
}

} // namespace

bool ExactDecimalMagnitude(const DecimalText &parts, Extended &magnitude) noexcept {
    const std::size_t digits = parts.integerDigits.size() + parts.fractionDigits.size();
    const std::int64_t scale = static_cast<std::int64_t>(parts.exponent) -
                               static_cast<std::int64_t>(parts.fractionDigits.size());
    if (digits > kExactDigits || scale > kExactScale || scale < -kExactScale) {
        return false;
    }
    std::uint64_t v = 0;
    for (const std::string_view run : {parts.integerDigits, parts.fractionDigits}) {
        for (const char c : run) {
            v = v * 10 + static_cast<std::uint64_t>(c - '0');
        }
    }
    if (v == 0) {
        magnitude = 0;
        return true;
    }
    std::uint64_t power = 1;
    for (std::int64_t i = 0; i < (scale < 0 ? -scale : scale); ++i) {
        power *= 10;
    }
    if (scale >= 0) {
        // v * 10^s, exact in 124 bits; keep the top 64 and round by the rest,
        // ties to even.
        const wide::Wide product = wide::Multiply(v, power);
        const int length =
            product.high != 0 ? 64 + BitLength(product.high) : BitLength(product.low);
        if (length <= 64) {
            const int shift = 64 - length;
            magnitude = MakeExtended(product.low << shift, -shift);
            return true;
        }
        const int drop = length - 64; // 1 ... 60
        const std::uint64_t q = (product.high << (64 - drop)) | (product.low >> drop);
        const std::uint64_t below = product.low & ((std::uint64_t{1} << drop) - 1);
        const std::uint64_t half = std::uint64_t{1} << (drop - 1);
        magnitude = RoundedExtended(q, drop, below > half || (below == half && (q & 1) != 0));
        return true;
    }
    // v / 10^-s: v shifted left so that the quotient has exactly 64 bits
    // (at most 124 bits shifted), the remainder rounds it.
    int shift = 63 + BitLength(power) - BitLength(v);
    std::uint64_t q = 0;
    std::uint64_t r = 0;
    for (;;) {
        const std::uint64_t high = shift >= 64 ? v << (shift - 64)
                                   : shift == 0 ? 0
                                                : v >> (64 - shift);
        const std::uint64_t low = shift >= 64 ? 0 : v << shift;
        // high < power, so the quotient fits in 64 bits.
        q = wide::Divide(high, low, power, r);
        if ((q >> 63) != 0) {
            break;
        }
        ++shift;
    }
    // 2r against 10^-s, ties to even; r < 10^-s, so power - r does not wrap.
    magnitude = RoundedExtended(q, -shift, r > power - r || (r == power - r && (q & 1) != 0));
    return true;
}

bool DecimalMagnitude(const DecimalText &parts, Extended &magnitude) noexcept {
    Extended v = AppendDigits(0, parts.integerDigits);
    v = AppendDigits(v, parts.fractionDigits);
    if (IsInf(v)) {
        return false;
    }
    const std::int64_t scale = static_cast<std::int64_t>(parts.exponent) -
                               static_cast<std::int64_t>(parts.fractionDigits.size());
    magnitude = ScaleByPowerOfTen(v, scale);
    // Comparing a subnormal raises the denormal flag, so this test too
    // belongs inside the reader's state.
    return !IsInf(magnitude);
}

} // namespace kelvaro::numtext
