// RunCommands: the command line of kelvaro-cli. Each command registers its
// subcommand and its run in its own file; this only parses and dispatches.
// RunCli (cli.cpp) runs it with every command.
#include "kelvaro/cli/commands.h"

#include "diagnostics.h"
#include "kelvaro/cli/lines.h"
#include "kelvaro/version.h"
#include "subcommands.h"

#include <algorithm>
#include <exception>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvaro::cli {

namespace {

constexpr std::string_view kFooter =
    "Numbers are read with the decimal separator in use; write a value that begins with\n"
    "\"-\" and the separator (-.5) as -0.5, or put -- before the values.\n"
    "Exit status: 0 when every value was converted, 1 when a value could not be\n"
    "(each is reported on standard error with its line), 2 for a wrong command line.";

// The words of the command line that the parser did not expect, from its
// message, which lists them last first.
std::string UnexpectedWords(const std::string &what) {
    const std::size_t colon = what.find(": ");
    std::vector<std::string> words;
    std::istringstream listed(colon == std::string::npos ? what : what.substr(colon + 2));
    for (std::string word; listed >> word;) {
        words.push_back(word);
    }
    std::string text;
    for (auto word = words.rbegin(); word != words.rend(); ++word) {
        text += (text.empty() ? "" : " ") + *word;
    }
    return text;
}

// The option parser's message for a wrong command line in the program's
// words, its quotes of the command line made safe to show.
std::string ParseErrorText(const CLI::App &app, const CLI::ParseError &e) {
    const std::string what = e.what();
    std::string text = what;
    if (dynamic_cast<const CLI::RequiredError *>(&e) != nullptr &&
        what.starts_with("A subcommand")) {
        text = "give a command: t2r, r2t, table or fit";
    } else if (dynamic_cast<const CLI::ExcludesError *>(&e) != nullptr) {
        const std::size_t at = what.find(" excludes ");
        if (at != std::string::npos) {
            text =
                what.substr(0, at) + " and " + what.substr(at + 10) + " cannot be given together";
        }
    } else if (dynamic_cast<const CLI::ArgumentMismatch *>(&e) != nullptr) {
        const std::size_t colon = what.find(':');
        if (colon != std::string::npos && what.starts_with("--")) {
            const bool twice = what.find(": At Most ") != std::string::npos;
            text = what.substr(0, colon) +
                   (twice ? ": given more than once; give it once" : ": give its value");
        }
    } else if (dynamic_cast<const CLI::ExtrasError *>(&e) != nullptr) {
        const std::vector<CLI::App *> chosen = app.get_subcommands();
        const std::string words = UnexpectedWords(what);
        text = chosen.empty() ? "\"" + words + "\": not a command; give t2r, r2t, table or fit"
                              : chosen.front()->get_name() + " takes no \"" + words + "\"";
    }
    return ShownText(text, text.size());
}

// An option given with an empty value ("--coef ''", a variable that was
// never set) is refused rather than taken as left out.
void RequireValues(const CLI::App &command) {
    for (const CLI::Option *option : command.get_options()) {
        if (!option->nonpositional() || option->get_type_size_max() == 0) {
            continue; // values, and flags
        }
        for (const std::string &value : option->results()) {
            if (value.empty()) {
                throw TUsageError{option->get_name() +
                                  ": its value is empty; give one, or leave the option out"};
            }
        }
    }
}

// In a catch handler: what no command reports itself (memory running out,
// the option parser's own errors, a failed stream) ends the run with one
// line, never the process. Out of memory is written without allocating.
int ReportFailure(std::ostream &err) noexcept {
    try {
        try {
            throw;
        } catch (const std::bad_alloc &) {
            constexpr std::string_view kOutOfMemory = "kelvaro-cli: out of memory\n";
            err.write(kOutOfMemory.data(), static_cast<std::streamsize>(kOutOfMemory.size()));
            err.flush();
        } catch (const std::exception &e) {
            Diagnose(err, e.what());
        } catch (...) {
            Diagnose(err, "an unknown failure");
        }
    } catch (...) {
        // The error stream itself failed: the status still tells.
    }
    return kExitBadInput;
}

void ReportUsage(std::ostream &err, std::string_view message) {
    Diagnose(err, std::string(message) + "\nRun with --help for more information.");
}

int Run(const std::vector<std::string> &args, std::istream &in, TSink &out, std::ostream &err,
        TSeparators system, std::initializer_list<TAddCommand> adds) {
    CLI::App app("Platinum resistance thermometer tables, conversions and curve fits "
                 "(IEC 60751)",
                 std::string(kProgram));
    app.require_subcommand(1);
    app.footer(std::string(kFooter));
    app.set_version_flag("--version", std::string(kProgram) + " " + std::string(kVersion));

    std::vector<TCommand> commands;
    for (const TAddCommand add : adds) {
        add(app, commands);
    }
    for (const TCommand &command : commands) {
        if (command.app->get_footer().empty()) {
            command.app->footer(std::string(kFooter));
        }
    }

    // Everything after the first "--" is a value of the command, even one
    // that begins with "-".
    const auto mark = std::find(args.begin(), args.end(), "--");
    std::vector<const char *> argv;
    argv.push_back(kProgram.data());
    for (auto arg = args.begin(); arg != mark; ++arg) {
        argv.push_back(arg->c_str());
    }
    std::string help; // --help's or --version's text
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError &e) {
        if (e.get_exit_code() != static_cast<int>(CLI::ExitCodes::Success)) {
            ReportUsage(err, ParseErrorText(app, e));
            return kExitUsage;
        }
        std::ostringstream text;
        std::ostringstream errors;
        app.exit(e, text, errors);
        help = text.str();
    }

    const TIo io{in, out, err, system};
    try {
        if (!help.empty()) {
            TOutBuffer buffer(out);
            buffer.Append(help);
            FinishOutput(buffer);
            return kExitOk;
        }
        for (const TCommand &command : commands) {
            if (!command.app->parsed()) {
                continue;
            }
            RequireValues(*command.app);
            if (mark != args.end()) {
                if (command.values == nullptr) {
                    throw TUsageError{"--: " + std::string(command.app->get_name()) +
                                      " takes no values"};
                }
                command.values->insert(command.values->end(), mark + 1, args.end());
            }
            return command.run(io);
        }
    } catch (const TUsageError &e) {
        ReportUsage(err, e.what());
        return e.Status();
    } catch (const TCommandError &e) {
        Diagnose(err, e.what());
        return e.Status();
    }
    return kExitUsage;
}

} // namespace

int RunCommands(const std::vector<std::string> &args, std::istream &in, TSink &out,
                std::ostream &err, TSeparators system, std::initializer_list<TAddCommand> adds) {
    try {
        return Run(args, in, out, err, system, adds);
    } catch (...) {
        return ReportFailure(err);
    }
}

} // namespace kelvaro::cli
