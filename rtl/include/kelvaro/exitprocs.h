// The run-time library's list of exit routines: routines that run once each
// at the end of the program, the last registered first, before the modules
// are torn down. A module that holds a resource which must go before any
// teardown registers its routine here during its start-up.
#pragma once

namespace kelvaro::rtl {

using ExitProc = void (*)();

// Appends a routine to the list. Never throws for a list of ordinary size.
void AddExitProc(ExitProc proc);

// Runs the registered routines, the last registered first, each once, and
// empties the list. A routine registered while they run is run as well.
void RunExitProcs();

// The number of routines registered and not yet run.
int ExitProcCount() noexcept;

} // namespace kelvaro::rtl
