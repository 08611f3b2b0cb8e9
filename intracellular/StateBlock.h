#pragma once
// The one array that holds a scenario's ODE state: the box field first, one
// value per box, then the cells' rows, rowLength values per slot. The grid's
// `values` point at its start, the list's `state` at entry X*Y*Z; both are
// re-pointed whenever the array grows.
#include <cstddef>
#include <vector>

#include "model/Agent.h"
#include "model/Boxes.h"

struct StateBlock {
    std::vector<double> values;
};

// Makes the block `length` zeros long, but never shorter than the box field
// plus `rows` rows, and attaches it.
void makeStateBlock(StateBlock& block, AgentList<Agent>* list, Boxes<Agent*>* boxes, int rowLength, size_t length,
                    int rows);

// Points the grid's `values` (valuesPerBox 1) and the list's `state`
// (stateCount rowLength) into the block and sets `stateRows` to the rows it
// holds after the box field.
void attachStateBlock(StateBlock& block, AgentList<Agent>* list, Boxes<Agent*>* boxes, int rowLength);

// Grows the block, keeping its layout and contents, until it holds at least
// `rows` rows (at least doubling the rows it had, so growth is rare); new
// rows are 0. Returns whether it grew. The list's stateCount is the row
// length.
bool reserveStateRows(StateBlock& block, AgentList<Agent>* list, Boxes<Agent*>* boxes, int rows);

// Takes the block away from the list and the grid (null pointers, no rows)
// and frees it.
void releaseStateBlock(StateBlock& block, AgentList<Agent>* list, Boxes<Agent*>* boxes);
