#include "float_to_chars.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace kelvaro::cli {

namespace {

// The C library's text functions for each type. The numeric locale is the
// C locale's: kelvaro-cli never switches it (commands.h).
template <typename T> struct TPrintf;
template <> struct TPrintf<double> {
    static constexpr int kDigits = DBL_DECIMAL_DIG;
    static constexpr char kScientific[] = "%.*e";
    static constexpr char kFixed[] = "%.*f";
    static double Read(const char *text) { return std::strtod(text, nullptr); }
};
template <> struct TPrintf<long double> {
    static constexpr int kDigits = LDBL_DECIMAL_DIG;
    static constexpr char kScientific[] = "%.*Le";
    static constexpr char kFixed[] = "%.*Lf";
    static long double Read(const char *text) { return std::strtold(text, nullptr); }
};

template <typename T> std::string Printf(const char *format, int precision, T value) {
    char small[64];
    const int length = std::snprintf(small, sizeof small, format, precision, value);
    if (length < static_cast<int>(sizeof small)) {
        return {small, static_cast<std::size_t>(length)};
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, precision, value);
    text.pop_back();
    return text;
}

std::to_chars_result Copy(char *first, char *last, const std::string &text) {
    if (static_cast<std::size_t>(last - first) < text.size()) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

// A finite value's significant digits and decimal exponent:
// d.ddd × 10^exponent.
struct TDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    std::string Scientific() const {
        std::string text = negative ? "-" : "";
        text += digits[0];
        if (digits.size() > 1) {
            text += '.';
            text.append(digits, 1);
        }
        const int magnitude = exponent < 0 ? -exponent : exponent;
        text += exponent < 0 ? "e-" : "e+";
        text += magnitude < 10 ? "0" + std::to_string(magnitude) : std::to_string(magnitude);
        return text;
    }
};

// printf's "%.*e" text split up.
TDigits Split(const std::string &text) {
    TDigits split;
    std::size_t i = 0;
    split.negative = text[0] == '-';
    i += split.negative ? 1 : 0;
    for (; text[i] != 'e'; ++i) {
        if (text[i] != '.') {
            split.digits += text[i];
        }
    }
    split.exponent = std::atoi(text.c_str() + i + 1);
    return split;
}

// The shortest digits that read back as value, the nearest to it among
// those. The nearest of a length, which printf writes, reads back unless
// the value is a power of two, whose neighbour below lies twice as near as
// the one above: then the next of that length away from zero may.
template <typename T> TDigits Shortest(T value) {
    for (int precision = 1;; ++precision) {
        const std::string text = Printf(TPrintf<T>::kScientific, precision - 1, value);
        TDigits nearest = Split(text);
        if (TPrintf<T>::Read(text.c_str()) == value || precision == TPrintf<T>::kDigits) {
            return nearest;
        }
        TDigits above = nearest;
        std::size_t i = above.digits.size();
        while (i > 0 && above.digits[i - 1] == '9') {
            above.digits[--i] = '0';
        }
        if (i == 0) {
            above.digits.insert(above.digits.begin(), '1');
            above.digits.pop_back();
            ++above.exponent;
        } else {
            ++above.digits[i - 1];
        }
        while (above.digits.size() > 1 && above.digits.back() == '0') {
            above.digits.pop_back();
        }
        if (TPrintf<T>::Read(above.Scientific().c_str()) == value) {
            return above;
        }
    }
}

template <typename T> std::to_chars_result ShortestToChars(char *first, char *last, T value) {
    if (!std::isfinite(value)) {
        return Copy(first, last, Printf(TPrintf<T>::kScientific, 0, value));
    }
    const TDigits shortest = Shortest(value);
    const std::string scientific = shortest.Scientific();
    const int count = static_cast<int>(shortest.digits.size());
    const int exponent = shortest.exponent;
    // The fixed form's length: the sign, the whole digits, the point and the
    // decimals.
    const int whole = exponent >= 0 ? exponent + 1 : 1;
    const int decimals = count - 1 - exponent > 0 ? count - 1 - exponent : 0;
    const int fixedLength = (shortest.negative ? 1 : 0) + whole + (decimals > 0 ? 1 + decimals : 0);
    if (fixedLength > static_cast<int>(scientific.size())) {
        return Copy(first, last, scientific);
    }
    // A whole number is written as its exact value, as the standard's
    // to_chars writes it; else the digits with the point among them.
    if (decimals == 0) {
        return Copy(first, last, Printf(TPrintf<T>::kFixed, 0, value));
    }
    std::string fixed = shortest.negative ? "-" : "";
    if (exponent < 0) {
        fixed += "0.";
        fixed.append(static_cast<std::size_t>(-exponent - 1), '0');
        fixed += shortest.digits;
    } else {
        fixed.append(shortest.digits, 0, static_cast<std::size_t>(whole));
        fixed += '.';
        fixed.append(shortest.digits, static_cast<std::size_t>(whole));
    }
    return Copy(first, last, fixed);
}

template <typename T>
std::to_chars_result PrecisionToChars(char *first, char *last, T value, std::chars_format format,
                                      int precision) {
    const char *printfFormat =
        format == std::chars_format::fixed ? TPrintf<T>::kFixed : TPrintf<T>::kScientific;
    return Copy(first, last, Printf(printfFormat, precision, value));
}

} // namespace

std::to_chars_result PrintfToChars(char *first, char *last, double value) {
    return ShortestToChars(first, last, value);
}

std::to_chars_result PrintfToChars(char *first, char *last, long double value) {
    return ShortestToChars(first, last, value);
}

std::to_chars_result PrintfToChars(char *first, char *last, double value, std::chars_format format,
                                   int precision) {
    return PrecisionToChars(first, last, value, format, precision);
}

std::to_chars_result PrintfToChars(char *first, char *last, long double value,
                                   std::chars_format format, int precision) {
    return PrecisionToChars(first, last, value, format, precision);
}

} // namespace kelvaro::cli
