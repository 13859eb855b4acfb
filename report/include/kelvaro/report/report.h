// A calibration report: what kelvaro-cli hands to the report program, and
// how it runs it.
//
// kelvaro-cli itself links no Qt. It gathers the report as plain data
// (texts as its text output writes them, and the values to plot), opens the
// output files itself and runs the report program, kelvaro-report, from a
// fixed place beside its own binary (never through PATH or the
// environment). The report program reads all of the data from its standard
// input, then writes the documents to its standard output: it never opens a
// path. A PDF is one document of all the pages; an SVG or a PNG report is a
// document a page, each written to a file of its own. So that the client
// can tell them apart, the program frames its output in lines like the
// data's:
//   documents<TAB>N            how many documents follow, N >= 1
//   document<TAB>I<TAB>BYTES   before each, I from 1 to N, then its bytes
// and nothing after the last.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::report {

enum class TFormat { Pdf, Svg, Png };

// The format named by a file's extension (.pdf, .svg, .png, either case);
// nullopt for any other.
std::optional<TFormat> FormatOf(std::string_view path) noexcept;
std::string_view FormatName(TFormat format) noexcept; // "pdf", "svg", "png"

// A PNG report's pages are A4 at 150 dpi.
inline constexpr int kPngWidth = 1240;
inline constexpr int kPngHeight = 1754;

// A point of a plot.
struct TXY {
    double x;
    double y;
};

// An IEC 60751 class drawn as a band ±(a + b·|t|) °C over the part of the
// plotted range in which it may be claimed.
struct TBand {
    std::string name;
    double lowest;
    double highest;
    double a;
    double b;
};

// One line of the report's identification: "Laboratory", "ACME Lab".
struct TAboutField {
    std::string label;
    std::string value;
};

struct TReport {
    std::string title;                // the sensor's name or serial number; may be empty
    std::string program;              // "kelvaro-cli 1.0.0"
    char decimalSeparator = '.';      // of the numbers on the axes, as in the texts
    std::vector<TAboutField> about;   // identification, in the order given; may be empty
    std::vector<std::string> summary; // lines: the coefficients, their uncertainties, the range
    // Lines: the equation, the range the coefficients are valid over, the
    // lead resistance subtracted, the sign convention, the decision rule.
    std::vector<std::string> notes;
    std::vector<std::string> verdict; // lines: the nominal curve, each class's verdict
    // The table of points: its header and rows of texts (may be empty).
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    double lowest = 0.0; // the plotted range, °C
    double highest = 0.0;
    // The fitted curve's deviation from the nominal IEC 60751 curve
    // (fitted − nominal), °C over °C, and the expanded uncertainty U of the
    // fitted curve at the same temperatures (°C; empty when there is none).
    std::vector<TXY> deviation;
    std::vector<double> deviationU;
    // Each point's deviation from the nominal curve (measured − nominal),
    // °C over °C, and its expanded uncertainty (°C; empty when none given).
    std::vector<TXY> pointDeviation;
    std::vector<double> pointU;
    // Each point's residual (measured − fitted): its temperature in °C and
    // the residual in mK.
    std::vector<TXY> residuals;
    std::string coverage; // "k = 2", naming the coverage factor of U; empty without U
    std::vector<TBand> bands;
};

// The report as lines of text, and back; nullopt for anything malformed,
// and for uncertainties not given for each value of their plot (deviationU
// must be empty or as long as deviation, pointU as pointDeviation). Texts
// lose control characters (they become blanks).
std::string Encode(const TReport &report);
std::optional<TReport> Decode(std::string_view data);

// Writes the report to path in the format of its extension by running the
// report program: a PDF to path; an SVG or a PNG report a file a page, the
// first to path and the others as PageFileName names them. Each file is
// written under a temporary name beside its place and takes its name only
// when the whole report has been written, so that a failed report leaves
// any file of that name as it was. Returns nullopt when the report was
// written, else why not: one line without its end, the file's name first,
// for the caller to report in its own way ("r.pdf: no report written: the
// report program failed"). Each page of an SVG or PNG report names itself
// (ReportPageOf): no page replaces a file that is not the same page of a
// report of the same name, page 1 never replaces a later page of another
// report, and the later pages of an earlier, longer report of the same name
// are removed. A file the user may not write is not replaced.
std::optional<std::string> WriteReport(const TReport &report, const std::string &path);
// The same with the report program named: the tests run stand-ins for it.
std::optional<std::string> WriteReport(const TReport &report, const std::string &path,
                                       const std::string &program);

// How each page of an SVG or PNG report names itself: in a PNG a tEXt chunk
// with this key and "<page> of <count>", in an SVG its description ending
// in this key (with its blank) and "<page> of <count>".
inline constexpr std::string_view kPageMarker = "Kelvaro report page ";

// The page number a file names itself by, for a page of an SVG or PNG
// report; nullopt for any other file, or one that cannot be read.
std::optional<int> ReportPageOf(const std::string &path, TFormat format);

// The file of page `page` (from 1) of an SVG or PNG report written to path:
// page 1 is path itself, the others have "-<page>" before the extension.
//   PageFileName("r.svg", 1) == "r.svg"
//   PageFileName("dir.x/r.PNG", 12) == "dir.x/r-12.PNG"
std::string PageFileName(std::string_view path, int page);

// Where the report program lies relative to the running program's own
// binary: set by the build, the same in the build tree and installed.
std::string ReportProgram();

} // namespace kelvaro::report
