#pragma once
// The --vtk option of the scenario commands: a VTK time series of the
// population in the folder "vtk" of the output folder.
#include "model/Agent.h"
#include "scenarios/StepHooks.h"
#include "scenarios/VtkFrameHooks.h"

constexpr const char* vtkFolder = "vtk";

// Sets `series` up in "vtk" under the working directory, a frame every
// `period` hours (frame_interval), a link or a file there refused, and adds
// its calls to `hooks`, which begin it, the folder made if missing, once the
// run has started; the frames' WNT levels come from `model`. False, after a
// one-line message on standard error ("<program>: ..."), when the folder
// cannot be used.
bool startVtkOutput(VtkSeries& series, StepHooks& hooks, const AgentList<Agent>* list, const ViewedModel& model,
                    double period, const char* program);
