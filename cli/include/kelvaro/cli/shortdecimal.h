// The quick reading of the numbers a data logger writes ("21.503",
// "-109.7345"): a sign, at most 19 digits with at most 18 of them after
// the decimal separator, nothing else. Such a number is its digits as an
// integer divided by a power of ten, both exact in extended, so one
// division rounded to nearest gives the value the general reader
// (TextToNumber) gives, bit for bit. Every other text is left to it.
#pragma once

#include "kelvaro/extended.h"

#include <string_view>

namespace kelvaro::cli {

// True when the extended arithmetic rounds as ReadShortDecimal needs: to
// nearest at the full 64-bit significand (the program's own setting).
bool ShortDecimalsReadable() noexcept;

// The value of a short decimal text, or false for any other text (which
// may still be a number). Requires ShortDecimalsReadable().
//   ReadShortDecimal("21.503", '.', v) -> true, v == TextToNumber("21.503")
//   ReadShortDecimal("1e3", '.', v) -> false
bool ReadShortDecimal(std::string_view text, char separator, Extended &value) noexcept;

} // namespace kelvaro::cli
