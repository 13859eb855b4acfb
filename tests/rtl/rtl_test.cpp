// The run-time shell's sequences, recorded step by step. The shell is started
// with a process end of the test's own, which records the code and leaves
// through an exception that only this test knows.
#include "kelvaro/guard.h"
#include "kelvaro/modules.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace rtl = kelvaro::rtl;

namespace {

std::vector<std::string> trace;
std::string reported;

void Record(const std::string &step) {
    trace.push_back(step);
}

void StartA() {
    Record("start A");
}
void StartB() {
    Record("start B");
    rtl::AddExitProc([] { Record("exit B"); });
}
void StartFailing() {
    Record("start F");
    rtl::AddExitProc([] { Record("exit F"); });
    throw std::runtime_error("socket library missing");
}
void StartC() {
    Record("start C");
    rtl::AddExitProc([] { Record("exit C"); });
}
void DownA() {
    Record("down A");
}
void DownB() {
    Record("down B");
}
void DownF() {
    Record("down F");
}
void DownC() {
    Record("down C");
}

void RecordBox(int code, std::string_view detail) {
    Record("box " + std::to_string(code) + " " + std::string(detail));
}

struct Ended {
    int exitCode;
};

void RecordEnd(int code) {
    Record("end " + std::to_string(code));
    throw Ended{code};
}

constexpr rtl::Module kOrdinary[] = {{"A", &StartA, &DownA},
                                     {"B", &StartB, &DownB},
                                     {"Quiet", nullptr, nullptr},
                                     {"C", &StartC, &DownC}};
constexpr rtl::Module kFailing[] = {{"A", &StartA, &DownA},
                                    {"B", &StartB, &DownB},
                                    {"F", &StartFailing, &DownF},
                                    {"C", &StartC, &DownC}};

class RunTimeShell : public ::testing::Test {
protected:
    void SetUp() override {
        trace.clear();
        reported.clear();
        rtl::SetRunErrorBox(&RecordBox);
        rtl::SetExceptionReporter([](std::string_view message) { reported = message; });
    }
    void TearDown() override {
        rtl::TeardownModules();
        rtl::RunExitProcs();
        rtl::SetRunErrorBox(nullptr);
        rtl::SetExceptionReporter(nullptr);
    }

    // Runs `work`, which must end the process, and returns the exit code.
    template <class Work> int ExitCodeOf(Work work) {
        try {
            work();
        } catch (const Ended &ended) {
            return ended.exitCode;
        }
        ADD_FAILURE() << "the process did not end";
        return -1;
    }
};

TEST_F(RunTimeShell, HaltRunsExitRoutinesLastFirstThenTearsDownInReverse) {
    rtl::StartModules(kOrdinary, &RecordEnd);
    EXPECT_EQ(rtl::StartedModuleCount(), 4);
    EXPECT_EQ(ExitCodeOf([] { rtl::Halt(0); }), 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"start A", "start B", "start C", "exit C", "exit B",
                                               "down C", "down B", "down A", "end 0"}));
    EXPECT_EQ(rtl::StartedModuleCount(), 0);
    EXPECT_EQ(rtl::ExitProcCount(), 0);
}

TEST_F(RunTimeShell, FailedStartupTearsDownTheStartedModulesThenRunsExitRoutinesAndEnds217) {
    EXPECT_EQ(ExitCodeOf([] { rtl::StartModules(kFailing, &RecordEnd); }), 217);
    // The failing module is counted, so it is torn down too; C never starts.
    EXPECT_EQ(trace, (std::vector<std::string>{"start A", "start B", "start F", "down F", "down B",
                                               "down A", "exit F", "exit B",
                                               "box 217 socket library missing", "end 217"}));
    EXPECT_EQ(rtl::ExitCode(), 217);
}

TEST_F(RunTimeShell, AThrowingExitRoutineDoesNotStopTheOthers) {
    rtl::StartModules({}, &RecordEnd);
    rtl::AddExitProc([] { Record("exit 1"); });
    rtl::AddExitProc([] { throw std::runtime_error("broken"); });
    rtl::AddExitProc([] { Record("exit 3"); });
    EXPECT_EQ(ExitCodeOf([] { rtl::Halt(5); }), 5);
    EXPECT_EQ(trace, (std::vector<std::string>{"exit 3", "exit 1", "end 5"}));
}

TEST_F(RunTimeShell, GuardReportsTheMessage) {
    rtl::Guarded([] {
        throw std::overflow_error("Gleitkomma\xC3\xBC"
                                  "berlauf");
    });
    EXPECT_EQ(reported, "Gleitkomma\xC3\xBC"
                        "berlauf");
    rtl::Guarded([] { throw 42; });
    EXPECT_EQ(reported, "Unbekannte Ausnahme");
}

} // namespace
