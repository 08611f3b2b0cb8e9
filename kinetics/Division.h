#pragma once
// Growth and division. Every cell whose type has a positive cycle time grows
// under the pressure gate; a cell at or above divisionRadius divides.
#include "model/Agent.h"
#include "model/Boxes.h"

// The daughter goes along the substrate: along the principal axis of the
// touching substrate cells, sideways of a single one, or by a small random
// step without any; with contacts, both cells move 40 % toward them.
void performCellDivisionAlongSubstrate(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float dt,
                                       float initialRadius, float divisionRadius, const float* cycleTime,
                                       bool wntGrowth);

// The daughter goes a small random step around the mother and inherits her
// intracellular state row.
void performCellDivision(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float dt, float initialRadius,
                         float divisionRadius, const float* cycleTime, bool wntGrowth);
