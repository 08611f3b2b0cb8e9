/*
 * Opens the folder first, so that a refusal leaves the hooks as they were, and adds the frame
 * calls only once model and period are set.
 */
#include "tools/common/VtkOutput.h"

#include <cstdio>
#include <string>

bool startVtkOutput(VtkSeries& series, StepHooks& hooks, const AgentList<Agent>* list, const ViewedModel& model,
                    double period, const char* program)
{
    std::string error;
    if (!openVtkSeries(series, vtkFolder, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return false;
    }
    series.model = model;
    series.period = period;
    addVtkFrameHooks(hooks, series, list);
    return true;
}
