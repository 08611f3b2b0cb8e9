#pragma once
// Building and scanning the grid's packed copy (Boxes::packed). The boxes
// of a window that share x and y are neighbours in the grid's flat order,
// so a window is nine runs of consecutive entries, visited in the same
// order as forEachInWindow, and a scan reads no cell record.
#include "model/Agent.h"
#include "model/Boxes.h"

// Entries the packed arrays hold beyond their last: a vector load of up to
// 16 floats that starts inside a run may read that far past it.
constexpr int packedPadding = 16;

// Fills boxes.packed with the boxes of the neighbour windows of the list's
// moving cells (every cell but substrate cells), in parallel; the copy is
// the same for any number of threads. Returns the number of moving cells.
int packWindowsOfMovingCells(const AgentList<Agent>& list, const Boxes<Agent*>& boxes);

// Calls visit(begin, end) for the nine runs of entries of the window of p,
// in window order. Every box of the window must have been packed.
template <class Visit>
void forEachRunInWindow(const Boxes<Agent*>& boxes, const float* p, Visit&& visit)
{
    const PackedBoxes& packed = boxes.packed;
    int x0, x1, y0, y1, z0, z1;
    boxes.windowOf(p, x0, x1, y0, y1, z0, z1);
    if (z0 > z1)
        return;
    for (int xb = x0; xb <= x1; xb++)
        for (int yb = y0; yb <= y1; yb++) {
            int begin = packed.begin[boxes.boxIndex(xb, yb, z0)];
            int end = packed.end[boxes.boxIndex(xb, yb, z1)];
            if (begin < end)
                visit(begin, end);
        }
}
