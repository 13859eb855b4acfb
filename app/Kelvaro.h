// Kelvaro: the main program. It starts the modules in their fixed order,
// sets the title, creates the window and runs the message loop; every way
// out ends the process through the run-time shell's shut-down sequence.
#pragma once

#include "kelvaro/modules.h"

#include <array>

namespace kelvaro {

// The module table in start-up order: the platform (the QApplication), the
// network unit TevrinNetUnitNet, the JPEG picture support, the window module
// Unit1 and the main program Kelvaro itself.
extern const std::array<rtl::Module, 5> kModules;

// The program: starts the modules, runs the body and ends the process with
// the exit code (0 by the Ende button or the close box, 217 when a module's
// start-up fails, 1 when the window cannot be created). Never returns.
[[noreturn]] void KelvaroMain();

} // namespace kelvaro
