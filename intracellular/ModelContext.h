#pragma once
// What an ODE right-hand side of a scenario needs to see: the population and
// the grid, passed as the integrator's opaque `params`, and the constants of
// the medium when the model has one.
#include "model/Agent.h"
#include "model/Boxes.h"

struct Caspase8Rates;          // intracellular/Caspase8Model.h
struct DeltaNotchParameters;   // intracellular/DeltaNotchModel.h
struct MediumParameters;       // intracellular/Caspase8Model.h
struct MediumWeights;          // intracellular/Caspase8Model.h

struct ModelContext {
    AgentList<Agent>* list;
    Boxes<Agent*>* boxes;
    const MediumParameters* medium = nullptr;
    const MediumWeights* weights = nullptr;             // while no cell moves, or null
    const Caspase8Rates* caspase8 = nullptr;            // the caspase-8 network's rates; null: the defaults
    const DeltaNotchParameters* deltaNotch = nullptr;   // the Delta-Notch model's constants; null: the defaults
};
