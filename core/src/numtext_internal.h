// Pieces of the number text rules shared between their source files:
// scanning a decimal text, forming its magnitude, scaling by a power of ten,
// and the bits of the extended format. Not part of the public interface.
#pragma once

#include "kelvaro/extended.h"

#include <cstdint>
#include <string_view>

namespace kelvaro::numtext {

// The 80 bits of an extended value: the significand with its explicit
// integer bit (bit 63), then the sign (bit 15) and the 15-bit exponent,
// biased by kExtendedBias.
struct ExtendedBits {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
};
inline constexpr int kExtendedBias = 16383;

inline ExtendedBits BitsOf(Extended value) noexcept {
    return {SignificandOf(value), SignAndExponentOf(value)};
}

// The extended value of these bits, written as the bits of the format: no
// arithmetic is involved, so no flag is raised.
inline Extended FromBits(std::uint64_t significand, std::uint16_t signAndExponent) noexcept {
    return ExtendedFromBits(significand, signAndExponent);
}

// A decimal text that follows the grammar of TextToNumber, taken apart.
// Both digit runs point into the scanned text.
struct DecimalText {
    std::string_view integerDigits;
    std::string_view fractionDigits;
    std::int32_t exponent = 0; // with its sign; at most 4999 in magnitude
    bool negative = false;
};

// Splits text by the grammar of TextToNumber with the given separator.
// Returns false if the text does not follow it.
bool ScanDecimalText(std::string_view text, char separator, DecimalText &parts) noexcept;

// Forms the magnitude of parts as TextToNumber describes: every digit by
// v = v * 10 + d, then the decimal scale. Returns false when the extended
// range overflows. Expects the reader's floating-point state (64-bit
// precision, rounding to nearest, exceptions masked); it lives in its own
// translation unit so that the compiler cannot move its arithmetic, the
// overflow test included, out of that state.
bool DecimalMagnitude(const DecimalText &parts, Extended &magnitude) noexcept;

// The same magnitude as DecimalMagnitude, to the last bit, for the texts
// that need no more than one exactly rounded step: at most 19 digits (so
// that v is an exact integer below 2^64) and a decimal scale of at most 18
// either way (so that 10^|s| is exact). It works on integers alone and so
// touches no floating-point state: no control word, no flag. Returns false,
// leaving magnitude alone, for any other text.
bool ExactDecimalMagnitude(const DecimalText &parts, Extended &magnitude) noexcept;

// v * 10^s (v / 10^-s for negative s) in at most three rounded steps:
// |s| = a + 32b + 512c, the extended constants 10^a, 10^(32b) and 10^(512c)
// applied in that order, a step skipped when its part is 0. For |s| >= 5120
// the result is infinity (s > 0) or zero (s < 0).
Extended ScaleByPowerOfTen(Extended v, std::int64_t s) noexcept;

} // namespace kelvaro::numtext
