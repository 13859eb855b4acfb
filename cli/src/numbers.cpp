#include "numbers.h"

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/lines.h"

#include <limits>
#include <string>

namespace kelvaro::cli {

bool IsStrictNumber(std::string_view text, char separator) noexcept {
    std::size_t i = 0;
    const std::size_t n = text.size();
    const auto digits = [&] {
        const std::size_t begin = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i - begin;
    };
    while (i < n && text[i] == ' ') {
        ++i;
    }
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t mantissa = digits();
    if (i < n && text[i] == separator) {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    while (i < n && text[i] == ' ') {
        ++i;
    }
    return i == n;
}

namespace {

// The extended value of a strict number text that TextToNumber refuses
// (an exponent of 500 or more, or digits that overflow the extended range
// while they are read): from its leading digits and the place of the
// first, which alone decide whether it fits a double. NaN beyond that.
Extended LongNumber(std::string_view text, NumberFormatSettings format) {
    const TDecimalBounds bounds = DecimalBounds(text, format.decimalSeparator, 30);
    // bounds.low holds at most 30 digits; its place is that of the text.
    const std::string digits = bounds.low.num.MagnitudeDigits();
    const std::string scale = bounds.low.den.MagnitudeDigits();
    // bounds.low is digits · 10^-(scale's length − 1): 0.digits · 10^place.
    const long place = static_cast<long>(digits.size()) - static_cast<long>(scale.size()) + 1;
    if (bounds.low.Sign() == 0 && !bounds.exact) {
        return 0.0_x; // below 10^-50: far below the smallest double
    }
    if (place > 400) {
        return std::numeric_limits<Extended>::quiet_NaN();
    }
    const std::string canonical =
        std::string(bounds.low.Sign() < 0 ? "-0." : "0.") + digits + "e" + std::to_string(place);
    return TextToNumber(canonical, std::numeric_limits<Extended>::quiet_NaN(),
                        NumberFormatSettings{'.', ','});
}

} // namespace

TReading ReadNumber(std::string_view text, NumberFormatSettings format) {
    if (!IsStrictNumber(text, format.decimalSeparator)) {
        return {0.0_x, "not a number"};
    }
    // TextToNumber returns its fallback for a text that is not a number, and
    // never NaN for one that is: a NaN fallback tells the two apart.
    Extended value = TextToNumber(text, std::numeric_limits<Extended>::quiet_NaN(), format);
    if (IsNaN(value)) {
        value = LongNumber(text, format);
        if (IsNaN(value)) {
            return {0.0_x, "too large: numbers are read up to about 1.8e308"};
        }
    }
    try {
        // The value is kept in extended, nearer the decimal the user wrote;
        // only its store to a double must not overflow.
        static_cast<void>(StoreDouble(value));
        return {value, {}};
    } catch (const FloatOverflow &) {
        return {0.0_x, "too large: numbers are read up to about 1.8e308"};
    }
}

Extended OptionNumber(std::string_view option, std::string_view text, NumberFormatSettings format) {
    const TReading reading = ReadNumber(text, format);
    if (!reading.problem.empty()) {
        throw TUsageError{std::string(option) + ": \"" + ShownText(text) +
                          "\": " + std::string(reading.problem)};
    }
    return reading.value;
}

TRational ExactOption(std::string_view option, std::string_view text, NumberFormatSettings format) {
    const TDecimalBounds bounds = DecimalBounds(text, format.decimalSeparator, 60);
    if (!bounds.exact) {
        throw TUsageError{std::string(option) + ": \"" + ShownText(text) +
                          "\": more than 60 significant digits, or digits below 1e-80"};
    }
    return bounds.low;
}

} // namespace kelvaro::cli
