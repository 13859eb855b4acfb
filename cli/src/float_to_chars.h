// std::to_chars for floating point where the C++ library lacks it: Debian
// 12's Emscripten (3.1.6) ships a libc++ without it, and libc++ writes a
// long double wider than a double as the double nearest it. The same texts
// as the standard's, formed with snprintf and read back with strtod and
// strtold: the shortest form that reads back as the value (the digits
// nearest it among the fewest that do), and the fixed form with a
// precision, the exact value rounded. The tests compare them with the
// library's on the native build. (On WebAssembly, printf writes a long
// double in full only when linked with -sPRINTF_LONG_DOUBLE=1.)
#pragma once

#include <charconv>

namespace kelvaro::cli {

// The shortest form, fixed or scientific, whichever is shorter (fixed on a
// tie), as std::to_chars(first, last, value).
std::to_chars_result PrintfToChars(char *first, char *last, double value);
std::to_chars_result PrintfToChars(char *first, char *last, long double value);

// As std::to_chars(first, last, value, format, precision), for format
// fixed or scientific.
std::to_chars_result PrintfToChars(char *first, char *last, double value, std::chars_format format,
                                   int precision);
std::to_chars_result PrintfToChars(char *first, char *last, long double value,
                                   std::chars_format format, int precision);

// std::to_chars where the library has it for floating point
// (KELVARO_HAVE_FLOAT_TO_CHARS, found at configure time), else the above.
template <typename... Arguments>
std::to_chars_result FloatToChars(char *first, char *last, Arguments... arguments) {
#if KELVARO_HAVE_FLOAT_TO_CHARS
    return std::to_chars(first, last, arguments...);
#else
    return PrintfToChars(first, last, arguments...);
#endif
}

} // namespace kelvaro::cli
