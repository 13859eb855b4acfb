// Numbers as kelvaro-cli reads them, in data and in options: one strict
// rule for what is a number, its extended value, and an option's value
// exactly.
#pragma once

#include "kelvaro/cli/exact.h"
#include "kelvaro/extended.h"
#include "kelvaro/numtext.h"

#include <string_view>

namespace kelvaro::cli {

// True for a number by the program's one rule for numbers in data and in
// options: blanks, an optional sign, digits with at most one decimal
// separator (at least one digit), an optional exponent letter with an
// optional sign and at least one digit, blanks. "1e", "." and "+.e5" are
// not numbers, though the window reads them.
bool IsStrictNumber(std::string_view text, char separator) noexcept;

// A text read as a number, or why it could not be.
struct TReading {
    Extended value = 0.0_x;
    std::string_view problem; // empty when the value is good
};
TReading ReadNumber(std::string_view text, NumberFormatSettings format);

// Reads a number given as an option; a bad one is a usage error.
Extended OptionNumber(std::string_view option, std::string_view text, NumberFormatSettings format);

// An option's number exactly; one with more digits than the exact
// arithmetic takes (60 significant ones, none below 10^-80) is a usage
// error.
TRational ExactOption(std::string_view option, std::string_view text, NumberFormatSettings format);

} // namespace kelvaro::cli
