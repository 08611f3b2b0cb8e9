#pragma once
// The touching neighbours a Notch count can see, found for a whole fate
// update at once. Touching depends only on centres and radii, which the
// update leaves alone; which of the neighbours are Delta cells is asked at
// each visit, so a later cell still sees the new types of earlier ones.
#include <cstdint>
#include <memory>

#include "model/Agent.h"
#include "model/Boxes.h"

// A cell can change its fate in an update.
inline bool mayChangeFate(int type) { return type == StemCell || type == Progenitor || type == DeltaProgenitor; }

// A neighbour can be or become a Delta cell in an update: every type but
// differentiated and substrate cells, which never change.
inline bool mayBeDeltaCell(int type) { return type != DifferentiatedCell && type != SubstrateCell; }

struct NotchNeighbours {
    static constexpr int capacity = 31;
    std::unique_ptr<int[]> slots;     // capacity per list slot, written for the cells that may change only
    std::unique_ptr<int8_t[]> size;   // neighbours found, or -1 when they did not fit
};

// For each cell that may change its fate, the list slots of the touching
// cells in its neighbour window that may be Delta cells (three dimensions;
// the distance test of countTouchingDeltaCells).
void findNotchNeighbours(const AgentList<Agent>& list, const Boxes<Agent*>& boxes, NotchNeighbours& found);

// How many of cell j's found neighbours are Delta cells now. Valid when
// found.size[j] >= 0.
int countDeltaNeighbours(const AgentList<Agent>& list, const NotchNeighbours& found, int j);
