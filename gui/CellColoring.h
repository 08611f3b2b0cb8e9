#pragma once
// The colour of one cell in each display mode of the 3-D view, and which
// cells the cut-away hides. Works on a Snapshot, never on the live list.
#include <cstddef>
#include <cstdint>

#include "gui/Color.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/Snapshot.h"

// The model values that colouring reads, copied once per frame.
struct ColoringParameters {
    int8_t wntKnockout = 0;
    float wntmin = 0.0f;
    float wntmax = 0.0f;
    float pressureThreshold = 300.0f;
};

// The values and the WNT switch as the snapshot copied them.
ColoringParameters readColoringParameters(const Snapshot& snapshot);

// z below which the near half of the domain is cut away: 0.5 * Z*boxLength.
double cutAwayBound(const Boxes<Agent*>& boxes);

// In the near half only free cells (no contacts) other than substrate cells
// are shown, so the inside of the crypt stays visible.
bool isCutAway(const CellView& cell, double bound);
// The same for a cell at `depth` along the view (a turned camera's).
bool isCutAwayAt(const CellView& cell, double depth, double bound);

// Colour of cell i of the snapshot in a cell mode (0 to 4). Values that are
// absent (no state row, a component outside the row) and components that
// are not a number colour black.
RgbColor cellColor(const Snapshot& snapshot, size_t i, int mode, int32_t component,
                   const ColoringParameters& parameters);
