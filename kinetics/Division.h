#pragma once
// Growth and division. Every cell whose type has a positive cycle time grows
// by (divisionRadius - initialRadius) * dt / cycleTime while its pressure is
// below the rule's pressure threshold (scaled by the WNT level when the rule
// has a gradient for it); a cell at or above divisionRadius divides, even
// when the gate kept it from growing. Slots are visited in order and daughters
// appended in a pass are grown in the same pass, but divide in a later one
// at the earliest. A daughter whose box lies outside the grid is discarded.
#include <string>

#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/RandomEngine.h"

// How the cells grow before they divide.
struct GrowthRule {
    float initialRadius = 5.0f;               // both halves of a division
    float divisionRadius = 7.0f;              // a cell this large divides
    const float* cycleTime = nullptr;         // per type, hours; 0: the type neither grows nor divides
    float pressureThreshold = 0;              // a cell at this pressure or above does not grow
    const WntGradient* wntGrowth = nullptr;   // growth scaled by the WNT level when given
};

// The daughter goes along the substrate: along the principal axis of the
// touching substrate cells, sideways of a single one, or by a small random
// step without any; with contacts, both cells move 40 % toward them. The
// mother is reset to the initial radius even when her daughter is discarded.
// A 2-D cell sitting on the centre of its only contact has no direction to
// divide in, a state the run cannot go on from: the pass stops at that cell
// and returns false, with "Normal Vector %i is singular" (its slot) in
// `failure` when given.
bool performCellDivisionAlongSubstrate(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float dt,
                                       const GrowthRule& rule, RandomEngine& random, std::string* failure = nullptr);

// The daughter goes a small random step around the mother and inherits her
// intracellular state row. When the daughter falls outside the grid, or the
// state array has no row left for it, the mother keeps her radius and tries
// again in the next call.
void performCellDivision(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float dt, const GrowthRule& rule,
                         RandomEngine& random);
