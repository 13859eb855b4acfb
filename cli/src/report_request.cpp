#include "report_request.h"

#include "kelvaro/report/report.h"
#include "kelvaro/version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <utility>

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

// The report's plots and bands for curve over [lo, hi] °C, judged against
// its nominal curve, and its common texts.
report::TReport CurveReport(const TReportOptions &options, const TCurve &curve,
                            const TConformity &conformity, Extended lo, Extended hi,
                            const TSettings &settings) {
    report::TReport r;
    r.title = options.title;
    r.program = std::string(kProgram) + " " + std::string(kVersion);
    r.decimalSeparator = settings.format.decimalSeparator;
    r.lowest = static_cast<double>(lo);
    r.highest = static_cast<double>(hi);
    const Extended nominal = static_cast<Extended>(conformity.nominalR0);
    for (int i = 0; i <= kCurveSamples && conformity.nominalFits; ++i) {
        const Extended t = i == kCurveSamples ? hi : lo + (hi - lo) * i / kCurveSamples;
        const Extended d = IecTemperature(nominal, Resistance(curve, t)) - t;
        r.deviation.push_back({static_cast<double>(t), static_cast<double>(d)});
    }
    for (const TToleranceClass &cls : kToleranceClasses) {
        const auto [lowest, highest] = ValidityRange(cls, conformity.element);
        r.bands.push_back({std::string(cls.name), lowest, highest, static_cast<double>(cls.a),
                           static_cast<double>(cls.b)});
    }
    TStringSink text;
    {
        TOutBuffer out(text);
        WriteConformity(conformity, lo, hi, settings.format.decimalSeparator, out);
    }
    r.verdict = Lines(text.Text());
    return r;
}

} // namespace

void AddReportOptions(CLI::App &command, TReportOptions &options, std::string_view option) {
    command
        .add_option(std::string(option), options.file,
                    "Also write a report with plots to FILE: .pdf (A4, every page), .svg or .png "
                    "(a file a page: FILE, FILE-2 ...)")
        ->type_name("FILE");
    command
        .add_option("--title", options.title, "The sensor's name or serial number, atop the report")
        ->type_name("TEXT");
    command
        .add_option("--about", options.about,
                    "Identify the calibration in the report from FILE: \"key: value\" lines "
                    "(laboratory, certificate, customer, serial, reference standard, dates ...)")
        ->type_name("FILE");
}

namespace {

// True for well-formed UTF-8: no stray or truncated sequence, no overlong
// form, no surrogate, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view text) noexcept {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t at) {
            return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u;
        };
        const unsigned lead = byte(i);
        std::size_t length = 1;
        unsigned lowest = 0x80; // the second byte's range
        unsigned highest = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            lowest = lead == 0xE0 ? 0xA0 : 0x80;
            highest = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            lowest = lead == 0xF0 ? 0x90 : 0x80;
            highest = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (byte(i + 1) < lowest || byte(i + 1) > highest) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// The "key: value" lines of the --about file, in their order; blank lines
// and lines beginning with '#' are skipped, and a key's first letter is
// written as a capital. The file is UTF-8 (a byte-order mark at its start
// is not part of the first line); a line that is not is refused.
std::vector<report::TAboutField> ReadAbout(const std::string &path) {
    std::vector<report::TAboutField> about;
    if (path.empty()) {
        return about;
    }
    std::ifstream in(path);
    if (!in) {
        throw TCommandError{kExitBadInput, "no report written: --about: cannot read \"" +
                                               ShownText(path) + "\": " + std::strerror(errno)};
    }
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) {
            line.erase(0, 3);
        }
        if (!IsUtf8(line)) {
            throw TCommandError{kExitBadInput, "no report written: --about: line " +
                                                   std::to_string(number) + ": \"" +
                                                   ShownText(line) +
                                                   "\": not UTF-8 text; save the file as UTF-8"};
        }
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const std::size_t colon = line.find(':');
        const std::size_t value = colon == std::string::npos
                                      ? std::string::npos
                                      : line.find_first_not_of(" \t", colon + 1);
        if (colon == std::string::npos || colon == first || value == std::string::npos) {
            throw TCommandError{kExitBadInput, "no report written: --about: line " +
                                                   std::to_string(number) + ": \"" +
                                                   ShownText(line) + "\": give \"key: value\""};
        }
        std::string key = line.substr(first, line.find_last_not_of(" \t", colon - 1) + 1 - first);
        if (key[0] >= 'a' && key[0] <= 'z') {
            key[0] = static_cast<char>(key[0] - 'a' + 'A');
        }
        about.push_back({key, line.substr(value, line.find_last_not_of(" \t") + 1 - value)});
    }
    return about;
}

// Runs the report program; a failure, which WriteReport words as one line,
// becomes the command's.
void Write(const report::TReport &r, const std::string &file) {
    if (std::optional<std::string> why = report::WriteReport(r, file)) {
        throw TCommandError{kExitBadInput, std::move(*why)};
    }
}

} // namespace

void WriteFitReport(const TReportOptions &options, std::string_view text,
                    std::vector<std::string> notes, const TFit &fit, const TConformity &conformity,
                    std::span<const TCalibrationPoint> points, const TSettings &settings) {
    const auto [lo, hi] = PointRange(points);
    report::TReport r = CurveReport(options, fit.curve, conformity, lo, hi, settings);
    r.about = ReadAbout(options.about);
    r.notes = std::move(notes);
    // The text output's blocks: the coefficients, their uncertainties, the
    // table of points, the conformity.
    std::vector<std::vector<std::string>> blocks(1);
    for (std::string &line : Lines(text)) {
        if (line.empty()) {
            blocks.emplace_back();
        } else {
            blocks.back().push_back(std::move(line));
        }
    }
    if (blocks.size() != 4 || blocks[2].empty()) {
        throw TCommandError{kExitBadInput,
                            "no report written: the fit's text has no table of points"};
    }
    r.summary = blocks[0];
    r.summary.push_back(std::to_string(points.size()) + " points from " +
                        RangeText(FromCelsius(settings.unit, lo), FromCelsius(settings.unit, hi),
                                  UnitSymbol(settings.unit), settings.format.decimalSeparator));
    r.summary.insert(r.summary.end(), blocks[1].begin(), blocks[1].end());
    r.verdict = blocks[3];
    const std::string_view unit = UnitSymbol(settings.unit);
    r.header = {(unit == "K" ? "T / " : "t / ") + std::string(unit), "R / \u03A9",
                "\u0394R / m\u03A9", "\u0394T / mK"};
    if (fit.uncertainty.available) {
        r.header.push_back("U / mK");
    }
    for (std::size_t i = 1; i < blocks[2].size(); ++i) {
        r.rows.push_back(Cells(blocks[2][i]));
    }
    const Extended nominal = static_cast<Extended>(conformity.nominalR0);
    for (std::size_t i = 0; i < points.size() && conformity.nominalFits; ++i) {
        const TCalibrationPoint &p = points[i];
        r.pointDeviation.push_back(
            {static_cast<double>(p.t), static_cast<double>(IecTemperature(nominal, p.r) - p.t)});
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TCalibrationPoint &p = points[i];
        r.residuals.push_back(
            {static_cast<double>(p.t), static_cast<double>(fit.residualCelsius[i] * 1000.0_x)});
    }
    const TFitUncertainty &u = fit.uncertainty;
    if (u.available) {
        char k[32];
        std::snprintf(k, sizeof k, "%.2f", static_cast<double>(u.k));
        r.coverage = std::string("k = ") + k;
        for (const report::TXY &d : r.deviation) {
            r.deviationU.push_back(
                static_cast<double>(CurveUncertainty(fit, static_cast<Extended>(d.x))));
        }
    }
    if (u.stated && !r.pointDeviation.empty()) {
        for (const TCalibrationPoint &p : points) {
            const Extended slope = Slope(fit.curve, p.t);
            r.pointU.push_back(static_cast<double>(u.k * PointUncertaintyOhms(p, slope) / slope));
        }
    }
    Write(r, options.file);
}

void WriteCurveReport(const TReportOptions &options, const TCurve &curve, Extended lo, Extended hi,
                      const TSettings &settings) {
    const TConformity conformity = Judge(curve, lo, hi, {}, nullptr, {});
    report::TReport r = CurveReport(options, curve, conformity, lo, hi, settings);
    r.about = ReadAbout(options.about);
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
