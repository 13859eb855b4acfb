// What kelvaro-cli's commands share: their registration with RunCli (a
// TCommand each, from the command's own file), the options that describe
// the sensor and the output, and the text of results with the exact
// arithmetic that decides their digits. Numbers are read in numbers.h,
// reports are written in diagnostics.h.
#pragma once

#include "diagnostics.h"
#include "numbers.h"

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/convert.h"
#include "kelvaro/cli/exact.h"
#include "kelvaro/cli/lines.h"
#include "kelvaro/cli/textout.h"
#include "kelvaro/extended.h"
#include "kelvaro/numtext.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::cli {

inline constexpr int kDefaultDigits = 2;
// The most decimals a command writes; each of them is the exact value's.
inline constexpr int kMaxDigits = 18;

// The streams and the locale a command runs with.
struct TIo {
    std::istream &in;
    TSink &out;
    std::ostream &err;
    TSeparators system;
};

// A command: its subcommand, and what runs when the command line chose it.
struct TCommand {
    CLI::App *app;
    std::function<int(const TIo &)> run;
    // The command's values, which may also follow "--"; none for a command
    // without values.
    std::vector<std::string> *values = nullptr;
};

void AddConvertCommands(CLI::App &app, std::vector<TCommand> &commands);
void AddTableCommand(CLI::App &app, std::vector<TCommand> &commands);
void AddFitCommand(CLI::App &app, std::vector<TCommand> &commands);

// The options as given on the command line.
struct TOptions {
    std::string typeText;
    std::string r0Text;
    std::string coefText;
    std::string cvdText;
    std::string leadText;
    std::string unitName;
    std::string digitsText;
    bool window = false;
    bool csv = false;
    std::string separator;
};

// Which groups of options a command takes.
enum TOptionGroup : unsigned {
    kSensorOptions = 1,  // --type, --r0, --coef, --cvd
    kLeadOption = 2,     // --lead
    kUnitOption = 4,     // --unit
    kResultOptions = 8,  // --digits, --window
    kOutputOptions = 16, // --csv, --sep
};
void AddOptions(CLI::App &command, TOptions &options, unsigned groups);

// The options checked and put together.
struct TSettings {
    TCurve curve;
    TExactCurve exactCurve;       // the same curve's numbers exactly
    std::string_view curveOption; // "--coef" or "--cvd" when given
    Extended lead = 0.0_x;
    TRational exactLead;
    TUnit unit = TUnit::Celsius;
    int digits = kDefaultDigits;
    bool digitsGiven = false;
    bool window = false;
    bool csv = false;
    NumberFormatSettings format;
    char fieldSeparator = ',';
};

// Throws TUsageError for an option out of range, naming it.
TSettings Settle(const TOptions &options, TSeparators system);

// Throws TUsageError when the curve of --coef or --cvd does not rise over
// [lo, hi] (°C), or falls to 0 ohms or below there.
void RequireRising(const TSettings &settings, Extended lo, Extended hi);

// The exact temperature, in the settings' unit, at which the curve gives
// resistance r (leads taken off), rounded half away from zero to a multiple
// of 10^-digits. estimate is the extended result, within error of it.
TBigInt RoundedTemperature(const TSettings &settings, const TRational &r, Extended estimate,
                           Extended error, int digits);

// The temperature (°C) at which the curve gives resistance r (leads taken
// off), held exactly as a narrowing interval, for results that are
// functions of it. estimate is the extended temperature, within error of
// the exact one. Nothing is computed until Rounded is called; the interval
// is kept for the next call.
class TTemperatureRoot {
public:
    TTemperatureRoot(const TSettings &settings, TRational r, Extended estimate, Extended error)
        : settings_(settings), r_(std::move(r)), estimate_(estimate), error_(error) {}

    // f's exact value at the temperature, rounded half away from zero to a
    // multiple of 10^-digits. slopeBound bounds |f'| over the conversion's
    // range. Where the temperature has at most 18 decimals f is taken there
    // exactly; elsewhere the interval is halved until every value f takes
    // in it rounds alike. Throws TCommandError where no halving decides (f
    // exactly halfway at an irrational temperature).
    TBigInt Rounded(const TRational &slopeBound, int digits,
                    const std::function<TRational(const TRational &)> &f);

private:
    const TSettings &settings_;
    TRational r_;
    Extended estimate_;
    Extended error_;
    bool started_ = false;
    bool exact_ = false;
    // The temperature lies in [low_, high_] / scale_.
    TBigInt low_;
    TBigInt high_;
    TBigInt scale_;
};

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

// Width of a result column: the window's texts fit in 10 characters (a
// sign, five digits or "1.2346E05", the separator, two decimals).
int ResultWidth(std::string_view header, const TSettings &settings, Extended largest,
                bool signedValues);

} // namespace kelvaro::cli
