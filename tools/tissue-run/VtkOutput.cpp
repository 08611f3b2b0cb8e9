/*
 * Starts the VTK series first and adds its frame hooks only on success; a failure prints the
 * reason and returns false.
 */
#include "tools/tissue-run/VtkOutput.h"

#include <cstdio>
#include <string>

bool startVtkOutput(VtkSeries& series, StepHooks& hooks, const AgentList<Agent>* list, const ViewedModel& model)
{
    std::string error;
    if (!startVtkSeries(series, vtkFolder, error)) {
        std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
        return false;
    }
    series.model = model;
    addVtkFrameHooks(hooks, series, list);
    return true;
}
