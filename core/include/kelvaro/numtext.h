// The number text rules of Kelvaro: how a number the user typed is read and
// how a result is written, exactly and independently of the C library's
// locale. TextToNumber reads a temperature or a resistance, TextToInteger
// the sensor type, NumberToFixedText writes every result. Only the decimal
// separator of the number format the caller passes varies; the reader accepts
// and the writer writes that same single character. Nothing here calls strtod,
// the printf family or iostreams, so the locale that QApplication installs
// with setlocale cannot change a result.
//
// Texts are single-byte strings. The window passes field texts converted to
// Latin-1, so a character outside Latin-1 never reads as a digit or a
// separator. Nothing here keeps state: a result depends only on the
// arguments, and the reader's floating-point state is that of the calling
// thread, restored before it returns.
#pragma once

#include "kelvaro/extended.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro {

// The number format: decimal separator and thousands separator, one byte
// each. The thousands separator is kept for completeness; neither reader
// accepts it and the writer never writes it.
struct NumberFormatSettings {
    char decimalSeparator = '.';
    char thousandSeparator = ',';
};

// The number format for the regional settings' texts. A setting that is not
// exactly one character falls back to its default, "." or ","; an empty
// decimal symbol therefore keeps ".".
//   NumberFormatFrom(",", ".")   -> decimal ",", thousands "."
//   NumberFormatFrom("", "'")    -> decimal ".", thousands "'"
//   NumberFormatFrom("..", "  ") -> decimal ".", thousands ","
NumberFormatSettings NumberFormatFrom(std::string_view decimalSeparator,
                                      std::string_view thousandSeparator) noexcept;

// Reads a decimal number. The whole text must be, in this order: blanks
// (code 32 only), an optional "+" or "-", integer digits, optionally
// format.decimalSeparator and fraction digits (digits and separator together
// at least one character), optionally "E" or "e" with an optional sign and
// digits, blanks. Exponent digits are taken only while the exponent is
// below 500, so "1e0500" is 10^500 and "1e5000" is invalid; an exponent
// letter without digits counts as exponent 0.
//
// The value is formed in extended precision, rounded to nearest after every
// operation: v = v * 10 + d over all digits, then the scale 10^s, s =
// exponent - number of fraction digits, applied as 10^a, 10^(32b), 10^(512c)
// (|s| = a + 32b + 512c) in that order, then the sign, so "-0" is a negative
// zero. A value beyond the extended range makes the text invalid; a value
// below it becomes a subnormal or 0. Infinity and NaN are never returned.
//
// Runs with every floating-point exception masked and rounding to nearest
// at 64 bits, and restores the caller's control state and exception flags.
// Returns fallback for any text that is not a number by these rules.
// With the default format f:
//   TextToNumber(" 25 ", 0, f) == 25,  TextToNumber(".5", 0, f) == 0.5
//   TextToNumber("1e", 0, f) == 1,     TextToNumber(".", 7, f) == 0
//   TextToNumber("25abc", 7, f) == 7,  TextToNumber("\t25", 7, f) == 7
//   with "," as the separator: TextToNumber("109,73", 0, {',', '.'}) == 109.73_x
Extended TextToNumber(std::string_view text, Extended fallback,
                      NumberFormatSettings format) noexcept;

// Reads a signed 32-bit integer: blanks (code 32 only), an optional sign,
// then either a hexadecimal number ("$", "x", "X", "0x" or "0X" and one or
// more hexadecimal digits, at most 32 significant bits, taken as two's
// complement and negated modulo 2^32 after "-") or decimal digits whose
// value lies in the int32 range. Nothing may follow, not even a blank.
// Returns fallback for any other text.
//   TextToInteger("+01000", 0) == 1000,   TextToInteger("$3e8", 0) == 1000
//   TextToInteger("$FFFFFFFF", 0) == -1,  TextToInteger("-$10", 0) == -16
//   TextToInteger("1000 ", 7) == 7,       TextToInteger("2147483648", 7) == 7
std::int32_t TextToInteger(std::string_view text, std::int32_t fallback) noexcept;

// A value as 0.d1d2...dk * 10^exponent.
// - exponent: 0 for zero, 32767 for an infinity, -32768 for NaN.
// - negative: the sign; never set for zero or NaN.
// - digits: at most 18 ASCII digits and a terminating NUL; d1 is not "0" and
//   there are no trailing zeros; empty for zero, infinities and NaN.
struct DecimalForm {
    std::int16_t exponent;
    bool negative;
    char digits[19];
};

// The 18 leading decimal digits of value and its decimal exponent, trailing
// zeros dropped. The magnitude m is scaled by 10^(18 - E) in extended
// precision (E first estimated from the binary exponent), rounded to an
// integer ties to even, and divided by 10 once more when it reached 10^18;
// then 10^(exponent - 1) <= m < 10^exponent unless the 18-digit rounding
// carried into a new digit. The x87 encodings called unnormal, pseudo-NaN
// and pseudo-infinity, which the processor refuses as operands, are NaN; a
// pseudo-denormal is the value the processor reads from it.
//   1097.35 -> {4, false, "109734999999999991"}
//   -250000 -> {6, true, "25"},   0.005 -> {-2, false, "50000000000000001"}
DecimalForm ToDecimalForm(Extended value) noexcept;

// Writes value with at most `precision` significant digits (clamped to
// 2...18) and `decimals` digits after the separator (clamped to 0...18).
// The decimal form is cut after digit E + decimals, or after `precision`
// digits if that comes first, and rounded half away from zero on its digits.
// A result with more than `precision` integer digits is written in exponent
// form: one digit, the separator and the other digits if any, "E" and the
// exponent with at least `decimals` digits when decimals <= 4. A value that
// rounds to zero is written without a sign. Infinities are "INF" and "-INF",
// NaN is "NAN". The separator is format.decimalSeparator. The text never
// exceeds 38 characters.
//   precision 5, decimals 2: 109.73 -> "109.73",  1097.35 -> "1097.30",
//   -0.004 -> "0.00",  99.995 -> "100.00",  99999.5 -> "1E05",
//   123456.7 -> "1.2346E05"; with "," as the separator 1097.35 -> "1097,30"
std::string NumberToFixedText(Extended value, int precision, int decimals,
                              NumberFormatSettings format);

// The number of decimals a number text shows: its fraction digits less its
// exponent, trailing zeros of the digits not counted, never below 0; 0 for
// a zero value. -1 for a text that is not a number by TextToNumber's rules.
// Tables use it to count their rows in whole units of the finest text given.
//   DecimalsShown("0.250", f) == 2,  DecimalsShown("25e-3", f) == 3
//   DecimalsShown("1.5e2", f) == 0,  DecimalsShown("abc", f) == -1
int DecimalsShown(std::string_view text, NumberFormatSettings format) noexcept;

// 10^0 ... 10^31 as extended constants, each the extended value nearest
// the power (exact up to 10^27: 5^27 < 2^64). Each is a literal, which the
// compiler rounds once; repeated multiplication would round at every step
// and change the last bit of results. The number rules scale by them, and
// kelvaro-cli divides a logger's short decimals by the exact ones.
inline constexpr Extended kPowersOfTen[32] = {
    1e0_x,  1e1_x,  1e2_x,  1e3_x,  1e4_x,  1e5_x,  1e6_x,  1e7_x,  1e8_x,  1e9_x,  1e10_x,
    1e11_x, 1e12_x, 1e13_x, 1e14_x, 1e15_x, 1e16_x, 1e17_x, 1e18_x, 1e19_x, 1e20_x, 1e21_x,
    1e22_x, 1e23_x, 1e24_x, 1e25_x, 1e26_x, 1e27_x, 1e28_x, 1e29_x, 1e30_x, 1e31_x,
};

// The one writer setting of the window: every result is written with
// precision 5 and 2 decimals. A result of 1000 or more therefore shows one
// significant decimal and a 0 (1097.35 -> "1097.30").
inline constexpr int kResultPrecision = 5;
inline constexpr int kResultDecimals = 2;

} // namespace kelvaro
