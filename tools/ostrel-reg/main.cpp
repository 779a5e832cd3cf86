// ostrel-reg: reads and writes the registry database from the command line.
#include <iostream>

#include "arguments.h"
#include "commands.h"
#include "ostrel/version.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto parsed = ostrelreg::parseArguments(args, error);
    if (!parsed) {
        std::cerr << "ostrel-reg: " << error << '\n';
        return ostrelreg::exitNotFoundOrMalformed;
    }
    // Help and version are answered here because runCommand opens the database before it looks at
    // the action; this way they work without one.
    switch (parsed->action) {
    case ostrelreg::Action::Help:
        std::cout << ostrelreg::usageText();
        return ostrelreg::exitOk;
    case ostrelreg::Action::Version:
        std::cout << "ostrel-reg " << ostrel::kSuiteVersion << '\n';
        return ostrelreg::exitOk;
    default:
        break;
    }
    const int code = ostrelreg::runCommand(*parsed, std::cout, std::cerr);
    // Flushing first brings out write errors still hidden by buffering, such as a full disk. A
    // failed stream then replaces whatever status the command returned with 2.
    std::cout.flush();
    return std::cout ? code : ostrelreg::exitDatabaseFailure;
}
