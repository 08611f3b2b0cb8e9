#pragma once
// The parameter options of every scenario command:
//   --params FILE     a TOML file that sets any of the scenario's parameters
//   --set KEY=VALUE   one parameter, after the file (may be given more than once)
//   --print-params    write the complete set (defaults, then the file, then
//                     --set) as a TOML file on standard output, and stop
// and "params.toml", the complete set a run used (io/ParameterRecord.h).
#include <cstdio>
#include <string>
#include <vector>

#include "io/ParameterFile.h"
#include "io/ParameterRecord.h"
#include "tools/common/CommandLine.h"

// The specs of the three options, and their lines of a usage text.
std::vector<OptionSpec> parameterOptionSpecs();
extern const char* const parameterOptionsUsage;

// --params and then each --set of `line`, into `list`. False with a one-line
// `error` (the file, line and column, or the assignment, and the key).
bool applyParameterOptions(const CommandLine& line, ParameterList& list, std::string& error);

// The same into the working directory; on failure "<program>: <error>" on
// standard error.
bool writeRunParametersHere(const char* program, const ParameterList& list, const std::string& scenario);

// The options read into `parameters` and checked. Returns -1 to go on; 0
// after --print-params wrote the set; 2 after "<program>: <error>" and the
// line pointing to the usage on standard error.
template <class Parameters>
int readParameterOptions(const CommandLine& line, const char* program, const char* usage, const std::string& scenario,
                         Parameters& parameters)
{
    ParameterList list = listParameters(parameters);
    std::string error, key, problem;
    if (!applyParameterOptions(line, list, error)) {
        std::fprintf(stderr, "%s: %s\n%s\n", program, error.c_str(), formatHelpHint(usage).c_str());
        return 2;
    }
    if (!checkParameters(parameters, key, problem)) {
        std::string source = line.has("params") ? line.value("params") : "the parameters";
        std::fprintf(stderr, "%s: %s: key '%s': %s\n%s\n", program, source.c_str(), key.c_str(), problem.c_str(),
                     formatHelpHint(usage).c_str());
        return 2;
    }
    if (line.has("print-params")) {
        std::fputs(formatParameterFile(list, parameterFileHeading(scenario)).c_str(), stdout);
        return 0;
    }
    return -1;
}
