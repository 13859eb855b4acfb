// libkelvaro's C interface over kelvaro-cli's arithmetic: the values from
// the core's equation and curve (convert.h), the texts and the fit from
// kelvaro-cli's own conversion and fit (runs.h), so that a caller gets the
// program's digits and words. Each entry point catches everything: no
// exception leaves the library.
#include "kelvaro/kelvaro.h"

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/convert.h"
#include "kelvaro/cli/fit.h"
#include "kelvaro/cli/rounded_curve.h"
#include "kelvaro/cli/runs.h"
#include "kelvaro/extended.h"
#include "kelvaro/sensor.h"
#include "kelvaro/version.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <xmmintrin.h>
#endif

using namespace kelvaro;
using namespace kelvaro::cli;

struct kelvaro_sensor {
    TConversionOptions options;
    TCurve curve;
    Extended lead = 0.0_x;
    TUnit unit = TUnit::Celsius;
    bool window = false;
    TWindow resistances{};
    // The resistances given (leads included) that lie so far inside the
    // accepted ones that r2t's comparison near a limit cannot refuse them:
    // a double comparison decides them (NaN bounds: none is).
    TWindow inside{std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::quiet_NaN()};
    // A window's sensor in °C (no leads): r2t of such a resistance is the
    // window's routine on the double itself, at R0 as a double; for a
    // nominal Pt100, Pt500 or Pt1000 (windowNominal, else 0) that routine
    // is the core's OhmToTemp, as WindowTemperature decides for such an R0.
    bool windowCelsius = false;
    double windowR0 = 0.0;
    std::int32_t windowNominal = 0;
    // The curve for correctly rounded doubles; none for a window's sensor,
    // whose doubles are the window's.
    std::unique_ptr<TRoundedCurve> rounded;
    // The temperatures given (in the unit) that t2r accepts, limits
    // included: a comparison of doubles instead of the extended one.
    TWindow temperatures{};
};

struct kelvaro_fit {
    TFitOutcome outcome;
};

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The floating-point state the arithmetic needs, for the scope of a call,
// and the caller's given back: the x87's control word (64-bit precision,
// rounding to nearest) where it computes the extended values, and for the
// doubles rounding to nearest with every exception masked and no flush of
// subnormals. A caller's state that differs (traps enabled, another
// rounding mode, SSE's flush to zero) is saved as a whole and restored as
// it was, its exception flags included, so that nothing the library raises
// traps or stays pending when a trap is enabled again. Reading the two
// control registers costs a few cycles; saving the whole state costs more
// and is done only where it differs.
class TFpuScope {
public:
    TFpuScope() noexcept {
        bool differs = false;
#if (defined(__x86_64__) || defined(__i386__)) && !defined(KELVARO_SOFT_EXTENDED)
        differs = FpuControl() != kFpuControl;
#endif
#ifdef __SSE2__
        differs = differs || (_mm_getcsr() & ~kSseFlags) != kSseDefault;
#elif defined(__GLIBC__)
        differs = differs || std::fegetround() != FE_TONEAREST || fegetexcept() != 0;
#else
        differs = differs || std::fegetround() != FE_TONEAREST;
#endif
        if (!differs) {
            return;
        }
        changed_ = std::fegetenv(&callers_) == 0;
        std::fenv_t held;
        std::feholdexcept(&held); // every exception masked, the flags cleared
        SetFpuControl();
#ifdef __SSE2__
        _mm_setcsr(kSseDefault);
#endif
    }
    ~TFpuScope() {
        if (changed_) {
            std::fesetenv(&callers_);
        }
    }
    TFpuScope(const TFpuScope &) = delete;
    TFpuScope &operator=(const TFpuScope &) = delete;

private:
#ifdef __SSE2__
    // MXCSR: every exception masked, rounding to nearest, no flush to zero;
    // its low six bits are the exception flags.
    static constexpr unsigned kSseDefault = 0x1F80;
    static constexpr unsigned kSseFlags = 0x3F;
#endif
    std::fenv_t callers_{};
    bool changed_ = false;
};

// The shortest decimal text that reads back as value: what a user would
// type for it.
std::string ShortestText(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return {text, result.ptr};
}

void Say(kelvaro_message *message, std::string_view text) noexcept {
    if (message == nullptr) {
        return;
    }
    std::size_t n = std::min(text.size(), sizeof message->text - 1);
    // Never cut a UTF-8 sequence.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0U) == 0x80U) {
        --n;
    }
    std::memcpy(message->text, text.data(), n);
    message->text[n] = '\0';
}

// A refusal of kelvaro-cli's in the library's words: each option named by
// the parameter that carries it, a line of the points by its point.
std::string InParameterWords(std::string_view said) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"--r0", "r0"},           {"--coef", "coefficients"}, {"--cvd", "coefficients"},
        {"--lead", "lead"},       {"--unit", "unit"},         {"--digits", "digits"},
        {"--type", "type"},       {"--u-temp", "u_t"},        {"--u-ohm", "u_r"},
        {"--element", "element"}, {"--window", "window"}};
    std::string text(said);
    if (text.starts_with("line ")) {
        text.replace(0, 4, "point");
    }
    for (const auto &[option, parameter] : kNames) {
        for (std::size_t at = text.find(option); at != std::string::npos;
             at = text.find(option, at + parameter.size())) {
            const std::size_t end = at + option.size();
            // A whole option: "--u-temp" is not "--u-temperature".
            if (end < text.size() &&
                (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '-')) {
                at += 1;
                continue;
            }
            text.replace(at, option.size(), parameter);
        }
    }
    // "a excludes b", as a command line says it.
    const std::size_t excludes = text.find(" excludes ");
    if (excludes != std::string::npos && text.find(' ') == excludes &&
        text.find(' ', excludes + 10) == std::string::npos) {
        text =
            "give " + text.substr(0, excludes) + " or " + text.substr(excludes + 10) + ", not both";
    }
    return text;
}

// Runs body and turns what it throws into a status and its message, in the
// library's words; failure is the status of a TCommandError that is no
// usage error.
template <typename Body>
kelvaro_status Guarded(kelvaro_message *message, kelvaro_status failure, Body &&body) noexcept {
    Say(message, "");
    try {
        const TFpuScope fpu;
        return body();
    } catch (const TUsageError &error) {
        Say(message, InParameterWords(error.what()));
        return KELVARO_BAD_ARGUMENT;
    } catch (const TCommandError &error) {
        Say(message, InParameterWords(error.what()));
        return failure;
    } catch (const std::bad_alloc &) {
        Say(message, "out of memory");
        return KELVARO_NO_MEMORY;
    } catch (const std::exception &error) {
        Say(message, error.what());
        return KELVARO_INTERNAL;
    } catch (...) {
        Say(message, "unknown failure");
        return KELVARO_INTERNAL;
    }
}

// The value through kelvaro-cli's converter: its text, or its problem.
kelvaro_status ConvertText(const kelvaro_sensor &sensor, bool toOhm, double value,
                           const std::string &digits, std::string &text, kelvaro_message *message) {
    TConversionOptions options = sensor.options;
    options.digits = sensor.window ? std::string() : digits;
    TConversion conversion(toOhm, options);
    std::string_view problem;
    text = conversion.Convert(ShortestText(value), problem);
    if (!problem.empty()) {
        Say(message, problem);
        return problem.starts_with("outside") ? KELVARO_OUT_OF_RANGE : KELVARO_BAD_ARGUMENT;
    }
    return KELVARO_OK;
}

// The conversions' extended results; false outside the range. The unit's
// conversion is a call of its own, which most sensors do not need.
bool TempToOhmValue(const kelvaro_sensor &sensor, double value, Extended &r) noexcept {
    const auto given = static_cast<Extended>(value);
    const Extended t = sensor.unit == TUnit::Celsius ? given : ToCelsius(sensor.unit, given);
    if (!InTemperatureRange(static_cast<double>(t))) {
        return false;
    }
    r = sensor.window ? static_cast<Extended>(WindowResistance(
                            static_cast<double>(t), static_cast<double>(sensor.curve.r0)))
                      : Resistance(sensor.curve, t) + sensor.lead;
    return true;
}

// The doubles t (in the unit) that t2r accepts: those whose temperature in
// °C, computed in extended and rounded to double, lies in the range. It
// never falls as t rises (each rounded operation keeps the order), so they
// run from the lowest accepted double to the highest, which bisection over
// the doubles in their order finds.
TWindow FindAcceptedTemperatures(TUnit unit) noexcept {
    const auto keyOf = [](double x) {
        const auto bits = std::bit_cast<std::int64_t>(x);
        return bits < 0 ? -(bits & std::numeric_limits<std::int64_t>::max()) : bits;
    };
    const auto valueOf = [](std::int64_t key) {
        return key < 0 ? -std::bit_cast<double>(-key) : std::bit_cast<double>(key);
    };
    const auto accepted = [&](std::int64_t key) {
        const auto given = static_cast<Extended>(valueOf(key));
        return InTemperatureRange(
            static_cast<double>(unit == TUnit::Celsius ? given : ToCelsius(unit, given)));
    };
    const auto inUnit = [&](double celsius) {
        return keyOf(static_cast<double>(FromCelsius(unit, static_cast<Extended>(celsius))));
    };
    // The first key where accepted changes, between a key where it is
    // `from` and one where it is not.
    const auto edge = [&](std::int64_t low, std::int64_t high, bool from) {
        while (low + 1 < high) { // keys of both signs: no difference that overflows
            const std::int64_t middle = std::midpoint(low, high);
            (accepted(middle) == from ? low : high) = middle;
        }
        return high;
    };
    const std::int64_t zero = inUnit(0);
    return {valueOf(edge(inUnit(-300), zero, false)), valueOf(edge(zero, inUnit(900), true) - 1)};
}

// The same for every sensor of a unit, found once.
TWindow AcceptedTemperatures(TUnit unit) noexcept {
    static const TWindow windows[] = {FindAcceptedTemperatures(TUnit::Celsius),
                                      FindAcceptedTemperatures(TUnit::Fahrenheit),
                                      FindAcceptedTemperatures(TUnit::Kelvin)};
    return windows[static_cast<std::size_t>(unit)];
}

// Whether kelvaro-cli's converter takes the value's shortest text: it
// compares a resistance near a limit of the window exactly.
bool AcceptedByConverter(const kelvaro_sensor &sensor, bool toOhm, double value) noexcept {
    try {
        TConversion conversion(toOhm, sensor.options);
        std::string_view problem;
        conversion.Convert(ShortestText(value), problem);
        return problem.empty();
    } catch (...) {
        return false;
    }
}

// Whether the resistance given lies in sensor.inside, which r2t accepts
// without the comparison near a limit.
bool WellInside(const kelvaro_sensor &sensor, double value) noexcept {
    return value > sensor.inside.lowest && value < sensor.inside.highest;
}

// Whether r2t accepts the value: what kelvaro-cli's converter decides.
bool AcceptedResistance(const kelvaro_sensor &sensor, double value, Extended r) noexcept {
    if (WellInside(sensor, value)) {
        return true;
    }
    // The limits are doubles and r is rounded too: within far more than
    // their rounding errors of a limit the converter decides.
    const auto lowest = static_cast<Extended>(sensor.resistances.lowest);
    const auto highest = static_cast<Extended>(sensor.resistances.highest);
    const Extended margin = (Abs(static_cast<Extended>(value)) + sensor.lead + highest) * 0x1p-48_x;
    return (r > lowest + margin && r < highest - margin) ||
           (r > lowest - margin && r < highest + margin &&
            AcceptedByConverter(sensor, false, value));
}

// The bounds of sensor.inside: the accepted resistances (leads added) less
// s at each end, where s is 8 times the most that the margin of
// AcceptedResistance reaches for a value between them, far more than the
// rounding errors of these sums and of the comparison in doubles.
TWindow InsideResistances(const kelvaro_sensor &sensor) noexcept {
    const auto lowest = static_cast<Extended>(sensor.resistances.lowest);
    const auto highest = static_cast<Extended>(sensor.resistances.highest);
    const Extended s = (Abs(lowest) + Abs(highest) + Abs(sensor.lead)) * 0x1p-44_x;
    const TWindow inside{static_cast<double>(lowest + sensor.lead + s),
                         static_cast<double>(highest + sensor.lead - s)};
    if (!(inside.lowest < inside.highest)) {
        return {kNaN, kNaN};
    }
    return inside;
}

bool OhmToTempValue(const kelvaro_sensor &sensor, double value, Extended &t) noexcept {
    const Extended r = static_cast<Extended>(value) - sensor.lead;
    if (!AcceptedResistance(sensor, value, r)) {
        return false;
    }
    const Extended celsius =
        sensor.window ? static_cast<Extended>(WindowTemperature(
                            static_cast<double>(r), static_cast<double>(sensor.curve.r0)))
                      : Temperature(sensor.curve, r);
    t = sensor.unit == TUnit::Celsius ? celsius : FromCelsius(sensor.unit, celsius);
    return true;
}

// The conversions' doubles, correctly rounded (a window's sensor: the
// window's); false outside the range. Throw std::bad_alloc only where the
// exact arithmetic decides.
bool TempToOhmDouble(const kelvaro_sensor &sensor, double value, double &r) {
    if (sensor.rounded == nullptr) {
        Extended extended = 0.0_x;
        const bool inRange = TempToOhmValue(sensor, value, extended);
        r = static_cast<double>(extended);
        return inRange;
    }
    if (!sensor.temperatures.Contains(value)) {
        return false;
    }
    r = sensor.rounded->Resistance(value);
    return true;
}

bool OhmToTempDouble(const kelvaro_sensor &sensor, double value, double &t) {
    if (sensor.rounded == nullptr) {
        Extended extended = 0.0_x;
        const bool inRange = OhmToTempValue(sensor, value, extended);
        t = static_cast<double>(extended);
        return inRange;
    }
    if (!AcceptedResistance(sensor, value, static_cast<Extended>(value) - sensor.lead)) {
        return false;
    }
    t = sensor.rounded->Temperature(value);
    return true;
}

using TDoubleOf = bool (*)(const kelvaro_sensor &, double, double &);

// The refusal of a value no conversion takes, in kelvaro-cli's words.
kelvaro_status Refused(const kelvaro_sensor *sensor, bool toOhm, double value,
                       kelvaro_message *message) noexcept {
    return Guarded(message, KELVARO_INTERNAL, [&] {
        if (sensor == nullptr) {
            Say(message, "no sensor");
            return KELVARO_BAD_ARGUMENT;
        }
        if (message == nullptr) {
            return KELVARO_OUT_OF_RANGE;
        }
        std::string unused;
        return ConvertText(*sensor, toOhm, value, {}, unused, message);
    });
}

kelvaro_status ConvertOne(const kelvaro_sensor *sensor, bool toOhm, double value, Extended &result,
                          kelvaro_message *message) {
    // A value in the range takes the short way: nothing there throws.
    if (sensor != nullptr) {
        const TFpuScope fpu;
        if ((toOhm ? TempToOhmValue : OhmToTempValue)(*sensor, value, result)) {
            Say(message, "");
            return KELVARO_OK;
        }
    }
    result = static_cast<Extended>(kNaN);
    return Refused(sensor, toOhm, value, message);
}

// The same for the correctly rounded double.
kelvaro_status ConvertDouble(const kelvaro_sensor *sensor, bool toOhm, double value, double &result,
                             kelvaro_message *message) noexcept {
    if (sensor != nullptr) {
        const TFpuScope fpu;
        try {
            if ((toOhm ? TempToOhmDouble : OhmToTempDouble)(*sensor, value, result)) {
                Say(message, "");
                return KELVARO_OK;
            }
        } catch (...) {
            result = kNaN;
            Say(message, "out of memory");
            return KELVARO_NO_MEMORY;
        }
    }
    result = kNaN;
    return Refused(sensor, toOhm, value, message);
}

// Arrays of at least this many values are split between two threads
// unless the caller chooses; a thread gets at least kLeastPerThread values
// and there are at most kMostThreads.
constexpr std::size_t kThreadedSize = std::size_t{1} << 14;
constexpr std::size_t kLeastPerThread = 1024;
constexpr std::size_t kMostThreads = 256;

kelvaro_status ConvertArray(const kelvaro_sensor *sensor, TDoubleOf valueOf, const double *in,
                            double *out, std::size_t n, std::size_t *refused,
                            unsigned threads) noexcept {
    if (refused != nullptr) {
        *refused = 0;
    }
    if (sensor == nullptr || (n > 0 && (in == nullptr || out == nullptr))) {
        return KELVARO_BAD_ARGUMENT;
    }
    std::atomic<bool> noMemory = false;
    std::atomic<std::size_t> outside = 0;
    const auto convert = [&](std::size_t begin, std::size_t end) noexcept {
        const TFpuScope fpu;
        std::size_t here = 0;
        for (std::size_t i = begin; i < end; ++i) {
            double result = kNaN;
            bool inRange = false;
            try {
                inRange = valueOf(*sensor, in[i], result);
            } catch (...) {
                noMemory = true;
            }
            out[i] = inRange ? result : kNaN;
            here += inRange ? 0 : 1;
        }
        outside += here;
    };
    std::size_t parts = threads != 0 ? threads : n >= kThreadedSize ? 2 : 1;
    parts = std::min({parts, std::max<std::size_t>(n / kLeastPerThread, 1), kMostThreads});
    // The calling thread converts the first part and every part whose
    // thread could not be started.
    std::vector<std::thread> helpers;
    std::size_t callers = n;
    try {
        helpers.reserve(parts - 1);
        for (std::size_t part = parts - 1; part >= 1; --part) {
            const std::size_t begin = n / parts * part;
            helpers.emplace_back(convert, begin, callers);
            callers = begin;
        }
    } catch (...) {
        // fewer threads: the caller's part grows
    }
    convert(0, callers);
    for (std::thread &helper : helpers) {
        helper.join();
    }
    if (refused != nullptr) {
        *refused = outside;
    }
    return noMemory ? KELVARO_NO_MEMORY : KELVARO_OK;
}

kelvaro_status TextOf(const kelvaro_sensor *sensor, bool toOhm, double value, int digits,
                      char *text, std::size_t size, std::size_t *needed, kelvaro_message *message) {
    return Guarded(message, KELVARO_UNDECIDABLE, [&] {
        if (sensor == nullptr || (text == nullptr && size > 0)) {
            Say(message, "no sensor or no text");
            return KELVARO_BAD_ARGUMENT;
        }
        std::string result;
        const kelvaro_status status =
            ConvertText(*sensor, toOhm, value, std::to_string(digits), result, message);
        if (status != KELVARO_OK) {
            return status;
        }
        if (needed != nullptr) {
            *needed = result.size() + 1;
        }
        if (result.size() >= size) {
            Say(message, "the text takes " + std::to_string(result.size() + 1) + " bytes");
            return KELVARO_BUFFER_TOO_SMALL;
        }
        std::memcpy(text, result.c_str(), result.size() + 1);
        return KELVARO_OK;
    });
}

kelvaro_extended BitsOf(Extended value) noexcept {
    return {SignificandOf(value), SignAndExponentOf(value)};
}

// One value converted and handed out in the form the caller asked for (NaN
// where it was refused).
template <typename Out>
kelvaro_status ConvertInto(const kelvaro_sensor *sensor, bool toOhm, double value, Out *out,
                           kelvaro_message *message, Out (*form)(Extended) noexcept) {
    // Not 0.0_x: clang 14 calls a consteval literal at run time in a
    // template (and the fuzz and WebAssembly builds use it).
    Extended result{0};
    const kelvaro_status status = ConvertOne(sensor, toOhm, value, result, message);
    if (out != nullptr) {
        const TFpuScope fpu; // the form may compare a NaN
        *out = form(result);
    }
    return status;
}

const TToleranceClass *ClassOf(kelvaro_class cls) noexcept {
    const auto i = static_cast<std::size_t>(cls);
    return i < std::size(kToleranceClasses) ? &kToleranceClasses[i] : nullptr;
}

std::string CoefficientsText(const double *coefficients) {
    return ShortestText(coefficients[0]) + "," + ShortestText(coefficients[1]) + "," +
           ShortestText(coefficients[2]);
}

} // namespace

extern "C" {

const char *kelvaro_version(void) {
    return kVersion.data();
}

kelvaro_status kelvaro_sensor_new(double r0, kelvaro_curve curve, const double *coefficients,
                                  double lead, kelvaro_unit unit, unsigned flags,
                                  kelvaro_sensor **sensor, kelvaro_message *message) {
    return Guarded(message, KELVARO_BAD_ARGUMENT, [&] {
        if (sensor == nullptr) {
            Say(message, "no place for the sensor");
            return KELVARO_BAD_ARGUMENT;
        }
        *sensor = nullptr;
        if (curve != KELVARO_IEC60751 && coefficients == nullptr) {
            Say(message, "coefficients: give three numbers");
            return KELVARO_BAD_ARGUMENT;
        }
        // The parameters' own limits, named as the parameters are.
        const auto refuse = [&](const std::string &text) {
            Say(message, text);
            return KELVARO_BAD_ARGUMENT;
        };
        if (!(r0 > 0.0)) {
            return refuse("r0 must be above 0, got " + ShortestText(r0));
        }
        if (!(r0 <= kHighestR0)) {
            return refuse("r0 must be at most 2147483647, got " + ShortestText(r0));
        }
        if (!(lead >= 0.0 && lead <= 1e9)) {
            return refuse("lead must be from 0 to 1e9, got " + ShortestText(lead));
        }
        for (int i = 0; curve != KELVARO_IEC60751 && i < 3; ++i) {
            if (!std::isfinite(coefficients[i])) {
                return refuse("coefficients must be finite, got " + ShortestText(coefficients[i]));
            }
        }
        const char *units[] = {"C", "F", "K"};
        if (static_cast<unsigned>(unit) > 2 || static_cast<unsigned>(curve) > 2 ||
            (flags & ~unsigned{KELVARO_WINDOW}) != 0) {
            Say(message, "no such unit, curve or flag");
            return KELVARO_BAD_ARGUMENT;
        }
        auto made = std::make_unique<kelvaro_sensor>();
        TConversionOptions &options = made->options;
        options.r0 = ShortestText(r0);
        options.coef = curve == KELVARO_COEF ? CoefficientsText(coefficients) : std::string();
        options.cvd = curve == KELVARO_CVD ? CoefficientsText(coefficients) : std::string();
        options.lead = lead != 0.0 ? ShortestText(lead) : std::string();
        options.unit = units[unit];
        options.window = (flags & KELVARO_WINDOW) != 0;
        const TConversion settled(true, options);
        made->curve = settled.Curve();
        made->lead = settled.Lead();
        made->unit = settled.Unit();
        made->window = settled.Window();
        made->resistances = ResistanceWindow(made->curve);
        made->inside = InsideResistances(*made);
        made->temperatures = AcceptedTemperatures(made->unit);
        if (!made->window) {
            made->rounded = std::make_unique<TRoundedCurve>(settled.ExactCurve(),
                                                            settled.ExactLead(), made->unit);
        }
        made->windowCelsius = made->window && made->unit == TUnit::Celsius && made->lead == 0.0_x;
        made->windowR0 = static_cast<double>(made->curve.r0);
        // A whole R0 that IsValidPtTyp takes, as WindowTemperature decides
        // for OhmToTemp (a settled R0 fits an int32_t).
        const double r0Value = made->windowR0;
        if (r0Value == std::floor(r0Value) && IsValidPtTyp(static_cast<std::int32_t>(r0Value))) {
            made->windowNominal = static_cast<std::int32_t>(r0Value);
        }
        *sensor = made.release();
        return KELVARO_OK;
    });
}

void kelvaro_sensor_free(kelvaro_sensor *sensor) {
    delete sensor;
}

void kelvaro_sensor_coefficients(const kelvaro_sensor *sensor, double *r0, double *a, double *b,
                                 double *c) {
    if (sensor == nullptr) {
        return;
    }
    const TFpuScope fpu;
    const std::pair<double *, Extended> values[] = {{r0, sensor->curve.r0},
                                                    {a, sensor->curve.k.a},
                                                    {b, sensor->curve.k.b},
                                                    {c, sensor->curve.k.c}};
    for (const auto &[to, value] : values) {
        if (to != nullptr) {
            *to = static_cast<double>(value);
        }
    }
}

kelvaro_status kelvaro_t2r(const kelvaro_sensor *sensor, double t, double *r,
                           kelvaro_message *message) {
    double result = kNaN;
    const kelvaro_status status = ConvertDouble(sensor, true, t, result, message);
    if (r != nullptr) {
        *r = result;
    }
    return status;
}

kelvaro_status kelvaro_r2t(const kelvaro_sensor *sensor, double r, double *t,
                           kelvaro_message *message) {
    // A window's sensor in °C, r well inside: OhmToTempValue's result
    // without its detours through the extended format, which give r and
    // the window's double back unchanged (r less leads of 0 is r).
    if (sensor != nullptr && sensor->windowCelsius && WellInside(*sensor, r)) {
        const TFpuScope fpu;
        const double celsius = sensor->windowNominal != 0 ? OhmToTemp(sensor->windowNominal, r)
                                                          : WindowTemperature(r, sensor->windowR0);
        if (t != nullptr) {
            *t = celsius;
        }
        Say(message, "");
        return KELVARO_OK;
    }
    double result = kNaN;
    const kelvaro_status status = ConvertDouble(sensor, false, r, result, message);
    if (t != nullptr) {
        *t = result;
    }
    return status;
}

kelvaro_status kelvaro_t2r_array(const kelvaro_sensor *sensor, const double *t, double *r, size_t n,
                                 size_t *refused) {
    return ConvertArray(sensor, TempToOhmDouble, t, r, n, refused, 0);
}

kelvaro_status kelvaro_r2t_array(const kelvaro_sensor *sensor, const double *r, double *t, size_t n,
                                 size_t *refused) {
    return ConvertArray(sensor, OhmToTempDouble, r, t, n, refused, 0);
}

kelvaro_status kelvaro_t2r_array_threads(const kelvaro_sensor *sensor, const double *t, double *r,
                                         size_t n, size_t *refused, unsigned threads) {
    return ConvertArray(sensor, TempToOhmDouble, t, r, n, refused, threads);
}

kelvaro_status kelvaro_r2t_array_threads(const kelvaro_sensor *sensor, const double *r, double *t,
                                         size_t n, size_t *refused, unsigned threads) {
    return ConvertArray(sensor, OhmToTempDouble, r, t, n, refused, threads);
}

kelvaro_status kelvaro_t2r_extended(const kelvaro_sensor *sensor, double t, kelvaro_extended *r,
                                    kelvaro_message *message) {
    return ConvertInto(sensor, true, t, r, message, BitsOf);
}

kelvaro_status kelvaro_r2t_extended(const kelvaro_sensor *sensor, double r, kelvaro_extended *t,
                                    kelvaro_message *message) {
    return ConvertInto(sensor, false, r, t, message, BitsOf);
}

kelvaro_status kelvaro_t2r_text(const kelvaro_sensor *sensor, double t, int digits, char *text,
                                size_t size, kelvaro_message *message) {
    return TextOf(sensor, true, t, digits, text, size, nullptr, message);
}

kelvaro_status kelvaro_r2t_text(const kelvaro_sensor *sensor, double r, int digits, char *text,
                                size_t size, kelvaro_message *message) {
    return TextOf(sensor, false, r, digits, text, size, nullptr, message);
}

kelvaro_status kelvaro_t2r_format(const kelvaro_sensor *sensor, double t, int digits, char *text,
                                  size_t size, size_t *needed, kelvaro_message *message) {
    return TextOf(sensor, true, t, digits, text, size, needed, message);
}

kelvaro_status kelvaro_r2t_format(const kelvaro_sensor *sensor, double r, int digits, char *text,
                                  size_t size, size_t *needed, kelvaro_message *message) {
    return TextOf(sensor, false, r, digits, text, size, needed, message);
}

const char *kelvaro_class_name(kelvaro_class cls) {
    const TToleranceClass *found = ClassOf(cls);
    return found == nullptr ? nullptr : found->name.data();
}

kelvaro_status kelvaro_tolerance(kelvaro_class cls, double t, const kelvaro_sensor *sensor,
                                 double *celsius, double *ohms, unsigned *validity) {
    const TToleranceClass *found = ClassOf(cls);
    if (found == nullptr) {
        return KELVARO_BAD_ARGUMENT;
    }
    const TFpuScope fpu;
    if (!InTemperatureRange(t)) {
        for (double *to : {celsius, ohms}) {
            if (to != nullptr) {
                *to = kNaN;
            }
        }
        return KELVARO_OUT_OF_RANGE;
    }
    const auto at = static_cast<Extended>(t);
    if (celsius != nullptr) {
        *celsius = static_cast<double>(ToleranceCelsius(*found, at));
    }
    if (ohms != nullptr && sensor != nullptr) {
        *ohms = static_cast<double>(ToleranceOhms(*found, at, sensor->curve));
    }
    if (validity != nullptr) {
        const TValidity valid = ValidityAt(*found, t);
        *validity = (valid == TValidity::WireWound || valid == TValidity::WireWoundAndFilm
                         ? unsigned{KELVARO_VALID_WIRE}
                         : 0U) |
                    (valid == TValidity::Film || valid == TValidity::WireWoundAndFilm
                         ? unsigned{KELVARO_VALID_FILM}
                         : 0U);
    }
    return KELVARO_OK;
}

kelvaro_status kelvaro_class_range(kelvaro_class cls, double *wire_lowest, double *wire_highest,
                                   double *film_lowest, double *film_highest) {
    const TToleranceClass *found = ClassOf(cls);
    if (found == nullptr) {
        return KELVARO_BAD_ARGUMENT;
    }
    const std::pair<double *, double> values[] = {{wire_lowest, found->wireLowest},
                                                  {wire_highest, found->wireHighest},
                                                  {film_lowest, found->filmLowest},
                                                  {film_highest, found->filmHighest}};
    for (const auto &[to, value] : values) {
        if (to != nullptr) {
            *to = value;
        }
    }
    return KELVARO_OK;
}

kelvaro_status kelvaro_fit_new(const kelvaro_point *points, size_t n, kelvaro_unit unit,
                               double lead, int type, kelvaro_element element, kelvaro_fit **fit,
                               kelvaro_message *message) {
    return Guarded(message, KELVARO_NO_FIT, [&] {
        if (fit == nullptr || (points == nullptr && n > 0) || static_cast<unsigned>(unit) > 2 ||
            static_cast<unsigned>(element) > 1) {
            Say(message, "no points, no place for the fit, or no such unit or element");
            return KELVARO_BAD_ARGUMENT;
        }
        *fit = nullptr;
        // The points as lines of fit's input.
        std::string input;
        for (std::size_t i = 0; i < n; ++i) {
            const kelvaro_point &p = points[i];
            input += ShortestText(p.t) + ' ' + ShortestText(p.r);
            if (p.u_t != 0.0 || p.u_r != 0.0) {
                input += ' ' + ShortestText(p.u_t) + ' ' + ShortestText(p.u_r);
            }
            input += '\n';
        }
        const char *units[] = {"C", "F", "K"};
        TFitRequest request;
        request.unit = units[unit];
        request.lead = ShortestText(lead);
        request.type = type == 0 ? std::string() : std::to_string(type);
        request.element = element == KELVARO_FILM ? "film" : "wire";
        auto made = std::make_unique<kelvaro_fit>();
        made->outcome = FitText(input, request);
        *fit = made.release();
        return KELVARO_OK;
    });
}

void kelvaro_fit_free(kelvaro_fit *fit) {
    delete fit;
}

void kelvaro_fit_coefficients(const kelvaro_fit *fit, double coefficients[4], int *c_fitted) {
    if (fit == nullptr) {
        return;
    }
    const TFpuScope fpu;
    const TCurve &curve = fit->outcome.fit.curve;
    if (coefficients != nullptr) {
        coefficients[0] = static_cast<double>(curve.r0);
        coefficients[1] = static_cast<double>(curve.k.a);
        coefficients[2] = static_cast<double>(curve.k.b);
        coefficients[3] = static_cast<double>(curve.k.c);
    }
    if (c_fitted != nullptr) {
        *c_fitted = fit->outcome.fit.cFitted ? 1 : 0;
    }
}

int kelvaro_fit_covariance(const kelvaro_fit *fit, double covariance[16]) {
    if (fit == nullptr) {
        return 0;
    }
    const TFpuScope fpu;
    const TFitUncertainty &u = fit->outcome.fit.uncertainty;
    if (covariance != nullptr) {
        for (std::size_t i = 0; i < 16; ++i) {
            covariance[i] = static_cast<double>(u.covariance[i / 4][i % 4]);
        }
    }
    return u.available ? 1 : 0;
}

size_t kelvaro_fit_residuals(const kelvaro_fit *fit, double *ohms, double *celsius) {
    if (fit == nullptr) {
        return 0;
    }
    const TFpuScope fpu;
    const TFit &fitted = fit->outcome.fit;
    const std::size_t n = fitted.residualOhms.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (ohms != nullptr) {
            ohms[i] = static_cast<double>(fitted.residualOhms[i]);
        }
        if (celsius != nullptr) {
            celsius[i] = static_cast<double>(fitted.residualCelsius[i]);
        }
    }
    return n;
}

void kelvaro_fit_statistics(const kelvaro_fit *fit, int *dof, double *k, int *stated) {
    if (fit == nullptr) {
        return;
    }
    const TFpuScope fpu;
    const TFitUncertainty &u = fit->outcome.fit.uncertainty;
    if (dof != nullptr) {
        *dof = u.dof;
    }
    if (k != nullptr) {
        *k = static_cast<double>(u.k);
    }
    if (stated != nullptr) {
        *stated = u.stated ? 1 : 0;
    }
}

double kelvaro_fit_uncertainty(const kelvaro_fit *fit, double t) {
    if (fit == nullptr) {
        return kNaN;
    }
    const TFpuScope fpu;
    return static_cast<double>(CurveUncertainty(fit->outcome.fit, static_cast<Extended>(t)));
}

int kelvaro_fit_conformity(const kelvaro_fit *fit, int *best_class, int *nominal_r0,
                           kelvaro_class_verdict verdicts[4]) {
    if (fit == nullptr) {
        return 0;
    }
    const TFpuScope fpu;
    const TConformity &conformity = fit->outcome.conformity;
    if (best_class != nullptr) {
        *best_class = -1;
        for (std::size_t i = 0; i < std::size(kToleranceClasses) && conformity.met; ++i) {
            if (kToleranceClasses[i].name == conformity.met->name) {
                *best_class = static_cast<int>(i);
            }
        }
    }
    if (nominal_r0 != nullptr) {
        *nominal_r0 = conformity.nominalR0;
    }
    if (verdicts != nullptr) {
        for (std::size_t i = 0; i < conformity.classes.size() && i < 4; ++i) {
            const TClassVerdict &v = conformity.classes[i];
            verdicts[i] = {static_cast<kelvaro_verdict>(v.state),
                           static_cast<kelvaro_where>(v.where),
                           v.point,
                           static_cast<double>(v.at),
                           static_cast<double>(v.deviation),
                           static_cast<double>(v.u),
                           static_cast<double>(v.tolerance)};
        }
    }
    return conformity.nominalFits ? 1 : 0;
}

kelvaro_status kelvaro_fit_text(const kelvaro_fit *fit, int csv, char *text, size_t size,
                                size_t *needed) {
    if (fit == nullptr || (text == nullptr && size > 0)) {
        return KELVARO_BAD_ARGUMENT;
    }
    const std::string &written = csv != 0 ? fit->outcome.csv : fit->outcome.text;
    if (needed != nullptr) {
        *needed = written.size() + 1;
    }
    if (written.size() >= size) {
        return KELVARO_BUFFER_TOO_SMALL;
    }
    std::memcpy(text, written.c_str(), written.size() + 1);
    return KELVARO_OK;
}

} // extern "C"
