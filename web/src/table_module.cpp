// kelvaro-cli's table for the page: the program's own command line and
// table command (RunTableCli), run on the arguments the page forms from its
// fields, so that its rows and refusals are the very texts of kelvaro-cli.
//
// The page writes the arguments into the module's buffer as UTF-8, each
// ended by a NUL, and names their length; after the run it reads back what
// went to standard output and to standard error, which stay valid until
// the next run.
#include "kelvaro/cli/commands.h"
#include "kelvaro/report/report.h"

#include <emscripten/emscripten.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kelvaro::report {

// Reports are drawn by a program of their own, which a page cannot run;
// the page never asks for one.
std::optional<std::string> WriteReport(const TReport &, const std::string &) {
    return "reports are not written in the browser; use kelvaro-cli";
}

} // namespace kelvaro::report

namespace {

constexpr std::size_t kBufferSize = 65536;

// The output in memory, refused beyond a limit: a page shows a table of
// some hundred thousand rows, not kelvaro-cli's hundred million.
class TLimitedSink final : public kelvaro::cli::TSink {
public:
    bool Write(std::string_view data) override {
        if (text.size() + data.size() > limit) {
            tooLarge = true;
            return false;
        }
        text.append(data);
        return true;
    }

    std::string text;
    std::size_t limit = 0;
    bool tooLarge = false;
};

struct TRun {
    TLimitedSink out;
    std::string err;
};

TRun run;
char buffer[kBufferSize];

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char *KelvaroTableBuffer() {
    return buffer;
}

EMSCRIPTEN_KEEPALIVE int KelvaroTableBufferSize() {
    return static_cast<int>(kBufferSize);
}

// Runs kelvaro-cli on the arguments in the first `length` bytes of the
// buffer, keeping at most `limit` bytes of its output; returns its exit
// status.
EMSCRIPTEN_KEEPALIVE int KelvaroTableRun(int length, int limit) {
    std::vector<std::string> args;
    for (const char *p = buffer, *end = buffer + length; p < end;) {
        args.emplace_back(p);
        p += args.back().size() + 1;
    }
    std::string().swap(run.out.text);
    run.out.tooLarge = false;
    run.out.limit = static_cast<std::size_t>(limit);
    std::istringstream in;
    std::ostringstream err;
    const int status = kelvaro::cli::RunTableCli(args, in, run.out, err, {});
    run.err = err.str();
    return status;
}

EMSCRIPTEN_KEEPALIVE const char *KelvaroTableOut() {
    return run.out.text.data();
}

EMSCRIPTEN_KEEPALIVE int KelvaroTableOutSize() {
    return static_cast<int>(run.out.text.size());
}

// True when the output went beyond the limit.
EMSCRIPTEN_KEEPALIVE int KelvaroTableTooLarge() {
    return run.out.tooLarge ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char *KelvaroTableError() {
    return run.err.data();
}

EMSCRIPTEN_KEEPALIVE int KelvaroTableErrorSize() {
    return static_cast<int>(run.err.size());
}

} // extern "C"
