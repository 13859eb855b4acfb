// The run-time shell's module table and the one way the program ends.
//
// The program is a fixed list of modules, each with an optional start-up and
// an optional teardown routine. StartModules runs the start-ups first to
// last, raising the started-module count before each one, so that a start-up
// that fails is torn down too. Every ending runs the exit routines
// (exitprocs.h, last registered first) and the teardown of exactly the
// counted modules (last to first), then ends the process with the exit code.
// The order of the two differs: Halt, the ordinary end, runs the exit
// routines first, then the teardown; RunError, the end at a failed start-up,
// tears down first, then runs the exit routines, then shows its box. Nothing
// here knows about widgets: the error boxes are shown through hooks that the
// platform module installs.
//
// How the process finally ends is part of the program's composition: the
// program passes EndProcess to StartModules, and a program built for a test
// may pass its own (one that records the code and leaves through an
// exception of its own, for instance).
#pragma once

#include "kelvaro/exitprocs.h"

#include <exception>
#include <span>
#include <string_view>

namespace kelvaro::rtl {

// One entry of the module table. Either routine may be null.
struct Module {
    std::string_view name;
    void (*startup)();
    void (*teardown)();
};

// The exit code of a failed module start-up.
inline constexpr int kRunErrorStartup = 217;
// The exit code after an exception that escaped the program body.
inline constexpr int kExitApplicationError = 1;

// The final end of the process: must not return (if it does, the process
// ends through EndProcess anyway).
using ProcessEnd = void (*)(int exitCode);

// The program's own end: flushes the standard streams and calls std::_Exit.
[[noreturn]] void EndProcess(int exitCode);

// Runs the start-up routines of `table` in order, counting each module before
// its start-up runs, and keeps `end` as the way every later ending of this run
// ends the process. The table must outlive the run (a static array). If a
// start-up throws, RunError(217) follows with the exception's message: it
// does not return. Calling StartModules again before TeardownModules is a
// programming error (it aborts).
void StartModules(std::span<const Module> table, ProcessEnd end = &EndProcess);

// The number of modules whose start-up has begun and that are not yet torn
// down. With ExitCode and ExitProcCount, the read side of the shell's state
// and part of its interface: where a run stands, for the code that composes
// a program and for the checks of it.
int StartedModuleCount() noexcept;

// Tears the counted modules down in reverse order and resets the count. A
// teardown that throws is ignored: the process is ending. Safe to call again.
void TeardownModules() noexcept;

// The process exit code; 0 at start.
int ExitCode() noexcept;

// The immediate end of the program: sets the exit code to `exitCode`, runs the
// exit routines, tears the started modules down and ends the process. Never
// returns. An exception thrown by an exit routine is ignored. The process
// ends through the ProcessEnd given to StartModules (EndProcess before that).
[[noreturn]] void Halt(int exitCode);

// The run error at a failed module start-up: tears the started modules down
// (the failing one included), runs the exit routines registered so far, shows
// the run-error box with `code` and `detail`, and ends the process with
// `code`. Never returns.
[[noreturn]] void RunError(int code, std::string_view detail);

// The box shown by RunError. It runs after the platform module's teardown, so
// it must not rely on anything that a module set up. Null: nothing is shown.
using RunErrorBox = void (*)(int code, std::string_view detail);
void SetRunErrorBox(RunErrorBox box) noexcept;

// The report of an exception that escaped the program body before the message
// loop ran (the main window could not be created). The program then ends with
// Halt(kExitApplicationError). Null: nothing is shown.
using ApplicationErrorBox = void (*)(const std::exception &error);
void SetApplicationErrorBox(ApplicationErrorBox box) noexcept;
void ShowApplicationError(const std::exception &error) noexcept;

} // namespace kelvaro::rtl
