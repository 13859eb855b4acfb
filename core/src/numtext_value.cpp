// The arithmetic of TextToNumber. Kept apart from the code that switches the
// floating-point state (numtext_read.cpp): a call into another translation
// unit is opaque to the compiler, so none of these operations can be moved
// before the switch or after the restore.
#include "numtext_internal.h"

#include <cmath>

namespace kelvaro::numtext {

namespace {

// v * 10 + d for every digit; each operation rounded. Stops early once v has
// overflowed, since infinity stays infinite.
Extended AppendDigits(Extended v, std::string_view digits) noexcept {
    for (const char c : digits) {
        v = v * 10.0L + static_cast<Extended>(c - '0');
        if (IsInf(v)) {
            break;
        }
    }
    return v;
}

// The 128-bit integer of GCC and Clang on x86-64, for exact products and
// quotients of 64-bit values.
__extension__ typedef unsigned __int128 Wide;

constexpr std::size_t kExactDigits = 19; // 10^19 - 1 < 2^64
constexpr std::int64_t kExactScale = 18; // 10^18 < 2^60

// x * 2^exponent as an extended value, x a 64-bit significand with its top
// bit set. Built from the bits, so no x87 operation (and no flag) is
// involved.
Extended MakeExtended(std::uint64_t x, int exponent) noexcept {
    return FromBits(x, static_cast<std::uint16_t>(exponent + 63 + kExtendedBias));
}

// q * 2^exponent rounded to nearest, ties to even, where `remainder` out of
// `whole` is the part below q's last bit (2 * remainder against whole).
Extended RoundToExtended(std::uint64_t q, int exponent, Wide twiceRemainder, Wide whole) noexcept {
    if (twiceRemainder > whole || (twiceRemainder == whole && (q & 1) != 0)) {
        if (++q == 0) {
            q = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return MakeExtended(q, exponent);
}

int BitLength(std::uint64_t x) noexcept {
    return 64 - __builtin_clzll(x);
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
        magnitude = 0.0L;
        return true;
    }
    std::uint64_t power = 1;
    for (std::int64_t i = 0; i < (scale < 0 ? -scale : scale); ++i) {
        power *= 10;
    }
    if (scale >= 0) {
        // v * 10^s, exact in 124 bits; keep the top 64 and round by the rest.
        const Wide product = static_cast<Wide>(v) * power;
        const auto high = static_cast<std::uint64_t>(product >> 64);
        const int length =
            high != 0 ? 64 + BitLength(high) : BitLength(static_cast<std::uint64_t>(product));
        if (length <= 64) {
            const auto exact = static_cast<std::uint64_t>(product);
            const int shift = 64 - length;
            magnitude = MakeExtended(exact << shift, -shift);
            return true;
        }
        const int drop = length - 64;
        const Wide below = product & ((static_cast<Wide>(1) << drop) - 1);
        magnitude = RoundToExtended(static_cast<std::uint64_t>(product >> drop), drop, below << 1,
                                    static_cast<Wide>(1) << drop);
        return true;
    }
    // v / 10^-s: v shifted left so that the quotient has exactly 64 bits
    // (at most 124 bits shifted), the remainder rounds it.
    int shift = 63 + BitLength(power) - BitLength(v);
    std::uint64_t q = 0;
    std::uint64_t r = 0;
    for (;;) {
        const Wide dividend = static_cast<Wide>(v) << shift;
        const auto dividendHigh = static_cast<std::uint64_t>(dividend >> 64);
        const auto dividendLow = static_cast<std::uint64_t>(dividend);
        // dividendHigh < power, so the quotient fits in 64 bits.
        asm("divq %[divisor]"
            : "=a"(q), "=d"(r)
            : "a"(dividendLow), "d"(dividendHigh), [divisor] "r"(power)
            : "cc");
        if ((q >> 63) != 0) {
            break;
        }
        ++shift;
    }
    magnitude = RoundToExtended(q, -shift, static_cast<Wide>(r) << 1, power);
    return true;
}

bool DecimalMagnitude(const DecimalText &parts, Extended &magnitude) noexcept {
    Extended v = AppendDigits(0.0L, parts.integerDigits);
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
