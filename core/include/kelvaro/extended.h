// The extended arithmetic that every conversion and number rule of Kelvaro
// rests on: the 80-bit x87 format with a 64-bit significand, rounded to
// nearest with ties to even after every operation.
//
// On x86-64 with GCC or Clang `long double` is that format. A port to a
// processor whose `long double` differs must fail to build rather than drift
// in the last digit, hence the compile-time check below.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace kelvaro {

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Kelvaro needs long double to be the x87 extended format (64-bit significand)");
static_assert(std::numeric_limits<Extended>::max_exponent == 16384,
              "Kelvaro needs long double to have a 15-bit exponent");

// The functions of extended values that the core and kelvaro-cli use. Code
// outside this header calls these, never the <cmath> functions on an
// Extended, so that every one of them has exactly one definition to keep
// bit for bit equal to the x87's.
// - Sqrt: the correctly rounded square root (fsqrt).
// - Exp, Log: e^x and ln x to within an ulp or so (the C library's).
// - RoundToInt64: to the nearest integer, ties to even (fistp); the value
//   must lie within the range of std::int64_t.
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
// clang-format on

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
