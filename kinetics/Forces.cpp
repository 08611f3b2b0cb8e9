#include "kinetics/Forces.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <algorithm>

#include "kinetics/Contact.h"
#include "kinetics/ContactLanes.h"
#include "kinetics/ContactPair.h"
#include "kinetics/NearEntries.h"
#include "kinetics/NeighbourList.h"
#include "kinetics/PolarStream.h"
#include "kinetics/PackedGrid.h"
#include "kinetics/Random.h"
#include "kinetics/Threads.h"
#include "kinetics/WorkerPool.h"

void resetAcceleration(AgentList<Agent>* list, int)
{
    Agent* const* agents = list->agents;
    const int slots = list->movingSlotCount();
    const PassChunks pass = passChunks(slots, slotsPerChunk, parallelMinimumSlots);
    forEachChunk(*list, pass.chunks, [&](int c, int) {
        for (int k = c * pass.size, end = std::min(slots, k + pass.size); k < end; k++) {
            float* a = agents[list->movingSlot(k)]->acceleration;
            a[0] = 0.0f;
            a[1] = 0.0f;
            a[2] = 0.0f;
        }
    });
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
constexpr int brownianBlockSlots = 1024;

// The same draws in parallel: each block of slots starts at the accepted
// pair of the stream that the serial order would give its first cell (the
// cells before it take ceil(dims/2) pairs each), found through an index of
// the stream.
void addBrownianMotionInBlocks(AgentList<Agent>* list, int dims, const float* diffusion, float dt, RandomEngine& random)
{
    Agent* const* agents = list->agents;
    const int slots = list->movingSlotCount();
    const int blocks = (slots + brownianBlockSlots - 1) / brownianBlockSlots;
    std::vector<uint64_t> movingBefore((size_t)blocks + 1, 0);
    forEachChunk(*list, blocks, [&](int b, int) {
        uint64_t moving = 0;
        for (int k = b * brownianBlockSlots, end = std::min(slots, k + brownianBlockSlots); k < end; k++)
            moving += agents[list->movingSlot(k)]->type != SubstrateCell;
        movingBefore[(size_t)b + 1] = moving;
    });
    for (int b = 0; b < blocks; b++)
        movingBefore[(size_t)b + 1] += movingBefore[(size_t)b];
    const uint64_t pairsPerCell = (uint64_t)(dims + 1) / 2;
    PolarStreamIndex stream;
    indexPolarStream(random, pairsPerCell * movingBefore[(size_t)blocks], list, stream);
    forEachChunk(*list, blocks, [&](int b, int) {
        RandomEngine own = engineBeforeAcceptedAttempt(stream, pairsPerCell * movingBefore[(size_t)b]);
        for (int k = b * brownianBlockSlots, end = std::min(slots, k + brownianBlockSlots); k < end; k++) {
            Agent* cell = agents[list->movingSlot(k)];
            if (cell->type != SubstrateCell)
                addBrownianForceOn(cell, dims, diffusion, dt, own);
        }
    });
}

}   // namespace

void addBrownianMotion(AgentList<Agent>* list, int dim, const float* diffusion, float dt, RandomEngine& random)
{
    int dims = vectorComponents(dim);
    auto serial = [&] {
        for (int k = 0; k < list->movingSlotCount(); k++) {
            Agent* cell = list->agents[list->movingSlot(k)];
            if (cell->type != SubstrateCell)
                addBrownianForceOn(cell, dims, diffusion, dt, random);
        }
    };
    if (dims == 0 || list->movingSlotCount() < parallelMinimumSlots)
        return serial();
    runFasterForm(*list, randomForcePass, serial, [&] {
        addBrownianMotionInBlocks(list, dims, diffusion, dt, random);
        return true;
    });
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
            addContact<D>(cell, inverseRi, x, y, g.index[e], Rj, g.type[e], squared, adhesion, modulusBySubstrate, last,
                          acc, pressure, contacts);
        });
    });
    for (int k = 0; k < D; k++)
        cell->acceleration[k] = acc[k];
    cell->contacts = contacts;
    cell->pressure = pressure;
}

// Moving slots per chunk of the parallel contact pass.
constexpr int contactChunk = 64;

const float* modulusBySubstrateOf(const ElasticMaterials& elastic, float* out)
{
    out[0] = effectiveModulus(elastic, StemCell, StemCell);
    out[1] = effectiveModulus(elastic, StemCell, SubstrateCell);
    out[2] = effectiveModulus(elastic, SubstrateCell, SubstrateCell);
    return out;
}

template <int D>
void addContactForces(AgentList<Agent>* list, const Boxes<Agent*>& boxes, float* const* adhesion,
                      const ElasticMaterials& elastic, int moving)
{
    float modulusBySubstrate[3];
    modulusBySubstrateOf(elastic, modulusBySubstrate);
    Agent* const* agents = list->agents;
    const int slots = list->movingSlotCount();
    const int chunks = moving >= parallelMinimumMovingCells ? chunksOf(slots, contactChunk) : 1;
    const int size = chunks == 1 ? slots : contactChunk;
    forEachChunk(*list, chunks, [&](int c, int) {
        for (int k = c * size, end = std::min(slots, k + size); k < end; k++) {
            Agent* cell = agents[list->movingSlot(k)];
            if (cell->type == SubstrateCell) {
                cell->contacts = 0;
                cell->pressure = 0.0f;
                continue;
            }
            addContactForcesOn<D>(cell, boxes, adhesion, modulusBySubstrate);
        }
    });
}

}   // namespace

void addCellCellInteractionForces(AgentList<Agent>* list, int, Boxes<Agent*>* boxes, float** adhesion,
                                  const ElasticMaterials& elastic)
{
    const int moving = packWindowsOfMovingCells(*list, *boxes);
    float modulusBySubstrate[3];
    modulusBySubstrateOf(elastic, modulusBySubstrate);
    const int dims = vectorComponents(list->dimensions);
    const int slots = list->movingSlotCount();
    NeighbourLists& lists = neighbourListsOf(*boxes);
    auto pass = [&](int chunks) {
        const int size = chunks == 1 ? slots : contactChunk;
        const int threads = threadsOfPass(*list, chunks);
        const NeighbourLists* listed =
            contactPassUsesLists(lists, *list, *boxes, dims, moving, threads) ? &lists : nullptr;
        std::vector<ContactLaneWork> work((size_t)threads);
        forEachChunk(*list, chunks, [&](int c, int worker) {
            addContactSumsInLanes(list, *boxes, adhesion, modulusBySubstrate, dims, c * size,
                                  std::min(slots, (c + 1) * size), work[(size_t)worker], listed);
        });
    };
    if (moving < parallelMinimumMovingCells)
        return pass(1);
    // Above the minimum the parallel pass may still lose to the serial one,
    // which keeps the lists (a flat monolayer of 10^3 cells, six partners
    // each): the faster of the two by their times.
    runFasterForm(
        *list, contactForcePass, [&] { pass(1); },
        [&] {
            pass(chunksOf(slots, contactChunk));
            return true;
        });
}

void addCellCellInteractionForcesOneByOne(AgentList<Agent>* list, Boxes<Agent*>* boxes, float** adhesion,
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
