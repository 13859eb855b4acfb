// kelvaro-cli's conversions and fit as calls, for programs beside it (the C
// library libkelvaro and its Python module): the options as texts, checked
// in kelvaro-cli's words, and the results as kelvaro-cli computes and
// writes them. Nothing here is a second copy of a command: t2r and r2t run
// the converter of convert_command, fit runs the reading, fitting and
// writing of fit_command.
//
// Options are texts with '.' as the decimal separator, exactly as they
// would stand on kelvaro-cli's command line; an empty text is an option not
// given. Every refusal throws TUsageError (a wrong option) or TCommandError
// (input that gives no result), whose message is kelvaro-cli's without its
// "kelvaro-cli: " prefix.
#pragma once

#include "kelvaro/cli/convert.h"
#include "kelvaro/cli/fit.h"
#include "kelvaro/extended.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::cli {

// The options of t2r and r2t that describe the sensor and the result.
struct TConversionOptions {
    std::string type;    // --type
    std::string r0;      // --r0
    std::string coef;    // --coef: "A,B,C"
    std::string cvd;     // --cvd: "alpha,delta,beta"
    std::string lead;    // --lead
    std::string unit;    // --unit
    std::string digits;  // --digits
    bool window = false; // --window: with none of --coef, --cvd, --lead, --digits
};

// One direction of conversion with its options settled. Not for two
// threads at once (it keeps the last result's text); a conversion each.
class TConversion {
public:
    // Throws TUsageError for an option kelvaro-cli refuses, and for a curve
    // of --coef or --cvd that does not rise over the conversion's range.
    TConversion(bool toOhm, const TConversionOptions &options);
    ~TConversion();
    TConversion(const TConversion &) = delete;
    TConversion &operator=(const TConversion &) = delete;

    // The result of the value's text as kelvaro-cli writes it in its
    // result column, or empty with problem set to its report ("outside the
    // range from …"). The view lives until the next call. Throws
    // TCommandError for a result whose last digit cannot be decided.
    //   TConversion(true, {}).Convert("25", problem) == "109.73"
    std::string_view Convert(std::string_view text, std::string_view &problem);

    // The settled sensor, for callers that compute values rather than
    // texts: the curve, the leads, the unit, whether the results are the
    // window's, and the decimals of the text.
    const TCurve &Curve() const noexcept;
    Extended Lead() const noexcept;
    TUnit Unit() const noexcept;
    bool Window() const noexcept;
    int Digits() const noexcept;
    // The curve's numbers and the leads exactly as given (the decimals of
    // the options, IEC 60751's), for results rounded from the exact value.
    const TExactCurve &ExactCurve() const noexcept;
    const TRational &ExactLead() const noexcept;

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// The options of fit.
struct TFitRequest {
    std::string lead;    // --lead
    std::string unit;    // --unit
    std::string type;    // --type: 100, 500, 1000
    std::string element; // --element: wire, film
    std::string uTemp;   // --u-temp
    std::string uOhm;    // --u-ohm
};

// What fit computes and writes for its points.
struct TFitOutcome {
    std::vector<TCalibrationPoint> points; // °C and ohms, the leads taken off
    TFit fit;
    Extended lo = 0.0_x; // the points' range, °C
    Extended hi = 0.0_x;
    TConformity conformity;
    std::string text; // fit's text output
    std::string csv;  // and its --csv row
};

// Fits the points of input, "T R [u_T [u_R]]" a line as fit reads them
// from standard input. Throws TUsageError for a wrong option and
// TCommandError where fit fails; a bad line fails the whole fit here, its
// report ("line 2: …") the message.
TFitOutcome FitText(std::string_view input, const TFitRequest &request);

} // namespace kelvaro::cli
