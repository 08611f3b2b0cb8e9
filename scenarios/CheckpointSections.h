#pragma once
// Sections that the 2-D scenarios' checkpoints share (io/CheckpointFile.h):
// the run's parameters as a parameter file, and the loop's clock and
// generator, each with the checks a decoder makes.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "io/CheckpointFile.h"
#include "io/ParameterFile.h"
#include "model/RandomEngine.h"

// "parameters": every parameter of the run as a parameter file.
template <class Parameters>
void putParametersSection(std::vector<CheckpointSection>& sections, Parameters parameters, const char* scenario)
{
    CheckpointWriter out;
    out.string(formatParameterFile(listParameters(parameters), std::string("The parameters of the ") + scenario +
                                                                   " run this checkpoint continues."));
    sections.push_back({"parameters", out.bytes});
}

// Reads the section into `parameters` (from the defaults) and checks them
// as a parameter file's are checked.
template <class Parameters>
bool getParametersSection(SectionCursor& cursor, Parameters& parameters, std::string& problem)
{
    if (!openSection(cursor, "parameters", problem))
        return false;
    std::string text = cursor.reader.string(), error, key, why;
    if (!closeSection(cursor, "parameters", problem))
        return false;
    parameters = Parameters();
    ParameterList list = listParameters(parameters);
    if (!readParameterText(text, "its parameters", list, error)) {
        problem = error;
        return false;
    }
    if (!checkParameters(parameters, key, why)) {
        problem = "its parameter '" + key + "': " + why;
        return false;
    }
    return true;
}

// The generator's state and the phases' processor times.
inline bool checkLoopCounters(uint32_t randomState, int64_t step, const int64_t* phases, int phaseCount,
                              float checkpointEvery, std::string& problem)
{
    if (randomState == 0 || randomState >= randomModulus)
        return refuseField(problem, "generator state", randomState);
    if (step < 0)
        return refuseField(problem, "step count", (double)step);
    for (int k = 0; k < phaseCount; k++)
        if (phases[k] < 0)
            return refuseField(problem, "processor time", (double)phases[k]);
    if (!(checkpointEvery == 0 || (checkpointEvery >= shortestCheckpointInterval && std::isfinite(checkpointEvery))))
        return refuseField(problem, "checkpoint interval", checkpointEvery);
    return true;
}
