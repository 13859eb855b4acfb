// The extended arithmetic that every conversion and number rule of Kelvaro
// rests on: the 80-bit x87 format with a 64-bit significand, rounded to
// nearest with ties to even after every operation.
//
// On x86-64 with GCC or Clang `long double` is that format. A port to a
// processor whose `long double` differs must fail to build rather than drift
// in the last digit, hence the compile-time check below.
#pragma once

#include <cstdint>
#include <limits>

namespace kelvaro {

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Kelvaro needs long double to be the x87 extended format (64-bit significand)");
static_assert(std::numeric_limits<Extended>::max_exponent == 16384,
              "Kelvaro needs long double to have a 15-bit exponent");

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

} // namespace kelvaro
