#pragma once
// Watching a 2-D scenario: the scenario runs on a worker thread while the
// 2-D view (gui/Window) draws the population live and writes its frames
// into the working directory.
#include <functional>

#include "model/Agent.h"
#include "model/Boxes.h"
#include "tools/common/ScenarioCommand.h"

struct DisplayProbe;   // app/DisplayCheck.h

// Creates the QApplication (and then closes `probe`, when given), opens the
// 2-D view on (list, boxes, time) as `view` says, starts `scenario` on a
// new thread and runs the event loop until the window is closed.
// The window stays open on the final state when the scenario ends, unless
// `view` closes it at the end or its stop request is set; closed while the
// scenario runs, it asks the scenario to stop and waits for it (without a
// way to ask, the process ends). Returns the event loop's exit code.
int runScenarioInWindow(int argc, char** argv, AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                        const PlaneView& view, std::function<void()> scenario, DisplayProbe* probe = nullptr);
