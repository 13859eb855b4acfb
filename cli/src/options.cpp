#include "options.h"

#include "kelvaro/cli/lines.h"
#include "kelvaro/curve.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>
#include <ostream>

namespace kelvaro::cli {

namespace {

struct TCoefficient {
    Extended value;
    TRational exact;
};

// The three coefficients of --coef or --cvd, separated by "," or ";" (only
// ";" where the decimal separator is ",").
std::vector<TCoefficient> CoefficientList(std::string_view option, std::string_view text,
                                          NumberFormatSettings format) {
    std::vector<TCoefficient> values;
    const std::string_view separators = format.decimalSeparator == ',' ? ";" : ",;";
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find_first_of(separators, begin);
        const std::string_view part = text.substr(begin, end - begin);
        const Extended value = OptionNumber(option, part, format);
        values.push_back({value, ExactOption(option, part, format)});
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

// Each option is taken as text and checked in Settle, so that every wrong
// value is reported in the program's own words.
void AddOptions(CLI::App &command, TOptions &options, unsigned groups) {
    CLI::Option *window = nullptr;
    if ((groups & kResultOptions) != 0) {
        window = command.add_flag("--window", options.window,
                                  "Write the window's texts: resistances rounded to hundredths, "
                                  "the window's temperatures, five significant digits");
        command
            .add_option("--digits", options.digitsText,
                        "Decimals of the result, 0 to 18, rounded half away from zero "
                        "(default 2)")
            ->type_name("N")
            ->excludes(window);
    }
    if ((groups & kSensorOptions) != 0) {
        CLI::Option *r0 = command
                              .add_option("--r0", options.r0Text,
                                          "Nominal resistance at 0 \u00B0C in ohms, above 0 and at "
                                          "most 2147483647 (Pt200, Pt2000 ...) instead of --type")
                              ->type_name("OHMS");
        command
            .add_option("--type", options.typeText,
                        "Sensor type as its nominal resistance: 100, 500 or 1000 (default 100)")
            ->type_name("100|500|1000")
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
                            "Total resistance of the leads of a 2-wire connection, 0 to 1e9: "
                            "added to resistances computed, subtracted from resistances read")
                ->type_name("OHMS");
        if (window != nullptr) {
            lead->excludes(window);
        }
    }
    if ((groups & kUnitOption) != 0) {
        command
            .add_option("--unit", options.unitName,
                        "Unit of the temperatures read and written: C, F or K (default C)")
            ->type_name("C|F|K");
    }
    if ((groups & kOutputOptions) != 0) {
        command.add_flag("--csv", options.csv,
                         "CSV with a header row; fields are separated by ';' when the decimal "
                         "separator is ','");
        command
            .add_option("--sep", options.separator,
                        "Decimal separator, '.' or ',' (default: the locale's)")
            ->type_name(". or ,");
    }
}

namespace {

// One of a few words, either case where caseless; the usage error names
// the choices.
std::size_t Choice(std::string_view option, std::string_view text,
                   std::initializer_list<std::string_view> choices, bool caseless,
                   std::string_view said) {
    std::size_t i = 0;
    for (const std::string_view choice : choices) {
        const bool same = text.size() == choice.size() &&
                          std::equal(text.begin(), text.end(), choice.begin(), [&](char a, char b) {
                              return caseless ? std::toupper(static_cast<unsigned char>(a)) ==
                                                    std::toupper(static_cast<unsigned char>(b))
                                              : a == b;
                          });
        if (same) {
            return i;
        }
        ++i;
    }
    throw TUsageError{std::string(option) + ": \"" + ShownText(text) + "\": " + std::string(said)};
}

} // namespace

TSettings Settle(const TOptions &options, TSeparators system) {
    TSettings settings;
    char decimal = system.decimal;
    if (!options.separator.empty()) {
        decimal =
            Choice("--sep", options.separator, {".", ","}, false, "give . or ,") == 0 ? '.' : ',';
    }
    // The core's format names a thousands separator too; nothing here reads
    // or writes one.
    settings.format = NumberFormatSettings{decimal, decimal == ',' ? '.' : ','};
    settings.fieldSeparator = decimal == ',' ? ';' : ',';
    settings.csv = options.csv;
    settings.window = options.window;
    settings.digitsGiven = !options.digitsText.empty();
    if (settings.digitsGiven) {
        const std::string &text = options.digitsText;
        int digits = -1;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), digits);
        if (error != std::errc() || end != text.data() + text.size() || digits < 0 ||
            digits > kMaxDigits) {
            throw TUsageError{"--digits: \"" + ShownText(text) +
                              "\": give a whole number from 0 to " + std::to_string(kMaxDigits) +
                              "; every command writes at most 18 decimals, each of them exact"};
        }
        settings.digits = digits;
    }
    if (!options.unitName.empty()) {
        const std::size_t unit =
            Choice("--unit", options.unitName, {"C", "F", "K"}, true, "give C, F or K");
        settings.unit = unit == 1 ? TUnit::Fahrenheit : unit == 2 ? TUnit::Kelvin : TUnit::Celsius;
    }
    int type = 100;
    if (!options.typeText.empty()) {
        const std::size_t i =
            Choice("--type", options.typeText, {"100", "500", "1000"}, false,
                   "give 100, 500 or 1000, or any other nominal resistance with --r0");
        type = i == 0 ? 100 : i == 1 ? 500 : 1000;
    }
    settings.curve.r0 = type;
    settings.exactCurve.r0 = TRational(type);
    if (!options.r0Text.empty()) {
        settings.curve.r0 = OptionNumber("--r0", options.r0Text, settings.format);
        settings.exactCurve.r0 = ExactOption("--r0", options.r0Text, settings.format);
        if (!(settings.curve.r0 > 0.0_x && settings.curve.r0 <= kHighestR0)) {
            throw TUsageError{"--r0: \"" + ShownText(options.r0Text) +
                              "\": give a resistance above 0 and at most 2147483647 ohms"};
        }
        // The window's routines take R0 as a double.
        settings.curve.r0 = static_cast<double>(settings.curve.r0);
    }
    if (!options.coefText.empty()) {
        const auto abc = CoefficientList("--coef", options.coefText, settings.format);
        settings.curve.k = {abc[0].value, abc[1].value, abc[2].value};
        settings.exactCurve.a = abc[0].exact;
        settings.exactCurve.b = abc[1].exact;
        settings.exactCurve.c = abc[2].exact;
        settings.curveOption = "--coef";
    }
    if (!options.cvdText.empty()) {
        const auto adb = CoefficientList("--cvd", options.cvdText, settings.format);
        const Extended alpha = adb[0].value;
        const Extended delta = adb[1].value;
        const Extended beta = adb[2].value;
        settings.curve.k = {alpha * (1.0_x + delta / 100.0_x), -alpha * delta / 1e4_x,
                            -alpha * beta / 1e8_x};
        const TRational &exactAlpha = adb[0].exact;
        settings.exactCurve.a = exactAlpha * (TRational(1) + adb[1].exact * TRational(1, 100));
        settings.exactCurve.b = TRational(0) - exactAlpha * adb[1].exact * TRational(1, 10000);
        settings.exactCurve.c = TRational(0) - exactAlpha * adb[2].exact * TRational(1, 100000000);
        settings.curveOption = "--cvd";
    }
    if (!options.leadText.empty()) {
        settings.lead = OptionNumber("--lead", options.leadText, settings.format);
        settings.exactLead = ExactOption("--lead", options.leadText, settings.format);
        if (!(settings.lead >= 0.0_x) || settings.lead > 1e9_x) {
            throw TUsageError{"--lead: \"" + ShownText(options.leadText) +
                              "\": give a resistance from 0 to 1e9 ohms"};
        }
    }
    return settings;
}

void RequireRising(const TSettings &settings, Extended lo, Extended hi) {
    if (settings.curveOption.empty()) {
        return;
    }
    const char separator = settings.format.decimalSeparator;
    const Extended lowest = std::min(lo, hi);
    const Extended highest = std::max(lo, hi);
    const std::string range = RangeText(lowest, highest, "\u00B0C", separator);
    if (!RisesOver(settings.curve.k, lowest, highest)) {
        throw TUsageError{std::string(settings.curveOption) + ": the curve does not rise over " +
                          range + ", so a resistance there has no single temperature"};
    }
    // A rising curve is lowest at the range's start.
    const Extended r = Resistance(settings.curve, lowest);
    if (!(r > 0.0_x)) {
        throw TUsageError{std::string(settings.curveOption) + ": the curve falls to " +
                          ReportText(r, separator) + " \u03A9 at " + ReportText(lowest, separator) +
                          " \u00B0C; a resistance over " + range + " must lie above 0"};
    }
}

TBigInt RoundedTemperature(const TSettings &settings, const TRational &r, Extended estimate,
                           Extended error, int digits) {
    const TBigInt twiceScale = TBigInt::PowerOfTen(digits) * TBigInt(2);
    const TExactCurve &curve = settings.exactCurve;
    // True when the temperature T lies above (k − ½)·10^-digits, or at it
    // with that boundary above 0, where half away from zero rounds to k. The
    // curve rises, so T lies above a temperature where r lies above its
    // resistance.
    const auto above = [&](const TBigInt &k) {
        const TBigInt twiceK = k * TBigInt(2) - TBigInt(1);
        const TRational boundary(twiceK, twiceScale);
        const int order = Compare(r, curve.Resistance(ToCelsius(settings.unit, boundary)));
        return order > 0 || (order == 0 && twiceK.Sign() > 0);
    };
    // The estimate's multiple of 10^-digits in two parts, each held by an
    // int64, and the distance to search on either side of it.
    const std::int64_t whole = RoundToInt64(estimate);
    const Extended scale = static_cast<Extended>(PowerOfTen(digits));
    const Extended fraction = (estimate - static_cast<Extended>(whole)) * scale;
    const TBigInt center =
        TBigInt(whole) * TBigInt::PowerOfTen(digits) + TBigInt(RoundToInt64(fraction));
    const Extended reach = error * scale + 2;
    TBigInt step = reach < 0x1p60_x ? TBigInt(RoundToInt64(reach)) : TBigInt::PowerOfTen(18);
    TBigInt low = center - step;
    while (!above(low)) {
        low = low - step;
        step = step * TBigInt(2);
    }
    TBigInt high = center + step;
    while (above(high)) {
        high = high + step;
        step = step * TBigInt(2);
    }
    // above(low) holds and above(high) does not: bisect to neighbours.
    while (Compare(high - low, TBigInt(1)) > 0) {
        const TBigInt middle = (low + high).Half();
        (above(middle) ? low : high) = middle;
    }
    return low;
}

TBigInt TTemperatureRoot::Rounded(const TRational &slopeBound, int digits,
                                  const std::function<TRational(const TRational &)> &f) {
    constexpr int kPlaces = 18;
    constexpr int kHalvings = 400;
    if (!started_) {
        started_ = true;
        TSettings celsius = settings_;
        celsius.unit = TUnit::Celsius;
        const TBigInt k = RoundedTemperature(celsius, r_, estimate_, error_, kPlaces);
        // Within half a unit of the last place of k.
        scale_ = TBigInt::PowerOfTen(kPlaces) * TBigInt(2);
        low_ = k * TBigInt(2) - TBigInt(1);
        high_ = k * TBigInt(2) + TBigInt(1);
        const TRational middle(k, TBigInt::PowerOfTen(kPlaces));
        if (Compare(r_, settings_.exactCurve.Resistance(middle)) == 0) {
            exact_ = true;
            low_ = high_ = k * TBigInt(2);
        }
    }
    if (exact_) {
        return RoundedScaled(f(TRational(low_, scale_)), digits);
    }
    for (int i = 0; i <= kHalvings; ++i) {
        // f over the interval lies within slopeBound · its width of f at
        // its middle.
        const TBigInt sum = low_ + high_;
        const TRational middle(sum, scale_ * TBigInt(2));
        const TRational value = f(middle);
        const TRational reach = slopeBound * TRational(high_ - low_, scale_);
        const TBigInt lowest = RoundedScaled(value - reach, digits);
        if (lowest == RoundedScaled(value + reach, digits)) {
            return lowest;
        }
        const int order = Compare(r_, settings_.exactCurve.Resistance(middle));
        low_ = low_ * TBigInt(2);
        high_ = high_ * TBigInt(2);
        scale_ = scale_ * TBigInt(2);
        if (order == 0) {
            exact_ = true;
            low_ = high_ = sum;
            return RoundedScaled(value, digits);
        }
        (order > 0 ? low_ : high_) = sum;
    }
    throw TCommandError{kExitBadInput, "a result lies too close to a halfway point to decide "
                                       "its last digit; ask for fewer --digits"};
}

int ResultWidth(std::string_view header, const TSettings &settings, Extended largest,
                bool signedValues) {
    int width = 10;
    if (!settings.window) {
        int integerDigits = 1;
        for (Extended limit = 10.0_x; Abs(largest) >= limit && integerDigits < 40;
             limit *= 10.0_x) {
            ++integerDigits;
        }
        width = (signedValues ? 1 : 0) + integerDigits +
                (settings.digits > 0 ? 1 + settings.digits : 0);
    }
    return std::max(width, static_cast<int>(header.size()));
}

} // namespace kelvaro::cli
