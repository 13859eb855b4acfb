#include "options.h"

#include "kelvaro/cli/lines.h"
#include "kelvaro/curve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

namespace kelvaro::cli {

namespace {

// The three coefficients of --coef or --cvd, separated by "," or ";" (only
// ";" where the decimal separator is ",").
std::vector<Extended> CoefficientList(std::string_view option, std::string_view text,
                                      NumberFormatSettings format) {
    std::vector<Extended> values;
    const std::string_view separators = format.decimalSeparator == ',' ? ";" : ",;";
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find_first_of(separators, begin);
        values.push_back(OptionNumber(option, text.substr(begin, end - begin), format));
        if (end == std::string_view::npos) {
            break;
        }
        begin = end + 1;
    }
    if (values.size() != 3) {
        throw TUsageError{std::string(option) + ": give three numbers separated by " +
                          (format.decimalSeparator == ',' ? "\";\"" : "\",\"") + ", not " +
                          std::to_string(values.size())};
    }
    return values;
}

} // namespace

char UnitLetter(TUnit unit) noexcept {
    return unit == TUnit::Fahrenheit ? 'F' : unit == TUnit::Kelvin ? 'K' : 'C';
}

std::string_view UnitSymbol(TUnit unit) noexcept {
    return unit == TUnit::Fahrenheit ? "\u00B0F" : unit == TUnit::Kelvin ? "K" : "\u00B0C";
}

Extended ToCelsius(TUnit unit, Extended value) noexcept {
    switch (unit) {
    case TUnit::Fahrenheit:
        return (value - 32.0L) * 5.0L / 9.0L;
    case TUnit::Kelvin:
        return value - 273.15L;
    case TUnit::Celsius:
        break;
    }
    return value;
}

Extended FromCelsius(TUnit unit, Extended celsius) noexcept {
    switch (unit) {
    case TUnit::Fahrenheit:
        return celsius * 9.0L / 5.0L + 32.0L;
    case TUnit::Kelvin:
        return celsius + 273.15L;
    case TUnit::Celsius:
        break;
    }
    return celsius;
}

Extended PerKelvin(TUnit unit) noexcept {
    return unit == TUnit::Fahrenheit ? 1.8L : 1.0L;
}

void AddOptions(CLI::App &command, TOptions &options, unsigned groups) {
    CLI::Option *window = nullptr;
    if ((groups & kResultOptions) != 0) {
        window = command.add_flag("--window", options.window,
                                  "Write the window's texts: resistances rounded to hundredths, "
                                  "the window's temperatures, five significant digits");
        command
            .add_option("--digits", options.digits,
                        "Decimals of the result, rounded half away from zero (default 2)")
            ->check(CLI::Range(0, 18))
            ->type_name("N")
            ->excludes(window);
    }
    if ((groups & kSensorOptions) != 0) {
        CLI::Option *r0 = command
                              .add_option("--r0", options.r0Text,
                                          "Nominal resistance at 0 \u00B0C in ohms, any value "
                                          "above 0 (Pt200, Pt2000 ...) instead of --type")
                              ->type_name("OHMS");
        command
            .add_option("--type", options.type,
                        "Sensor type as its nominal resistance: 100, 500 or 1000")
            ->check(CLI::IsMember({100, 500, 1000}).description(""))
            ->type_name("100|500|1000")
            ->default_val(100)
            ->excludes(r0);
        CLI::Option *coef = command
                                .add_option("--coef", options.coefText,
                                            "The certificate's coefficients A,B,C of the "
                                            "equation (default IEC 60751: "
                                            "3.9083e-3,-5.775e-7,-4.183e-12)")
                                ->type_name("A,B,C");
        CLI::Option *cvd =
            command
                .add_option("--cvd", options.cvdText,
                            "The coefficients in the Callendar form: A = alpha(1 + delta/100), "
                            "B = -alpha delta/1e4, C = -alpha beta/1e8")
                ->type_name("ALPHA,DELTA,BETA")
                ->excludes(coef);
        if (window != nullptr) {
            coef->excludes(window);
            cvd->excludes(window);
        }
    }
    if ((groups & kLeadOption) != 0) {
        CLI::Option *lead =
            command
                .add_option("--lead", options.leadText,
                            "Total resistance of the leads of a 2-wire connection, 0 or more: "
                            "added to resistances computed, subtracted from resistances read")
                ->type_name("OHMS");
        if (window != nullptr) {
            lead->excludes(window);
        }
    }
    if ((groups & kUnitOption) != 0) {
        command
            .add_option("--unit", options.unitName,
                        "Unit of the temperatures read and written: C, F or K")
            ->check(CLI::IsMember({"C", "F", "K"}, CLI::ignore_case).description(""))
            ->type_name("C|F|K")
            ->default_val("C");
    }
    if ((groups & kOutputOptions) != 0) {
        command.add_flag("--csv", options.csv,
                         "CSV with a header row; fields are separated by ';' when the decimal "
                         "separator is ','");
        command
            .add_option("--sep", options.separator,
                        "Decimal separator, '.' or ',' (default: the locale's)")
            ->check(CLI::IsMember({".", ","}).description(""))
            ->type_name(". or ,");
    }
}

TSettings Settle(const TOptions &options, TSeparators system) {
    TSettings settings;
    const char decimal = options.separator.empty() ? system.decimal : options.separator.front();
    char thousands = options.separator.empty() ? system.thousands : '\0';
    if (thousands == '\0' || thousands == decimal) {
        thousands = decimal == ',' ? '.' : ',';
    }
    settings.format = NumberFormatSettings{decimal, thousands};
    settings.fieldSeparator = decimal == ',' ? ';' : ',';
    settings.csv = options.csv;
    settings.window = options.window;
    settings.digitsGiven = options.digits != kDigitsNotGiven;
    settings.digits = settings.digitsGiven ? options.digits : kDefaultDigits;
    const char unit = options.unitName.empty() ? 'C' : options.unitName.front();
    settings.unit = unit == 'f' || unit == 'F'   ? TUnit::Fahrenheit
                    : unit == 'k' || unit == 'K' ? TUnit::Kelvin
                                                 : TUnit::Celsius;
    settings.curve.r0 = options.type;
    if (!options.r0Text.empty()) {
        settings.curve.r0 = OptionNumber("--r0", options.r0Text, settings.format);
        if (!(settings.curve.r0 > 0.0L && settings.curve.r0 <= kHighestR0)) {
            throw TUsageError{"--r0: must lie above 0 and at most 2147483647 ohms"};
        }
        // The window's routines take R0 as a double.
        settings.curve.r0 = static_cast<double>(settings.curve.r0);
    }
    if (!options.coefText.empty()) {
        const auto abc = CoefficientList("--coef", options.coefText, settings.format);
        settings.curve.k = {abc[0], abc[1], abc[2]};
        settings.curveOption = "--coef";
    }
    if (!options.cvdText.empty()) {
        const auto adb = CoefficientList("--cvd", options.cvdText, settings.format);
        const Extended alpha = adb[0];
        const Extended delta = adb[1];
        const Extended beta = adb[2];
        settings.curve.k = {alpha * (1.0L + delta / 100.0L), -alpha * delta / 1e4L,
                            -alpha * beta / 1e8L};
        settings.curveOption = "--cvd";
    }
    if (!options.leadText.empty()) {
        settings.lead = OptionNumber("--lead", options.leadText, settings.format);
        if (!(settings.lead >= 0.0L) || settings.lead > 1e9L) {
            throw TUsageError{"--lead: must lie between 0 and 1e9 ohms"};
        }
    }
    return settings;
}

void RequireRising(const TSettings &settings, Extended lo, Extended hi) {
    if (!settings.curveOption.empty() && !RisesOver(settings.curve.k, lo, hi)) {
        const char separator = settings.format.decimalSeparator;
        throw TUsageError{std::string(settings.curveOption) + ": the curve does not rise over " +
                          RangeText(std::min(lo, hi), std::max(lo, hi), "\u00B0C", separator) +
                          ", so a resistance there has no single temperature"};
    }
}

TReading ReadNumber(std::string_view text, NumberFormatSettings format) {
    // TextToNumber returns its fallback for a text that is not a number, and
    // never NaN for one that is: a NaN fallback tells the two apart.
    const Extended value = TextToNumber(text, std::numeric_limits<Extended>::quiet_NaN(), format);
    if (IsNaN(value)) {
        return {0.0L, "not a number"};
    }
    try {
        // The value is kept in extended, nearer the decimal the user wrote;
        // only its store to a double must not overflow.
        static_cast<void>(StoreDouble(value));
        return {value, {}};
    } catch (const FloatOverflow &) {
        return {0.0L, "beyond the range of a double"};
    }
}

Extended OptionNumber(std::string_view option, std::string_view text, NumberFormatSettings format) {
    const TReading reading = ReadNumber(text, format);
    if (!reading.problem.empty()) {
        throw TUsageError{std::string(option) + ": \"" + ShownText(text) +
                          "\": " + std::string(reading.problem)};
    }
    return reading.value;
}

std::string ReportText(Extended value, char separator) {
    char text[kMaxNumberText];
    std::string shown(text, WriteRounded(value, 6, separator, text));
    if (shown.find(separator) != std::string::npos) {
        shown.erase(shown.find_last_not_of('0') + 1);
        if (shown.back() == separator) {
            shown.pop_back();
        }
    }
    if (shown.front() == '-') {
        shown.replace(0, 1, "\u2212");
    }
    return shown;
}

std::string RangeText(Extended lowest, Extended highest, std::string_view unit, char separator) {
    return ReportText(lowest, separator) + " \u2026 " + ReportText(highest, separator) + " " +
           std::string(unit);
}

void Report(std::ostream &err, std::string_view where, std::size_t number, std::string_view text,
            std::string_view problem) {
    err << kProgram << ": " << where << ' ' << number << ": \"" << ShownText(text)
        << "\": " << problem << '\n';
}

bool ReportReadError(const TLineReader &lines, std::ostream &err) {
    if (!lines.Failed()) {
        return true;
    }
    err << kProgram << ": cannot read the input";
    if (lines.ErrorNumber() != 0) {
        err << ": " << std::strerror(lines.ErrorNumber());
    }
    err << '\n';
    return false;
}

bool FinishOutput(TOutBuffer &out, std::ostream &err) {
    if (!out.Flush()) {
        err << kProgram << ": cannot write the output\n";
        return false;
    }
    return true;
}

std::string_view TResultText::Update(Extended value) {
    if (window_) {
        windowValue_ = static_cast<double>(value);
        windowText_ = NumberToFixedText(windowValue_, kResultPrecision, kResultDecimals, format_);
        known_ = true;
        return windowText_;
    }
    std::int64_t n = 0;
    if (!RoundedScaled(value, digits_, n)) {
        known_ = false;
        return {buffer_, WriteRounded(value, digits_, format_.decimalSeparator, buffer_)};
    }
    length_ = WriteScaled(n, digits_, format_.decimalSeparator, buffer_);
    // A thousandth of a unit from each halfway point: far more than the
    // rounding's tolerance (2^-56 of the value) and the bounds' own error
    // while n stays below 2^40.
    constexpr std::int64_t kCachedBelow = std::int64_t{1} << 40;
    known_ = n < kCachedBelow && n > -kCachedBelow;
    Extended scale = 1.0L;
    for (int i = 0; i < digits_; ++i) {
        scale *= 10.0L;
    }
    low_ = (static_cast<Extended>(n) - 0.499L) / scale;
    high_ = (static_cast<Extended>(n) + 0.499L) / scale;
    return {buffer_, length_};
}

int ResultWidth(std::string_view header, const TSettings &settings, Extended largest,
                bool signedValues) {
    int width = 10;
    if (!settings.window) {
        int integerDigits = 1;
        for (Extended limit = 10.0L; Abs(largest) >= limit && integerDigits < 40; limit *= 10.0L) {
            ++integerDigits;
        }
        width = (signedValues ? 1 : 0) + integerDigits +
                (settings.digits > 0 ? 1 + settings.digits : 0);
    }
    return std::max(width, static_cast<int>(header.size()));
}

} // namespace kelvaro::cli
