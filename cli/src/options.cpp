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
    } else if ((groups & kDigitsOption) != 0) {
        command
            .add_option("--digits", options.digitsText,
                        "Decimals of the result, 0 to 18, rounded half away from zero "
                        "(default 3 for emf in mV, 2 for temperatures)")
            ->type_name("N");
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

TResultText ResultText(const TSettings &settings) {
    return TResultText(settings.digits, settings.format);
}

void SettleThermocouple(const std::string &type, const std::string &junction, TSettings &settings) {
    settings.thermocouple = TcTypeNamed(type);
    if (!settings.thermocouple) {
        throw TUsageError{"--tc: \"" + ShownText(type) +
                          "\": give the thermocouple's type, B, E, J, K, N, R, S or T"};
    }
    if (junction.empty()) {
        return;
    }
    const TcRange range = TcRangeOf(*settings.thermocouple);
    const Extended celsius =
        ToCelsius(settings.unit, OptionNumber("--cj", junction, settings.format));
    if (!(celsius >= range.lowest && celsius <= range.highest)) {
        const char separator = settings.format.decimalSeparator;
        throw TUsageError{"--cj: \"" + ShownText(junction) + "\": give the junction's " +
                          "temperature in type " + TcLetter(*settings.thermocouple) + "'s range, " +
                          ReportText(FromCelsius(settings.unit, range.lowest), separator) + " to " +
                          ReportText(FromCelsius(settings.unit, range.highest), separator) + " " +
                          std::string(UnitSymbol(settings.unit))};
    }
    settings.junction = celsius;
    settings.exactJunction =
        ToCelsius(settings.unit, ExactOption("--cj", junction, settings.format));
}

} // namespace kelvaro::cli
