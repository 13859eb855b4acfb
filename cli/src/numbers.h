// Numbers as kelvaro-cli reads them, in data and in options: one strict
// rule for what is a number, its extended value, an option's value
// exactly, and a result rounded over a number text's exact value.
#pragma once

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/lines.h"
#include "kelvaro/exact.h"
#include "kelvaro/extended.h"
#include "kelvaro/numtext.h"

#include <string>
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

// The rounded multiple of 10^-digits that f gives over the exact value of a
// number text, f monotonic: exact for a short text; for a long one from its
// bounds cut to 60 significant digits, then to twice as many while they
// round apart. Only a text within its last kept digit of a halfway point
// needs more; one still undecided from 15360 digits (an input made to lie
// within 1e-15000 of one) is refused with TCommandError rather than rounded
// from a part of it.
template <typename F> TBigInt OverText(std::string_view text, char separator, F &&f) {
    constexpr int kMostKept = 15360;
    for (int kept = 60;; kept *= 2) {
        const TDecimalBounds bounds = DecimalBounds(text, separator, kept);
        TBigInt low = f(bounds.low);
        if (bounds.exact || f(bounds.high) == low) {
            return low;
        }
        if (kept >= kMostKept) {
            throw TCommandError{kExitBadInput,
                                "\"" + ShownText(text) +
                                    "\": lies too close to halfway between two results to round "
                                    "it; shorten the value or ask for fewer --digits"};
        }
    }
}

} // namespace kelvaro::cli
