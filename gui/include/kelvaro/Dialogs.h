// The error boxes of the program. The run-time shell (rtl) has no widgets:
// the platform module hands it these three as its reporter and its boxes.
#pragma once

#include <exception>
#include <string_view>

namespace kelvaro::dialogs {

// The exception reporter: shows a critical box captioned with the
// application title, text = message + ".", once the current event has been
// handled. Without a QApplication it writes the text to standard error.
void ShowException(std::string_view message);

// The fatal box of a failed module start-up, captioned "Error" and reporting
// "Runtime error <code>: <detail>" (also on standard error). It runs after
// the platform has been torn down, so it makes a QApplication of its own for
// the purpose when none exists; when the window system could not start, the
// line on standard error is all.
void ShowRunError(int code, std::string_view detail);

// The "Anwendungsfehler" box of an exception that escaped the program body:
// the exception's class, the module and the message. Shown at once.
void ShowApplicationError(const std::exception &error);

} // namespace kelvaro::dialogs
