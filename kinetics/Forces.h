#pragma once
// The force terms of every step: they accumulate into the cells'
// `acceleration` (unit mass). Substrate cells are never accelerated.
#include "kinetics/Contact.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/RandomEngine.h"

// Zeroes every cell's acceleration, substrate cells included.
void resetAcceleration(AgentList<Agent>* list, int dim);

// Random force sqrt(2d/dt)*N(0,1) minus a friction -v, per component k < dim,
// with d the diffusion coefficient of the cell's type; the normal values are
// drawn from `random`, cell after cell in slot order.
void addBrownianMotion(AgentList<Agent>* list, int dim, const float* diffusion, float dt, RandomEngine& random);

// Replaces each moving cell's acceleration by a random vector of its type's
// length.
void addBrownianMotion(AgentList<Agent>* list, int dim, const float* lengths, RandomEngine& random);

// Hertz repulsion minus adhesion between touching cells; also rewrites every
// cell's `pressure` and `contacts`. `adhesion` is an 8 x 8 matrix of rows
// indexed by cell type; `elastic` the materials of cells and substrate.
// Uses the list's `dimensions`, not `dim`. Two cells at one centre press on
// each other but exert no force (no direction).
void addCellCellInteractionForces(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float** adhesion,
                                  const ElasticMaterials& elastic);

// The same pass one cell at a time, without vectors: the reference the
// vector lanes are tested against, with the same floats.
void addCellCellInteractionForcesOneByOne(AgentList<Agent>* list, Boxes<Agent*>* boxes, float** adhesion,
                                          const ElasticMaterials& elastic);
