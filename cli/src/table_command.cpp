// table: one row per temperature of a range (or per resistance, --ohms),
// with the resistance (or temperature) there and, optionally, the
// tolerance of an IEC 60751 class.
#include "options.h"
#include "report_request.h"
#include "subcommands.h"
#include "temperature_root.h"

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
    int decimals = 0;
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t stride = 1;
    std::int64_t direction = 1;
    std::int64_t rowCount = 1;
    std::optional<TToleranceClass> cls;

    TUnit GridUnit() const noexcept { return ohms ? TUnit::Celsius : settings.unit; }
    TGrid Grid() const noexcept { return TGrid(GridUnit(), decimals); }
};

// The headers of the temperature and tolerance columns, by TUnit.
constexpr std::string_view kTemperatureHeaders[] = {"T_C", "T_F", "T_K"};
constexpr std::string_view kToleranceHeaders[] = {"tol_C", "tol_F", "tol_K"};

// Validate: the options read and checked against the conversion's range,
// the curve and the table's limits; throws TUsageError.
TTableRequest ValidateTable(const TTableOptions &options, TSeparators system) {
    TTableRequest request;
    request.settings = Settle(options.common, system);
    request.ohms = options.ohms;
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
            options.ohms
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
            options.ohms ? window.Contains(static_cast<double>(grid.Value(n) - settings.lead))
                         : InTemperatureRange(static_cast<double>(grid.Celsius(n)));
        if (!inside) {
            throw outside(option, text);
        }
    }
    if (options.ohms) {
        RequireRising(settings, kLowestTemperature, kHighestTemperature);
    } else {
        RequireRising(settings, grid.Celsius(first), grid.Celsius(last));
    }
    request.direction = last >= first ? 1 : -1;
    const std::int64_t rowCount = request.rowCount =
        (last - first) * request.direction / request.stride + 1;
    if (rowCount > kMaxTableRows) {
        throw TUsageError{"the table would have " + std::to_string(rowCount) +
                          " rows; at most 100000000 are written"};
    }

    if (!options.className.empty()) {
        request.cls = ToleranceClass(options.className);
        if (!request.cls) {
            throw TUsageError{"--class: \"" + ShownText(options.className) +
                              "\": give AA, A, B or C"};
        }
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
        EmitTable(request, PlanTable(request), out);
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
        "table", "Resistance table over a range of temperatures, or with --ohms the reverse");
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
    table
        ->add_option("--class", options->className,
                     "Add the IEC 60751 tolerance of class AA, A, B or C and where the class "
                     "is valid for wire-wound and film elements")
        ->type_name("AA|A|B|C");
    AddReportOptions(*table, options->plot, "--plot");
    commands.push_back({table, [options](const TIo &io) { return WriteTable(*options, io); }});
}

int RunTableCli(const std::vector<std::string> &args, std::istream &in, TSink &out,
                std::ostream &err, TSeparators system) {
    return RunCommands(args, in, out, err, system, {AddTableCommand});
}

} // namespace kelvaro::cli
