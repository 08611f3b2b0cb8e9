#include "tools/common/ScenarioCommand.h"

#include <cstdio>

#include "kinetics/Threads.h"
#include "tools/common/OutputFolder.h"
#include "tools/common/RunParameters.h"

int commandLineError(const char* program, const char* usage, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n%s", program, message.c_str(), usage);
    return 2;
}

std::vector<OptionSpec> scenarioOptionSpecs()
{
    std::vector<OptionSpec> specs = {{"out", true}, {"hours", true},  {"threads", true},
                                     {"vtk", false}, {"help", false}, {"version", false}};
    for (const OptionSpec& spec : parameterOptionSpecs())
        specs.push_back(spec);
    return specs;
}

int readScenarioCommandLine(int argc, char** argv, const ScenarioProgram& program, const char* usage,
                            const std::vector<OptionSpec>& specs, CommandLine& line)
{
    std::string error;
    if (!parseCommandLine(argc, argv, 2, specs, line, error))
        return commandLineError(program.name, usage, error);
    if (line.has("help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (line.has("version")) {
        std::printf("%s %s\n", program.name, TISSUE_VERSION);
        return 0;
    }
    if (!line.positional.empty())
        return commandLineError(program.name, usage, "unexpected argument '" + line.positional.front() + "'");
    return -1;
}

int readScenarioOptions(const CommandLine& line, const ScenarioProgram& program, const char* usage, double endTime,
                        double longestHours, ScenarioOptions& options)
{
    std::string error;
    options.hours = endTime;
    if (!numberOption(line, "hours", 0.0, longestHours, options.hours, error) ||
        !integerOption(line, "threads", 1, 1024, options.threads, error))
        return commandLineError(program.name, usage, error);
    options.out = line.has("out") ? line.value("out") : "";
    options.vtk = line.has("vtk");
    return -1;
}

bool enterRunFolder(const ScenarioProgram& program, const ScenarioOptions& options, FolderLock& lock)
{
    std::string error;
    if (enterOutputDirectory(options.out, lock, error))
        return true;
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    return false;
}

void useWorkerThreads(const ScenarioOptions& options)
{
    if (options.threads > 0)
        setWorkerThreads((int)options.threads);
}
