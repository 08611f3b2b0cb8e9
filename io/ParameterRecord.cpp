/*
 * Builds the heading for a scenario's parameter file and writes a run's whole parameter list under
 * it, leaving the replacement of the old file and the wording of errors to replaceFile.
 */
#include "io/ParameterRecord.h"

#include "io/ResultFile.h"

std::string parameterFileHeading(const std::string& scenario)
{
    // The line breaks are bare because formatParameterFile makes the comment lines.
    return "The parameters of the " + scenario + " (tissue-run " + scenario +
           " --print-params). A file for --params may set\n"
           "any of them; the others keep these defaults. Lengths are in the grid's unit, times in hours.";
}

bool writeRunParameters(const ParameterList& list, const std::string& scenario, const std::string& folder,
                        std::string& error)
{
    return replaceFile(resultPath(folder, runParametersFileName),
                       formatParameterFile(list, parameterFileHeading(scenario)), error);
}
