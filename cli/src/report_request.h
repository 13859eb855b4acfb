// The report of fit (--report) and the plot of table (--plot): their
// options, and the report put together from what the commands computed,
// its texts as the text output writes them. The report program draws it
// (kelvaro/report/report.h); nothing here links Qt.
#pragma once

#include "kelvaro/cli/fit.h"
#include "options.h"

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace kelvaro::cli {

struct TReportOptions {
    std::string file;
    std::string title;
    std::string about; // a file of "key: value" lines that identify the calibration
};

// Adds `option` FILE, --title TEXT and --about FILE.
void AddReportOptions(CLI::App &command, TReportOptions &options, std::string_view option);

// The coefficients as fit writes them: "R0 = …" lines.
void WriteCoefficients(const TCurve &curve, const TSettings &settings, TOutBuffer &out);
// The lines on the nominal curve, the largest deviation from it over
// [lo, hi] °C, the decision rule and each class's verdict.
void WriteConformity(const TConformity &conformity, Extended lo, Extended hi, char separator,
                     TOutBuffer &out);

// A fit's report: text is fit's text output (not CSV), notes the lines on
// the equation, its validity, the leads, the signs and the decision rule.
// Throws TCommandError when it could not be written.
void WriteFitReport(const TReportOptions &options, std::string_view text,
                    std::vector<std::string> notes, const TFit &fit, const TConformity &conformity,
                    std::span<const TCalibrationPoint> points, const TSettings &settings);

// A curve's deviation from IEC 60751 over [lo, hi] °C, without points.
void WriteCurveReport(const TReportOptions &options, const TCurve &curve, Extended lo, Extended hi,
                      const TSettings &settings);

} // namespace kelvaro::cli
