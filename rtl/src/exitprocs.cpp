/*
 * Keeps the exit routines as a stack in a function-local static, which is constructed on first
 * use.
 */
#include "kelvaro/exitprocs.h"

#include <vector>

namespace kelvaro::rtl {

namespace {
std::vector<ExitProc> &ExitProcs() {
    static std::vector<ExitProc> procs;
    return procs;
}
} // namespace

void AddExitProc(ExitProc proc) {
    ExitProcs().push_back(proc);
}

void RunExitProcs() {
    auto &procs = ExitProcs();
    while (!procs.empty()) {
        const ExitProc proc = procs.back();
        // Removed before the call, so a routine that throws is not run twice.
        procs.pop_back();
        proc();
    }
}

int ExitProcCount() noexcept {
    return static_cast<int>(ExitProcs().size());
}

} // namespace kelvaro::rtl
