// Results as their lines come: a logger that writes a line now and then
// into a pipe, and a user typing values on a terminal, see each result
// before they write the next line. The program runs on a thread of its
// own, reading the pipe or the terminal as it reads standard input.
#include "kelvaro/cli/commands.h"

#include <gtest/gtest.h>

#include <ext/stdio_filebuf.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <istream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace kelvaro::cli;

// The output as it arrives, for the test to wait on.
class TWatchedSink final : public TSink {
public:
    bool Write(std::string_view data) override {
        const std::lock_guard lock(mutex_);
        text_.append(data);
        arrived_.notify_all();
        return true;
    }

    // Waits until the output ends with `tail`; a generous wait, only a
    // program that holds its rows back uses it up.
    bool WaitFor(const std::string &tail) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return text_.ends_with(tail); });
    }

    std::string Text() {
        const std::lock_guard lock(mutex_);
        return text_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string text_;
};

struct TExchange {
    std::string line;     // written by the user or the logger
    std::string expected; // what the output must end with before the next line
};

// Runs args over the input file descriptor `in`, writing each line of the
// exchange to `write` only when the row of the line before is out; `end`
// ends the input.
void ExpectRowsAsLinesCome(const std::vector<std::string> &args, int in, int write,
                           const std::vector<TExchange> &exchange,
                           const std::function<void()> &end) {
    __gnu_cxx::stdio_filebuf<char> buffer(in, std::ios::in);
    std::istream input(&buffer);
    TWatchedSink out;
    std::ostringstream err;
    int status = -1;
    std::thread program([&] { status = RunCli(args, input, out, err, {'.'}); });
    for (const TExchange &step : exchange) {
        ASSERT_EQ(::write(write, step.line.data(), step.line.size()),
                  static_cast<ssize_t>(step.line.size()));
        EXPECT_TRUE(out.WaitFor(step.expected))
            << "after " << step.line << " the output is only: " << out.Text();
    }
    end();
    program.join();
    EXPECT_EQ(status, kExitOk) << err.str();
}

TEST(Streaming, APipeFromASlowLoggerGivesEachRowBeforeTheNextLine) {
    struct Row {
        std::vector<std::string> args;
        std::vector<TExchange> exchange;
    };
    const Row rows[] = {
        {{"t2r", "--csv"},
         {{"25\n", "T_C,R_ohm\n25,109.73\n"}, {"100\n", "100,138.51\n"}, {"0\n", "0,100.00\n"}}},
        {{"r2t", "--column", "2", "--delim", ","},
         {{"a,138.51\n", "a,138.51,100.01\n"},
          {"b,100\nc,", "b,100,0.00\n"}, // the next line begun
          {"18.52\n", "c,18.52,-200.00\n"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.args[1]);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ExpectRowsAsLinesCome(row.args, ends[0], ends[1], row.exchange, [&] { ::close(ends[1]); });
    }
}

TEST(Streaming, ATerminalGivesEachRowAsTheUserEndsTheLine) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const int user = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(user, 0);
    // The terminal's echo of the typed lines is never read: a few lines
    // fit its buffer.
    ExpectRowsAsLinesCome(
        {"t2r"}, user, terminal,
        {{"25\n", "       T_C   R_ohm\n        25  109.73\n"}, {"-50\n", "       -50   80.31\n"}},
        [&] { EXPECT_EQ(::write(terminal, "\x04", 1), 1); }); // Ctrl-D
    ::close(terminal);
}

} // namespace
