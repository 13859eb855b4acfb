// What kelvaro-cli's commands share: the options that describe the sensor
// and the output, reading numbers from options and input, reports, and
// the text of results. Each command lives in its own file and registers
// itself with RunCli through a TCommand.
#pragma once

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/convert.h"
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

inline constexpr std::string_view kProgram = "kelvaro-cli";
inline constexpr int kDefaultDigits = 2;
inline constexpr int kDigitsNotGiven = -1;

// A wrong command line: RunCli reports the message and exits with 2.
struct TUsageError {
    std::string message;
};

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
};

void AddConvertCommands(CLI::App &app, std::vector<TCommand> &commands);
void AddTableCommand(CLI::App &app, std::vector<TCommand> &commands);
void AddFitCommand(CLI::App &app, std::vector<TCommand> &commands);

enum class TUnit { Celsius, Fahrenheit, Kelvin };

char UnitLetter(TUnit unit) noexcept;             // C, F, K
std::string_view UnitSymbol(TUnit unit) noexcept; // °C, °F, K
Extended ToCelsius(TUnit unit, Extended value) noexcept;
Extended FromCelsius(TUnit unit, Extended celsius) noexcept;
// Degrees of the unit per kelvin: 1.8 for °F, else 1.
Extended PerKelvin(TUnit unit) noexcept;

// The options as given on the command line.
struct TOptions {
    int type = 100;
    std::string r0Text;
    std::string coefText;
    std::string cvdText;
    std::string leadText;
    std::string unitName = "C";
    int digits = kDigitsNotGiven;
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
    std::string_view curveOption; // "--coef" or "--cvd" when given
    Extended lead = 0.0_x;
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

// Throws TUsageError when the curve does not rise over [lo, hi] (°C).
void RequireRising(const TSettings &settings, Extended lo, Extended hi);

// A text read as a number, or why it could not be.
struct TReading {
    Extended value = 0.0_x;
    std::string_view problem; // empty when the value is good
};
TReading ReadNumber(std::string_view text, NumberFormatSettings format);

// Reads a number given as an option; a bad one is a usage error.
Extended OptionNumber(std::string_view option, std::string_view text, NumberFormatSettings format);

// A value for a report: at most 6 decimals, no trailing zeros, a
// typographic minus. ReportText(-200.1) == "−200.1"
std::string ReportText(Extended value, char separator);

// "−200.1 … 850.1 °C"
std::string RangeText(Extended lowest, Extended highest, std::string_view unit, char separator);

// Reports a value that could not be converted, its text made safe to show.
void Report(std::ostream &err, std::string_view where, std::size_t number, std::string_view text,
            std::string_view problem);

class TLineReader;
// Reports an input that ended by a read error; false when it did.
bool ReportReadError(const TLineReader &lines, std::ostream &err);

// Hands the output to its sink; false, after a report, when that failed.
bool FinishOutput(TOutBuffer &out, std::ostream &err);

// A result written as the window writes it (NumberToFixedText at
// precision 5 and 2 decimals), or rounded to the settings' digits.
class TResultText {
public:
    explicit TResultText(const TSettings &settings)
        : window_(settings.window), digits_(settings.digits), format_(settings.format) {}
    std::string_view Of(Extended value) {
        if (known_ && (window_ ? static_cast<double>(value) == windowValue_
                               : value > low_ && value < high_)) {
            return window_ ? std::string_view(windowText_) : std::string_view(buffer_, length_);
        }
        return Update(value);
    }

private:
    std::string_view Update(Extended value);

    bool window_;
    int digits_;
    NumberFormatSettings format_;
    // The last text, kept: a fine table repeats each result over many rows.
    std::string windowText_;
    double windowValue_ = 0.0;
    // Values strictly between these round to the number in buffer_, well
    // clear of the halfway points and their tolerance.
    Extended low_ = 0.0_x;
    Extended high_ = 0.0_x;
    bool known_ = false;
    char buffer_[kMaxNumberText];
    std::size_t length_ = 0;
};

// Width of a result column: the window's texts fit in 10 characters (a
// sign, five digits or "1.2346E05", the separator, two decimals).
int ResultWidth(std::string_view header, const TSettings &settings, Extended largest,
                bool signedValues);

} // namespace kelvaro::cli
