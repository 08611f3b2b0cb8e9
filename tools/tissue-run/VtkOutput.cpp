#include "tools/tissue-run/VtkOutput.h"

#include <cstdio>
#include <string>

bool startVtkOutput(VtkSeries& series, StepHooks& hooks, const AgentList<Agent>* list)
{
    std::string error;
    if (!startVtkSeries(series, vtkFolder, error)) {
        std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
        return false;
    }
    addVtkFrameHooks(hooks, series, list);
    return true;
}
