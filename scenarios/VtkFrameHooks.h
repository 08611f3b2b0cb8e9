#pragma once
// A VTK series (io/VtkSeries.h) written from a scenario's step hooks.
#include "io/VtkSeries.h"
#include "model/Agent.h"
#include "scenarios/StepHooks.h"

// Adds the series to a scenario's hooks, after any calls they already make:
// the series begun (beginVtkSeries) at the start of the run's first step,
// the frame of the set-up at the start of step 0 and the due frame at the
// end of every step. A failure is reported once on standard error
// ("vtk: ..."); the caller checks series.failed after the run.
void addVtkFrameHooks(StepHooks& hooks, VtkSeries& series, const AgentList<Agent>* list);
