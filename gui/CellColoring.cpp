/*
 * Gives a snapshot's cells their colours and decides which ones the cut-away hides. Types have
 * fixed colours, while the WNT, state and pressure values go through the shared palette and then
 * lose any NaN channel. The model limits travel in ColoringParameters, which is filled from the
 * snapshot and passed to cellColor with the cell's index.
 */
#include "gui/CellColoring.h"

#include <cmath>

#include "gui/DisplayMode.h"

ColoringParameters readColoringParameters(const Snapshot& snapshot)
{
    ColoringParameters parameters;
    parameters.wntKnockout = snapshot.knockouts[WNTKnockout];
    parameters.wntmin = snapshot.wntmin;
    parameters.wntmax = snapshot.wntmax;
    parameters.pressureThreshold = snapshot.pressureThreshold;
    return parameters;
}

double cutAwayBound(const Boxes<Agent*>& boxes) { return 0.5 * (float)(boxes.Z * boxes.boxLength); }

bool isCutAway(const CellView& cell, double bound) { return isCutAwayAt(cell, cell.position[2], bound); }

bool isCutAwayAt(const CellView& cell, double depth, double bound)
{
    // A cell exactly at the bound stays visible: 10 boxes of length 14 put the bound at 70, and
    // depth 70 is not cut.
    if (depth >= bound)
        return false;
    return cell.type == SubstrateCell || cell.contacts != 0;
}

static const RgbColor black = {0.0f, 0.0f, 0.0f};

// OpenGL is given no NaN: a level of 0/0 (an unset WNT gradient, a
// pressure threshold of 0) or a NaN state value draws that channel as 0.
static RgbColor withoutNaN(RgbColor c)
{
    if (std::isnan(c.red))
        c.red = 0.0f;
    if (std::isnan(c.green))
        c.green = 0.0f;
    if (std::isnan(c.blue))
        c.blue = 0.0f;
    return c;
}

static RgbColor wntColor(const CellView& cell, const ColoringParameters& p)
{
    // Either switch setting fixes the level for the whole tissue; otherwise position decides. With
    // limits 10 and 50, a cell at 30 gets 0.5.
    float w;
    if (p.wntKnockout == knockedOut)
        w = 0.0f;
    else if (p.wntKnockout == forcedOn)
        w = 1.0f;
    else
        w = (cell.position[1] - p.wntmin) / (p.wntmax - p.wntmin);
    return viewPalette(w);
}

static RgbColor pressureColor(const CellView& cell, const ColoringParameters& p)
{
    // The sign is dropped, so -150 against 300 gives 0.5. Zero over zero stays NaN through both
    // tests below and is cleared in cellColor.
    double relative = std::fabs((double)cell.pressure) / (double)p.pressureThreshold;
    if (relative < 0)
        relative = 0;
    if (relative > 1)
        relative = 1;
    return viewPalette(relative);
}

RgbColor cellColor(const Snapshot& snapshot, size_t i, int mode, int32_t component,
                   const ColoringParameters& parameters)
{
    // The index must be valid for the cells; only the state lookups below test their range.
    const CellView& cell = snapshot.cells[i];
    switch (mode) {
    case CellTypesMode:
        return cellTypeColor(cell.type);
    case WntMode:
        return withoutNaN(wntColor(cell, parameters));
    case DeltaMode: {
        // The Delta level sits at 2*i whatever the row length is.
        size_t at = 2 * i;
        if (at >= snapshot.state.size())
            return black;
        return withoutNaN(viewPalette(snapshot.state[at]));
    }
    case NotchMode: {
        if (cell.type == SubstrateCell)
            return {0.0f, 0.0f, 0.8f};
        if (component < 0 || component >= snapshot.stateCount)
            return black;
        // Rows lie end to end: cell 3, component 2 with 18 values per row reads index 56.
        size_t at = i * (size_t)snapshot.stateCount + (size_t)component;
        if (at >= snapshot.state.size())
            return black;
        return withoutNaN(viewPalette(snapshot.state[at]));
    }
    case PressureMode:
        return withoutNaN(pressureColor(cell, parameters));
    default:
        return black;
    }
}
