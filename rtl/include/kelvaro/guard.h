// The error boundary between Qt and the program's own code.
//
// Qt is not built to have C++ exceptions unwind through it, so every entry
// from Qt into the program (a slot connected to a signal, an event override,
// a queued call) runs its work inside Guarded. An exception that escapes the
// work is caught there and handed to the application's exception reporter,
// which the platform module installs: it shows the message in an error box
// after the current event has been handled, and the program goes on. A
// handler that calls another handler directly lets the exception pass, so
// both stop, and only the outermost guard reports.
#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace kelvaro::rtl {

// Receives the message of an exception that escaped a guarded entry.
using ExceptionReporter = void (*)(std::string_view message);

// Installs the reporter. Null restores the default, which writes the message
// to the standard error stream.
void SetExceptionReporter(ExceptionReporter reporter) noexcept;

// Hands `message` to the installed reporter. Never throws: a reporter that
// throws is ignored.
void ReportException(std::string_view message) noexcept;

// Runs `work()`. An exception derived from std::exception is handed to
// `report` with its what(); any other exception as "Unbekannte Ausnahme".
// `report` must not throw.
template <class Work, class Report> void Guarded(Work &&work, Report &&report) noexcept {
    try {
        std::forward<Work>(work)();
    } catch (const std::exception &error) {
        report(std::string_view(error.what()));
    } catch (...) {
        report(std::string_view("Unbekannte Ausnahme"));
    }
}

// Runs `work()` and hands the message of an escaping exception to the
// installed reporter.
template <class Work> void Guarded(Work &&work) noexcept {
    Guarded(std::forward<Work>(work), &ReportException);
}

} // namespace kelvaro::rtl
