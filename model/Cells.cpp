/*
 * Grows and empties a cell collection, keeping its parallel arrays and count in step.
 */
#include "model/Cells.h"

int appendCell(Cells& cells, float x, float y, float z, float radius, float hours, int8_t flag, int32_t state)
{
    cells.cellPositions.push_back({x, y, z});
    cells.cellRadii.push_back(radius);
    cells.cellHours.push_back(hours);
    cells.cellFlags.push_back(flag);
    cells.cellStates.push_back(state);
    // The old count is the new index: with 3 cells, returns 3 and leaves 4.
    return cells.cellCount++;
}

void clearCells(Cells& cells)
{
    cells.cellPositions.clear();
    cells.cellRadii.clear();
    cells.cellHours.clear();
    cells.cellFlags.clear();
    cells.cellStates.clear();
    cells.cellCount = 0;
}
