// How kelvaro-cli's commands meet RunCli (commands.cpp): each command's own
// file adds its subcommand to the command line and hands back what runs
// when the command line chose it.
#pragma once

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/textout.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <vector>

namespace kelvaro::cli {

// The streams and the locale a command runs with.
struct TIo {
    std::istream &in;
    TSink &out;
    std::ostream &err;
    TSeparators system;
};

// A command: its subcommand, and what runs when the command line chose it.
struct TCommand {
    CLI::App *app;
    std::function<int(const TIo &)> run;
    // The command's values, which may also follow "--"; none for a command
    // without values.
    std::vector<std::string> *values = nullptr;
};

void AddConvertCommands(CLI::App &app, std::vector<TCommand> &commands);
void AddTableCommand(CLI::App &app, std::vector<TCommand> &commands);
void AddFitCommand(CLI::App &app, std::vector<TCommand> &commands);

// RunCli with the commands that these add, in this order (commands.cpp).
using TAddCommand = void (*)(CLI::App &app, std::vector<TCommand> &commands);
int RunCommands(const std::vector<std::string> &args, std::istream &in, TSink &out,
                std::ostream &err, TSeparators system, std::initializer_list<TAddCommand> adds);

} // namespace kelvaro::cli
