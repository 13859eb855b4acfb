// fit: a sensor's R0, A, B and C from its calibration points, how well the
// curve meets them, and how far it lies from the IEC 60751 curve.
#include "float_to_chars.h"
#include "options.h"
#include "report_request.h"
#include "subcommands.h"

#include "kelvaro/cli/fit.h"
#include "kelvaro/cli/lines.h"
#include "kelvaro/cli/runs.h"
#include "kelvaro/exact.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>
#include <tuple>

namespace kelvaro::cli {

namespace {

// R0 to 1e-7 ohm and the coefficients to 15 significant digits reproduce
// the fitted curve to well below 1 µΩ over the conversion's range, for any
// R0 up to 10 MΩ.
constexpr int kR0Decimals = 7;
constexpr int kCoefficientDigits = 15;

// A point's texts as given, for the table of residuals.
struct TPointText {
    std::string temperature;
    std::string resistance;
};

// The unit of the last written digit of a number's text: 0.001 for
// "100.125", 10 for "1.2e2".
Extended LastPlace(std::string_view text, char separator) {
    const std::size_t exponentAt = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, exponentAt);
    const std::size_t point = mantissa.find(separator);
    int place =
        point == std::string_view::npos ? 0 : -static_cast<int>(mantissa.size() - point - 1);
    if (exponentAt != std::string_view::npos) {
        int exponent = 0;
        std::string_view digits = text.substr(exponentAt + 1);
        digits.remove_prefix(!digits.empty() && digits.front() == '+' ? 1 : 0);
        std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        place += exponent;
    }
    Extended unit = 1.0_x;
    for (int i = 0; i < place; ++i) {
        unit *= 10.0_x;
    }
    for (int i = place; i < 0; ++i) {
        unit /= 10.0_x;
    }
    return unit;
}

// The standard uncertainty in ohms that the rounding of a resistance to its
// last written digit gives: a rectangular distribution of one digit's
// width. (A temperature's digits say less: a whole number is often a set
// point, not a reading rounded to 1 °C.)
Extended RoundingUncertainty(Extended resistancePlace) {
    return resistancePlace / Sqrt(12.0_x);
}

// The points of the input: "T R [u_T [u_R]]" a line, blanks, tabs or ';'
// between, blank lines and lines beginning with '#' skipped. Every bad line
// is reported. uTemperature and uOhms stand for the uncertainties a line
// leaves out.
bool ReadPoints(TLineReader &lines, const TSettings &settings, Extended uTemperature,
                Extended uOhms, const TIo &io, std::vector<TCalibrationPoint> &points,
                std::vector<TPointText> &texts) {
    bool good = true;
    const char separator = settings.format.decimalSeparator;
    const std::string outside = "outside " + TemperatureRangeText(settings.unit, separator);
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
            TReading ut{uTemperature, {}};
            TReading ur{uOhms, {}};
            if (!given->uTemperature.empty()) {
                ut = ReadNumber(given->uTemperature, settings.format);
            }
            if (!given->uResistance.empty()) {
                ur = ReadNumber(given->uResistance, settings.format);
            }
            const Extended celsius = ToCelsius(settings.unit, t.value);
            problem = !t.problem.empty()    ? t.problem
                      : !r.problem.empty()  ? r.problem
                      : !ut.problem.empty() ? ut.problem
                      : !ur.problem.empty() ? ur.problem
                      : !InTemperatureRange(static_cast<double>(celsius))
                          ? std::string_view(outside)
                      : !(ut.value >= 0.0_x && ut.value <= 100.0_x)
                          ? std::string_view("an uncertainty of the temperature from 0 to 100 K")
                      : !(ur.value >= 0.0_x && ur.value <= 1e9_x)
                          ? std::string_view("an uncertainty of the resistance from 0 to 1e9 ohms")
                          : std::string_view();
            if (problem.empty()) {
                const Extended ohms = r.value - settings.lead;
                TCalibrationPoint point{
                    celsius, ohms, ut.value, ur.value,
                    RoundingUncertainty(LastPlace(given->resistance, separator))};
                // The written values beyond the extended ones, where the
                // texts are short decimals; the lead is taken as held.
                const auto tWritten = ReadDoubleExtended(given->temperature, separator);
                const auto rWritten = ReadDoubleExtended(given->resistance, separator);
                if (tWritten && rWritten) {
                    const TDoubleExtended tBelow = Difference(ToCelsius(settings.unit, *tWritten),
                                                              TDoubleExtended{celsius, 0.0_x});
                    const TDoubleExtended rBelow =
                        Difference(Difference(*rWritten, TDoubleExtended{settings.lead, 0.0_x}),
                                   TDoubleExtended{ohms, 0.0_x});
                    // Only a rounding's size (of the reading, the
                    // conversion's offset and the lead): a text the reader
                    // takes otherwise keeps its value as read.
                    const auto rounding = [](TDoubleExtended below, Extended size) {
                        return Abs(below.hi) <= 0x1p-60_x * size;
                    };
                    if (rounding(tBelow, Abs(celsius) + 460.0_x) &&
                        rounding(rBelow, Abs(ohms) + Abs(settings.lead))) {
                        point.tBelow = tBelow.hi + tBelow.lo;
                        point.rBelow = rBelow.hi + rBelow.lo;
                        point.exact = settings.lead == 0.0_x;
                    }
                }
                points.push_back(point);
                texts.push_back({std::string(given->temperature), std::string(given->resistance)});
                continue;
            }
        }
        Report(io.err, "line", lines.Number(), line, problem);
        good = false;
    }
    return good;
}

// The exact value of an extended number: its significand times a power of
// two.
TRational ExactValue(Extended value) {
    const std::uint16_t signAndExponent = SignAndExponentOf(value);
    const int biased = signAndExponent & 0x7FFF;
    // A subnormal's exponent is that of the smallest normal number.
    int exponent = std::max(biased, 1) - 16383 - 63;
    const std::uint64_t significand = SignificandOf(value);
    TBigInt num = TBigInt(static_cast<std::int64_t>(significand >> 1)) * TBigInt(2) +
                  TBigInt(static_cast<std::int64_t>(significand & 1));
    TBigInt den(1);
    for (; exponent > 0; exponent -= 30) {
        num = num * TBigInt(std::int64_t{1} << std::min(exponent, 30));
    }
    for (; exponent < 0; exponent += 30) {
        den = den * TBigInt(std::int64_t{1} << std::min(-exponent, 30));
    }
    if ((signAndExponent & 0x8000) != 0) {
        num = TBigInt(0) - num;
    }
    return {num, den};
}

// A coefficient in scientific form with kCoefficientDigits significant
// digits, the exact extended value rounded (not the double nearest it,
// whose own rounding would move the last digit): "3.90830000000000e-03".
std::string Exponent(Extended value, char separator) {
    if (!IsFinite(value)) {
        char text[kMaxNumberText];
        const auto result = FloatToChars(text, text + sizeof text, static_cast<double>(value),
                                         std::chars_format::scientific, kCoefficientDigits - 1);
        return {text, result.ptr};
    }
    const int kept = kCoefficientDigits;
    std::string mantissa(static_cast<std::size_t>(kept), '0');
    int exponent = 0;
    if (value != 0.0_x) {
        const TRational exact = ExactValue(value);
        // The decimal exponent from the binary one (at most one too
        // small), corrected where the rounded digits say it is off.
        constexpr double kLog10Of2 = 0.30102999566398120;
        const int binary = (SignAndExponentOf(value) & 0x7FFF) - 16383;
        exponent = static_cast<int>(std::floor(binary * kLog10Of2));
        for (int attempt = 0; attempt < 4; ++attempt) {
            const int shift = kept - 1 - exponent;
            const TRational scaled =
                shift >= 0 ? exact * TRational(TBigInt::PowerOfTen(shift))
                           : exact * TRational(TBigInt(1), TBigInt::PowerOfTen(-shift));
            const std::string digits = RoundedScaled(scaled, 0).MagnitudeDigits();
            if (static_cast<int>(digits.size()) > kept) {
                ++exponent;
            } else if (static_cast<int>(digits.size()) < kept) {
                --exponent;
            } else {
                mantissa = digits;
                break;
            }
        }
    }
    const bool negative = (SignAndExponentOf(value) & 0x8000) != 0;
    const int magnitude = exponent < 0 ? -exponent : exponent;
    return std::string(negative ? "-" : "") + mantissa[0] + separator + mantissa.substr(1) + 'e' +
           (exponent < 0 ? '-' : '+') + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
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

// An uncertainty to two significant digits: "1.2e-05".
std::string Uncertainty(Extended value, char separator) {
    char text[kMaxNumberText];
    const auto result = FloatToChars(text, text + sizeof text, static_cast<double>(value),
                                     std::chars_format::scientific, 1);
    std::string shown(text, result.ptr);
    std::replace(shown.begin(), shown.end(), '.', separator);
    return shown;
}

std::string Celsius(Extended value, int decimals, char separator) {
    return Fixed(value, decimals, separator) + " \u00B0C";
}

} // namespace

void WriteCoefficients(const TCurve &curve, const TSettings &settings, TOutBuffer &out) {
    const char separator = settings.format.decimalSeparator;
    const std::string values[] = {R0Text(curve.r0, separator), Exponent(curve.k.a, separator),
                                  Exponent(curve.k.b, separator), Exponent(curve.k.c, separator)};
    const char *names[] = {"R0 = ", "A = ", "B = ", "C = "};
    for (std::size_t i = 0; i < 4; ++i) {
        out.Append(names[i]);
        out.Append(values[i]);
        out.Append('\n');
    }
}

void WriteConformity(const TConformity &conformity, Extended lo, Extended hi, char separator,
                     TOutBuffer &out) {
    const std::string element(ElementName(conformity.element));
    const std::string nominal = std::to_string(conformity.nominalR0);
    if (!conformity.nominalFits) {
        out.Append("nominal curve: none: the fitted R0 is not within 5 % of " +
                   (conformity.typeGiven ? "the type's " + nominal + " \u03A9"
                                         : std::string("100, 500 or 1000 \u03A9")) +
                   "\ntolerance class met (" + element + "): none\n");
        return;
    }
    out.Append("nominal curve: IEC 60751 of Pt" + nominal + ", R0 = " + nominal + " \u03A9 (" +
               (conformity.typeGiven ? "the type given" : "the standard R0 nearest the fitted R0") +
               ")\n");
    out.Append("largest deviation (fitted \u2212 nominal, " + Fixed(lo, 2, separator) + " to " +
               Celsius(hi, 2, separator) + "): " + Celsius(conformity.deviation, 4, separator) +
               " at " + Celsius(conformity.at, 2, separator) + "\n");
    out.Append(conformity.guarded
                   ? "decision rule: guarded acceptance (met: |deviation| + U <= tolerance; not "
                     "met: |deviation| \u2212 U > tolerance)\n"
                   : "decision rule: simple acceptance (no uncertainties given)\n");
    using TState = TClassVerdict::TState;
    using TWhere = TClassVerdict::TWhere;
    // The part of the calibrated range a class was judged over, where it is
    // not the whole: " from -50.00 to 250.00 °C".
    const auto part = [&](const TClassVerdict &v) {
        if (v.whole || v.state == TState::NotApplicable) {
            return std::string();
        }
        return v.from == v.to
                   ? " at " + Celsius(v.from, 2, separator)
                   : " from " + Fixed(v.from, 2, separator) + " to " + Celsius(v.to, 2, separator);
    };
    std::optional<std::string_view> undecided;
    bool metSeen = false;
    bool applicable = false;
    const TClassVerdict *best = nullptr;
    for (const TClassVerdict &v : conformity.classes) {
        if (!metSeen && v.state == TState::Met) {
            best = &v;
        }
        metSeen = metSeen || v.state == TState::Met;
        applicable = applicable || v.state != TState::NotApplicable;
        out.Append("class " + std::string(v.cls.name) + " (" + element + ", " +
                   Fixed(static_cast<Extended>(v.validity.first), 0, separator) + " to " +
                   Fixed(static_cast<Extended>(v.validity.second), 0, separator) + " \u00B0C): ");
        out.Append(v.state == TState::Met         ? "met"
                   : v.state == TState::NotMet    ? "not met"
                   : v.state == TState::Undecided ? "undecided"
                                                  : "not applicable");
        out.Append(part(v));
        if (v.state == TState::Undecided && !metSeen && !undecided) {
            undecided = v.cls.name;
        }
        if (v.where == TWhere::Range) {
            out.Append(": the calibrated range lies outside");
        } else if (v.where != TWhere::Nowhere) {
            out.Append(": ");
            out.Append(v.where == TWhere::Point ? "point " + std::to_string(v.point + 1) + " at " +
                                                      Celsius(v.at, 2, separator) + " deviates "
                                                : "the curve deviates ");
            out.Append(Celsius(v.deviation, 4, separator));
            if (conformity.guarded) {
                out.Append(" with U = " + Celsius(v.u, 4, separator));
            }
            if (v.where == TWhere::Curve) {
                out.Append(" at " + Celsius(v.at, 2, separator));
            }
            out.Append(", tolerance \u00B1" + Celsius(v.tolerance, 4, separator));
        }
        out.Append('\n');
    }
    if (!conformity.unjudged.empty()) {
        // The first few by number and temperature, and how many more.
        constexpr std::size_t kNamed = 5;
        const auto &unjudged = conformity.unjudged;
        const std::size_t named = std::min(unjudged.size(), kNamed);
        std::string list;
        for (std::size_t i = 0; i < named; ++i) {
            const bool last = i + 1 == named && named == unjudged.size();
            list += i == 0 ? "" : last ? " and " : ", ";
            list += std::to_string(unjudged[i].first + 1) + " at " +
                    Celsius(unjudged[i].second, 2, separator);
        }
        if (named < unjudged.size()) {
            list += " and " + std::to_string(unjudged.size() - named) + " more";
        }
        const bool one = unjudged.size() == 1;
        out.Append(std::string(one ? "point " : "points ") + list + (one ? " lies" : " lie") +
                   " outside every class's validity range (" + element + ") and " +
                   (one ? "decides" : "decide") + " no class\n");
    }
    out.Append("tolerance class met (" + element + ")" + (best != nullptr ? part(*best) : "") +
               ": ");
    out.Append(conformity.met ? conformity.met->name : std::string_view("none"));
    if (undecided) {
        out.Append(" (" + std::string(*undecided) + " undecided)");
    } else if (!applicable) {
        out.Append(" (not applicable)");
    }
    out.Append('\n');
}

namespace {

struct TFitOptions {
    TOptions common;
    TReportOptions report;
    std::string typeText;
    std::string elementText;
    std::string uTemperatureText;
    std::string uOhmsText;
};

void WriteUncertainty(const TFit &fit, Extended lo, Extended hi, char separator, TOutBuffer &out) {
    const TFitUncertainty &u = fit.uncertainty;
    if (!u.available) {
        out.Append("no uncertainty: " + std::to_string(fit.residualOhms.size()) +
                   " points for as many unknowns leave no degrees of freedom (\u03BD = 0): the "
                   "residuals are 0 by construction; give more points or their uncertainties\n");
        return;
    }
    out.Append(u.stated
                   ? "standard uncertainties (k = 1) from the points' stated uncertainties:\n"
                   : "standard uncertainties (k = 1) from the scatter of the residuals (\u03BD = " +
                         std::to_string(u.dof) + "):\n");
    const char *names[] = {"u(R0) = ", "u(A) = ", "u(B) = ", "u(C) = "};
    const char *units[] = {" \u03A9", " /\u00B0C", " /\u00B0C\u00B2", " /\u00B0C\u2074"};
    for (std::size_t i = 0; i < (fit.cFitted ? 4U : 3U); ++i) {
        out.Append(names[i] + Uncertainty(Sqrt(u.covariance[i][i]), separator) + units[i] + "\n");
    }
    if (u.stated && u.dof > 0) {
        const Extended ratio = u.chiSquare / static_cast<Extended>(u.dof);
        const bool tooLarge = u.chiSquare > static_cast<Extended>(u.chiSquareLimit);
        out.Append(std::string(tooLarge ? "warning: the points scatter more than their "
                                          "uncertainties explain: "
                                        : "") +
                   "\u03C7\u00B2/\u03BD = " + Fixed(ratio, 2, separator) + " (\u03BD = " +
                   std::to_string(u.dof) + ", \u03C7\u00B2 = " + Fixed(u.chiSquare, 2, separator) +
                   (tooLarge ? " above" : " within") + " its 95 % limit " +
                   Fixed(static_cast<Extended>(u.chiSquareLimit), 2, separator) + ")\n");
    } else if (u.stated) {
        out.Append("\u03BD = 0: the residuals are 0 by construction and do not test the stated "
                   "uncertainties\n");
    }
    const auto [largest, at] = LargestUncertainty(fit, lo, hi);
    out.Append("expanded uncertainty of the fitted curve: U at most " +
               Fixed(largest * 1000.0_x, 3, separator) + " mK (at " + Celsius(at, 2, separator) +
               "), k = " + Fixed(u.k, 2, separator) + "\n");
}

void WriteCsv(const TFit &fit, const TConformity &conformity, Extended lo, Extended hi,
              const TSettings &settings, TOutBuffer &out) {
    const char separator = settings.format.decimalSeparator;
    const TCurve &curve = fit.curve;
    const TFitUncertainty &u = fit.uncertainty;
    std::vector<std::string> values = {R0Text(curve.r0, separator), Exponent(curve.k.a, separator),
                                       Exponent(curve.k.b, separator),
                                       Exponent(curve.k.c, separator)};
    for (std::size_t i = 0; i < 4; ++i) {
        values.push_back(u.available && (i < 3 || fit.cFitted)
                             ? Uncertainty(Sqrt(u.covariance[i][i]), separator)
                             : std::string());
    }
    values.push_back(u.available ? Fixed(u.k, 2, separator) : std::string());
    values.push_back(u.available ? Fixed(LargestUncertainty(fit, lo, hi).first, 6, separator)
                                 : std::string());
    // The class met and the part of the calibrated range it holds over, the
    // better class left undecided, and the element.
    values.push_back(conformity.met ? std::string(conformity.met->name) : "none");
    const TClassVerdict *best = nullptr;
    const TClassVerdict *undecided = nullptr;
    for (const TClassVerdict &v : conformity.classes) {
        if (!best && v.state == TClassVerdict::TState::Met) {
            best = &v;
        }
        if (!best && !undecided && v.state == TClassVerdict::TState::Undecided) {
            undecided = &v;
        }
    }
    values.push_back(best ? Fixed(best->from, 2, separator) : std::string());
    values.push_back(best ? Fixed(best->to, 2, separator) : std::string());
    values.push_back(undecided ? std::string(undecided->cls.name) : std::string());
    values.push_back(std::string(ElementName(conformity.element)));
    // One row, without a header, so that runs can be appended to a file.
    std::vector<TRowWriter::TColumn> columns(values.size(), {"", 0, false});
    TRowWriter row(out, columns, true, settings.fieldSeparator);
    for (const std::string &value : values) {
        row.Field(value);
    }
    row.EndRow();
}

// The text output's lines that say what the coefficients are and hold.
void WriteValidity(const TFit &fit, Extended lo, Extended hi, const TSettings &settings,
                   TOutBuffer &out) {
    const char separator = settings.format.decimalSeparator;
    if (!fit.cFitted) {
        out.Append("C fixed at IEC 60751's: the points below 0 \u00B0C do not determine it\n");
    }
    out.Append("valid from " + Fixed(lo, 2, separator) + " to " + Celsius(hi, 2, separator) +
               " only, the calibrated range\n");
    if (settings.lead > 0.0_x) {
        out.Append("lead resistance subtracted from the readings: " +
                   ReportText(settings.lead, separator) + " \u03A9\n");
    }
}

void WriteFit(const TFit &fit, const TConformity &conformity,
              const std::vector<TCalibrationPoint> &points, const std::vector<TPointText> &texts,
              const TSettings &settings, TOutBuffer &out) {
    const char separator = settings.format.decimalSeparator;
    const auto [lo, hi] = PointRange(points);
    if (settings.csv) {
        WriteCsv(fit, conformity, lo, hi, settings, out);
        return;
    }
    WriteCoefficients(fit.curve, settings, out);
    WriteValidity(fit, lo, hi, settings, out);
    out.Append('\n');
    WriteUncertainty(fit, lo, hi, separator, out);
    const std::string temperatureHeader = std::string("T_") + UnitLetter(settings.unit);
    int temperatureWidth = static_cast<int>(temperatureHeader.size());
    int resistanceWidth = 5;
    for (const TPointText &text : texts) {
        temperatureWidth = std::max(temperatureWidth, static_cast<int>(text.temperature.size()));
        resistanceWidth = std::max(resistanceWidth, static_cast<int>(text.resistance.size()));
    }
    std::vector<TRowWriter::TColumn> columns = {{temperatureHeader, temperatureWidth, false},
                                                {"R_ohm", resistanceWidth, false},
                                                {"dR_mohm", 9, false},
                                                {"dT_mK", 9, false}};
    const bool withU = fit.uncertainty.available;
    if (withU) {
        columns.push_back({"U_mK", 9, false});
    }
    TRowWriter rows(out, columns, false, ',');
    out.Append('\n');
    rows.WriteHeader();
    for (std::size_t i = 0; i < points.size(); ++i) {
        rows.Field(texts[i].temperature);
        rows.Field(texts[i].resistance);
        rows.Field(Fixed(fit.residualOhms[i] * 1000.0_x, 3, separator));
        rows.Field(Fixed(fit.residualCelsius[i] * 1000.0_x, 3, separator));
        if (withU) {
            rows.Field(Fixed(CurveUncertainty(fit, points[i].t) * 1000.0_x, 3, separator));
        }
        rows.EndRow();
    }
    out.Append('\n');
    WriteConformity(conformity, lo, hi, separator, out);
}

// The report's notes: the equation with its coefficients and units, where
// it holds, the leads, the signs of the plots, the decision rule and U.
std::vector<std::string> ReportNotes(const TFit &fit, const TConformity &conformity, Extended lo,
                                     Extended hi, const TSettings &settings) {
    const char separator = settings.format.decimalSeparator;
    const TCurve &curve = fit.curve;
    std::vector<std::string> notes = {
        "R(t) = R0\u00B7(1 + A\u00B7t + B\u00B7t\u00B2 + C\u00B7(t \u2212 100 "
        "\u00B0C)\u00B7t\u00B3), "
        "the C term below 0 \u00B0C only; t in \u00B0C, R in \u03A9: R0 = " +
            R0Text(curve.r0, separator) + " \u03A9, A = " + Exponent(curve.k.a, separator) +
            " \u00B0C\u207B\u00B9, B = " + Exponent(curve.k.b, separator) +
            " \u00B0C\u207B\u00B2, C = " + Exponent(curve.k.c, separator) + " \u00B0C\u207B\u2074" +
            (fit.cFitted ? "" : " (fixed at IEC 60751's)") + ".",
        "The coefficients hold from " + Fixed(lo, 2, separator) + " to " +
            Celsius(hi, 2, separator) + " only, the calibrated range.",
        "Lead resistance subtracted from every reading: " + ReportText(settings.lead, separator) +
            " \u03A9.",
        "Deviation = fitted \u2212 nominal for the curve and measured \u2212 nominal for the "
        "points, as temperatures, the nominal curve being IEC 60751's of R0 = " +
            std::to_string(conformity.nominalR0) +
            " \u03A9; residual = measured \u2212 fitted, as a temperature.",
    };
    notes.push_back(
        conformity.guarded
            ? "Decision rule: guarded acceptance (ILAC-G8): a class is met where |deviation| + U "
              "\u2264 tolerance everywhere, not met where |deviation| \u2212 U > tolerance "
              "anywhere, else undecided."
            : "Decision rule: simple acceptance, no uncertainties being given: a class is met "
              "where |deviation| \u2264 tolerance everywhere.");
    // Said where it decides something, so that other reports stay as they were.
    if (std::any_of(conformity.classes.begin(), conformity.classes.end(),
                    [](const TClassVerdict &v) { return !v.whole; })) {
        notes.push_back("Each class is judged only over the part of the calibrated range inside "
                        "its validity range for " +
                        std::string(ElementName(conformity.element)) +
                        " elements (IEC 60751), which its verdict names; where the calibrated "
                        "range lies wholly outside that range the class is not applicable, and a "
                        "point outside every class's range decides no class.");
    }
    const TFitUncertainty &u = fit.uncertainty;
    if (u.available) {
        notes.push_back("U is the expanded uncertainty, k times the standard uncertainty, k = " +
                        Fixed(u.k, 2, separator) +
                        (u.stated ? " (from the points' stated standard uncertainties)"
                                  : " (Student's t at 95.45 % for \u03BD = " +
                                        std::to_string(u.dof) + ", from the residuals' scatter)") +
                        ".");
    }
    return notes;
}

// fit's options beside the sensor's, checked.
struct TFitSetup {
    TConformityOptions conformity;
    Extended uTemperature = 0.0_x;
    Extended uOhms = 0.0_x;
};

TFitSetup SettleFit(const TSettings &settings, const std::string &typeText,
                    const std::string &elementText, const std::string &uTemperatureText,
                    const std::string &uOhmsText) {
    TFitSetup setup;
    if (!typeText.empty()) {
        const auto type = std::find_if(std::begin(kNominalR0), std::end(kNominalR0),
                                       [&](int r0) { return typeText == std::to_string(r0); });
        if (type == std::end(kNominalR0)) {
            throw TUsageError{"--type: \"" + ShownText(typeText) +
                              "\" is no sensor type: give 100, 500 or 1000"};
        }
        setup.conformity.type = *type;
    }
    if (elementText == "film") {
        setup.conformity.element = TElement::Film;
    } else if (!elementText.empty() && elementText != "wire") {
        throw TUsageError{"--element: \"" + ShownText(elementText) +
                          "\" is no element: give wire or film"};
    }
    const auto uncertaintyOption = [&](std::string_view option, const std::string &text,
                                       Extended highest) {
        if (text.empty()) {
            return 0.0_x;
        }
        const Extended value = OptionNumber(option, text, settings.format);
        if (!(value > 0.0_x && value <= highest)) {
            throw TUsageError{std::string(option) + ": \"" + ShownText(text) +
                              "\" is no standard uncertainty: give one above 0 and at most " +
                              ReportText(highest, settings.format.decimalSeparator)};
        }
        return value;
    };
    setup.uTemperature = uncertaintyOption("--u-temp", uTemperatureText, 100.0_x);
    setup.uOhms = uncertaintyOption("--u-ohm", uOhmsText, 1e9_x);
    return setup;
}

// The points of the input fitted and judged, with their texts as given.
struct TFitted {
    TFitOutcome outcome;
    std::vector<TPointText> texts;
};

TFitted FitInput(const TSettings &settings, const TFitSetup &setup, const TIo &io) {
    TFitted fitted;
    TFitOutcome &outcome = fitted.outcome;
    TLineReader lines(io.in);
    const bool good = ReadPoints(lines, settings, setup.uTemperature, setup.uOhms, io,
                                 outcome.points, fitted.texts);
    RequireRead(lines);
    if (!good) {
        throw TCommandError{kExitBadInput, "no fit: every line must be a point"};
    }
    outcome.fit = FitCurve(outcome.points);
    std::tie(outcome.lo, outcome.hi) = PointRange(outcome.points);
    outcome.conformity = Judge(outcome.fit.curve, outcome.lo, outcome.hi, outcome.points,
                               &outcome.fit, setup.conformity);
    return fitted;
}

int RunFit(const TFitOptions &options, const TIo &io) {
    const TSettings settings = Settle(options.common, io.system);
    const TFitSetup setup = SettleFit(settings, options.typeText, options.elementText,
                                      options.uTemperatureText, options.uOhmsText);
    const TFitted fitted = FitInput(settings, setup, io);
    const TFitOutcome &outcome = fitted.outcome;
    {
        TOutBuffer out(io.out);
        WriteFit(outcome.fit, outcome.conformity, outcome.points, fitted.texts, settings, out);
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
        WriteFit(outcome.fit, outcome.conformity, outcome.points, fitted.texts, textSettings,
                 textOut);
    }
    WriteFitReport(options.report, text.Text(),
                   ReportNotes(outcome.fit, outcome.conformity, outcome.lo, outcome.hi, settings),
                   outcome.fit, outcome.conformity, outcome.points, settings);
    return kExitOk;
}

} // namespace

void AddFitCommand(CLI::App &app, std::vector<TCommand> &commands) {
    auto options = std::make_shared<TFitOptions>();
    CLI::App *fit = app.add_subcommand(
        "fit", "R0, A, B and C of a sensor from calibration points on standard input, their "
               "uncertainties, and its IEC 60751 tolerance class");
    AddOptions(*fit, options->common, kLeadOption | kUnitOption | kOutputOptions);
    fit->get_option("--csv")->description(
        "Write one CSV row without a header: R0,A,B,C, then u(R0),u(A),u(B),u(C), k, the largest "
        "U of the curve in K, the class met, the lowest and the highest temperature (\u00B0C) it "
        "holds over, a better class left undecided, and the element; fields are separated by ';' "
        "when the decimal separator is ','");
    fit->add_option("--type", options->typeText,
                    "The sensor's nominal R0, whose IEC 60751 curve the classes are judged "
                    "against: 100, 500 or 1000 (default: the one nearest the fitted R0)")
        ->type_name("100|500|1000");
    fit->add_option("--element", options->elementText,
                    "The element's kind, which sets the classes' validity ranges: wire "
                    "(wire-wound, the default) or film")
        ->type_name("wire|film");
    fit->add_option("--u-temp", options->uTemperatureText,
                    "Standard uncertainty (k = 1) of every point's temperature in K, where a "
                    "line gives none")
        ->type_name("K");
    fit->add_option("--u-ohm", options->uOhmsText,
                    "Standard uncertainty (k = 1) of every point's resistance in ohms, where a "
                    "line gives none")
        ->type_name("OHMS");
    AddReportOptions(*fit, options->report, "--report");
    fit->footer(
        "Input: one point a line, the temperature and the resistance in ohms, optionally followed "
        "by\ntheir standard uncertainties u_T (K) and u_R (ohms), with blanks, tabs or ';' "
        "between;\nblank lines and lines beginning with '#' are skipped. C is fitted only where "
        "the points below\n0 \u00B0C determine it, else it is IEC 60751's.");
    commands.push_back({fit, [options](const TIo &io) { return RunFit(*options, io); }});
}

TFitOutcome FitText(std::string_view input, const TFitRequest &request) {
    TOptions common;
    common.leadText = request.lead;
    common.unitName = request.unit;
    TSettings settings = Settle(common, TSeparators{'.'});
    const TFitSetup setup =
        SettleFit(settings, request.type, request.element, request.uTemp, request.uOhm);
    std::istringstream in{std::string(input)};
    TStringSink unused;
    std::ostringstream reports;
    TFitted fitted;
    try {
        fitted = FitInput(settings, setup, {in, unused, reports, TSeparators{'.'}});
    } catch (const TCommandError &error) {
        // The first line's own report says more than that every line must be one.
        const std::string said = reports.str();
        if (said.empty()) {
            throw;
        }
        const std::size_t start = said.find(": ") + 2;
        throw TCommandError{error.Status(), said.substr(start, said.find('\n') - start)};
    }
    TFitOutcome &outcome = fitted.outcome;
    for (const bool csv : {false, true}) {
        settings.csv = csv;
        TStringSink sink;
        {
            TOutBuffer out(sink);
            WriteFit(outcome.fit, outcome.conformity, outcome.points, fitted.texts, settings, out);
        }
        (csv ? outcome.csv : outcome.text) = sink.Text();
    }
    return std::move(outcome);
}

} // namespace kelvaro::cli
