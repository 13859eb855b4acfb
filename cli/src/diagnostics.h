// What kelvaro-cli tells the user: values and ranges as reports write
// them, one line per report in one write, and the failures of input and
// output.
#pragma once

#include "kelvaro/cli/convert.h"
#include "kelvaro/cli/textout.h"
#include "kelvaro/extended.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kelvaro::cli {

inline constexpr std::string_view kProgram = "kelvaro-cli";

// A value for a report: at most 6 decimals, no trailing zeros, a
// typographic minus. ReportText(-200.1) == "−200.1"
std::string ReportText(Extended value, char separator);

// "−200.1 … 850.1 °C"
std::string RangeText(Extended lowest, Extended highest, std::string_view unit, char separator);

// The temperatures a conversion accepts, in the unit:
// "the range from −200.1 to below 850.1 °C" (850.1 itself is refused).
std::string TemperatureRangeText(TUnit unit, char separator);

// Resistances accepted, both limits included, the leads added: "the range
// from 18.5 to 390.5 Ω". A limit with more than 6 decimals (7 significant
// digits below 1 Ω) is rounded into the range, so that a value refused
// always lies outside the range written.
std::string ResistanceRangeText(const TExactWindow &window, const TRational &lead, char separator);

// Writes "kelvaro-cli: message" and a line end to err in one write, so
// that two processes sharing a terminal or a log never cut into each
// other's lines.
void Diagnose(std::ostream &err, std::string_view message);

// Reports a value that could not be converted, its text made safe to show.
void Report(std::ostream &err, std::string_view where, std::size_t number, std::string_view text,
            std::string_view problem);

// In a catch handler: a failure that ends the command while it converts
// a value, given the value's place ("line 7: " before a TCommandError's
// message, so the user finds the line); anything else rethrown as it is.
[[noreturn]] void RethrowAt(std::string_view where, std::size_t number);

class TLineReader;
// Throws TCommandError, with the reason, for an input that ended by a read
// error.
void RequireRead(const TLineReader &lines);

// Hands the output to its sink; throws TCommandError, with the reason,
// when that failed.
void FinishOutput(TOutBuffer &out);

} // namespace kelvaro::cli
