// t2r and r2t: single values from the command line, one value per line of
// standard input, or a column of a logger's file with its other columns
// kept.
#include "column_converter.h"
#include "options.h"
#include "subcommands.h"
#include "temperature_root.h"
#include "thermocouple_exact.h"

#include "kelvaro/cli/lines.h"
#include "kelvaro/cli/runs.h"
#include "kelvaro/cli/shortdecimal.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <ostream>
#include <thread>

namespace kelvaro::cli {

namespace {

// The threads that convert --column's blocks; the calling thread reads and
// writes.
constexpr std::size_t kMostWorkers = 2;

// r2t --exact without --digits: microkelvin, as before the exact inverse
// became the default.
constexpr int kExactDecimals = 6;

// Platinum sensors' t2r and r2t, thermocouples' t2e and e2t.
enum class TDirection { TempToOhm, OhmToTemp, TempToEmf, EmfToTemp };

struct TConvertOptions {
    TOptions common;
    std::string thermocouple; // --tc
    std::string junction;     // --cj
    std::vector<std::string> values;
    bool exact = false;
    std::string columnText;
    std::size_t column = 0; // from columnText; 0 without --column
    std::string delimiter;
    bool header = false;
};

// One conversion as the settings ask for it: the value read, checked
// against the range, converted and written.
class TConverter {
public:
    TConverter(TDirection direction, const TSettings &settings)
        : toOhm_(direction == TDirection::TempToOhm || direction == TDirection::TempToEmf),
          settings_(settings), result_(ResultText(settings)),
          accepted_(ResistanceWindow(settings.curve)),
          exactAccepted_(ExactResistanceWindow(settings.curve, settings.exactCurve)),
          shortDecimals_(ShortDecimalsReadable()) {
        const char separator = settings.format.decimalSeparator;
        const TUnit unit = settings.unit;
        if (settings.thermocouple) {
            SettleThermocouple(*settings.thermocouple);
            return;
        }
        resistanceError_ = settings.curve.ResistanceError();
        temperatureError_ =
            settings.curve.TemperatureError(accepted_.highest + settings.lead) * PerKelvin(unit);
        outside_ = "outside " +
                   (toOhm_ ? TemperatureRangeText(unit, separator)
                           : ResistanceRangeText(exactAccepted_, settings.exactLead, separator));
    }

    std::string TemperatureHeader() const { return std::string("T_") + UnitLetter(settings_.unit); }
    std::string OtherHeader() const { return settings_.thermocouple ? "E_mV" : "R_ohm"; }
    std::string InputHeader() const { return toOhm_ ? TemperatureHeader() : OtherHeader(); }
    std::string ResultHeader() const { return toOhm_ ? OtherHeader() : TemperatureHeader(); }
    int ResultColumnWidth() const {
        if (settings_.thermocouple) {
            const TcRange range = TcRangeOf(*settings_.thermocouple);
            const Extended largest =
                toOhm_ ? std::max(Abs(emfLowest_), Abs(emfHighest_)) + Abs(junctionEmf_)
                       : std::max(Abs(FromCelsius(settings_.unit, range.lowest)),
                                  Abs(FromCelsius(settings_.unit, range.highest)));
            return ResultWidth(ResultHeader(), settings_.digits, false, largest, true);
        }
        if (toOhm_) {
            return ResultWidth("R_ohm", settings_.digits, settings_.window,
                               accepted_.highest + settings_.lead, false);
        }
        const Extended largest = std::max(Abs(FromCelsius(settings_.unit, kLowestTemperature)),
                                          Abs(FromCelsius(settings_.unit, kHighestTemperature)));
        return ResultWidth(TemperatureHeader(), settings_.digits, settings_.window, largest, true);
    }

    // The result's text, or empty with the problem set.
    std::string_view Convert(std::string_view text, std::string_view &problem) {
        const char separator = settings_.format.decimalSeparator;
        Extended value = 0.0_x;
        // A logger's short decimals directly; everything else by the rule.
        if (!shortDecimals_ || !ReadShortDecimal(text, separator, value)) {
            const TReading reading = ReadNumber(text, settings_.format);
            problem = reading.problem;
            if (!problem.empty()) {
                return {};
            }
            value = reading.value;
        }
        if (settings_.thermocouple) {
            return toOhm_ ? EmfOf(text, value, problem) : TemperatureOfEmf(text, value, problem);
        }
        const TCurve &curve = settings_.curve;
        const int digits = result_.Digits();
        if (toOhm_) {
            const Extended t = ToCelsius(settings_.unit, value);
            if (!InTemperatureRange(static_cast<double>(t))) {
                problem = outside_;
                return {};
            }
            if (settings_.window) {
                return result_.Window(WindowResistance(static_cast<double>(t), WindowR0()));
            }
            const Extended r = Resistance(curve, t) + settings_.lead;
            return result_.Of(r, resistanceError_, [&] {
                return OverText(text, separator, [&](const TRational &given) {
                    const TRational celsius = ToCelsius(settings_.unit, given);
                    return RoundedScaled(
                        settings_.exactCurve.Resistance(celsius) + settings_.exactLead, digits);
                });
            });
        }
        const Extended r = value - settings_.lead;
        if (!Accepted(r, value, text)) {
            problem = outside_;
            return {};
        }
        if (settings_.window) {
            return result_.Window(
                FromCelsius(settings_.unit, WindowTemperature(static_cast<double>(r), WindowR0())));
        }
        const Extended t = FromCelsius(settings_.unit, Temperature(curve, r));
        return result_.Of(t, temperatureError_, [&] {
            return OverText(text, separator, [&](const TRational &given) {
                return RoundedTemperature(settings_.exactCurve, settings_.unit,
                                          given - settings_.exactLead, t, temperatureError_,
                                          digits);
            });
        });
    }

private:
    // The thermocouple's ranges, the junction's emf and the error bounds.
    void SettleThermocouple(TcType type) {
        const TcRange range = TcRangeOf(type);
        const TcBounds &bounds = TcBoundsOf(type);
        const char separator = settings_.format.decimalSeparator;
        const TUnit unit = settings_.unit;
        emfLowest_ = TcEmf(type, range.lowest);
        emfHighest_ = TcEmf(type, range.highest);
        if (settings_.junction) {
            const Extended j = *settings_.junction;
            junctionEmf_ = TcEmf(type, j);
            junctionError_ = bounds.emfError + bounds.slopeMost * Abs(j) * 0x1p-60_x;
        }
        const std::string type_ = std::string("type ") + TcLetter(type) + "'s ";
        if (toOhm_) {
            outside_ = "outside " + type_ + "range from " +
                       ReportText(FromCelsius(unit, range.lowest), separator) + " to " +
                       ReportText(FromCelsius(unit, range.highest), separator) + " " +
                       std::string(UnitSymbol(unit));
            return;
        }
        // The emf the inverse takes, as measured: less the junction's.
        const Extended lowest = TcLowestEmf(type) - junctionEmf_;
        const Extended highest = emfHighest_ - junctionEmf_;
        if (type == TcType::B) {
            // E(0 °C) itself is refused, so the lower limit is written as is.
            const std::string zero = ReportText(lowest, settings_.format.decimalSeparator) + " mV";
            outside_ = "outside type B's emf above " + zero + " up to " +
                       EmfLimitText(highest, false) + " mV (at " + zero +
                       " and below, two temperatures between 0 and 42 \u00B0C give each emf)";
            return;
        }
        outside_ = "outside " + type_ + "emf from " + EmfLimitText(lowest, true) + " to " +
                   EmfLimitText(highest, false) + " mV";
    }

    // An emf limit rounded inward to 6 decimals.
    std::string EmfLimitText(Extended limit, bool lower) const {
        const Extended scaled = limit * 1e6_x;
        const Extended inward = lower ? -Floor(-scaled) : Floor(scaled);
        return ReportText(inward / 1e6_x, settings_.format.decimalSeparator);
    }

    // t2e: E(t) − E(junction) at the temperature read.
    std::string_view EmfOf(std::string_view text, Extended value, std::string_view &problem) {
        const TcType type = *settings_.thermocouple;
        const TcRange range = TcRangeOf(type);
        const Extended t = ToCelsius(settings_.unit, value);
        if (!(t >= range.lowest && t <= range.highest)) {
            problem = outside_;
            return {};
        }
        const TcBounds &bounds = TcBoundsOf(type);
        const Extended emf = TcEmf(type, t) - junctionEmf_;
        // The function's error, and t's few units from its reading and unit.
        const Extended error = bounds.emfError + bounds.slopeMost * Abs(t) * 0x1p-60_x +
                               junctionError_ + Abs(emf) * 0x1p-62_x;
        return result_.Of(emf, error, [&] {
            return OverText(text, settings_.format.decimalSeparator, [&](const TRational &given) {
                return RoundedTcEmf(type, ToCelsius(settings_.unit, given), settings_.exactJunction,
                                    result_.Digits());
            });
        });
    }

    // e2t: the temperature whose emf less the junction's is the emf read.
    std::string_view TemperatureOfEmf(std::string_view text, Extended value,
                                      std::string_view &problem) {
        const TcType type = *settings_.thermocouple;
        const TcRange range = TcRangeOf(type);
        const Extended target = value + junctionEmf_;
        const Extended lowest = TcLowestEmf(type);
        const bool inside = type == TcType::B ? target > lowest : target >= lowest;
        if (!inside || !(target <= emfHighest_)) {
            problem = outside_;
            return {};
        }
        const Extended lo = type == TcType::B ? kTypeBRisingFrom : range.lowest;
        Extended residual = 0;
        const Extended t = TcTemperature(type, target, lo, range.highest, &residual);
        const Extended targetError = Abs(value) * 0x1p-62_x + junctionError_;
        const TUnit unit = settings_.unit;
        const Extended result = FromCelsius(unit, t);
        const Extended error =
            TcInverseError(type, t, target, residual, targetError) * PerKelvin(unit) +
            Abs(result) * 0x1p-60_x;
        return result_.Of(result, error, [&] {
            return OverText(text, settings_.format.decimalSeparator, [&](const TRational &given) {
                return RoundedTcTemperature(type, unit, given, settings_.exactJunction, result,
                                            error, result_.Digits());
            });
        });
    }

    // R0 as the window's routines (--window) take it: a double.
    double WindowR0() const { return static_cast<double>(settings_.curve.r0); }

    // Whether r (value read from text, the leads taken off) lies in the
    // resistances r2t accepts, limits included. The limits are doubles and r is rounded
    // too, so a value within far more than their rounding errors of a
    // limit is compared exactly.
    bool Accepted(Extended r, Extended value, std::string_view text) const {
        const auto lowest = static_cast<Extended>(accepted_.lowest);
        const auto highest = static_cast<Extended>(accepted_.highest);
        const Extended margin = (Abs(value) + settings_.lead + highest) * 0x1p-48_x;
        if (r > lowest + margin && r < highest - margin) {
            return true;
        }
        if (!(r > lowest - margin && r < highest + margin)) { // NaN too
            return false;
        }
        const char separator = settings_.format.decimalSeparator;
        const TDecimalBounds given = DecimalBounds(
            text, separator, static_cast<int>(std::min<std::size_t>(text.size(), 4000)));
        const TRational low = given.low - settings_.exactLead;
        const TRational high = given.high - settings_.exactLead;
        return Compare(low, exactAccepted_.lowest) >= 0 &&
               Compare(high, exactAccepted_.highest) <= 0;
    }

    bool toOhm_;
    const TSettings &settings_;
    TResultText result_;
    // The resistances r2t accepts (ResistanceWindow), and exactly.
    TWindow accepted_;
    TExactWindow exactAccepted_;
    std::string outside_;
    Extended resistanceError_ = 0.0_x;
    Extended temperatureError_ = 0.0_x;
    // Thermocouples: the emf at the ends of the type's range, and the
    // junction's emf with its error bound (0 for a junction at 0 °C).
    Extended emfLowest_ = 0.0_x;
    Extended emfHighest_ = 0.0_x;
    Extended junctionEmf_ = 0.0_x;
    Extended junctionError_ = 0.0_x;
    bool shortDecimals_;
};

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos
               ? std::string_view()
               : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Values from the arguments or one per line: a row each, bad ones reported.
// The input column is as wide as the result column, at least 10, and as
// the longest argument; read from standard input, where rows are written
// before the longest value is known, a longer value moves the rest of its
// own row to the right.
bool ConvertRows(TConverter &converter, const TConvertOptions &options, const TSettings &settings,
                 TLineReader &lines, const TIo &io, TOutBuffer &out) {
    const int resultWidth = converter.ResultColumnWidth();
    const std::string inputHeader = converter.InputHeader();
    const std::string resultHeader = converter.ResultHeader();
    int inputWidth = std::max(10, resultWidth);
    if (!options.values.empty()) {
        for (const std::string &value : options.values) {
            inputWidth = std::max(inputWidth, static_cast<int>(Trimmed(value).size()));
        }
    }
    TRowWriter rows(out, {{inputHeader, inputWidth, false}, {resultHeader, resultWidth, false}},
                    settings.csv, settings.fieldSeparator);
    rows.WriteHeader();
    bool failed = false;
    const auto convert = [&](std::string_view text, std::string_view where, std::size_t number) {
        std::string_view problem;
        std::string_view result;
        try {
            result = converter.Convert(text, problem);
        } catch (...) {
            out.Flush(); // the rows before the value go out before its report
            RethrowAt(where, number);
        }
        if (!problem.empty()) {
            out.Flush(); // keeps reports in order with the rows before them
            Report(io.err, where, number, text, problem);
            failed = true;
            return;
        }
        rows.Field(Trimmed(text));
        rows.Field(result);
        rows.EndRow();
    };
    if (!options.values.empty()) {
        for (std::size_t i = 0; i < options.values.size() && !out.Failed(); ++i) {
            convert(options.values[i], "argument", i + 1);
        }
        return !failed;
    }
    // A row is out before the reader waits for the next line.
    lines.BeforeWait([&out] { out.Flush(); });
    while (!out.Failed() && lines.Next()) {
        if (!IsBlankLine(lines.Line())) {
            convert(lines.Line(), "line", lines.Number());
        }
    }
    return !failed;
}

// Field `column` of each line of a block converted, the line written whole
// with the result after it. A CSV record whose quoted field holds a line
// break is reported at its first line and left out, all of its lines: its
// field could only be written back cut in two.
class TFieldConverter final : public TBlockConverter {
public:
    TFieldConverter(TDirection direction, const TSettings &settings, const TConvertOptions &options,
                    char delimiter)
        : converter_(direction, settings), options_(options), delimiter_(delimiter) {}

    void Convert(std::string_view block, TBlockStart start, TConvertedBlock &converted) override {
        converted.text.clear();
        converted.problems.clear();
        converted.text.reserve(block.size() + block.size() / 2);
        std::string &text = converted.text;
        TBlockLines lines(block, start.startsInput);
        char appended = delimiter_;
        bool insideQuote = start.insideQuote;
        const auto writeLine = [&](std::string_view result) {
            text.append(lines.Copy());
            text.push_back(appended);
            text.append(result);
            if (lines.HadCarriageReturn()) {
                text.push_back('\r');
            }
            text.push_back('\n');
        };
        while (lines.Next()) {
            converted.lines = lines.Number();
            if (insideQuote) { // a line of a record reported at its first
                insideQuote = QuoteOpenAfter(lines.Copy(), delimiter_, true);
                continue;
            }
            if (QuoteOpenAfter(lines.Copy(), delimiter_, false)) {
                insideQuote = true;
                converted.problems.push_back(
                    {text.size(), lines.Number(), std::string(lines.Line()),
                     "a quoted field runs on to the next line; such a record is left out"});
                continue;
            }
            if (options_.header && start.startsInput && lines.Number() == 1) {
                appended = AppendedDelimiter(lines.Line(), delimiter_);
                writeLine(converter_.ResultHeader());
                continue;
            }
            if (IsBlankLine(lines.Line())) {
                continue;
            }
            const auto field = FieldOf(lines.Line(), options_.column, delimiter_, appended);
            if (!field) {
                converted.problems.push_back({text.size(), lines.Number(),
                                              std::string(lines.Line()),
                                              "has no field " + std::to_string(options_.column)});
                continue;
            }
            std::string_view problem;
            const std::string_view result = converter_.Convert(*field, problem);
            if (!problem.empty()) {
                converted.problems.push_back(
                    {text.size(), lines.Number(), std::string(*field), std::string(problem)});
                continue;
            }
            writeLine(result);
        }
        converted.lines = lines.Number();
    }

private:
    TConverter converter_;
    const TConvertOptions &options_;
    char delimiter_;
};

// --delim as given: one character, or "\t" or "tab" for a tab.
char DelimiterOf(const std::string &text, const TSettings &settings) {
    if (text.empty()) {
        return kBlankRuns;
    }
    const char delimiter = text == "\\t" || text == "tab" ? '\t' : text.front();
    if (text.size() != 1 && delimiter != '\t') {
        throw TUsageError{"--delim: give one character, or tab"};
    }
    if (delimiter == settings.format.decimalSeparator) {
        throw TUsageError{"--delim: the decimal separator cannot also separate fields"};
    }
    return delimiter;
}

// --column as given: a field number from 1, digits only; one beyond the
// size of a line's field count is refused rather than clamped.
std::size_t ColumnOf(const std::string &text) {
    std::size_t column = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), column);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || column == 0 ||
        text.front() == '+') {
        throw TUsageError{"--column: \"" + ShownText(text) +
                          "\": give the number of the field to convert, counting from 1"};
    }
    return column;
}

// --tc and --cj checked, and the digits of t2e without --digits: 3, the
// microvolts of the standard's tables.
void SettleThermocouple(TDirection direction, const TConvertOptions &options, TSettings &settings) {
    SettleThermocouple(options.thermocouple, options.junction, settings);
    if (direction == TDirection::TempToEmf && !settings.digitsGiven) {
        settings.digits = kEmfDigits;
    }
}

int RunConvert(TDirection direction, TConvertOptions options, const TIo &io) {
    if (!options.columnText.empty()) {
        options.column = ColumnOf(options.columnText);
    }
    TSettings settings = Settle(options.common, io.system);
    if (direction == TDirection::TempToEmf || direction == TDirection::EmfToTemp) {
        SettleThermocouple(direction, options, settings);
    }
    if (options.exact) {
        if (settings.window) {
            throw TUsageError{"--exact: not with --window, which writes the window's results"};
        }
        settings.digits = settings.digitsGiven ? settings.digits : kExactDecimals;
    }
    if (!settings.thermocouple) {
        RequireRising(settings, kLowestTemperature, kHighestTemperature);
    }
    char delimiter = kBlankRuns;
    if (options.column > 0) {
        if (!options.values.empty()) {
            throw TUsageError{"--column: reads standard input; give no values"};
        }
        if (settings.csv) {
            throw TUsageError{"--csv: not with --column, which keeps the input's lines"};
        }
        delimiter = DelimiterOf(options.delimiter, settings);
    }

    TOutBuffer out(io.out);
    TLineReader lines(io.in);
    bool converted = false;
    if (options.column > 0) {
        const std::size_t workers =
            std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers);
        std::vector<std::unique_ptr<TBlockConverter>> converters;
        for (std::size_t i = 0; i < workers; ++i) {
            converters.push_back(
                std::make_unique<TFieldConverter>(direction, settings, options, delimiter));
        }
        TColumnConverter columns(std::move(converters), delimiter, true);
        converted = columns.Run(lines, io.err, out);
    } else {
        TConverter converter(direction, settings);
        converted = ConvertRows(converter, options, settings, lines, io, out);
    }
    FinishOutput(out);
    RequireRead(lines);
    return converted ? kExitOk : kExitBadInput;
}

void AddConvertCommand(CLI::App &app, std::vector<TCommand> &commands, TDirection direction) {
    const bool thermocouple =
        direction == TDirection::TempToEmf || direction == TDirection::EmfToTemp;
    auto options = std::make_shared<TConvertOptions>();
    CLI::App *command = nullptr;
    switch (direction) {
    case TDirection::TempToOhm:
        command = app.add_subcommand("t2r", "Temperature to resistance in ohms");
        break;
    case TDirection::OhmToTemp:
        command = app.add_subcommand("r2t", "Resistance in ohms to temperature");
        break;
    case TDirection::TempToEmf:
        command = app.add_subcommand("t2e", "Temperature to a thermocouple's emf in mV");
        break;
    case TDirection::EmfToTemp:
        command = app.add_subcommand("e2t", "A thermocouple's emf in mV to temperature");
        break;
    }
    if (thermocouple) {
        AddOptions(*command, options->common, kUnitOption | kDigitsOption | kOutputOptions);
        command
            ->add_option("--tc", options->thermocouple,
                         "The thermocouple's type (IEC 60584-1): B, E, J, K, N, R, S or T")
            ->type_name("TYPE")
            ->required();
        command
            ->add_option("--cj", options->junction,
                         direction == TDirection::TempToEmf
                             ? "The reference junction's temperature (default 0): the emf "
                               "written is E(T) - E(CJ), as a meter with its terminals at CJ reads"
                             : "The reference junction's temperature (default 0): the emf read "
                               "has E(CJ) added before it is converted")
            ->type_name("T");
    } else {
        AddOptions(*command, options->common,
                   kSensorOptions | kLeadOption | kUnitOption | kResultOptions | kOutputOptions);
    }
    if (direction == TDirection::OhmToTemp) {
        command->add_flag("--exact", options->exact,
                          "As without it (the exact inverse of the equation), but with 6 "
                          "decimals unless --digits is given");
    }
    CLI::Option *column =
        command
            ->add_option("--column", options->columnText,
                         "Convert field N of each line of standard input and write the line "
                         "with the result after it")
            ->type_name("N");
    command
        ->add_option("--delim", options->delimiter,
                     "The character between the fields of --column (default: runs of blanks "
                     "and tabs); tab for a tab")
        ->type_name("CHAR")
        ->needs(column);
    command
        ->add_flag("--header", options->header,
                   "With --column: copy the first line through, with the new column's name")
        ->needs(column);
    const char *help = "";
    const char *name = "T";
    switch (direction) {
    case TDirection::TempToOhm:
        help = "Temperatures, -200.1 up to below 850.1 \u00B0C; without any, one per line from "
               "standard input";
        break;
    case TDirection::OhmToTemp:
        help = "Resistances in ohms, 0.185 to 3.905 times R0 (18.5 to 390.5 for Pt100); without "
               "any, one per line from standard input";
        name = "R";
        break;
    case TDirection::TempToEmf:
        help = "Temperatures in the type's range (K: -270 to 1372 \u00B0C); without any, one per "
               "line from standard input";
        break;
    case TDirection::EmfToTemp:
        help = "Emf in mV (K: -6.458 to 54.886); without any, one per line from standard input";
        name = "E";
        break;
    }
    command->add_option("values", options->values, help)->type_name(name);
    commands.push_back(
        {command,
         [direction, options](const TIo &io) { return RunConvert(direction, *options, io); },
         &options->values});
}

} // namespace

void AddConvertCommands(CLI::App &app, std::vector<TCommand> &commands) {
    AddConvertCommand(app, commands, TDirection::TempToOhm);
    AddConvertCommand(app, commands, TDirection::OhmToTemp);
    AddConvertCommand(app, commands, TDirection::TempToEmf);
    AddConvertCommand(app, commands, TDirection::EmfToTemp);
}

struct TConversion::TState {
    TSettings settings;
    TConverter converter;
    TState(TDirection direction, TSettings settled)
        : settings(std::move(settled)), converter(direction, settings) {}
};

TConversion::TConversion(bool toOhm, const TConversionOptions &options) {
    // kelvaro-cli's command line refuses these together before Settle.
    const std::pair<const std::string *, std::string_view> excluded[] = {
        {&options.coef, "--coef"},
        {&options.cvd, "--cvd"},
        {&options.lead, "--lead"},
        {&options.digits, "--digits"}};
    for (const auto &[text, option] : excluded) {
        if (options.window && !text->empty()) {
            throw TUsageError{std::string(option) + " excludes --window"};
        }
    }
    if (!options.coef.empty() && !options.cvd.empty()) {
        throw TUsageError{"--cvd excludes --coef"};
    }
    if (!options.type.empty() && !options.r0.empty()) {
        throw TUsageError{"--type excludes --r0"};
    }
    TOptions given;
    given.typeText = options.type;
    given.r0Text = options.r0;
    given.coefText = options.coef;
    given.cvdText = options.cvd;
    given.leadText = options.lead;
    given.unitName = options.unit;
    given.digitsText = options.digits;
    given.window = options.window;
    TSettings settings = Settle(given, TSeparators{'.'});
    RequireRising(settings, kLowestTemperature, kHighestTemperature);
    state_ = std::make_unique<TState>(toOhm ? TDirection::TempToOhm : TDirection::OhmToTemp,
                                      std::move(settings));
}

TConversion::~TConversion() = default;

std::string_view TConversion::Convert(std::string_view text, std::string_view &problem) {
    problem = {};
    return state_->converter.Convert(text, problem);
}

const TCurve &TConversion::Curve() const noexcept {
    return state_->settings.curve;
}
Extended TConversion::Lead() const noexcept {
    return state_->settings.lead;
}
TUnit TConversion::Unit() const noexcept {
    return state_->settings.unit;
}
bool TConversion::Window() const noexcept {
    return state_->settings.window;
}
int TConversion::Digits() const noexcept {
    return state_->settings.digits;
}
const TExactCurve &TConversion::ExactCurve() const noexcept {
    return state_->settings.exactCurve;
}
const TRational &TConversion::ExactLead() const noexcept {
    return state_->settings.exactLead;
}

} // namespace kelvaro::cli
