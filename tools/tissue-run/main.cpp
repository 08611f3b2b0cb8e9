// tissue-run: runs a scenario headless, for scripts and clusters.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "io/ProgramGuard.h"
#include "tools/common/ScenarioCommand.h"
#include "tools/tissue-run/Commands.h"

// Printed in full for --help and after the complaint when no command is given, and handed to
// commandLineError for an unknown one. The command names here are typed separately from the table
// commands[], so a new command needs an entry in both.
static const char* usage =
    "usage: tissue-run COMMAND [options]\n"
    "commands:\n"
    "  crypt       the intestinal crypt, 300 hours (tissue-run crypt --help)\n"
    "  monolayer   the caspase-8 monolayer, 1500 hours (tissue-run monolayer --help)\n"
    "  cylinder    cells growing into channels, 1500 hours (tissue-run cylinder --help)\n"
    "  plot        a crypt profile file as a PNG chart (tissue-run plot --help)\n"
    "options:\n"
    "  --help      show this text\n"
    "  --version   show the program version\n";

// Headless: the 2-D scenarios are shown by tissue-gui.
static const ScenarioProgram tissueRun = {"tissue-run", nullptr};

struct Command {
    // A std::function, so that one table can hold plain functions as well as the lambdas that add
    // tissueRun as a third argument.
    const char* name;
    std::function<int(int, char**)> run;
};

static const Command commands[] = {
    {"crypt", runCryptCommand},
    {"monolayer", [](int argc, char** argv) { return runMonolayerCommand(argc, argv, tissueRun); }},
    {"cylinder", [](int argc, char** argv) { return runCylinderCommand(argc, argv, tissueRun); }},
    {"plot", runPlotCommand},
};

// Puts this program's name in front for callers such as runCryptReplicates, which pass only their
// usage text and the message.
int commandLineError(const char* commandUsage, const std::string& message)
{
    return commandLineError(tissueRun.name, commandUsage, message);
}

// Picks the command by an exact match of argv[1] and hands argc and argv on unshifted, so a
// command's own options start at argv[2]; runCryptReplicates records its arguments from there.
static int runTissue(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "tissue-run: no command given\n%s", usage);
        return 2;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h") {
        writeStandardOutput(usage);
        return 0;
    }
    if (name == "--version") {
        std::printf("tissue-run %s\n", TISSUE_VERSION);
        return 0;
    }
    for (const Command& command : commands)
        if (name == command.name)
            return command.run(argc, argv);
    return commandLineError(usage, "unknown command '" + name + "'");
}

int main(int argc, char** argv)
{
    return runGuarded("tissue-run", [&] { return runTissue(argc, argv); });
}
