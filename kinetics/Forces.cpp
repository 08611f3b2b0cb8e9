#include "kinetics/Forces.h"

#include <cmath>
#include <cstdio>

#include "kinetics/Contact.h"
#include "kinetics/Random.h"

void resetAcceleration(AgentList<Agent>* list, int)
{
    for (int i = 0; i < list->count; i++) {
        float* a = list->agents[i]->acceleration;
        a[0] = 0.0f;
        a[1] = 0.0f;
        a[2] = 0.0f;
    }
}

void addBrownianMotion(AgentList<Agent>* list, int dim, const float* diffusion, float dt)
{
    int dims = vectorComponents(dim);
    for (int i = 0; i < list->count; i++) {
        Agent* cell = list->agents[i];
        if (cell->type == SubstrateCell)
            continue;
        // Drawn even for a zero coefficient, so the cells after it see the
        // same random sequence whatever the coefficients.
        float normal[3];
        normrnd(normal, dims, 0.0f, 1.0f);
        float d = diffusion[cell->type];
        float s = (float)std::sqrt((double)((d + d) / dt));
        // The -v is a friction of coefficient 1 (0 in the overdamped mode).
        for (int k = 0; k < dims; k++)
            cell->acceleration[k] = (normal[k] * s - cell->velocity[k]) + cell->acceleration[k];
    }
}

void addBrownianMotion(AgentList<Agent>* list, int, const float* lengths)
{
    for (int i = 0; i < list->count; i++) {
        Agent* cell = list->agents[i];
        if (cell->type == SubstrateCell)
            continue;
        randSphere3(cell->acceleration, lengths[cell->type]);
    }
}

namespace {

void reportNonNumberRepulsion(const Agent* cell, const Agent* partner, float Frep, float Estar, float Rstar,
                              float overlap)
{
    std::fprintf(stderr, "Frep=%e\n", Frep);
    std::fprintf(stderr, "Estar=%e\n", Estar);
    std::fprintf(stderr, "Rstar=%e (R(%i)=%e, R(%i)=%e)\n", Rstar, cell->index, cell->radius, partner->index,
                 partner->radius);
    std::fprintf(stderr, "overlapp=%e\n", overlap);
    std::fprintf(stderr, "getAdhesion(i, j)=%e\n", 0.0);
}

// The contact sums of one moving cell over its own neighbour window, in
// window order. It reads its partners and writes only itself, so cells can
// be treated in any order (or at once) with the same result.
void addContactForcesOn(Agent* cell, int dims, const Boxes<Agent*>* boxes, float* const* adhesion)
{
    const float* x = cell->position;
    const float Ri = cell->radius;
    float pressure = 0.0f;
    int contacts = 0;
    boxes->forEachInWindow(x, [&](const Agent* partner) {
        if (partner->index == cell->index)
            return;
        const float* y = partner->position;
        const float Rj = partner->radius;
        float squared = squaredDistance(x, y, dims);
        if (!touching(Ri, Rj, squared))
            return;
        float d = std::sqrt(squared);
        float Estar = effectiveModulus(cell->type, partner->type);
        float overlap = (Ri + Rj) - d;
        float F = 0.0f;
        // A non-number overlap goes on to be reported below.
        if (!(overlap <= 0.0f)) {
            float Rstar = effectiveRadius(Ri, Rj);
            float Frep = hertzRepulsion(Estar, Rstar, overlap);
            float A = (float)(-2.0 * M_PI * (double)Rstar * (double)adhesion[cell->type][partner->type]);
            if (std::isnan(Frep))
                reportNonNumberRepulsion(cell, partner, Frep, Estar, Rstar, overlap);
            // Maximal Hertz contact pressure of the repulsion alone.
            pressure = (float)((double)pressure + std::pow((double)(6.0f * Frep), 1.0 / 3.0) *
                                                      std::pow((double)(Estar / Rstar), 2.0 / 3.0) / M_PI);
            F = Frep + A;
        }
        // Identical centres give no direction to push along: no force.
        if (d != 0.0f) {
            // Positive F pushes the cell away from its partner.
            for (int k = 0; k < dims; k++)
                cell->acceleration[k] = ((y[k] - x[k]) * (-F)) / d + cell->acceleration[k];
        }
        if (partner->type == SubstrateCell)
            contacts++;
    });
    cell->contacts = contacts;
    cell->pressure = pressure;
}

}  // namespace

void addCellCellInteractionForces(AgentList<Agent>* list, int, Boxes<Agent*>* boxes, float** adhesion)
{
    int dims = vectorComponents(list->dimensions);
    for (int i = 0; i < list->count; i++) {
        Agent* cell = list->agents[i];
        if (cell->type == SubstrateCell) {
            cell->contacts = 0;
            cell->pressure = 0.0f;
            continue;
        }
        addContactForcesOn(cell, dims, boxes, adhesion);
    }
}
