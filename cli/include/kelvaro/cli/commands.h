// The commands of kelvaro-cli and their command line: `t2r` and `r2t`
// convert single values or a column of a logger's file, `table` writes a
// table over a range of temperatures or resistances, optionally with the
// tolerance of an IEC 60751 class, and `fit` fits a sensor's curve to its
// calibration points.
//
// By default every result is the value of the full equation (its exact
// inverse for r2t) for the sensor's curve, rounded half away from zero to
// `--digits` decimals (2); `--window` writes the window's own texts instead,
// formed by the same core routines and written with NumberToFixedText at
// precision 5 and 2 decimals. Numbers in data and in options are read by one
// strict rule (numbers.h: sign, digits with the decimal separator in use,
// the locale's or `--sep`, and an exponent), stricter than the window's
// TextToNumber; a text it rejects is reported, never converted as the
// window's fallback 0.
//
// RunCli takes its streams and the locale's separators as arguments, so the
// whole program runs inside a test; main only supplies the real ones.
#pragma once

#include "kelvaro/cli/textout.h"

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvaro::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1; // a value could not be converted, or output failed
inline constexpr int kExitUsage = 2;    // a wrong command line

// How a command fails as a whole: a wrong command line (kExitUsage), or a
// run that cannot go on or cannot give its result (kExitBadInput: input
// that cannot be read, output that cannot be written, points that fit no
// curve). RunCli writes "kelvaro-cli: " and the message in one write and
// exits with the status. A single bad value is no such failure: it is
// reported on its own and the command goes on with the next.
class TCommandError : public std::runtime_error {
public:
    TCommandError(int status, const std::string &message)
        : std::runtime_error(message), status_(status) {}
    int Status() const noexcept { return status_; }

private:
    int status_;
};

// A wrong command line; the message names the option and the reason.
class TUsageError : public TCommandError {
public:
    explicit TUsageError(const std::string &message) : TCommandError(kExitUsage, message) {}
};

// The number separator of the user's locale. Numbers are never read or
// written with a thousands separator, so the locale's is not asked for.
struct TSeparators {
    char decimal = '.';
};

// The decimal separator of the locale that LC_ALL, LC_NUMERIC and LANG
// select. The C library's numeric locale is switched only while it is read
// and is left as it was, so no C library number routine ever sees a comma.
// A separator that is not exactly one character, or a locale the system
// does not have, gives ".".
TSeparators SystemSeparators();

// Runs the program with the arguments that follow its name. Results go to
// out, reports and help for errors to err, help to out. Values are read
// from in when the command has none on its line. Returns the exit status.
// Throws nothing: any other failure (memory running out, in a worker thread
// too, an error of the option parser, a sink or stream that throws) ends
// the run with one line on err and kExitBadInput. Keeps no state between
// runs.
int RunCli(const std::vector<std::string> &args, std::istream &in, TSink &out, std::ostream &err,
           TSeparators system);

// RunCli with the table command alone, and its help: the browser's table
// (web/) runs it, where the rest of the program is not built.
int RunTableCli(const std::vector<std::string> &args, std::istream &in, TSink &out,
                std::ostream &err, TSeparators system);

} // namespace kelvaro::cli
