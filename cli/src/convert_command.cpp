// t2r and r2t: single values from the command line, one value per line of
// standard input, or a column of a logger's file with its other columns
// kept.
#include "options.h"

#include "kelvaro/cli/lines.h"

#include <charconv>
#include <limits>
#include <memory>
#include <ostream>
#include <system_error>

namespace kelvaro::cli {

namespace {

// r2t --exact without --digits: microkelvin, as before the exact inverse
// became the default.
constexpr int kExactDecimals = 6;

enum class TDirection { TempToOhm, OhmToTemp };

struct TConvertOptions {
    TOptions common;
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
        : toOhm_(direction == TDirection::TempToOhm), settings_(settings), result_(settings),
          window_(ResistanceWindow(settings.curve)) {
        const char separator = settings.format.decimalSeparator;
        const TUnit unit = settings.unit;
        resistanceError_ = settings.curve.ResistanceError();
        temperatureError_ =
            settings.curve.TemperatureError(window_.highest + settings.lead) * PerKelvin(unit);
        outside_ =
            "outside " + (toOhm_ ? TemperatureRangeText(unit, separator)
                                 : ResistanceRangeText(window_.lowest + settings.lead,
                                                       window_.highest + settings.lead, separator));
    }

    std::string TemperatureHeader() const { return std::string("T_") + UnitLetter(settings_.unit); }
    std::string InputHeader() const { return toOhm_ ? TemperatureHeader() : "R_ohm"; }
    std::string ResultHeader() const { return toOhm_ ? "R_ohm" : TemperatureHeader(); }
    int ResultColumnWidth() const {
        if (toOhm_) {
            return ResultWidth("R_ohm", settings_, window_.highest + settings_.lead, false);
        }
        const Extended largest = std::max(Abs(FromCelsius(settings_.unit, kLowestTemperature)),
                                          Abs(FromCelsius(settings_.unit, kHighestTemperature)));
        return ResultWidth(TemperatureHeader(), settings_, largest, true);
    }

    // The result's text, or empty with the problem set.
    std::string_view Convert(std::string_view text, std::string_view &problem) {
        const TReading reading = ReadNumber(text, settings_.format);
        problem = reading.problem;
        if (!problem.empty()) {
            return {};
        }
        const TCurve &curve = settings_.curve;
        const char separator = settings_.format.decimalSeparator;
        const int digits = result_.Digits();
        if (toOhm_) {
            const Extended t = ToCelsius(settings_.unit, reading.value);
            if (!InTemperatureRange(static_cast<double>(t))) {
                problem = outside_;
                return {};
            }
            if (settings_.window) {
                return result_.Window(WindowResistance(static_cast<double>(t), Window_R0()));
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
        const Extended r = reading.value - settings_.lead;
        if (!window_.Contains(static_cast<double>(r))) {
            problem = outside_;
            return {};
        }
        if (settings_.window) {
            return result_.Window(FromCelsius(
                settings_.unit, WindowTemperature(static_cast<double>(r), Window_R0())));
        }
        const Extended t = FromCelsius(settings_.unit, Temperature(curve, r));
        return result_.Of(t, temperatureError_, [&] {
            return OverText(text, separator, [&](const TRational &given) {
                return RoundedTemperature(settings_, given - settings_.exactLead, t,
                                          temperatureError_, digits);
            });
        });
    }

private:
    double Window_R0() const { return static_cast<double>(settings_.curve.r0); }

    bool toOhm_;
    const TSettings &settings_;
    TResultText result_;
    TWindow window_;
    std::string outside_;
    Extended resistanceError_ = 0.0_x;
    Extended temperatureError_ = 0.0_x;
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
        const std::string_view result = converter.Convert(text, problem);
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
    while (!out.Failed() && lines.Next()) {
        if (!IsBlankLine(lines.Line())) {
            convert(lines.Line(), "line", lines.Number());
        }
    }
    return !failed;
}

// Field `column` of each line converted, the line written whole with the
// result after it.
bool ConvertColumn(TConverter &converter, const TConvertOptions &options, char delimiter,
                   TLineReader &lines, const TIo &io, TOutBuffer &out) {
    bool failed = false;
    const auto writeLine = [&](std::string_view result) {
        out.Append(lines.Copy());
        out.Append(AppendedDelimiter(lines.Line(), delimiter));
        out.Append(result);
        if (lines.HadCarriageReturn()) {
            out.Append('\r');
        }
        out.Append('\n');
    };
    while (!out.Failed() && lines.Next()) {
        if (options.header && lines.Number() == 1) {
            writeLine(converter.ResultHeader());
            continue;
        }
        if (IsBlankLine(lines.Line())) {
            continue;
        }
        const auto field = FieldOf(lines.Line(), options.column, delimiter);
        std::string_view problem;
        std::string_view result;
        std::string missing;
        if (!field) {
            missing = "has no field " + std::to_string(options.column);
            problem = missing;
        } else {
            result = converter.Convert(*field, problem);
        }
        if (!problem.empty()) {
            out.Flush();
            Report(io.err, "line", lines.Number(), field ? *field : lines.Line(), problem);
            failed = true;
            continue;
        }
        writeLine(result);
    }
    return !failed;
}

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
        throw TUsageError{"--column: \"" + ShownText(text) + "\": give a field number from 1 to " +
                          std::to_string(std::numeric_limits<std::size_t>::max())};
    }
    return column;
}

int RunConvert(TDirection direction, TConvertOptions options, const TIo &io) {
    if (!options.columnText.empty()) {
        options.column = ColumnOf(options.columnText);
    }
    TSettings settings = Settle(options.common, io.system);
    if (options.exact) {
        if (settings.window) {
            throw TUsageError{"--exact: not with --window, which writes the window's results"};
        }
        settings.digits = settings.digitsGiven ? settings.digits : kExactDecimals;
    }
    RequireRising(settings, kLowestTemperature, kHighestTemperature);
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

    TConverter converter(direction, settings);
    TOutBuffer out(io.out);
    TLineReader lines(io.in);
    const bool converted = options.column > 0
                               ? ConvertColumn(converter, options, delimiter, lines, io, out)
                               : ConvertRows(converter, options, settings, lines, io, out);
    FinishOutput(out);
    RequireRead(lines);
    return converted ? kExitOk : kExitBadInput;
}

void AddConvertCommand(CLI::App &app, std::vector<TCommand> &commands, TDirection direction) {
    const bool toOhm = direction == TDirection::TempToOhm;
    auto options = std::make_shared<TConvertOptions>();
    CLI::App *command = toOhm ? app.add_subcommand("t2r", "Temperature to resistance in ohms")
                              : app.add_subcommand("r2t", "Resistance in ohms to temperature");
    AddOptions(*command, options->common,
               kSensorOptions | kLeadOption | kUnitOption | kResultOptions | kOutputOptions);
    if (!toOhm) {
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
    command
        ->add_option("values", options->values,
                     toOhm ? "Temperatures, -200.1 up to below 850.1 \u00B0C; without any, one "
                             "per line from standard input"
                           : "Resistances in ohms, 0.185 to 3.905 times R0 (18.5 to 390.5 for "
                             "Pt100); without any, one per line from standard input")
        ->type_name(toOhm ? "T" : "R");
    commands.push_back(
        {command,
         [direction, options](const TIo &io) { return RunConvert(direction, *options, io); },
         &options->values});
}

} // namespace

void AddConvertCommands(CLI::App &app, std::vector<TCommand> &commands) {
    AddConvertCommand(app, commands, TDirection::TempToOhm);
    AddConvertCommand(app, commands, TDirection::OhmToTemp);
}

} // namespace kelvaro::cli
