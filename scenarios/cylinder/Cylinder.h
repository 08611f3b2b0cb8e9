#pragma once
// The cylinder scenario: in the x-y plane, cells grow up from a floor of
// substrate cells into channels between six vertical substrate walls, the
// channels 200, 100, 50, 25 and 12.5 wide. Every 10 hours the height profile
// of the tissue along the floor goes to "height.dat" in the working
// directory: one block per output, lines "time bin height pressure sumX
// sumY" for every 7-wide bin along x that an ordinary cell covered since the
// last block, blocks separated by two empty lines.
#include "model/Agent.h"
#include "model/Boxes.h"
#include "scenarios/StepHooks.h"

// Builds the walls, the floor and the first cells into `list` and `boxes`
// (appended to what they hold), then runs until the simulated time reaches
// `endTime` hours or a cell leaves the plane z = 0. The grid must hold the
// walls: x up to 393.75 and y up to 1000. Holds list->mutex for the set-up
// and for every step and publishes the time after every step. Returns
// false, with a message on standard error, when "height.dat" cannot be
// written. `hooks` are called at the start and at the end of every step,
// under the mutex.
bool simCylinder(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, float endTime = 1500.0f,
                 const StepHooks& hooks = StepHooks());
