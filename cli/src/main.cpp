// kelvaro-cli: resistance tables and batch conversions for platinum
// resistance thermometers, on the same core as the Kelvaro window. All of
// the program is in kelvaro_cli_lib; this only connects it to the process.
#include "kelvaro/cli/commands.h"
#include "kelvaro/extended.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    kelvaro::SetFpuControl();
    std::ios::sync_with_stdio(false);
    // Output goes in large blocks; reading a line must not flush it.
    std::cin.tie(nullptr);
    const kelvaro::cli::TSeparators separators = kelvaro::cli::SystemSeparators();
    const std::vector<std::string> args(argv + 1, argv + argc);
    kelvaro::cli::TFileSink out(stdout);
    const int status = kelvaro::cli::RunCli(args, std::cin, out, std::cerr, separators);
    errno = 0;
    if (std::fflush(stdout) != 0 && status == kelvaro::cli::kExitOk) {
        const std::string message =
            std::string("kelvaro-cli: cannot write the output: ") + std::strerror(errno) + "\n";
        std::cerr.write(message.data(), static_cast<std::streamsize>(message.size()));
        return kelvaro::cli::kExitBadInput;
    }
    return status;
}
