#include "kelvaro/modules.h"

#include "kelvaro/guard.h"
#include "trace.h"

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
ProcessEnd processEnd = nullptr;
TraceHook traceHook = nullptr;
ExceptionReporter exceptionReporter = nullptr;

// Runs the exit routines; one that throws is skipped, the others still run.
void RunExitProcsToTheEnd() noexcept {
    while (ExitProcCount() > 0) {
        try {
            RunExitProcs();
        } catch (...) {
        }
    }
}

[[noreturn]] void EndProcess(int code) {
    detail::Trace({TraceEvent::ProcessEnd, {}, nullptr, code});
    if (processEnd != nullptr) {
        processEnd(code);
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

void DefaultReporter(std::string_view message) {
    std::fprintf(stderr, "%.*s.\n", static_cast<int>(message.size()), message.data());
}

} // namespace

namespace detail {
void Trace(const TraceEvent &event) noexcept {
    if (traceHook != nullptr) {
        traceHook(event);
    }
}
} // namespace detail

void StartModules(std::span<const Module> table) {
    if (started) {
        std::abort();
    }
    started = true;
    moduleTable = table;
    startedCount = 0;
    for (const Module &module : table) {
        ++startedCount;
        detail::Trace({TraceEvent::ModuleStartup, module.name, nullptr, 0});
        if (module.startup == nullptr) {
            continue;
        }
        std::string failure;
        try {
            module.startup();
            continue;
        } catch (const ProcessEnded &) {
            throw;
        } catch (const std::exception &error) {
            failure = error.what();
        } catch (...) {
            failure = "Unbekannte Ausnahme";
        }
        RunError(kRunErrorStartup, failure);
    }
}

int StartedModuleCount() noexcept {
    return startedCount;
}

void TeardownModules() noexcept {
    while (startedCount > 0) {
        --startedCount;
        const Module &module = moduleTable[static_cast<std::size_t>(startedCount)];
        detail::Trace({TraceEvent::ModuleTeardown, module.name, nullptr, 0});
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
    EndProcess(exitCode);
}

void RunError(int code, std::string_view detail) {
    exitCode = code;
    TeardownModules();
    RunExitProcsToTheEnd();
    detail::Trace({TraceEvent::RunErrorShown, {}, nullptr, code});
    if (runErrorBox != nullptr) {
        try {
            runErrorBox(code, detail);
        } catch (...) {
        }
    }
    EndProcess(exitCode);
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

void ThrowProcessEnded(int code) {
    throw ProcessEnded{code};
}

void SetProcessEndForTesting(ProcessEnd end) noexcept {
    processEnd = end;
}

void SetTraceForTesting(TraceHook hook) noexcept {
    traceHook = hook;
}

void SetExceptionReporter(ExceptionReporter reporter) noexcept {
    exceptionReporter = reporter;
}

void ReportException(std::string_view message) noexcept {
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
