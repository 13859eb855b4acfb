#include "report_request.h"

#include "kelvaro/report/report.h"
#include "kelvaro/version.h"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace kelvaro::cli {

namespace {

constexpr int kCurveSamples = 400;

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::vector<std::string> Cells(std::string_view line) {
    std::vector<std::string> cells;
    std::size_t begin = line.find_first_not_of(' ');
    while (begin != std::string_view::npos) {
        const std::size_t end = line.find(' ', begin);
        cells.emplace_back(line.substr(begin, end - begin));
        begin = line.find_first_not_of(' ', end);
    }
    return cells;
}

// The report's plots and bands for curve over [lo, hi] °C, and its
// common texts.
report::TReport CurveReport(const TReportOptions &options, const TCurve &curve, Extended lo,
                            Extended hi, const TSettings &settings) {
    report::TReport r;
    r.title = options.title;
    r.program = std::string(kProgram) + " " + std::string(kVersion);
    r.decimalSeparator = settings.format.decimalSeparator;
    r.lowest = static_cast<double>(lo);
    r.highest = static_cast<double>(hi);
    for (int i = 0; i <= kCurveSamples; ++i) {
        const Extended t = i == kCurveSamples ? hi : lo + (hi - lo) * i / kCurveSamples;
        const Extended d = IecTemperature(curve.r0, Resistance(curve, t)) - t;
        r.deviation.push_back({static_cast<double>(t), static_cast<double>(d)});
    }
    for (const TToleranceClass &cls : kToleranceClasses) {
        r.bands.push_back({std::string(cls.name), cls.wireLowest, cls.wireHighest,
                           static_cast<double>(cls.a), static_cast<double>(cls.b)});
    }
    TStringSink text;
    {
        TOutBuffer out(text);
        WriteDeviation(curve, lo, hi, settings.format.decimalSeparator, out);
    }
    r.verdict = Lines(text.Text());
    return r;
}

} // namespace

void AddReportOptions(CLI::App &command, TReportOptions &options, std::string_view option) {
    command
        .add_option(std::string(option), options.file,
                    "Also write a one-page report with plots to FILE: .pdf (A4), .svg or .png")
        ->type_name("FILE");
    command
        .add_option("--title", options.title, "The sensor's name or serial number, atop the report")
        ->type_name("TEXT");
}

namespace {

// Runs the report program; a failure, which WriteReport words as one line,
// becomes the command's.
void Write(const report::TReport &r, const std::string &file) {
    std::ostringstream why;
    if (!report::WriteReport(r, file, why)) {
        std::string message = why.str();
        const std::string prefix = std::string(kProgram) + ": ";
        if (message.starts_with(prefix)) {
            message.erase(0, prefix.size());
        }
        while (!message.empty() && message.back() == '\n') {
            message.pop_back();
        }
        throw TCommandError{kExitBadInput, message};
    }
}

} // namespace

void WriteFitReport(const TReportOptions &options, std::string_view text, const TFit &fit,
                    std::span<const TCalibrationPoint> points, const TSettings &settings) {
    const auto [lo, hi] = PointRange(points);
    report::TReport r = CurveReport(options, fit.curve, lo, hi, settings);
    // The text output's blocks: the coefficients, the table of points, the
    // deviation from IEC 60751.
    std::vector<std::vector<std::string>> blocks(1);
    for (std::string &line : Lines(text)) {
        if (line.empty()) {
            blocks.emplace_back();
        } else {
            blocks.back().push_back(std::move(line));
        }
    }
    if (blocks.size() != 3 || blocks[1].empty()) {
        throw TCommandError{kExitBadInput,
                            "no report written: the fit's text has no table of points"};
    }
    r.summary = blocks[0];
    r.summary.push_back(std::to_string(points.size()) + " points from " +
                        RangeText(FromCelsius(settings.unit, lo), FromCelsius(settings.unit, hi),
                                  UnitSymbol(settings.unit), settings.format.decimalSeparator));
    r.verdict = blocks[2];
    const std::string_view unit = UnitSymbol(settings.unit);
    r.header = {(unit == "K" ? "T / " : "t / ") + std::string(unit), "R / \u03A9",
                "\u0394R / m\u03A9", "\u0394T / mK"};
    for (std::size_t i = 1; i < blocks[1].size(); ++i) {
        r.rows.push_back(Cells(blocks[1][i]));
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TCalibrationPoint &p = points[i];
        r.pointDeviation.push_back({static_cast<double>(p.t),
                                    static_cast<double>(IecTemperature(fit.curve.r0, p.r) - p.t)});
        r.residuals.push_back(
            {static_cast<double>(p.t), static_cast<double>(fit.residualCelsius[i] * 1000.0_x)});
    }
    Write(r, options.file);
}

void WriteCurveReport(const TReportOptions &options, const TCurve &curve, Extended lo, Extended hi,
                      const TSettings &settings) {
    report::TReport r = CurveReport(options, curve, lo, hi, settings);
    TStringSink text;
    {
        TSettings textSettings = settings;
        textSettings.csv = false;
        TOutBuffer out(text);
        WriteCoefficients(curve, textSettings, out);
    }
    r.summary = Lines(text.Text());
    Write(r, options.file);
}

} // namespace kelvaro::cli
