#pragma once
// Growth and division. Every cell whose type has a positive cycle time grows
// by (divisionRadius - initialRadius) * dt / cycleTime while its pressure is
// below AgentList::pressureThreshold (scaled by the WNT level when
// wntGrowth is set); a cell at or above divisionRadius divides, even when
// the gate kept it from growing. Slots are visited in order and daughters
// appended in a pass are grown in the same pass. A daughter whose box lies
// outside the grid is discarded.
#include <string>

#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/RandomEngine.h"

// The daughter goes along the substrate: along the principal axis of the
// touching substrate cells, sideways of a single one, or by a small random
// step without any; with contacts, both cells move 40 % toward them. The
// mother is reset to initialRadius even when her daughter is discarded.
// A 2-D cell sitting on the centre of its only contact has no direction to
// divide in, a state the run cannot go on from: the pass stops at that cell
// and returns false, with "Normal Vector %i is singular" (its slot) in
// `failure` when given.
bool performCellDivisionAlongSubstrate(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float dt,
                                       float initialRadius, float divisionRadius, const float* cycleTime,
                                       bool wntGrowth, RandomEngine& random, std::string* failure = nullptr);

// The daughter goes a small random step around the mother and inherits her
// intracellular state row. When the daughter falls outside the grid, or the
// state array has no row left for it, the mother keeps her radius and tries
// again in the next call.
void performCellDivision(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float dt, float initialRadius,
                         float divisionRadius, const float* cycleTime, bool wntGrowth, RandomEngine& random);
