/*
 * Carries one run of the program from start-up to process end, with its state in file-level
 * variables. StartModules records the table and the ending; Halt and RunError store the exit code,
 * clean up and leave through EndThisRun. Both clean-up loops shrink their list before each call,
 * so an ending begun inside a routine carries on with what remains.
 */
#include "kelvaro/modules.h"

#include "kelvaro/guard.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelvaro::rtl {

namespace {

std::span<const Module> moduleTable;
int startedCount = 0;
bool started = false;
int exitCode = 0;
RunErrorBox runErrorBox = nullptr;
ApplicationErrorBox applicationErrorBox = nullptr;
ProcessEnd processEnd = &EndProcess;
ExceptionReporter exceptionReporter = nullptr;

// Runs the exit routines; one that throws is skipped, the others still run.
void RunExitProcsToTheEnd() noexcept {
    // A throw leaves RunExitProcs early, so it is called again: with A, B, C registered and B
    // throwing, the first pass runs C and B, the second A.
    while (ExitProcCount() > 0) {
        try {
            RunExitProcs();
        } catch (...) {
        }
    }
}

[[noreturn]] void EndThisRun(int code) {
    processEnd(code);
    EndProcess(code);
}

void DefaultReporter(std::string_view message) {
    std::fprintf(stderr, "%.*s.\n", static_cast<int>(message.size()), message.data());
}

} // namespace

void EndProcess(int code) {
    // std::_Exit skips static destructors and atexit handlers and may leave buffers unwritten, so
    // the flush comes first.
    std::fflush(nullptr);
    std::_Exit(code);
}

void StartModules(std::span<const Module> table, ProcessEnd end) {
    if (started) {
        std::abort();
    }
    started = true;
    moduleTable = table;
    processEnd = end != nullptr ? end : &EndProcess;
    startedCount = 0;
    for (const Module &module : table) {
        ++startedCount;
        if (module.startup == nullptr) {
            continue;
        }
        std::string failure;
        try {
            module.startup();
            continue;
        } catch (const std::exception &error) {
            // Copied because the text belongs to the exception, which is gone after the handler.
            failure = error.what();
        } catch (...) {
            failure = "Unbekannte Ausnahme";
        }
        // Outside the try block, so an exception thrown by the ProcessEnd leaves StartModules
        // instead of being caught as a start-up failure.
        RunError(kRunErrorStartup, failure);
    }
}

int StartedModuleCount() noexcept {
    return startedCount;
}

void TeardownModules() noexcept {
    while (startedCount > 0) {
        --startedCount;
        // The lowered count is the index: 3 counted modules give 2, 1, 0.
        const Module &module = moduleTable[static_cast<std::size_t>(startedCount)];
        if (module.teardown != nullptr) {
            try {
                module.teardown();
            } catch (...) {
            }
        }
    }
    started = false;
}

int ExitCode() noexcept {
    return exitCode;
}

void Halt(int code) {
    exitCode = code;
    RunExitProcsToTheEnd();
    TeardownModules();
    EndThisRun(exitCode);
}

void RunError(int code, std::string_view detail) {
    exitCode = code;
    TeardownModules();
    RunExitProcsToTheEnd();
    if (runErrorBox != nullptr) {
        try {
            runErrorBox(code, detail);
        } catch (...) {
        }
    }
    EndThisRun(exitCode);
}

void SetRunErrorBox(RunErrorBox box) noexcept {
    runErrorBox = box;
}

void SetApplicationErrorBox(ApplicationErrorBox box) noexcept {
    applicationErrorBox = box;
}

void ShowApplicationError(const std::exception &error) noexcept {
    if (applicationErrorBox != nullptr) {
        try {
            applicationErrorBox(error);
        } catch (...) {
        }
    }
}

void SetExceptionReporter(ExceptionReporter reporter) noexcept {
    exceptionReporter = reporter;
}

void ReportException(std::string_view message) noexcept {
    // Without this catch, a throwing reporter would end the process through std::terminate.
    try {
        if (exceptionReporter != nullptr) {
            exceptionReporter(message);
        } else {
            DefaultReporter(message);
        }
    } catch (...) {
    }
}

} // namespace kelvaro::rtl
