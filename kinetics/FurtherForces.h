#pragma once
// Force terms beyond the contact and random forces: chemotaxis along the
// WNT gradient, a pressure-only contact pass, and friction with the medium.
// Like the other terms they skip substrate cells as movers and run between
// resetAcceleration and the motion step. Springs are in Spring.h.
#include "kinetics/Contact.h"
#include "model/Agent.h"
#include "model/Boxes.h"

// Chemotaxis coefficients: niche Delta cells climb the WNT gradient, the
// other Delta and differentiating types (2 to 6) descend it. The forced-on
// Eph switch doubles the coefficient, the knock-out removes the force.
constexpr float nicheChemotaxis = 10000.0f;
constexpr float otherChemotaxis = 5000.0f;

// Friction coefficient of the medium.
constexpr float mediumFriction = 0.0f;

// Adds the chemotactic force along the WNT gradient (its ends; its own switch
// plays no part) to the y component of every type 1 to 6 cell (only when
// the list has at least two dimensions). An altered EphrinB1/B2 switch hides
// the gradient from every cell.
void addChemotacticForces(AgentList<Agent>* list, const WntGradient& wnt, const Knockouts& knockouts);

// Rewrites every moving cell's `pressure` from its overlaps in its neighbour
// window, without forces: the contact pass's pressure without the factor 6
// under the cube root. Substrate cells keep theirs. `adhesion` is unused.
void updatePressure(AgentList<Agent>* list, Boxes<Agent*>* boxes, float** adhesion, const ElasticMaterials& elastic);

// Damps the first D velocity components of every moving cell by 1 - gamma*dt.
void addCellMediumFriction(AgentList<Agent>* list, int D, float dt);
