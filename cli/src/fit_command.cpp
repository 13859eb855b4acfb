// fit: a sensor's R0, A, B and C from its calibration points, how well the
// curve meets them, and how far it lies from the IEC 60751 curve.
#include "options.h"
#include "report_request.h"

#include "kelvaro/cli/fit.h"
#include "kelvaro/cli/lines.h"

#include <charconv>
#include <memory>
#include <ostream>

namespace kelvaro::cli {

namespace {

// R0 to 1e-7 ohm and the coefficients to 15 significant digits reproduce
// the fitted curve to well below 1 µΩ over the conversion's range, for any
// R0 up to 10 MΩ.
constexpr int kR0Decimals = 7;
constexpr int kCoefficientDigits = 15;

// The points of the input: "T R" a line, blanks, tabs or ';' between,
// blank lines and lines beginning with '#' skipped. Every bad line is
// reported.
// A point's texts as given, for the table of residuals.
struct TPointText {
    std::string temperature;
    std::string resistance;
};

bool ReadPoints(TLineReader &lines, const TSettings &settings, const TIo &io,
                std::vector<TCalibrationPoint> &points, std::vector<TPointText> &texts) {
    bool good = true;
    const std::string outside =
        "outside " + TemperatureRangeText(settings.unit, settings.format.decimalSeparator);
    while (lines.Next()) {
        const std::string_view line = lines.Line();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') {
            continue;
        }
        const auto given = PointTexts(line);
        std::string_view problem = "not a temperature and a resistance";
        if (given) {
            const TReading t = ReadNumber(given->temperature, settings.format);
            const TReading r = ReadNumber(given->resistance, settings.format);
            const Extended celsius = ToCelsius(settings.unit, t.value);
            problem = !t.problem.empty()   ? t.problem
                      : !r.problem.empty() ? r.problem
                      : !InTemperatureRange(static_cast<double>(celsius))
                          ? std::string_view(outside)
                          : std::string_view();
            if (problem.empty()) {
                points.push_back({celsius, r.value - settings.lead});
                texts.push_back({std::string(given->temperature), std::string(given->resistance)});
                continue;
            }
        }
        Report(io.err, "line", lines.Number(), line, problem);
        good = false;
    }
    return good;
}

std::string Exponent(Extended value, char separator) {
    char text[kMaxNumberText];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                      std::chars_format::scientific, kCoefficientDigits - 1);
    std::string shown(text, result.ptr);
    for (char &c : shown) {
        c = c == '.' ? separator : c;
    }
    return shown;
}

std::string Fixed(Extended value, int decimals, char separator) {
    char text[kMaxNumberText];
    return {text, WriteRounded(value, decimals, separator, text)};
}

// R0 to kR0Decimals, and with more decimals below 10 ohms so that it keeps
// at least 8 significant digits (14 decimals for the smallest R0 a fit
// gives, 1e-6 ohm).
std::string R0Text(Extended r0, char separator) {
    int decimals = kR0Decimals;
    for (Extended limit = 10.0_x; r0 < limit && decimals < 14; limit /= 10.0_x) {
        ++decimals;
    }
    return Fixed(r0, decimals, separator);
}

} // namespace

void WriteCoefficients(const TCurve &curve, const TSettings &settings, TOutBuffer &out) {
    const char separator = settings.format.decimalSeparator;
    const std::string values[] = {R0Text(curve.r0, separator), Exponent(curve.k.a, separator),
                                  Exponent(curve.k.b, separator), Exponent(curve.k.c, separator)};
    if (settings.csv) {
        // One row, without a header, so that runs can be appended to a file.
        TRowWriter row(out, {{"R0", 0, false}, {"A", 0, false}, {"B", 0, false}, {"C", 0, false}},
                       true, settings.fieldSeparator);
        for (const std::string &value : values) {
            row.Field(value);
        }
        row.EndRow();
        return;
    }
    const char *names[] = {"R0 = ", "A = ", "B = ", "C = "};
    for (std::size_t i = 0; i < 4; ++i) {
        out.Append(names[i]);
        out.Append(values[i]);
        out.Append('\n');
    }
}

void WriteDeviation(const TCurve &curve, Extended lo, Extended hi, char separator,
                    TOutBuffer &out) {
    const TDeviation deviation = DeviationFromIec(curve, lo, hi);
    out.Append("largest deviation from IEC 60751 (same R0, ");
    out.Append(Fixed(lo, 2, separator) + " to " + Fixed(hi, 2, separator) + " \u00B0C");
    out.Append("): ");
    out.Append(Fixed(deviation.celsius, 4, separator));
    out.Append(" \u00B0C at ");
    out.Append(Fixed(deviation.at, 2, separator));
    out.Append(" \u00B0C\ntolerance class met (wire-wound): ");
    out.Append(deviation.bestClass ? deviation.bestClass->name : std::string_view("none"));
    out.Append('\n');
}

namespace {

void WriteFit(const TFit &fit, const std::vector<TCalibrationPoint> &points,
              const std::vector<TPointText> &texts, const TSettings &settings, TOutBuffer &out) {
    const char separator = settings.format.decimalSeparator;
    WriteCoefficients(fit.curve, settings, out);
    if (settings.csv) {
        return;
    }
    const std::string temperatureHeader = std::string("T_") + UnitLetter(settings.unit);
    int temperatureWidth = static_cast<int>(temperatureHeader.size());
    int resistanceWidth = 5;
    for (const TPointText &text : texts) {
        temperatureWidth = std::max(temperatureWidth, static_cast<int>(text.temperature.size()));
        resistanceWidth = std::max(resistanceWidth, static_cast<int>(text.resistance.size()));
    }
    TRowWriter rows(out,
                    {{temperatureHeader, temperatureWidth, false},
                     {"R_ohm", resistanceWidth, false},
                     {"dR_mohm", 9, false},
                     {"dT_mK", 9, false}},
                    false, ',');
    out.Append('\n');
    rows.WriteHeader();
    for (std::size_t i = 0; i < points.size(); ++i) {
        rows.Field(texts[i].temperature);
        rows.Field(texts[i].resistance);
        rows.Field(Fixed(fit.residualOhms[i] * 1000.0_x, 3, separator));
        rows.Field(Fixed(fit.residualCelsius[i] * 1000.0_x, 3, separator));
        rows.EndRow();
    }
    const auto [lo, hi] = PointRange(points);
    out.Append('\n');
    WriteDeviation(fit.curve, lo, hi, separator, out);
}

struct TFitOptions {
    TOptions common;
    TReportOptions report;
};

int RunFit(const TFitOptions &options, const TIo &io) {
    const TSettings settings = Settle(options.common, io.system);
    TLineReader lines(io.in);
    std::vector<TCalibrationPoint> points;
    std::vector<TPointText> texts;
    const bool good = ReadPoints(lines, settings, io, points, texts);
    RequireRead(lines);
    if (!good) {
        throw TCommandError{kExitBadInput, "no fit: every line must be a point"};
    }
    const TFit fit = FitCurve(points);
    {
        TOutBuffer out(io.out);
        WriteFit(fit, points, texts, settings, out);
        FinishOutput(out);
    }
    if (options.report.file.empty()) {
        return kExitOk;
    }
    // The report holds the text output, whatever the output's form.
    TStringSink text;
    TSettings textSettings = settings;
    textSettings.csv = false;
    {
        TOutBuffer textOut(text);
        WriteFit(fit, points, texts, textSettings, textOut);
    }
    WriteFitReport(options.report, text.Text(), fit, points, settings);
    return kExitOk;
}

} // namespace

void AddFitCommand(CLI::App &app, std::vector<TCommand> &commands) {
    auto options = std::make_shared<TFitOptions>();
    CLI::App *fit = app.add_subcommand(
        "fit", "R0, A, B and C of a sensor from calibration points on standard input");
    AddOptions(*fit, options->common, kLeadOption | kUnitOption | kOutputOptions);
    fit->get_option("--csv")->description(
        "Write the coefficients as one CSV row, R0,A,B,C, without a header row; fields are "
        "separated by ';' when the decimal separator is ','");
    AddReportOptions(*fit, options->report, "--report");
    fit->footer("Input: one point a line, the temperature and the resistance in ohms, with "
                "blanks, tabs or ';' between;\nblank lines and lines beginning with '#' are "
                "skipped. C is fitted when a point lies below 0 \u00B0C.");
    commands.push_back({fit, [options](const TIo &io) { return RunFit(*options, io); }});
}

} // namespace kelvaro::cli
