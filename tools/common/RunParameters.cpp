/*
 * Applies the parameter options of a command line to a parameter list in a fixed order, the file
 * first and then each assignment, so an assignment overrides the file. Errors come back as text,
 * except where the set is written to the working directory, which prints them itself.
 */
#include "tools/common/RunParameters.h"

std::vector<OptionSpec> parameterOptionSpecs() { return {{"params", true}, {"set", true}, {"print-params", false}}; }

const char* const parameterOptionsUsage =
    "  --params FILE      set parameters from a TOML file (--print-params lists them all)\n"
    "  --set KEY=VALUE    set one parameter, after the file (may be given more than once)\n"
    "  --print-params     write every parameter with its value as a TOML file, and stop\n";

bool applyParameterOptions(const CommandLine& line, ParameterList& list, std::string& error)
{
    if (line.has("params") && !readParameterFile(line.value("params"), list, error))
        return false;
    // The first assignment that fails ends the loop, and nothing here undoes the changes made
    // before it.
    for (const std::string& assignment : line.all("set"))
        if (!assignParameter(assignment, list, error)) {
            error = "option '--set': " + error;
            return false;
        }
    return true;
}

bool writeRunParametersHere(const char* program, const ParameterList& list, const std::string& scenario)
{
    std::string error;
    if (writeRunParameters(list, scenario, "", error))
        return true;
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return false;
}
