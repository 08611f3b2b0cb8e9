#pragma once
// The cells and the grid of a checkpoint: two sections that every scenario
// saves the same way (io/CheckpointFile.h).
//
//   cells   i32 dimensions, i32 list increment, u32 cell count, then per cell in
//           slot order: f32 radius, i8 type, f32 position[3], f32 velocity[3],
//           f32 acceleration[3], f32 pressure, i32 substrate contacts
//   grid    i32 X, Y, Z, f32 box length, u32 count of non-empty boxes, then per
//           box in ascending index order: u32 box index, u32 entry count, u32
//           cell slot per entry in the box's order
#include <cstdint>
#include <string>
#include <vector>

#include "io/CheckpointFile.h"
#include "model/Agent.h"
#include "model/Boxes.h"

struct CheckpointBox {
    uint32_t box = 0;                  // flat index, Boxes::boxIndex
    std::vector<uint32_t> cellSlots;   // the cells filed in it, in the box's order
};

// The population of a run at a checkpoint, with the order of every box's
// entries (the contact pass visits them in that order).
struct SavedPopulation {
    int32_t dimensions = 3, increment = 10;
    std::vector<Agent> cells;   // in slot order
    int32_t gridX = 0, gridY = 0, gridZ = 0;
    float boxLength = 0;
    std::vector<CheckpointBox> boxes;   // the non-empty ones, ascending
};

void capturePopulation(const AgentList<Agent>* list, const Boxes<Agent*>* boxes, SavedPopulation& saved);

void putCells(CheckpointWriter& out, const SavedPopulation& saved);
void putGrid(CheckpointWriter& out, const SavedPopulation& saved);

// False with `problem` at the first thing that does not hold: a count the
// section cannot hold, an unknown cell type, a grid of more than `mostBoxes`
// boxes, a cell filed twice, in a box it does not lie in, or not at all.
bool getCells(CheckpointReader& in, SavedPopulation& saved, std::string& problem);
bool getGrid(CheckpointReader& in, SavedPopulation& saved, double mostBoxes, std::string& problem);

// The cells' numbers against what a run can make: finite, a radius above 0
// and at most `largestRadius`, no negative contact count, `dimensions`
// dimensions and a list increment a list may have.
bool checkSavedCells(const SavedPopulation& saved, int dimensions, float largestRadius, std::string& problem);

// Whether the population was saved on a grid like `boxes` (size and edge).
bool populationFitsGrid(const SavedPopulation& saved, const Boxes<Agent*>& boxes, std::string& error);

// Puts the saved cells into the empty `list` and `boxes` (which fit them):
// each in its slot and in its box's order.
void restorePopulation(const SavedPopulation& saved, AgentList<Agent>* list, Boxes<Agent*>* boxes);
