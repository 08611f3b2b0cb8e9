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

// What a view needs of its simulation besides the population: the switches
// its knock-out keys cycle and its text shows, and the model values it
// colours by.
struct ViewedModel {
    Knockouts* knockouts = nullptr;   // none: every switch shows as normal
    float wntmin = 0.0f;
    float wntmax = 0.0f;
    float pressureThreshold = 300.0f;
};

struct Snapshot {
    std::vector<CellView> cells;   // in slot order
    std::vector<double> state;     // the cells' state rows, stateCount per cell
    int stateCount = 0;
    std::vector<double> values;   // one value per box, empty without per-box values
    float time = 0.0f;
    // The model values a view colours by, and the switches as they were.
    float wntmin = 0.0f;
    float wntmax = 0.0f;
    float pressureThreshold = 0.0f;
    int8_t knockouts[knockoutSwitchCount] = {};
};

// Whether two copies draw the same picture: every field alike, floats bit
// for bit (so a NaN is like itself).
bool sameSnapshot(const Snapshot& a, const Snapshot& b);

// Copies the population (and, when present, its state rows and the grid's
// per-box values), the simulation time and what `model` gives. `boxes` and
// `time` may be null.
void takeSnapshot(AgentList<Agent>& list, const Boxes<Agent*>* boxes, const float* time, const ViewedModel& model,
                  Snapshot& out);
