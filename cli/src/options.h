// The options that kelvaro-cli's commands share: those that describe the
// sensor and the output, as given on the command line (TOptions), and
// checked and put together (TSettings). Numbers are read in numbers.h,
// reports are written in diagnostics.h, the commands are registered in
// subcommands.h, and the exact temperature at a resistance is found in
// temperature_root.h.
#pragma once

#include "diagnostics.h"
#include "numbers.h"

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/convert.h"
#include "kelvaro/cli/lines.h"
#include "kelvaro/cli/textout.h"
#include "kelvaro/exact.h"
#include "kelvaro/extended.h"
#include "kelvaro/numtext.h"
#include "kelvaro/thermocouple.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::cli {

inline constexpr int kDefaultDigits = 2;
// The most decimals a command writes; each of them is the exact value's.
inline constexpr int kMaxDigits = 18;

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
    kDigitsOption = 32,  // --digits alone, without --window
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
    // t2e and e2t: the thermocouple's type, and the reference junction's
    // temperature (°C, and exactly) where it is not at 0 °C.
    std::optional<TcType> thermocouple;
    std::optional<Extended> junction;
    std::optional<TRational> exactJunction;
};

// Throws TUsageError for an option out of range, naming it.
TSettings Settle(const TOptions &options, TSeparators system);

// t2e without --digits, and a table of temperatures with --tc: microvolts,
// as the standard's tables.
inline constexpr int kEmfDigits = 3;

// Where type B's function rises: from its least value near 21 °C on; its
// inverse takes only emf above 0 mV, from about 42.1 °C.
inline constexpr Extended kTypeBRisingFrom{22};

// --tc and --cj as given, checked into the settings: the type, and the
// reference junction's temperature in the settings' unit, in the type's
// range. Throws TUsageError.
void SettleThermocouple(const std::string &type, const std::string &junction, TSettings &settings);

// Throws TUsageError when the curve of --coef or --cvd does not rise over
// [lo, hi] (°C), or falls to 0 ohms or below there.
void RequireRising(const TSettings &settings, Extended lo, Extended hi);

// A result's text as the settings ask for it: their digits and number
// format.
TResultText ResultText(const TSettings &settings);

} // namespace kelvaro::cli
