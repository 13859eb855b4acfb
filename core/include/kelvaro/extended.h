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
#include <stdexcept>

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
//   StoreDouble(1e308L) == 1e308,  StoreDouble(1e-400L) == 0.0,
//   StoreDouble(1e400L) throws FloatOverflow
double StoreDouble(Extended value);

} // namespace kelvaro
