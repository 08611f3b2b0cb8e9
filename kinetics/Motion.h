#pragma once
// The adaptive time step and the motion step, in two integration modes:
// 0 inertial (velocities integrated), 1 overdamped (velocities held at 0).
#include <string>

#include "model/Agent.h"
#include "model/Boxes.h"

constexpr int inertialMode = 0;
constexpr int overdampedMode = 1;

// The longest step (at most 1.0) in which no moving cell travels more than
// 0.09 along any axis. In the inertial mode a non-number or negative step
// is a state the run cannot go on from: the pass stops there and returns a
// non-number, with "a=%e, v=%e" (the component that gave it) in `failure`
// when given. In the overdamped mode a non-number acceleration does not
// limit the step, and the step is always a number.
float getTimeStep(AgentList<Agent>* list, int dim, int mode, std::string* failure = nullptr);

// Moves every moving cell by dt, re-files it in the grid, and erases the
// cells that leave the grid ("ERASE!").
void updatePositions(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float dt, int mode);
