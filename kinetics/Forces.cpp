#include "kinetics/Forces.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <algorithm>

#include "kinetics/Contact.h"
#include "kinetics/NearEntries.h"
#include "kinetics/PolarStream.h"
#include "kinetics/PackedGrid.h"
#include "kinetics/Random.h"
#include "kinetics/Threads.h"

void resetAcceleration(AgentList<Agent>* list, int)
{
    Agent* const* agents = list->agents;
    const int slots = list->movingSlotCount();
#pragma omp parallel for schedule(static) if (slots >= parallelMinimumSlots)
    for (int k = 0; k < slots; k++) {
        float* a = agents[list->movingSlot(k)]->acceleration;
        a[0] = 0.0f;
        a[1] = 0.0f;
        a[2] = 0.0f;
    }
}

namespace {

// The random force of one moving cell from the next normal values of
// `random`: sqrt(2d/dt) N(0,1) - v per component.
inline void addBrownianForceOn(Agent* cell, int dims, const float* diffusion, float dt, RandomEngine& random)
{
    // Drawn even for a zero coefficient, so the cells after it see the
    // same random sequence whatever the coefficients.
    float normal[3];
    normrnd(normal, dims, 0.0f, 1.0f, random);
    float d = diffusion[cell->type];
    float s = (float)std::sqrt((double)((d + d) / dt));
    // The -v is a friction of coefficient 1 (0 in the overdamped mode).
    for (int k = 0; k < dims; k++)
        cell->acceleration[k] = (normal[k] * s - cell->velocity[k]) + cell->acceleration[k];
}

// Moving cells per block of the parallel random force.
constexpr int brownianBlockSlots = 2048;

// The same draws in parallel: each block of slots starts at the accepted
// pair of the stream that the serial order would give its first cell (the
// cells before it take ceil(dims/2) pairs each), found through an index of
// the stream.
void addBrownianMotionInBlocks(AgentList<Agent>* list, int dims, const float* diffusion, float dt,
                               RandomEngine& random)
{
    Agent* const* agents = list->agents;
    const int slots = list->movingSlotCount();
    const int blocks = (slots + brownianBlockSlots - 1) / brownianBlockSlots;
    std::vector<uint64_t> movingBefore((size_t)blocks + 1, 0);
#pragma omp parallel for schedule(static)
    for (int b = 0; b < blocks; b++) {
        uint64_t moving = 0;
        for (int k = b * brownianBlockSlots, end = std::min(slots, k + brownianBlockSlots); k < end; k++)
            moving += agents[list->movingSlot(k)]->type != SubstrateCell;
        movingBefore[(size_t)b + 1] = moving;
    }
    for (int b = 0; b < blocks; b++)
        movingBefore[(size_t)b + 1] += movingBefore[(size_t)b];
    const uint64_t pairsPerCell = (uint64_t)(dims + 1) / 2;
    PolarStreamIndex stream;
    indexPolarStream(random, pairsPerCell * movingBefore[(size_t)blocks], true, stream);
#pragma omp parallel for schedule(dynamic, 1)
    for (int b = 0; b < blocks; b++) {
        RandomEngine own = engineBeforeAcceptedAttempt(stream, pairsPerCell * movingBefore[(size_t)b]);
        for (int k = b * brownianBlockSlots, end = std::min(slots, k + brownianBlockSlots); k < end; k++) {
            Agent* cell = agents[list->movingSlot(k)];
            if (cell->type != SubstrateCell)
                addBrownianForceOn(cell, dims, diffusion, dt, own);
        }
    }
}

}  // namespace

void addBrownianMotion(AgentList<Agent>* list, int dim, const float* diffusion, float dt, RandomEngine& random)
{
    int dims = vectorComponents(dim);
    if (dims > 0 && list->movingSlotCount() >= parallelMinimumSlots && workerThreads() > 1)
        return addBrownianMotionInBlocks(list, dims, diffusion, dt, random);
    for (int k = 0; k < list->movingSlotCount(); k++) {
        Agent* cell = list->agents[list->movingSlot(k)];
        if (cell->type != SubstrateCell)
            addBrownianForceOn(cell, dims, diffusion, dt, random);
    }
}

void addBrownianMotion(AgentList<Agent>* list, int, const float* lengths, RandomEngine& random)
{
    for (int k = 0; k < list->movingSlotCount(); k++) {
        Agent* cell = list->agents[list->movingSlot(k)];
        if (cell->type == SubstrateCell)
            continue;
        randSphere3(cell->acceleration, lengths[cell->type], random);
    }
}

namespace {

void reportNonNumberRepulsion(const Agent* cell, int partnerIndex, float partnerRadius, float Frep, float Estar,
                              float Rstar, float overlap)
{
    std::fprintf(stderr, "Frep=%e\n", Frep);
    std::fprintf(stderr, "Estar=%e\n", Estar);
    std::fprintf(stderr, "Rstar=%e (R(%i)=%e, R(%i)=%e)\n", Rstar, cell->index, cell->radius, partnerIndex,
                 partnerRadius);
    std::fprintf(stderr, "overlapp=%e\n", overlap);
    std::fprintf(stderr, "getAdhesion(i, j)=%e\n", 0.0);
}

// What a moving cell's contacts with partners of one radius and type share:
// E*, R*, the adhesion term and the Hertz terms. Kept for the last partner
// of each kind (substrate or not): a cell's substrate partners mostly share
// one radius.
struct PartnerTerms {
    uint32_t radiusBits = 0;
    int type = -1;   // none yet
    float A = 0.0f;
    HertzPairTerms hertz{};
};

inline uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline const PartnerTerms& termsFor(PartnerTerms& last, const Agent* cell, double inverseRi, float Rj, int tj,
                                    float* const* adhesion, const float* modulusBySubstrate)
{
    // Compared by their bits: -0 and +0 give different terms.
    if (last.type == tj && last.radiusBits == bitsOf(Rj))
        return last;
    const int ti = cell->type;
    // effectiveModulus(ti, tj): it depends only on how many are substrate.
    const float Estar = modulusBySubstrate[(ti == SubstrateCell) + (tj == SubstrateCell)];
    // effectiveRadius(Ri, Rj), with 1/Ri taken once per cell.
    const float Rstar = (float)(1.0 / (inverseRi + 1.0 / (double)Rj));
    last.radiusBits = bitsOf(Rj);
    last.type = tj;
    last.A = (float)(-2.0 * M_PI * (double)Rstar * (double)adhesion[ti][tj]);
    last.hertz = hertzPairTerms(Estar, Rstar);
    return last;
}

// The contact of one moving cell with one touching partner: adds the push
// to acc, the Hertz pressure to pressure and counts a substrate partner.
template <int D>
inline void addContact(const Agent* cell, double inverseRi, const float* x, const float* y, int partnerIndex,
                       float Rj, int tj, float squared, float* const* adhesion, const float* modulusBySubstrate,
                       PartnerTerms* last, float* acc, float& pressure, int& contacts)
{
    const float Ri = cell->radius;
    float d = std::sqrt(squared);
    float overlap = (Ri + Rj) - d;
    float F = 0.0f;
    // A non-number overlap goes on to be reported below.
    if (!(overlap <= 0.0f)) {
        PartnerTerms& kind = last[tj == SubstrateCell];
        const PartnerTerms& terms = termsFor(kind, cell, inverseRi, Rj, tj, adhesion, modulusBySubstrate);
        float Frep = quickHertzRepulsion(terms.hertz, overlap);
        if (std::isnan(Frep))
            reportNonNumberRepulsion(cell, partnerIndex, Rj, Frep, terms.hertz.Estar, terms.hertz.Rstar, overlap);
        // Maximal Hertz contact pressure of the repulsion alone.
        pressure = quickAddHertzPressure(pressure, Frep, terms.hertz);
        F = Frep + terms.A;
    }
    // Identical centres give no direction to push along: no force.
    if (d != 0.0f) {
        // Positive F pushes the cell away from its partner.
        for (int k = 0; k < D; k++)
            acc[k] = ((y[k] - x[k]) * (-F)) / d + acc[k];
    }
    if (tj == SubstrateCell)
        contacts++;
}

// The contact sums of one moving cell over its own neighbour window, in
// window order. It reads its partners (from the packed copy) and writes
// only itself, so cells can be treated in any order (or at once) with the
// same result.
template <int D>
void addContactForcesOn(Agent* cell, const Boxes<Agent*>& boxes, float* const* adhesion,
                        const float* modulusBySubstrate)
{
    const PackedBoxes& g = boxes.packed;
    const float* x = cell->position;
    const float Ri = cell->radius;
    const double inverseRi = 1.0 / (double)Ri;
    const int self = cell->index;
    float acc[3] = {cell->acceleration[0], cell->acceleration[1], cell->acceleration[2]};
    float pressure = 0.0f;
    int contacts = 0;
    PartnerTerms last[2];   // for other cells, for substrate cells
    const float *X = g.x.data(), *Y = g.y.data(), *Z = g.z.data(), *R = g.radius.data();
    forEachRunInWindow(boxes, x, [&](int begin, int end) {
        forEachNearEntry<D>(X, Y, Z, R, begin, end, x, Ri, [&](int e) {
            if (g.index[e] == self)
                return;
            const float y[3] = {X[e], Y[e], Z[e]};
            const float Rj = R[e];
            float squared = squaredDistance(x, y, D);
            if (!touching(Ri, Rj, squared))
                return;
            addContact<D>(cell, inverseRi, x, y, g.index[e], Rj, g.type[e], squared, adhesion, modulusBySubstrate,
                          last, acc, pressure, contacts);
        });
    });
    for (int k = 0; k < D; k++)
        cell->acceleration[k] = acc[k];
    cell->contacts = contacts;
    cell->pressure = pressure;
}

template <int D>
void addContactForces(AgentList<Agent>* list, const Boxes<Agent*>& boxes, float* const* adhesion,
                      const ElasticMaterials& elastic, int moving)
{
    const float modulusBySubstrate[3] = {effectiveModulus(elastic, StemCell, StemCell),
                                         effectiveModulus(elastic, StemCell, SubstrateCell),
                                         effectiveModulus(elastic, SubstrateCell, SubstrateCell)};
    Agent* const* agents = list->agents;
    const int slots = list->movingSlotCount();
#pragma omp parallel for schedule(dynamic, 32) if (moving >= parallelMinimumMovingCells)
    for (int k = 0; k < slots; k++) {
        Agent* cell = agents[list->movingSlot(k)];
        if (cell->type == SubstrateCell) {
            cell->contacts = 0;
            cell->pressure = 0.0f;
            continue;
        }
        addContactForcesOn<D>(cell, boxes, adhesion, modulusBySubstrate);
    }
}

}  // namespace

void addCellCellInteractionForces(AgentList<Agent>* list, int, Boxes<Agent*>* boxes, float** adhesion,
                                  const ElasticMaterials& elastic)
{
    const int moving = packWindowsOfMovingCells(*list, *boxes);
    switch (vectorComponents(list->dimensions)) {
    case 0:
        return addContactForces<0>(list, *boxes, adhesion, elastic, moving);
    case 1:
        return addContactForces<1>(list, *boxes, adhesion, elastic, moving);
    case 2:
        return addContactForces<2>(list, *boxes, adhesion, elastic, moving);
    default:
        return addContactForces<3>(list, *boxes, adhesion, elastic, moving);
    }
}
