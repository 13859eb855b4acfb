#include "kelvaro/cli/commands.h"

#include "kelvaro/cli/convert.h"
#include "kelvaro/extended.h"
#include "kelvaro/numtext.h"

#include <CLI/CLI.hpp>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <tuple>
#include <utility>

namespace kelvaro::cli {

namespace {

constexpr std::string_view kProgram = "kelvaro-cli";
constexpr int kWindowFormat = -1; // --digits not given
constexpr int kExactDecimals = 6; // r2t --exact without --digits: microkelvin
constexpr int kMaxTableDecimals = 9;
constexpr std::int64_t kMaxTableRows = 100'000'000;
constexpr double kMaxStep = 10000.0;
// Beyond this no temperature in any unit lies in the conversion's range.
constexpr double kMaxTableMagnitude = 100000.0;

constexpr std::array<std::int64_t, 19> kPowersOfTen = [] {
    std::array<std::int64_t, 19> powers{};
    std::int64_t p = 1;
    for (std::size_t i = 0; i < powers.size(); ++i) {
        powers[i] = p;
        if (i + 1 < powers.size()) {
            p *= 10;
        }
    }
    return powers;
}();

// A text read as a number, or why it could not be.
struct TReading {
    double value = 0.0;
    std::string_view problem; // empty when the value is good
};

// TextToNumber returns its fallback for a text that is not a number, and
// never NaN for one that is: a NaN fallback tells the two apart.
TReading ReadNumber(std::string_view text, NumberFormatSettings format) {
    const Extended value = TextToNumber(text, std::numeric_limits<Extended>::quiet_NaN(), format);
    if (std::isnan(value)) {
        return {0.0, "not a number"};
    }
    try {
        return {StoreDouble(value), {}};
    } catch (const FloatOverflow &) {
        return {0.0, "beyond the range of a double"};
    }
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The shortest text that reads back as value, with the given separator.
std::string ShortText(double value, char separator) {
    char text[kMaxNumberText];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string shortText(text, result.ptr);
    for (char &c : shortText) {
        if (c == '.') {
            c = separator;
        }
    }
    return shortText;
}

// A number with a typographic minus, for reports.
std::string ReportText(double value, char separator) {
    std::string text = ShortText(value, separator);
    if (!text.empty() && text.front() == '-') {
        text.replace(0, 1, "\u2212");
    }
    return text;
}

// NumberToFixedText(value, 5, 2), the window's format, remembered for the
// last value: a fine table repeats each resistance over many rows.
class TWindowText {
public:
    explicit TWindowText(NumberFormatSettings format) : format_(format) {}
    std::string_view Of(double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        if (!known_ || bits != bits_) {
            text_ = NumberToFixedText(value, 5, 2, format_);
            bits_ = bits;
            known_ = true;
        }
        return text_;
    }

private:
    NumberFormatSettings format_;
    std::string text_;
    std::uint64_t bits_ = 0;
    bool known_ = false;
};

// A result written as the window writes it, or with a fixed number of
// decimals of the unrounded value.
class TResultText {
public:
    TResultText(int digits, NumberFormatSettings format)
        : digits_(digits), separator_(format.decimalSeparator), window_(format) {}
    std::string_view Of(double value) {
        if (digits_ == kWindowFormat) {
            return window_.Of(value);
        }
        return {buffer_, WriteFixed(value, digits_, separator_, buffer_)};
    }

private:
    int digits_;
    char separator_;
    TWindowText window_;
    char buffer_[kMaxNumberText];
};

// Digits before the separator of the largest magnitude a column can hold.
int IntegerDigits(double largest) {
    int digits = 1;
    for (double limit = 10.0; largest >= limit && digits < 40; limit *= 10.0) {
        ++digits;
    }
    return digits;
}

// Width of a result column: the window's texts fit in 10 characters (a
// sign, five digits or "1.2346E05", the separator, two decimals).
int ResultWidth(std::string_view header, int digits, double largest, bool signedValues) {
    int width = 10;
    if (digits != kWindowFormat) {
        width = (signedValues ? 1 : 0) + IntegerDigits(largest) + (digits > 0 ? 1 + digits : 0);
    }
    return std::max(width, static_cast<int>(header.size()));
}

// The parts of the command line that every command shares.
struct TCommonOptions {
    int type = 100;
    std::string r0Text;
    int digits = kWindowFormat;
    bool csv = false;
    std::string separator;
};

struct TRunSettings {
    double r0 = 100.0;
    int digits = kWindowFormat;
    bool csv = false;
    char decimal = '.';
    NumberFormatSettings format; // its decimal separator is `decimal`
    char fieldSeparator = ',';
};

struct TUsageError {
    std::string message;
};

// Reads a number given as an option; a bad one is a usage error.
double OptionNumber(std::string_view option, std::string_view text, NumberFormatSettings format) {
    const TReading reading = ReadNumber(text, format);
    if (!reading.problem.empty()) {
        throw TUsageError{std::string(option) + ": \"" + std::string(text) +
                          "\": " + std::string(reading.problem)};
    }
    return reading.value;
}

TRunSettings Settle(const TCommonOptions &options, TSeparators system) {
    TRunSettings settings;
    settings.decimal = options.separator.empty() ? system.decimal : options.separator.front();
    char thousands = options.separator.empty() ? system.thousands : '\0';
    if (thousands == '\0' || thousands == settings.decimal) {
        thousands = settings.decimal == ',' ? '.' : ',';
    }
    settings.format =
        NumberFormatFrom(std::string_view(&settings.decimal, 1), std::string_view(&thousands, 1));
    settings.fieldSeparator = settings.decimal == ',' ? ';' : ',';
    settings.csv = options.csv;
    settings.digits = options.digits;
    settings.r0 = options.type;
    if (!options.r0Text.empty()) {
        settings.r0 = OptionNumber("--r0", options.r0Text, settings.format);
        if (!(settings.r0 > 0.0 && settings.r0 <= kHighestR0)) {
            throw TUsageError{"--r0: must lie above 0 and at most 2147483647 ohms"};
        }
    }
    return settings;
}

void AddCommonOptions(CLI::App &command, TCommonOptions &options) {
    CLI::Option *r0 = command
                          .add_option("--r0", options.r0Text,
                                      "Nominal resistance at 0 \u00B0C in ohms, any value above 0 "
                                      "(Pt200, Pt2000 ...) instead of --type")
                          ->type_name("OHMS");
    command
        .add_option("--type", options.type,
                    "Sensor type as its nominal resistance: 100, 500 or 1000")
        ->check(CLI::IsMember({100, 500, 1000}).description(""))
        ->type_name("100|500|1000")
        ->default_val(100)
        ->excludes(r0);
    command
        .add_option("--digits", options.digits,
                    "Write N decimals of the unrounded result instead of the window's text")
        ->check(CLI::Range(0, 18))
        ->type_name("N");
    command.add_flag("--csv", options.csv,
                     "CSV with a header row; fields are separated by ';' when the decimal "
                     "separator is ','");
    command
        .add_option("--sep", options.separator,
                    "Decimal separator, '.' or ',' (default: the locale's)")
        ->check(CLI::IsMember({".", ","}).description(""))
        ->type_name(". or ,");
}

// Reports one value that could not be converted.
void Report(std::ostream &err, std::string_view where, std::size_t number, std::string_view text,
            std::string_view problem) {
    constexpr std::size_t kShown = 60;
    std::string shown(text.substr(0, kShown));
    if (text.size() > kShown) {
        shown += "...";
    }
    err << kProgram << ": " << where << ' ' << number << ": \"" << shown << "\": " << problem
        << '\n';
}

enum class TDirection { TempToOhm, OhmToTemp };

// t2r and r2t: one row per value, from the arguments or from the lines of
// `in`; bad values are reported and skipped.
int ConvertValues(TDirection direction, bool exact, const TRunSettings &settings,
                  const std::vector<std::string> &values, std::istream &in, TSink &sink,
                  std::ostream &err) {
    const bool toOhm = direction == TDirection::TempToOhm;
    const int digits = exact && settings.digits == kWindowFormat ? kExactDecimals : settings.digits;
    const std::string_view inputHeader = toOhm ? "T_C" : "R_ohm";
    const std::string_view resultHeader = toOhm ? "R_ohm" : "T_C";
    const double largestOhm = ResistanceWindow(settings.r0).highest;
    const int resultWidth = toOhm ? ResultWidth(resultHeader, digits, largestOhm, false)
                                  : ResultWidth(resultHeader, digits, 850.0, true);

    TOutBuffer out(sink);
    TRowWriter rows(
        out, {{inputHeader, std::max(10, resultWidth), false}, {resultHeader, resultWidth, false}},
        settings.csv, settings.fieldSeparator);
    rows.WriteHeader();

    const TWindow window = ResistanceWindow(settings.r0);
    const std::string outsideTemp = "outside " + ReportText(-200.1, settings.decimal) + " \u2026 " +
                                    ReportText(850.1, settings.decimal) + " \u00B0C";
    const std::string outsideOhm = "outside " + ReportText(window.lowest, settings.decimal) +
                                   " \u2026 " + ReportText(window.highest, settings.decimal) +
                                   " \u03A9";
    TResultText result(digits, settings.format);
    bool failed = false;

    const auto convert = [&](std::string_view text, std::string_view where, std::size_t number) {
        const TReading reading = ReadNumber(text, settings.format);
        std::string_view problem = reading.problem;
        if (problem.empty()) {
            if (toOhm && !InTemperatureRange(reading.value)) {
                problem = outsideTemp;
            } else if (!toOhm && !window.Contains(reading.value)) {
                problem = outsideOhm;
            }
        }
        if (!problem.empty()) {
            out.Flush(); // keeps reports in order with the rows before them
            Report(err, where, number, text, problem);
            failed = true;
            return;
        }
        double value;
        if (toOhm) {
            value = digits == kWindowFormat ? WindowResistance(reading.value, settings.r0)
                                            : FullResistance(reading.value, settings.r0);
        } else {
            value = exact ? ExactTemperature(reading.value, settings.r0)
                          : WindowTemperature(reading.value, settings.r0);
        }
        rows.Field(TrimBlanks(text));
        rows.Field(result.Of(value));
        rows.EndRow();
    };

    if (!values.empty()) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            convert(values[i], "argument", i + 1);
        }
    } else {
        std::string line;
        std::size_t number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::string_view text = line;
            if (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
            }
            if (!IsBlankLine(text)) {
                convert(text, "line", number);
            }
        }
    }
    if (!out.Flush()) {
        err << kProgram << ": cannot write the output\n";
        return kExitBadInput;
    }
    return failed ? kExitBadInput : kExitOk;
}

// The number of decimals a number text needs: its fraction digits less its
// exponent, with trailing zeros of the digits not counted. Only for texts
// that TextToNumber accepts.
int DecimalsShown(std::string_view text, char separator) {
    int fractionDigits = 0;
    int trailingZeros = 0;
    bool anyNonZero = false;
    bool inFraction = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            fractionDigits += inFraction ? 1 : 0;
            trailingZeros = c == '0' ? trailingZeros + 1 : 0;
            anyNonZero = anyNonZero || c != '0';
        } else if (c == separator) {
            inFraction = true;
        } else if (c == 'e' || c == 'E') {
            break;
        }
    }
    int exponent = 0;
    bool negativeExponent = false;
    for (++i; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-') {
            negativeExponent = true;
        } else if (c >= '0' && c <= '9' && exponent < 500) {
            exponent = exponent * 10 + (c - '0');
        }
    }
    if (!anyNonZero) {
        return 0;
    }
    const int decimals = fractionDigits - (negativeExponent ? -exponent : exponent) - trailingZeros;
    return std::max(decimals, 0);
}

enum class TUnit { Celsius, Fahrenheit, Kelvin };

// The table's temperatures are whole multiples of 10^-decimals in the
// table's unit, counted exactly in integers, so no step adds up any error.
class TTemperatureGrid {
public:
    TTemperatureGrid(TUnit unit, int decimals) : unit_(unit), decimals_(decimals) {}

    int Decimals() const noexcept { return decimals_; }

    // The grid value nearest a number of the unit, |value| <= 1e5.
    std::int64_t Scaled(double value) const {
        return std::llrint(static_cast<Extended>(value) *
                           static_cast<Extended>(kPowersOfTen[decimals_]));
    }

    // The temperature in °C of grid value n. In °C this is the very double
    // the window reads from the row's text (the digits as one whole number,
    // divided once by the power of ten, rounded to double).
    double Celsius(std::int64_t n) const {
        switch (unit_) {
        case TUnit::Celsius:
            return static_cast<double>(static_cast<Extended>(n) /
                                       static_cast<Extended>(kPowersOfTen[decimals_]));
        case TUnit::Kelvin: {
            // 273.15 K is 0 °C: exact in hundredths.
            const int d = std::max(decimals_, 2);
            const std::int64_t celsius =
                n * kPowersOfTen[d - decimals_] - 27315 * kPowersOfTen[d - 2];
            return static_cast<double>(static_cast<Extended>(celsius) /
                                       static_cast<Extended>(kPowersOfTen[d]));
        }
        case TUnit::Fahrenheit: {
            const std::int64_t above = (n - 32 * kPowersOfTen[decimals_]) * 5;
            return static_cast<double>(static_cast<Extended>(above) /
                                       static_cast<Extended>(9 * kPowersOfTen[decimals_]));
        }
        }
        return 0.0;
    }

private:
    TUnit unit_;
    int decimals_;
};

struct TTableOptions {
    std::string fromText;
    std::string toText;
    std::string stepText;
    std::string className;
    std::string unitName = "C";
};

std::string_view ValidityText(TValidity validity) {
    switch (validity) {
    case TValidity::WireWoundAndFilm:
        return "wire+film";
    case TValidity::WireWound:
        return "wire";
    case TValidity::Film:
        return "film";
    case TValidity::None:
        break;
    }
    return "none";
}

int WriteTable(const TTableOptions &options, const TRunSettings &settings, TSink &sink,
               std::ostream &err) {
    const char unitLetter = options.unitName == "f" || options.unitName == "F"   ? 'F'
                            : options.unitName == "k" || options.unitName == "K" ? 'K'
                                                                                 : 'C';
    const TUnit unit = unitLetter == 'F'   ? TUnit::Fahrenheit
                       : unitLetter == 'K' ? TUnit::Kelvin
                                           : TUnit::Celsius;
    const std::string_view unitName = unit == TUnit::Fahrenheit ? "\u00B0F"
                                      : unit == TUnit::Kelvin   ? "K"
                                                                : "\u00B0C";
    const double from = OptionNumber("--from", options.fromText, settings.format);
    const double to = OptionNumber("--to", options.toText, settings.format);
    const double step = OptionNumber("--step", options.stepText, settings.format);
    if (!(step > 0.0 && step <= kMaxStep)) {
        throw TUsageError{"--step: must lie above 0 and at most 10000"};
    }
    for (auto [option, value] : {std::pair{"--from", from}, {"--to", to}}) {
        if (!(std::fabs(value) <= kMaxTableMagnitude)) {
            throw TUsageError{std::string(option) + ": outside the conversion's range"};
        }
    }
    int decimals = 0;
    for (const std::string *text : {&options.fromText, &options.toText, &options.stepText}) {
        decimals = std::max(decimals, DecimalsShown(*text, settings.decimal));
    }
    if (decimals > kMaxTableDecimals) {
        throw TUsageError{"--from, --to and --step may have at most 9 decimals"};
    }
    const TTemperatureGrid grid(unit, decimals);
    const std::int64_t first = grid.Scaled(from);
    const std::int64_t last = grid.Scaled(to);
    const std::int64_t stride = grid.Scaled(step);
    for (auto [option, n, value] : {std::tuple{"--from", first, from}, {"--to", last, to}}) {
        if (!InTemperatureRange(grid.Celsius(n))) {
            throw TUsageError{std::string(option) + ": " + ReportText(value, settings.decimal) +
                              " " + std::string(unitName) + " lies outside " +
                              ReportText(-200.1, settings.decimal) + " \u2026 " +
                              ReportText(850.1, settings.decimal) + " \u00B0C"};
        }
    }
    const std::int64_t direction = last >= first ? 1 : -1;
    const std::int64_t rowCount = (last - first) * direction / stride + 1;
    if (rowCount > kMaxTableRows) {
        throw TUsageError{"the table would have " + std::to_string(rowCount) +
                          " rows; at most 100000000 are written"};
    }

    const std::optional<TToleranceClass> cls =
        options.className.empty() ? std::nullopt : ToleranceClass(options.className);
    const std::string temperatureHeader = std::string("T_") + unitLetter;
    const std::string toleranceHeader = std::string("tol_") + unitLetter;

    char scratch[kMaxNumberText];
    const auto scaledWidth = [&](std::int64_t n) {
        return static_cast<int>(WriteScaled(n, decimals, settings.decimal, scratch));
    };
    const int temperatureWidth = std::max(
        {scaledWidth(first), scaledWidth(last), static_cast<int>(temperatureHeader.size())});
    const double largestOhm = ResistanceWindow(settings.r0).highest;
    std::vector<TRowWriter::TColumn> columns = {
        {temperatureHeader, temperatureWidth, false},
        {"R_ohm", ResultWidth("R_ohm", settings.digits, largestOhm, false), false},
    };
    if (cls) {
        columns.push_back(
            {toleranceHeader, ResultWidth(toleranceHeader, settings.digits, 100.0, false), false});
        columns.push_back(
            {"tol_ohm", ResultWidth("tol_ohm", settings.digits, largestOhm / 10, false), false});
        columns.push_back({"valid", 9, true});
    }

    TOutBuffer out(sink);
    TRowWriter rows(out, std::move(columns), settings.csv, settings.fieldSeparator);
    rows.WriteHeader();
    TResultText resistanceText(settings.digits, settings.format);
    TResultText toleranceText(settings.digits, settings.format);
    TResultText toleranceOhmText(settings.digits, settings.format);
    const bool windowFormat = settings.digits == kWindowFormat;
    const Extended unitPerKelvin = unit == TUnit::Fahrenheit ? 1.8L : 1.0L;

    for (std::int64_t i = 0; i < rowCount; ++i) {
        const std::int64_t n = first + direction * i * stride;
        const double t = grid.Celsius(n);
        rows.Field({scratch, WriteScaled(n, decimals, settings.decimal, scratch)});
        rows.Field(resistanceText.Of(windowFormat ? WindowResistance(t, settings.r0)
                                                  : FullResistance(t, settings.r0)));
        if (cls) {
            const double tolerance = static_cast<double>(
                static_cast<Extended>(ToleranceCelsius(*cls, t)) * unitPerKelvin);
            rows.Field(toleranceText.Of(tolerance));
            rows.Field(toleranceOhmText.Of(ToleranceOhms(*cls, t, settings.r0)));
            rows.Field(ValidityText(ValidityAt(*cls, t)));
        }
        rows.EndRow();
    }
    if (!out.Flush()) {
        err << kProgram << ": cannot write the output\n";
        return kExitBadInput;
    }
    return kExitOk;
}

constexpr std::string_view kFooter =
    "Numbers are read with the decimal separator in use; write a value that begins with\n"
    "\"-\" and the separator (-.5) as -0.5, or put -- before the values.\n"
    "Exit status: 0 when every value was converted, 1 when a value could not be\n"
    "(each is reported on standard error with its line), 2 for a wrong command line.";

} // namespace

int RunCli(const std::vector<std::string> &args, std::istream &in, TSink &out, std::ostream &err,
           TSeparators system) {
    CLI::App app("Platinum resistance thermometer tables and conversions (IEC 60751)",
                 std::string(kProgram));
    app.require_subcommand(1);
    app.footer(std::string(kFooter));

    TCommonOptions t2rOptions;
    CLI::App *t2r = app.add_subcommand("t2r", "Temperature in \u00B0C to resistance in ohms");
    AddCommonOptions(*t2r, t2rOptions);
    std::vector<std::string> t2rValues;
    t2r->add_option("values", t2rValues,
                    "Temperatures in \u00B0C, -200.1 up to below 850.1; without any, one per "
                    "line from standard input")
        ->type_name("T");
    t2r->footer(std::string(kFooter));

    TCommonOptions r2tOptions;
    CLI::App *r2t = app.add_subcommand("r2t", "Resistance in ohms to temperature in \u00B0C");
    AddCommonOptions(*r2t, r2tOptions);
    std::vector<std::string> r2tValues;
    bool exact = false;
    r2t->add_flag("--exact", exact,
                  "Solve the full equation (with its term below 0 \u00B0C) by Newton iteration, "
                  "to 1e-9 \u00B0C; written with 6 decimals unless --digits is given");
    r2t->add_option("values", r2tValues,
                    "Resistances in ohms, 0.185 to 3.905 times R0 (18.5 to 390.5 for Pt100); "
                    "without any, one per line from standard input")
        ->type_name("R");
    r2t->footer(std::string(kFooter));

    TCommonOptions tableOptions;
    TTableOptions table;
    CLI::App *tableCommand =
        app.add_subcommand("table", "Resistance table over a range of temperatures");
    AddCommonOptions(*tableCommand, tableOptions);
    tableCommand->add_option("--from", table.fromText, "First temperature, in the table's unit")
        ->type_name("T")
        ->required();
    tableCommand->add_option("--to", table.toText, "Last temperature, in the table's unit")
        ->type_name("T")
        ->required();
    tableCommand
        ->add_option("--step", table.stepText,
                     "Distance between rows, above 0 (at most 9 decimals)")
        ->type_name("S")
        ->required();
    tableCommand
        ->add_option("--class", table.className,
                     "Add the IEC 60751 tolerance of class AA, A, B or C and where the class "
                     "is valid for wire-wound and film elements")
        ->check(CLI::IsMember({"AA", "A", "B", "C"}, CLI::ignore_case).description(""))
        ->type_name("AA|A|B|C");
    tableCommand
        ->add_option("--unit", table.unitName,
                     "Unit of the temperature column and of --from, --to, --step: C, F or K")
        ->check(CLI::IsMember({"C", "F", "K"}, CLI::ignore_case).description(""))
        ->type_name("C|F|K")
        ->default_val("C");
    tableCommand->footer(std::string(kFooter));

    std::vector<const char *> argv;
    argv.push_back(kProgram.data());
    for (const std::string &arg : args) {
        argv.push_back(arg.c_str());
    }
    std::ostringstream help;
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError &e) {
        std::ostringstream errors;
        const int status = app.exit(e, help, errors);
        out.Write(help.str());
        err << errors.str();
        return status == 0 ? kExitOk : kExitUsage;
    }

    try {
        if (t2r->parsed()) {
            const TRunSettings settings = Settle(t2rOptions, system);
            return ConvertValues(TDirection::TempToOhm, false, settings, t2rValues, in, out, err);
        }
        if (r2t->parsed()) {
            const TRunSettings settings = Settle(r2tOptions, system);
            return ConvertValues(TDirection::OhmToTemp, exact, settings, r2tValues, in, out, err);
        }
        const TRunSettings settings = Settle(tableOptions, system);
        return WriteTable(table, settings, out, err);
    } catch (const TUsageError &e) {
        err << e.message << "\nRun with --help for more information.\n";
        return kExitUsage;
    }
}

} // namespace kelvaro::cli
