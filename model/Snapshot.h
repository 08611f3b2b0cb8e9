#pragma once
// A copy of what the views draw, taken under the population's mutex so that
// drawing never reads storage the simulation frees or reallocates.
#include <cstdint>
#include <vector>

#include "model/Agent.h"
#include "model/Boxes.h"

struct CellView {
    float position[3];
    float radius;
    float pressure;
    int contacts;
    int8_t type;
};

struct Snapshot {
    std::vector<CellView> cells;   // in slot order
    std::vector<double> state;     // the cells' state rows, stateCount per cell
    int stateCount = 0;
    std::vector<double> values;    // one value per box, empty without per-box values
    float time = 0.0f;
    // The model statics a view colours by, which a scenario sets during its
    // set-up.
    float wntmin = 0.0f;
    float wntmax = 0.0f;
    float pressureThreshold = 0.0f;
};

// Whether two copies draw the same picture: every field alike, floats bit
// for bit (so a NaN is like itself).
bool sameSnapshot(const Snapshot& a, const Snapshot& b);

// Copies the population (and, when present, its state rows and the grid's
// per-box values) and the simulation time. `boxes` and `time` may be null.
void takeSnapshot(AgentList<Agent>& list, const Boxes<Agent*>* boxes, const float* time, Snapshot& out);
