// Kelvaro: the main program. It starts the modules in their fixed order,
// sets the title, creates the window and runs the message loop; every way
// out ends the process through the run-time shell's shut-down sequence.
//
// The program is composed of parts that KelvaroMain takes as one value: the
// module table, the way to make the main window and the way the process
// ends. main() runs the real program, kKelvaro; a test builds a program of
// its own from the same parts (a module that fails to start, a window that
// cannot be made, an end that records the exit code).
#pragma once

#include "kelvaro/Unit1.h"
#include "kelvaro/modules.h"

#include <array>
#include <span>

namespace kelvaro {

// The parts of a program.
struct Program {
    std::span<const rtl::Module> modules; // in start-up order; static storage
    TForm1 *(*makeWindow)();              // the main window, not yet shown
    rtl::ProcessEnd end;                  // the final end of the process
};

// The module table in start-up order: the platform (the QApplication), the
// network unit TevrinNetUnitNet, the JPEG picture support, the window module
// Unit1 and the main program Kelvaro itself.
extern const std::array<rtl::Module, 5> kModules;

// Makes the main window: a TForm1 whose "Ende" is the run-time shell's Halt.
TForm1 *MakeForm1();

// The program itself: kModules, MakeForm1 and rtl::EndProcess.
extern const Program kKelvaro;

// Runs `program`: starts its modules, runs the body and ends the process
// with the exit code (0 by the Ende button or the close box, 217 when a
// module's start-up fails, 1 when the window cannot be made). Never returns.
[[noreturn]] void KelvaroMain(const Program &program);

} // namespace kelvaro
