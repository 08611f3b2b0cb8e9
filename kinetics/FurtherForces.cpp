/*
 * Applies three separate per-cell updates that share only the agent list. Chemotaxis adds to
 * acceleration along y from a cell's type and the switches, not its position, because a linear
 * gradient has the same slope everywhere. The pressure pass sums overlaps with partners found
 * through the boxes, so the cells must already be filed there by their current positions. Friction
 * scales velocity directly instead of adding to acceleration.
 */
#include "kinetics/FurtherForces.h"

#include <cmath>

#include "kinetics/Contact.h"

void addChemotacticForces(AgentList<Agent>* list, const WntGradient& wnt, const Knockouts& knockouts)
{
    // The switches are read once, so a key press mid-pass cannot split it.
    const int8_t ephB2 = knockouts[EphB2Knockout];
    const int8_t ephB3 = knockouts[EphB3Knockout];
    const int8_t ephrin = knockouts[EphrinB12Knockout];
    if (list->dimensions < 2)
        return;
    // d(WNT)/dy of the linear WNT level; not felt without ephrin signalling.
    const float g = ephrin == unaltered ? 1.0f / (wnt.wntmax - wnt.wntmin) : 0.0f;
    // With wntmax - wntmin = 100, g is 0.01: an unaltered niche cell gains 100 and the other
    // responding types lose 50.
    for (int i = 0; i < list->count; i++) {
        Agent* cell = list->agents[i];
        float& ay = cell->acceleration[1];
        if (cell->type == NicheDeltaCell) {
            if (ephB3 == unaltered)
                ay = g * nicheChemotaxis + ay;
            else if (ephB3 == forcedOn)
                ay = g * (2.0f * nicheChemotaxis) + ay;
        } else if (cell->type >= DeltaCellA && cell->type <= DeltaProgenitor) {
            if (ephB2 == unaltered)
                ay = ay - g * otherChemotaxis;
            else if (ephB2 == forcedOn)
                ay = ay - g * (2.0f * otherChemotaxis);
        }
    }
}

namespace {

// The summed maximal Hertz pressures of one cell over its window, in window
// order; reads the partners only.
float overlapPressure(const Agent* cell, int dims, const Boxes<Agent*>* boxes, const ElasticMaterials& elastic)
{
    const float* x = cell->position;
    const float Ri = cell->radius;
    float pressure = 0.0f;
    boxes->forEachInWindow(x, [&](const Agent* partner) {
        // The cell is filed in its own window; at distance zero it would count as a full overlap
        // with itself.
        if (partner->index == cell->index)
            return;
        const float Rj = partner->radius;
        float squared = squaredDistance(x, partner->position, dims);
        if (!touching(Ri, Rj, squared))
            return;
        float Estar = effectiveModulus(elastic, cell->type, partner->type);
        float overlap = (Ri + Rj) - std::sqrt(squared);
        if (overlap <= 0.0f)
            return;
        float Rstar = effectiveRadius(Ri, Rj);
        float Frep = hertzRepulsion(Estar, Rstar, overlap);
        float q = ((Frep * Estar) * Estar) / Rstar / Rstar;
        // This is the cube root of Frep * Estar^2 / Rstar^2, over pi: q = 27 adds 3 / pi, about
        // 0.955.
        pressure = pressure + (float)(std::pow((double)q, 1.0 / 3.0) * (1.0 / M_PI));
    });
    return pressure;
}

}   // namespace

void updatePressure(AgentList<Agent>* list, Boxes<Agent*>* boxes, float**, const ElasticMaterials& elastic)
{
    int dims = vectorComponents(list->dimensions);
    for (int i = 0; i < list->count; i++) {
        Agent* cell = list->agents[i];
        // Skipped here as owners, substrate cells still press on others as partners.
        if (cell->type == SubstrateCell)
            continue;
        cell->pressure = overlapPressure(cell, dims, boxes, elastic);
    }
}

void addCellMediumFriction(AgentList<Agent>* list, int D, float dt)
{
    int dims = vectorComponents(D);
    // A coefficient of 0.5 with dt = 0.1 would give 0.95; at 0 the factor is 1 and velocities stay
    // as they are.
    const float factor = 1.0f - dt * mediumFriction;
    for (int i = 0; i < list->count; i++) {
        Agent* cell = list->agents[i];
        if (cell->type == SubstrateCell)
            continue;
        for (int k = 0; k < dims; k++)
            cell->velocity[k] = cell->velocity[k] * factor;
    }
}
