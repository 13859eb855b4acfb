/*
 * Builds the text of values, ranges and failures, and either writes it to a stream or throws it as
 * a TCommandError. Range texts are put together from single numbers that are already rounded and
 * trimmed. Report passes its message through Diagnose, while the input and output checks leave the
 * printing to whoever catches the exception. No state is kept between calls.
 */
#include "diagnostics.h"

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/lines.h"

#include <cstdint>
#include <cstring>
#include <ostream>

namespace kelvaro::cli {

std::string ReportText(Extended value, char separator) {
    char text[kMaxNumberText];
    std::string shown(text, WriteRounded(value, 6, separator, text));
    // Zeros are cut only behind a separator, or "100" would become "1". "2.500000" becomes "2.5",
    // and "3.000000" becomes "3." and then loses the separator too.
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

std::string TemperatureRangeText(TUnit unit, char separator) {
    return "the range from " + ReportText(FromCelsius(unit, kLowestTemperature), separator) +
           " to below " + ReportText(FromCelsius(unit, kHighestTemperature), separator) + " " +
           std::string(UnitSymbol(unit));
}

namespace {

// limit (above 0) rounded up (a lower limit) or down to 6 decimals, or to
// 7 significant digits where it is smaller than 1: R0 may be a microohm.
// The limits of the IEC curve, 0.185·R0 and 3.905·R0, are written exactly
// where their digits fit.
std::string InwardText(const TRational &limit, bool lower, char separator) {
    const TBigInt smallest = TBigInt::PowerOfTen(6); // seven digits from here
    int decimals = 6;
    TBigInt scaled = limit.num.Abs() * TBigInt::PowerOfTen(decimals);
    // A limit of 1 or more already gives seven digits, so the loop is skipped. 0.0185 starts as
    // 18500 and reaches 1850000 at 8 decimals. The cap of 400 bounds the work for tiny limits.
    while (Compare(FloorDivide(scaled, limit.den), smallest) < 0 && decimals < 400) {
        ++decimals;
        scaled = scaled * TBigInt(10);
    }
    // Up: floor((scaled + den − 1) / den).
    const TBigInt n = FloorDivide(lower ? scaled + limit.den - TBigInt(1) : scaled, limit.den);
    std::string shown = ScaledText(n, decimals, separator);
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == separator) {
        shown.pop_back();
    }
    return shown;
}

} // namespace

// The lead is added to the exact fraction first, so each limit is rounded just once, on the sum.
std::string ResistanceRangeText(const TExactWindow &window, const TRational &lead, char separator) {
    return "the range from " + InwardText(window.lowest + lead, true, separator) + " to " +
           InwardText(window.highest + lead, false, separator) + " \u03A9";
}

void Diagnose(std::ostream &err, std::string_view message) {
    std::string line;
    line.reserve(kProgram.size() + 2 + message.size() + 1);
    line.append(kProgram).append(": ").append(message).push_back('\n');
    err.write(line.data(), static_cast<std::streamsize>(line.size()));
    err.flush();
}

void Report(std::ostream &err, std::string_view where, std::size_t number, std::string_view text,
            std::string_view problem) {
    std::string message(where);
    message.append(" ").append(std::to_string(number)).append(": \"");
    message.append(ShownText(text)).append("\": ").append(problem);
    Diagnose(err, message);
}

// Needs an exception in flight: a bare throw without one ends the program. The new error keeps the
// old status, so the exit code does not change.
void RethrowAt(std::string_view where, std::size_t number) {
    try {
        throw;
    } catch (const TCommandError &e) {
        throw TCommandError{e.Status(),
                            std::string(where) + " " + std::to_string(number) + ": " + e.what()};
    }
}

void RequireRead(const TLineReader &lines) {
    if (!lines.Failed()) {
        return;
    }
    std::string message = "cannot read the input";
    // An error number of 0 carries no reason, and strerror would still return some text for it.
    if (lines.ErrorNumber() != 0) {
        message.append(": ").append(std::strerror(lines.ErrorNumber()));
    }
    throw TCommandError{kExitBadInput, message};
}

void FinishOutput(TOutBuffer &out) {
    // Buffered output can fail as late as this flush, so success is known only after it.
    if (!out.Flush()) {
        std::string message = "cannot write the output";
        if (out.ErrorNumber() != 0) {
            message.append(": ").append(std::strerror(out.ErrorNumber()));
        }
        throw TCommandError{kExitBadInput, message};
    }
}

} // namespace kelvaro::cli
