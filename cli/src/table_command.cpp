// table: one row per temperature of a range (or per resistance, --ohms),
// with the resistance (or temperature) there and, optionally, the
// tolerance of an IEC 60751 class; with --tc the same for a thermocouple's
// emf (rows of emf with --emf) and the classes of IEC 60584-1.
#include "options.h"
#include "report_request.h"
#include "subcommands.h"
#include "temperature_root.h"
#include "thermocouple_exact.h"

#include "kelvaro/cli/lines.h"

#include <memory>
#include <optional>
#include <tuple>

namespace kelvaro::cli {

namespace {

constexpr int kMaxTableDecimals = 9;
constexpr std::int64_t kMaxTableRows = 100'000'000;
constexpr double kMaxStep = 10000.0;
// Beyond this no value in any unit lies in the conversion's range.
constexpr double kMaxTableMagnitude = 1e12;

// The table's first column holds whole multiples of 10^-decimals of its
// unit, counted exactly in integers, so no step adds up any error.
class TGrid {
public:
    TGrid(TUnit unit, int decimals) : unit_(unit), decimals_(decimals) {}

    // The grid value nearest a number of the unit.
    std::int64_t Scaled(Extended value) const {
        return RoundToInt64(value * static_cast<Extended>(PowerOfTen(decimals_)));
    }

    // Grid value n in the unit.
    Extended Value(std::int64_t n) const {
        return static_cast<Extended>(n) / static_cast<Extended>(PowerOfTen(decimals_));
    }

    // The temperature in °C of grid value n. In °C this is the value the
    // window reads from the row's text (the digits as one whole number,
    // divided once by the power of ten).
    Extended Celsius(std::int64_t n) const {
        switch (unit_) {
        case TUnit::Celsius:
            return Value(n);
        case TUnit::Kelvin: {
            // 273.15 K is 0 °C: exact in hundredths.
            const int d = std::max(decimals_, 2);
            const std::int64_t celsius = n * PowerOfTen(d - decimals_) - 27315 * PowerOfTen(d - 2);
            return static_cast<Extended>(celsius) / static_cast<Extended>(PowerOfTen(d));
        }
        case TUnit::Fahrenheit: {
            const std::int64_t above = (n - 32 * PowerOfTen(decimals_)) * 5;
            return static_cast<Extended>(above) / static_cast<Extended>(9 * PowerOfTen(decimals_));
        }
        }
        return 0.0_x;
    }

private:
    TUnit unit_;
    int decimals_;
};

// Bounds of the slopes of a class's tolerance over the conversion's range:
// in the table's unit per °C, b·(degrees per kelvin) for a + b·|t|, and in
// ohms per °C, (a + b·|t|)·R'(t), at most b·|R'| + (a + b·T)·|R''| with T =
// 850.1 °C, the largest |t| there; exactly and in extended.
struct TToleranceSlopes {
    TRational unit;
    TRational ohms;
    Extended unitX = 0.0_x;
    Extended ohmsX = 0.0_x;
};

template <typename N, typename Magnitude>
N OhmSlopeBound(const N &r0, const N &a, const N &b, const N &c, const N &tolA, const N &tolB,
                const N &t, Magnitude magnitude) {
    const N slope =
        magnitude(a) + N(2) * magnitude(b) * t + magnitude(c) * (N(4) * t * t * t + N(300) * t * t);
    const N curvature = N(2) * magnitude(b) + magnitude(c) * (N(12) * t * t + N(600) * t);
    return r0 * (tolB * slope + (tolA + tolB * t) * curvature);
}

TToleranceSlopes ToleranceSlopes(const TToleranceClass &cls, const TSettings &settings) {
    const TExactCurve &exact = settings.exactCurve;
    const TRational a = TRational::FromText(cls.aText, '.');
    const TRational b = TRational::FromText(cls.bText, '.');
    const auto magnitude = [](const TRational &x) { return x.Sign() < 0 ? TRational(0) - x : x; };
    const TRational perKelvin = settings.unit == TUnit::Fahrenheit ? TRational(9, 5) : TRational(1);
    TToleranceSlopes slopes;
    slopes.unit = b * perKelvin;
    slopes.ohms = OhmSlopeBound(exact.r0, exact.a, exact.b, exact.c, a, b,
                                TRational::FromText("850.1", '.'), magnitude);
    const TCurve &curve = settings.curve;
    slopes.unitX = cls.b * PerKelvin(settings.unit);
    slopes.ohmsX = OhmSlopeBound(curve.r0, curve.k.a, curve.k.b, curve.k.c, cls.a, cls.b,
                                 kHighestTemperature, [](Extended x) { return Abs(x); });
    // The extended bounds' own rounding.
    slopes.ohmsX *= 1.0_x + 0x1p-40_x;
    return slopes;
}

struct TTableOptions {
    TOptions common;
    std::string fromText;
    std::string toText;
    std::string stepText;
    std::string className;
    bool ohms = false;
    std::string thermocouple; // --tc
    std::string junction;     // --cj
    bool emf = false;
    TReportOptions plot;
};

std::string_view ValidityText(TValidity validity) {
    switch (validity) {
    case TValidity::WireWoundAndFilm:
        return "wire+film";
    case TValidity::WireWound:
        return "wire";
    case TValidity::Film:
        return "film";
    case TValidity::None:
        break;
    }
    return "none";
}

// A table asked for, checked: its settings, and its rows as whole
// multiples of 10^-decimals of the grid's unit, from first by stride
// towards last.
struct TTableRequest {
    TSettings settings;
    bool ohms = false;
    bool emf = false; // rows of a thermocouple's emf
    int decimals = 0;
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t stride = 1;
    std::int64_t direction = 1;
    std::int64_t rowCount = 1;
    std::optional<TToleranceClass> cls;
    std::optional<TcToleranceClass> tcClass;

    TUnit GridUnit() const noexcept { return ohms || emf ? TUnit::Celsius : settings.unit; }
    TGrid Grid() const noexcept { return TGrid(GridUnit(), decimals); }
};

// --tc checked with the options that go with it: a platinum sensor's are
// refused, --cj is the junction's temperature, and a table of
// temperatures has microvolts unless --digits is given.
void SettleTableThermocouple(const TTableOptions &options, TSettings &settings) {
    const TOptions &common = options.common;
    const std::pair<bool, std::string_view> platinum[] = {{!common.typeText.empty(), "--type"},
                                                          {!common.r0Text.empty(), "--r0"},
                                                          {!common.coefText.empty(), "--coef"},
                                                          {!common.cvdText.empty(), "--cvd"},
                                                          {!common.leadText.empty(), "--lead"},
                                                          {common.window, "--window"},
                                                          {options.ohms, "--ohms"},
                                                          {!options.plot.file.empty(), "--plot"}};
    for (const auto &[given, option] : platinum) {
        if (given) {
            throw TUsageError{std::string(option) + ": a platinum sensor's option, not with --tc"};
        }
    }
    SettleThermocouple(options.thermocouple, options.junction, settings);
    if (!options.emf && !settings.digitsGiven) {
        settings.digits = kEmfDigits;
    }
}

// The emf (mV) of a thermocouple's junction, 0 without --cj.
Extended JunctionEmf(const TSettings &settings) {
    return settings.junction ? TcEmf(*settings.thermocouple, *settings.junction) : 0.0_x;
}

// The temperatures or, for rows of emf, the emf (less the junction's) that
// a thermocouple's table takes: as t2e and e2t take them.
std::string ThermocoupleRangeText(const TSettings &settings, bool emf) {
    const TcType type = *settings.thermocouple;
    const char separator = settings.format.decimalSeparator;
    const std::string name = std::string("type ") + TcLetter(type) + "'s ";
    if (!emf) {
        const TcRange range = TcRangeOf(type);
        return name + "range from " +
               ReportText(FromCelsius(settings.unit, range.lowest), separator) + " to " +
               ReportText(FromCelsius(settings.unit, range.highest), separator) + " " +
               std::string(UnitSymbol(settings.unit));
    }
    // Rounded inward to 6 decimals.
    const auto limit = [&](Extended value, bool lower) {
        const Extended scaled = value * 1e6_x;
        return ReportText((lower ? -Floor(-scaled) : Floor(scaled)) / 1e6_x, separator);
    };
    const Extended junction = JunctionEmf(settings);
    const Extended lowest = TcLowestEmf(type) - junction;
    const std::string highest = limit(TcEmf(type, TcRangeOf(type).highest) - junction, false);
    if (type == TcType::B) {
        // As e2t: E(0 °C) itself is refused, so the lower limit is written
        // as is.
        const std::string zero = ReportText(lowest, separator) + " mV";
        return "type B's emf above " + zero + " up to " + highest + " mV (at " + zero +
               " and below, two temperatures between 0 and 42 \u00B0C give each emf)";
    }
    std::string text = name + "emf from " + limit(lowest, true) + " to " + highest + " mV";
    return text;
}

bool InThermocoupleRange(const TSettings &settings, bool emf, const TGrid &grid, std::int64_t n) {
    const TcType type = *settings.thermocouple;
    const TcRange range = TcRangeOf(type);
    if (!emf) {
        const Extended t = grid.Celsius(n);
        return t >= range.lowest && t <= range.highest;
    }
    const Extended target = grid.Value(n) + JunctionEmf(settings);
    const Extended lowest = TcLowestEmf(type);
    return (type == TcType::B ? target > lowest : target >= lowest) &&
           target <= TcEmf(type, range.highest);
}

// A type's classes as words: "1, 2 or 3".
std::string ClassesText(TcType type) {
    std::vector<std::string> numbers;
    for (int n = 1; n <= 3; ++n) {
        if (TcClassOf(type, n)) {
            numbers.push_back(std::to_string(n));
        }
    }
    std::string text = numbers.front();
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        text += (i + 1 == numbers.size() ? " or " : ", ") + numbers[i];
    }
    return text;
}

// The headers of the temperature and tolerance columns, by TUnit.
constexpr std::string_view kTemperatureHeaders[] = {"T_C", "T_F", "T_K"};
constexpr std::string_view kToleranceHeaders[] = {"tol_C", "tol_F", "tol_K"};

// Validate: the options read and checked against the conversion's range,
// the curve and the table's limits; throws TUsageError.
TTableRequest ValidateTable(const TTableOptions &options, TSeparators system) {
    TTableRequest request;
    request.settings = Settle(options.common, system);
    request.ohms = options.ohms;
    request.emf = options.emf;
    const bool thermocouple = !options.thermocouple.empty();
    if (thermocouple) {
        SettleTableThermocouple(options, request.settings);
    }
    const TSettings &settings = request.settings;
    const char separator = settings.format.decimalSeparator;
    const TUnit unit = request.GridUnit();
    const Extended from = OptionNumber("--from", options.fromText, settings.format);
    const Extended to = OptionNumber("--to", options.toText, settings.format);
    const Extended step = OptionNumber("--step", options.stepText, settings.format);
    if (!(step > 0.0_x && step <= kMaxStep)) {
        throw TUsageError{"--step: must lie above 0 and at most 10000"};
    }
    const TWindow window = ResistanceWindow(settings.curve);
    // A limit outside the conversion's range, named with its text and the range.
    const auto outside = [&](std::string_view option, std::string_view text) {
        const std::string range =
            thermocouple ? ThermocoupleRangeText(settings, options.emf)
            : options.ohms
                ? ResistanceRangeText(ExactResistanceWindow(settings.curve, settings.exactCurve),
                                      settings.exactLead, separator)
                : TemperatureRangeText(unit, separator);
        return TUsageError{std::string(option) + ": \"" + ShownText(text) + "\": outside " + range};
    };
    for (auto [option, value, text] :
         {std::tuple{"--from", from, std::string_view(options.fromText)},
          {"--to", to, std::string_view(options.toText)}}) {
        if (!(Abs(value) <= kMaxTableMagnitude)) {
            throw outside(option, text);
        }
    }
    int decimals = 0;
    for (const std::string *text : {&options.fromText, &options.toText, &options.stepText}) {
        decimals = std::max(decimals, DecimalsShown(*text, settings.format));
    }
    if (decimals > kMaxTableDecimals) {
        throw TUsageError{"--from, --to and --step may have at most 9 decimals"};
    }
    for (const Extended value : {from, to, step}) {
        if (Abs(value) * static_cast<Extended>(PowerOfTen(decimals)) >= 1e18_x) {
            throw TUsageError{"--from, --to and --step: too large for their decimals"};
        }
    }
    request.decimals = decimals;
    const TGrid grid = request.Grid();
    const std::int64_t first = request.first = grid.Scaled(from);
    const std::int64_t last = request.last = grid.Scaled(to);
    request.stride = grid.Scaled(step);
    for (auto [option, n, text] : {std::tuple{"--from", first, std::string_view(options.fromText)},
                                   {"--to", last, std::string_view(options.toText)}}) {
        const bool inside =
            thermocouple   ? InThermocoupleRange(settings, options.emf, grid, n)
            : options.ohms ? window.Contains(static_cast<double>(grid.Value(n) - settings.lead))
                           : InTemperatureRange(static_cast<double>(grid.Celsius(n)));
        if (!inside) {
            throw outside(option, text);
        }
    }
    // A thermocouple's function needs no check: it is the standard's.
    if (!thermocouple && options.ohms) {
        RequireRising(settings, kLowestTemperature, kHighestTemperature);
    } else if (!thermocouple) {
        RequireRising(settings, grid.Celsius(first), grid.Celsius(last));
    }
    request.direction = last >= first ? 1 : -1;
    const std::int64_t rowCount = request.rowCount =
        (last - first) * request.direction / request.stride + 1;
    if (rowCount > kMaxTableRows) {
        throw TUsageError{"the table would have " + std::to_string(rowCount) +
                          " rows; at most 100000000 are written"};
    }

    if (options.className.empty()) {
        return request;
    }
    const bool number =
        options.className.size() == 1 && options.className[0] >= '1' && options.className[0] <= '3';
    if (thermocouple) {
        const TcType type = *settings.thermocouple;
        if (number) {
            request.tcClass = TcClassOf(type, options.className[0] - '0');
        }
        if (!request.tcClass) {
            throw TUsageError{"--class: \"" + ShownText(options.className) + "\": type " +
                              TcLetter(type) + " has the classes " + ClassesText(type) +
                              " of IEC 60584-1"};
        }
        return request;
    }
    request.cls = ToleranceClass(options.className);
    if (!request.cls) {
        throw TUsageError{"--class: \"" + ShownText(options.className) +
                          (number ? "\": a thermocouple's class; give --tc, or AA, A, B or C"
                                  : "\": give AA, A, B or C")};
    }
    return request;
}

// Plan: the columns, each as wide as its widest text.
std::vector<TRowWriter::TColumn> PlanTable(const TTableRequest &request) {
    const TSettings &settings = request.settings;
    const char separator = settings.format.decimalSeparator;
    const auto &cls = request.cls;
    const std::size_t unitIndex = static_cast<std::size_t>(settings.unit);
    const std::string_view temperatureHeader = kTemperatureHeaders[unitIndex];
    const std::string_view toleranceHeader = kToleranceHeaders[unitIndex];
    const std::string_view gridHeader = request.ohms ? "R_ohm" : temperatureHeader;
    const TWindow window = ResistanceWindow(settings.curve);

    char scratch[kMaxNumberText];
    const auto scaledWidth = [&](std::int64_t n) {
        return static_cast<int>(WriteScaled(n, request.decimals, separator, scratch));
    };
    const int gridWidth = std::max({scaledWidth(request.first), scaledWidth(request.last),
                                    static_cast<int>(gridHeader.size())});
    const Extended largestOhm = window.highest + settings.lead;
    const Extended largestTemperature =
        std::max(Abs(FromCelsius(settings.unit, kLowestTemperature)),
                 Abs(FromCelsius(settings.unit, kHighestTemperature)));
    std::vector<TRowWriter::TColumn> columns = {{gridHeader, gridWidth, false}};
    if (request.ohms) {
        columns.push_back({temperatureHeader,
                           ResultWidth(temperatureHeader, settings.digits, settings.window,
                                       largestTemperature, true),
                           false});
    } else {
        columns.push_back(
            {"R_ohm", ResultWidth("R_ohm", settings.digits, settings.window, largestOhm, false),
             false});
    }
    if (cls) {
        columns.push_back(
            {toleranceHeader,
             ResultWidth(toleranceHeader, settings.digits, settings.window, 100.0_x, false),
             false});
        columns.push_back(
            {"tol_ohm",
             ResultWidth("tol_ohm", settings.digits, settings.window, largestOhm / 10, false),
             false});
        columns.push_back({"valid", 9, true});
    }

    return columns;
}

// The largest tolerance of a class over its type's range (it grows with
// |t|), °C.
Extended LargestTolerance(const TcToleranceClass &cls) {
    const TcRange range = TcRangeOf(cls.type);
    return std::max(TcToleranceCelsius(cls, range.lowest), TcToleranceCelsius(cls, range.highest));
}

// A bound at or above x >= 0, exactly.
TRational RationalAbove(Extended x) {
    return TRational(TBigInt(RoundToInt64(x * 0x1p40_x) + 1), TBigInt(std::int64_t{1} << 40));
}

std::vector<TRowWriter::TColumn> PlanThermocoupleTable(const TTableRequest &request) {
    const TSettings &settings = request.settings;
    const TcType type = *settings.thermocouple;
    const TcRange range = TcRangeOf(type);
    const std::size_t unitIndex = static_cast<std::size_t>(settings.unit);
    const std::string_view temperatureHeader = kTemperatureHeaders[unitIndex];
    const std::string_view gridHeader = request.emf ? "E_mV" : temperatureHeader;
    const char separator = settings.format.decimalSeparator;
    const int digits = settings.digits;
    char scratch[kMaxNumberText];
    const auto scaledWidth = [&](std::int64_t n) {
        return static_cast<int>(WriteScaled(n, request.decimals, separator, scratch));
    };
    const int gridWidth = std::max({scaledWidth(request.first), scaledWidth(request.last),
                                    static_cast<int>(gridHeader.size())});
    std::vector<TRowWriter::TColumn> columns = {{gridHeader, gridWidth, false}};
    if (request.emf) {
        const Extended largest = std::max(Abs(FromCelsius(settings.unit, range.lowest)),
                                          Abs(FromCelsius(settings.unit, range.highest)));
        columns.push_back({temperatureHeader,
                           ResultWidth(temperatureHeader, digits, false, largest, true), false});
    } else {
        const Extended largest =
            std::max(Abs(TcEmf(type, range.lowest)), Abs(TcEmf(type, range.highest))) +
            Abs(JunctionEmf(settings));
        columns.push_back({"E_mV", ResultWidth("E_mV", digits, false, largest, true), false});
    }
    if (request.tcClass) {
        const std::string_view toleranceHeader = kToleranceHeaders[unitIndex];
        const Extended largest = LargestTolerance(*request.tcClass);
        columns.push_back(
            {toleranceHeader,
             ResultWidth(toleranceHeader, digits, false, largest * PerKelvin(settings.unit), false),
             false});
        columns.push_back(
            {"tol_mV",
             ResultWidth("tol_mV", digits, false, largest * TcBoundsOf(type).slopeMost, false),
             false});
        columns.push_back({"valid", 5, true});
    }
    return columns;
}

// Emit a thermocouple's rows: each digit of the emf (or temperature) is
// the reference function's, as t2e (or e2t) writes it, and each of the
// tolerances' the exact tolerance's at the row's exact temperature.
void EmitThermocoupleTable(const TTableRequest &request, std::vector<TRowWriter::TColumn> columns,
                           TOutBuffer &out) {
    const TSettings &settings = request.settings;
    const TcType type = *settings.thermocouple;
    const TcRange range = TcRangeOf(type);
    const TcBounds &bounds = TcBoundsOf(type);
    const TUnit unit = settings.unit;
    const char separator = settings.format.decimalSeparator;
    const int decimals = request.decimals;
    const int digits = settings.digits;
    const TGrid grid = request.Grid();
    const auto &cls = request.tcClass;
    char scratch[kMaxNumberText];
    TRowWriter rows(out, std::move(columns), settings.csv, settings.fieldSeparator);
    rows.WriteHeader();
    TResultText resultText = ResultText(settings);
    TResultText toleranceText = ResultText(settings);
    TResultText toleranceEmfText = ResultText(settings);
    const TBigInt gridScale = TBigInt::PowerOfTen(decimals);
    const Extended junctionEmf = JunctionEmf(settings);
    const Extended junctionError =
        settings.junction ? bounds.emfError + bounds.slopeMost * Abs(*settings.junction) * 0x1p-60_x
                          : 0.0_x;
    const TRational perKelvin = unit == TUnit::Fahrenheit ? TRational(9, 5) : TRational(1);
    // The slope's rounding, a few units of its largest (as the inverse's
    // error bound takes it).
    const Extended slopeError = 64 * 0x1p-64_x * bounds.slopeMost;
    // Bounds of the tolerances' slopes over the range (per °C), for rows
    // whose temperature is known only as a root: in the unit, and in mV.
    TRational unitSlope;
    TRational emfSlope;
    Extended emfSlopeX = 0.0_x;
    if (cls) {
        unitSlope = TRational::FromText(cls->slopeText, '.') * perKelvin;
        emfSlopeX = cls->slope * bounds.slopeMost + LargestTolerance(*cls) * bounds.curvatureMost;
        emfSlope = RationalAbove(emfSlopeX);
    }
    const TRational lowest = cls ? TRational::FromText(cls->lowestText, '.') : TRational();
    const TRational highest = cls ? TRational::FromText(cls->highestText, '.') : TRational();

    for (std::int64_t i = 0; i < request.rowCount && !out.Failed(); ++i) {
        const std::int64_t n = request.first + request.direction * i * request.stride;
        rows.Field({scratch, WriteScaled(n, decimals, separator, scratch)});
        const auto exactGrid = [&] { return TRational(TBigInt(n), gridScale); };
        Extended t;
        Extended tError = 0.0_x; // °C, for rows of emf
        if (request.emf) {
            const Extended value = grid.Value(n);
            const Extended target = value + junctionEmf;
            Extended residual = 0;
            t = TcTemperature(type, target, type == TcType::B ? kTypeBRisingFrom : range.lowest,
                              range.highest, &residual);
            tError =
                TcInverseError(type, t, target, residual, Abs(value) * 0x1p-62_x + junctionError);
            const Extended shown = FromCelsius(unit, t);
            const Extended error = tError * PerKelvin(unit) + Abs(shown) * 0x1p-60_x;
            rows.Field(resultText.Of(shown, error, [&] {
                return RoundedTcTemperature(type, unit, exactGrid(), settings.exactJunction, shown,
                                            error, digits);
            }));
        } else {
            t = grid.Celsius(n);
            const Extended emf = TcEmf(type, t) - junctionEmf;
            const Extended error = bounds.emfError + bounds.slopeMost * Abs(t) * 0x1p-60_x +
                                   junctionError + Abs(emf) * 0x1p-62_x;
            rows.Field(resultText.Of(emf, error, [&] {
                return RoundedTcEmf(type, ToCelsius(unit, exactGrid()), settings.exactJunction,
                                    digits);
            }));
        }
        if (!cls) {
            rows.EndRow();
            continue;
        }
        const Extended tolerance = TcToleranceCelsius(*cls, t);
        const Extended shownTolerance = tolerance * PerKelvin(unit);
        const Extended slope = TcSlope(type, t);
        const Extended toleranceEmf = tolerance * slope;
        // The tolerance's rounding: a few units of its terms (the offset
        // may cancel part of slope·|t|), of the slope's rounding to
        // extended and of t's in °F or K. The emf's besides: its slope's
        // rounding and t's, and the product's.
        const Extended toleranceError = (tolerance + Abs(cls->offset)) * 0x1p-58_x;
        const Extended emfError =
            tolerance * (slopeError + bounds.curvatureMost * Abs(t) * 0x1p-60_x) +
            toleranceError * Abs(slope) + Abs(toleranceEmf) * 0x1p-58_x;
        bool valid = false;
        if (request.emf) {
            TTcRoot root(type, exactGrid(), settings.exactJunction, t, tError);
            rows.Field(toleranceText.Of(
                shownTolerance, (tError * cls->slope + toleranceError) * PerKelvin(unit), [&] {
                    return root.Rounded(unitSlope, digits, [&](const TRational &celsius, int) {
                        const TRational exact = TcExactToleranceCelsius(*cls, celsius) * perKelvin;
                        return TcEnclosure{exact, exact};
                    });
                }));
            rows.Field(toleranceEmfText.Of(toleranceEmf, emfError + tError * emfSlopeX, [&] {
                return root.Rounded(emfSlope, digits, [&](const TRational &celsius, int places) {
                    const TRational exact = TcExactToleranceCelsius(*cls, celsius);
                    const TcEnclosure exactSlope = TcExactSlope(type, celsius, places + 2);
                    return TcEnclosure{exact * exactSlope.low, exact * exactSlope.high};
                });
            }));
            // The root against the class's ends: by the extended value
            // where its error bound decides, else exactly.
            const auto atOrAbove = [&](Extended limit, const TRational &exactLimit) {
                if (t - tError > limit) {
                    return 1;
                }
                if (t + tError < limit) {
                    return -1;
                }
                return root.Compare(exactLimit);
            };
            valid = atOrAbove(cls->lowest, lowest) >= 0 && atOrAbove(cls->highest, highest) <= 0;
        } else {
            const auto celsius = [&] { return ToCelsius(unit, exactGrid()); };
            rows.Field(toleranceText.Of(shownTolerance, toleranceError * PerKelvin(unit), [&] {
                return RoundedScaled(TcExactToleranceCelsius(*cls, celsius()) * perKelvin, digits);
            }));
            rows.Field(toleranceEmfText.Of(toleranceEmf, emfError, [&] {
                return RoundedTcToleranceEmf(*cls, celsius(), digits);
            }));
            // Grid temperatures lie on whole multiples of 10^-9 of the unit,
            // far beyond t's rounding from the class's whole degrees.
            valid = TcClassCovers(*cls, t);
        }
        rows.Field(valid ? "yes" : "no");
        rows.EndRow();
    }
}

// Emit: every row, from the grid and the curve.
void EmitTable(const TTableRequest &request, std::vector<TRowWriter::TColumn> columns,
               TOutBuffer &out) {
    const TSettings &settings = request.settings;
    const char separator = settings.format.decimalSeparator;
    const auto &cls = request.cls;
    const int decimals = request.decimals;
    const TGrid grid = request.Grid();
    const Extended largestOhm = ResistanceWindow(settings.curve).highest + settings.lead;
    char scratch[kMaxNumberText];
    TRowWriter rows(out, std::move(columns), settings.csv, settings.fieldSeparator);
    rows.WriteHeader();
    TResultText resultText = ResultText(settings);
    TResultText toleranceText = ResultText(settings);
    TResultText toleranceOhmText = ResultText(settings);
    const double r0 = static_cast<double>(settings.curve.r0);
    const int digits = settings.digits;
    const TBigInt gridScale = TBigInt::PowerOfTen(decimals);
    const Extended resistanceError = settings.curve.ResistanceError();
    const Extended temperatureError =
        settings.curve.TemperatureError(largestOhm) * PerKelvin(settings.unit);
    const TRational perKelvin = settings.unit == TUnit::Fahrenheit ? TRational(9, 5) : TRational(1);
    const Extended celsiusError = settings.curve.TemperatureError(largestOhm);
    const TToleranceSlopes slopes = cls ? ToleranceSlopes(*cls, settings) : TToleranceSlopes{};

    for (std::int64_t i = 0; i < request.rowCount && !out.Failed(); ++i) {
        const std::int64_t n = request.first + request.direction * i * request.stride;
        rows.Field({scratch, WriteScaled(n, decimals, separator, scratch)});
        // The row's exact value, formed only where the extended values leave
        // a digit open.
        const auto exactGrid = [&] { return TRational(TBigInt(n), gridScale); };
        Extended t;
        if (request.ohms) {
            const Extended r = grid.Value(n) - settings.lead;
            if (settings.window) {
                t = WindowTemperature(static_cast<double>(r), r0);
                rows.Field(resultText.Window(FromCelsius(settings.unit, t)));
            } else {
                t = Temperature(settings.curve, r);
                const Extended shown = FromCelsius(settings.unit, t);
                rows.Field(resultText.Of(shown, temperatureError, [&] {
                    return RoundedTemperature(settings.exactCurve, settings.unit,
                                              exactGrid() - settings.exactLead, shown,
                                              temperatureError, digits);
                }));
            }
        } else {
            t = grid.Celsius(n);
            if (settings.window) {
                rows.Field(resultText.Window(WindowResistance(static_cast<double>(t), r0)));
            } else {
                rows.Field(resultText.Of(
                    Resistance(settings.curve, t) + settings.lead, resistanceError, [&] {
                        return RoundedScaled(
                            settings.exactCurve.Resistance(ToCelsius(settings.unit, exactGrid())) +
                                settings.exactLead,
                            digits);
                    }));
            }
        }
        if (cls) {
            const Extended tolerance = ToleranceCelsius(*cls, t) * PerKelvin(settings.unit);
            const Extended toleranceOhms = ToleranceOhms(*cls, t, settings.curve);
            if (settings.window) {
                rows.Field(toleranceText.Window(tolerance));
                rows.Field(toleranceOhmText.Window(toleranceOhms));
            } else if (request.ohms) {
                // At a computed temperature, which is exact only as the root
                // of the equation: the extended values where they decide
                // the digits, else the exact root narrowed until they are.
                TTemperatureRoot root(settings.exactCurve, exactGrid() - settings.exactLead, t,
                                      celsiusError);
                const Extended tError = celsiusError * slopes.unitX + tolerance * 0x1p-40_x;
                const Extended ohmError = celsiusError * slopes.ohmsX + toleranceOhms * 0x1p-40_x;
                rows.Field(toleranceText.Of(tolerance, tError, [&] {
                    return root.Rounded(slopes.unit, digits, [&](const TRational &celsius) {
                        return ExactToleranceCelsius(*cls, celsius) * perKelvin;
                    });
                }));
                rows.Field(toleranceOhmText.Of(toleranceOhms, ohmError, [&] {
                    return root.Rounded(slopes.ohms, digits, [&](const TRational &celsius) {
                        return ExactToleranceOhms(*cls, celsius, settings.exactCurve);
                    });
                }));
            } else {
                const auto celsius = [&] { return ToCelsius(settings.unit, exactGrid()); };
                const Extended error = tolerance * 0x1p-40_x;
                const Extended ohmError =
                    resistanceError * ToleranceCelsius(*cls, t) + toleranceOhms * 0x1p-40_x;
                rows.Field(toleranceText.Of(tolerance, error, [&] {
                    return RoundedScaled(ExactToleranceCelsius(*cls, celsius()) * perKelvin,
                                         digits);
                }));
                rows.Field(toleranceOhmText.Of(toleranceOhms, ohmError, [&] {
                    return RoundedScaled(ExactToleranceOhms(*cls, celsius(), settings.exactCurve),
                                         digits);
                }));
            }
            rows.Field(ValidityText(ValidityAt(*cls, static_cast<double>(t))));
        }
        rows.EndRow();
    }
}

int WriteTable(const TTableOptions &options, const TIo &io) {
    const TTableRequest request = ValidateTable(options, io.system);
    const TSettings &settings = request.settings;
    {
        TOutBuffer out(io.out);
        if (settings.thermocouple) {
            EmitThermocoupleTable(request, PlanThermocoupleTable(request), out);
        } else {
            EmitTable(request, PlanTable(request), out);
        }
        FinishOutput(out);
    }
    if (options.plot.file.empty()) {
        return kExitOk;
    }
    const TGrid grid = request.Grid();
    const auto celsius = [&](std::int64_t n) {
        return options.ohms ? Temperature(settings.curve, grid.Value(n) - settings.lead)
                            : grid.Celsius(n);
    };
    const Extended lo = std::min(celsius(request.first), celsius(request.last));
    const Extended hi = std::max(celsius(request.first), celsius(request.last));
    WriteCurveReport(options.plot, settings.curve, lo, hi, settings);
    return kExitOk;
}

} // namespace

void AddTableCommand(CLI::App &app, std::vector<TCommand> &commands) {
    auto options = std::make_shared<TTableOptions>();
    CLI::App *table = app.add_subcommand(
        "table", "Resistance table over a range of temperatures, or with --ohms the reverse; "
                 "with --tc a thermocouple's emf");
    AddOptions(*table, options->common,
               kSensorOptions | kLeadOption | kUnitOption | kResultOptions | kOutputOptions);
    table->add_flag("--ohms", options->ohms,
                    "Rows of resistances (--from, --to and --step in ohms) with their "
                    "temperatures");
    table->add_option("--from", options->fromText, "First row, in the table's unit")
        ->type_name("V")
        ->required();
    table->add_option("--to", options->toText, "Last row, in the table's unit")
        ->type_name("V")
        ->required();
    table
        ->add_option("--step", options->stepText,
                     "Distance between rows, above 0 (at most 9 decimals)")
        ->type_name("S")
        ->required();
    CLI::Option *thermocouple =
        table
            ->add_option("--tc", options->thermocouple,
                         "A thermocouple's table (IEC 60584-1): its type, B, E, J, K, N, R, S or "
                         "T; the emf in mV with 3 decimals unless --digits is given")
            ->type_name("TYPE");
    table
        ->add_option("--cj", options->junction,
                     "With --tc: the reference junction's temperature (default 0), as t2e and "
                     "e2t take it")
        ->type_name("T")
        ->needs(thermocouple);
    table
        ->add_flag("--emf", options->emf,
                   "With --tc: rows of emf (--from, --to and --step in mV) with their "
                   "temperatures")
        ->needs(thermocouple);
    table
        ->add_option("--class", options->className,
                     "Add the IEC 60751 tolerance of class AA, A, B or C and where the class "
                     "is valid for wire-wound and film elements; with --tc the IEC 60584-1 "
                     "tolerance of class 1, 2 or 3 and whether the class covers the row")
        ->type_name("AA|A|B|C|1|2|3");
    AddReportOptions(*table, options->plot, "--plot");
    commands.push_back({table, [options](const TIo &io) { return WriteTable(*options, io); }});
}

int RunTableCli(const std::vector<std::string> &args, std::istream &in, TSink &out,
                std::ostream &err, TSeparators system) {
    return RunCommands(args, in, out, err, system, {AddTableCommand});
}

} // namespace kelvaro::cli
