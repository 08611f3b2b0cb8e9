#pragma once
// What an ODE right-hand side of a scenario needs to see: the population and
// the grid, passed as the integrator's opaque `params`.
#include "model/Agent.h"
#include "model/Boxes.h"

struct ModelContext {
    AgentList<Agent>* list;
    Boxes<Agent*>* boxes;
};
