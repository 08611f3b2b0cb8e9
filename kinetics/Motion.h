#pragma once
// The adaptive time step and the motion step, in two integration modes:
// 0 inertial (velocities integrated), 1 overdamped (velocities held at 0).
#include "model/Agent.h"
#include "model/Boxes.h"

constexpr int inertialMode = 0;
constexpr int overdampedMode = 1;

// The longest step (at most 1.0) in which no moving cell travels more than
// 0.09 along any axis. In the inertial mode a non-number or negative step
// prints "a=%e, v=%e" and ends the program with status 0; in the overdamped
// mode a non-number acceleration does not limit the step.
float getTimeStep(AgentList<Agent>* list, int dim, int mode);

// Moves every moving cell by dt, re-files it in the grid, and erases the
// cells that leave the grid ("ERASE!").
void updatePositions(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float dt, int mode);
