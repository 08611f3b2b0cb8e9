#pragma once
// The command line of a 2-D scenario command (monolayer, cylinder): the
// options every scenario takes, --window where no view presents the run,
// the parameter options, and --hours up to the scenario's end or a later
// end_time that a file or --set gives.
#include <algorithm>
#include <string>
#include <vector>

#include "tools/common/CommandLine.h"
#include "tools/common/RunParameters.h"
#include "tools/common/ScenarioCommand.h"

// Reads argv[2..] into `line`, `parameters` and `options`. Returns -1 to go
// on; otherwise the exit status, after --help, --version or --print-params
// (0) or a bad line (2).
template <class Parameters>
int readPlaneCommandLine(int argc, char** argv, const ScenarioProgram& program, const std::string& usage,
                         const char* scenario, CommandLine& line, Parameters& parameters, ScenarioOptions& options)
{
    std::vector<OptionSpec> specs = scenarioOptionSpecs();
    if (!program.present)
        specs.push_back({"window", false});
    int status = readScenarioCommandLine(argc, argv, program, usage.c_str(), specs, line);
    if (status >= 0)
        return status;
    status = readParameterOptions(line, program.name, usage.c_str(), scenario, parameters);
    if (status >= 0)
        return status;
    return readScenarioOptions(line, program, usage.c_str(), parameters.endTime,
                               std::max(parameters.endTime, Parameters().endTime), options);
}
