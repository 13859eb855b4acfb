// RunCli: the command line of kelvaro-cli. Each command registers its
// subcommand and its run in its own file; this only parses and dispatches.
#include "kelvaro/cli/commands.h"

#include "kelvaro/cli/lines.h"
#include "kelvaro/version.h"
#include "options.h"

#include <ostream>
#include <sstream>

namespace kelvaro::cli {

namespace {

constexpr std::string_view kFooter =
    "Numbers are read with the decimal separator in use; write a value that begins with\n"
    "\"-\" and the separator (-.5) as -0.5, or put -- before the values.\n"
    "Exit status: 0 when every value was converted, 1 when a value could not be\n"
    "(each is reported on standard error with its line), 2 for a wrong command line.";

// CLI11's messages quote the command line; its bytes are shown safely, line
// by line.
std::string SafeLines(const std::string &text) {
    std::string safe;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end;
        safe += ShownText(std::string_view(text).substr(begin, end - begin), text.size());
        if (end < text.size()) {
            safe += '\n';
        }
        begin = end + 1;
    }
    return safe;
}

} // namespace

int RunCli(const std::vector<std::string> &args, std::istream &in, TSink &out, std::ostream &err,
           TSeparators system) {
    CLI::App app("Platinum resistance thermometer tables, conversions and curve fits "
                 "(IEC 60751)",
                 std::string(kProgram));
    app.require_subcommand(1);
    app.footer(std::string(kFooter));
    app.set_version_flag("--version", std::string(kProgram) + " " + std::string(kVersion));

    std::vector<TCommand> commands;
    AddConvertCommands(app, commands);
    AddTableCommand(app, commands);
    AddFitCommand(app, commands);
    for (const TCommand &command : commands) {
        if (command.app->get_footer().empty()) {
            command.app->footer(std::string(kFooter));
        }
    }

    std::vector<const char *> argv;
    argv.push_back(kProgram.data());
    for (const std::string &arg : args) {
        argv.push_back(arg.c_str());
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError &e) {
        std::ostringstream help;
        std::ostringstream errors;
        const int status = app.exit(e, help, errors);
        out.Write(help.str());
        const std::string text = SafeLines(errors.str());
        err.write(text.data(), static_cast<std::streamsize>(text.size()));
        err.flush();
        return status == 0 ? kExitOk : kExitUsage;
    }

    const TIo io{in, out, err, system};
    try {
        for (const TCommand &command : commands) {
            if (command.app->parsed()) {
                return command.run(io);
            }
        }
    } catch (const TUsageError &e) {
        const std::string text = e.message + "\nRun with --help for more information.\n";
        err.write(text.data(), static_cast<std::streamsize>(text.size()));
        err.flush();
        return kExitUsage;
    }
    return kExitUsage;
}

} // namespace kelvaro::cli
