// RunCli: kelvaro-cli with every command.
#include "kelvaro/cli/commands.h"

#include "subcommands.h"

namespace kelvaro::cli {

int RunCli(const std::vector<std::string> &args, std::istream &in, TSink &out, std::ostream &err,
           TSeparators system) {
    return RunCommands(args, in, out, err, system,
                       {AddConvertCommands, AddTableCommand, AddFitCommand});
}

} // namespace kelvaro::cli
