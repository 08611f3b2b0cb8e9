#include "kinetics/Forces.h"

#include <cmath>
#include <cstdint>
#ifdef __SSE2__
#include <immintrin.h>
#endif
#include <cstdio>

#include "kinetics/Contact.h"
#include "kinetics/PackedGrid.h"
#include "kinetics/Random.h"
#include "kinetics/Threads.h"

void resetAcceleration(AgentList<Agent>* list, int)
{
    Agent* const* agents = list->agents;
    const int count = list->count;
#pragma omp parallel for schedule(static) if (count >= parallelMinimumSlots)
    for (int i = 0; i < count; i++) {
        float* a = agents[i]->acceleration;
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

// The contact of one moving cell with one touching partner: adds the push
// to acc, the Hertz pressure to pressure and counts a substrate partner.
template <int D>
inline void addContact(const Agent* cell, double inverseRi, const float* x, const float* y, int partnerIndex,
                       float Rj, int tj, float squared, float* const* adhesion, const float* modulusBySubstrate,
                       float* acc, float& pressure, int& contacts)
{
    const float Ri = cell->radius;
    const int ti = cell->type;
    float d = std::sqrt(squared);
    // effectiveModulus(ti, tj): it depends only on how many are substrate.
    float Estar = modulusBySubstrate[(ti == SubstrateCell) + (tj == SubstrateCell)];
    float overlap = (Ri + Rj) - d;
    float F = 0.0f;
    // A non-number overlap goes on to be reported below.
    if (!(overlap <= 0.0f)) {
        // effectiveRadius(Ri, Rj), with 1/Ri taken once per cell.
        float Rstar = (float)(1.0 / (inverseRi + 1.0 / (double)Rj));
        float Frep = quickHertzRepulsion(Estar, Rstar, overlap);
        float A = (float)(-2.0 * M_PI * (double)Rstar * (double)adhesion[ti][tj]);
        if (std::isnan(Frep))
            reportNonNumberRepulsion(cell, partnerIndex, Rj, Frep, Estar, Rstar, overlap);
        // Maximal Hertz contact pressure of the repulsion alone.
        pressure = quickAddHertzPressure(pressure, Frep, Estar, Rstar);
        F = Frep + A;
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

// Entries of a run tested at once by the cheap test below.
constexpr int chunkLength = 64;

// A cheap test that no touching partner fails: the squared distance summed
// in single precision is within 2^-21 of the one the contact uses, so
// entries that pass it are few and get the exact test. A non-number passes.
// An overflowing sum passes too, so the exact test decides that as well.
constexpr float prefilterShrink = 1.0f - 0x1p-20f;

template <int D>
inline uint64_t candidateMask(const PackedBoxes& g, int begin, int n, const float* x, float Ri)
{
    const float* X = g.x.data() + begin;
    const float* Y = g.y.data() + begin;
    const float* Z = g.z.data() + begin;
    const float* R = g.radius.data() + begin;
    uint64_t mask = 0;
    int k = 0;
#ifdef __SSE2__
    const __m128 x0 = _mm_set1_ps(x[0]), x1 = _mm_set1_ps(x[1]), x2 = _mm_set1_ps(x[2]);
    const __m128 ri = _mm_set1_ps(Ri), shrink = _mm_set1_ps(prefilterShrink), largest = _mm_set1_ps(3.4028235e38f);
    for (; k + 4 <= n; k += 4) {
        __m128 dx = D > 0 ? _mm_sub_ps(_mm_loadu_ps(X + k), x0) : _mm_setzero_ps();
        __m128 dy = D > 1 ? _mm_sub_ps(_mm_loadu_ps(Y + k), x1) : _mm_setzero_ps();
        __m128 dz = D > 2 ? _mm_sub_ps(_mm_loadu_ps(Z + k), x2) : _mm_setzero_ps();
        __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        __m128 reach = _mm_add_ps(ri, _mm_loadu_ps(R + k));
        // far: s * shrink > reach^2 and s < largest (false for a non-number)
        __m128 far = _mm_and_ps(_mm_cmpgt_ps(_mm_mul_ps(s, shrink), _mm_mul_ps(reach, reach)),
                                _mm_cmplt_ps(s, largest));
        mask |= (uint64_t)(~_mm_movemask_ps(far) & 15) << k;
    }
#endif
    for (; k < n; k++) {
        float dx = D > 0 ? X[k] - x[0] : 0.0f;
        float dy = D > 1 ? Y[k] - x[1] : 0.0f;
        float dz = D > 2 ? Z[k] - x[2] : 0.0f;
        float s = dx * dx + dy * dy + dz * dz;
        float reach = Ri + R[k];
        bool far = s * prefilterShrink > reach * reach && s < 3.4028235e38f;
        mask |= (uint64_t)!far << k;
    }
    return mask;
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
    forEachRunInWindow(boxes, x, [&](int begin, int end) {
        for (int c = begin; c < end; c += chunkLength) {
            const int n = end - c < chunkLength ? end - c : chunkLength;
            for (uint64_t mask = candidateMask<D>(g, c, n, x, Ri); mask != 0; mask &= mask - 1) {
                const int e = c + __builtin_ctzll(mask);
                if (g.index[e] == self)
                    continue;
                const float y[3] = {g.x[e], g.y[e], g.z[e]};
                const float Rj = g.radius[e];
                float squared = squaredDistance(x, y, D);
                if (!touching(Ri, Rj, squared))
                    continue;
                addContact<D>(cell, inverseRi, x, y, g.index[e], Rj, g.type[e], squared, adhesion,
                              modulusBySubstrate, acc, pressure, contacts);
            }
        }
    });
    for (int k = 0; k < D; k++)
        cell->acceleration[k] = acc[k];
    cell->contacts = contacts;
    cell->pressure = pressure;
}

template <int D>
void addContactForces(AgentList<Agent>* list, const Boxes<Agent*>& boxes, float* const* adhesion, int moving)
{
    const float modulusBySubstrate[3] = {effectiveModulus(StemCell, StemCell),
                                         effectiveModulus(StemCell, SubstrateCell),
                                         effectiveModulus(SubstrateCell, SubstrateCell)};
    Agent* const* agents = list->agents;
    const int count = list->count;
#pragma omp parallel for schedule(dynamic, 32) if (moving >= parallelMinimumMovingCells)
    for (int i = 0; i < count; i++) {
        Agent* cell = agents[i];
        if (cell->type == SubstrateCell) {
            cell->contacts = 0;
            cell->pressure = 0.0f;
            continue;
        }
        addContactForcesOn<D>(cell, boxes, adhesion, modulusBySubstrate);
    }
}

}  // namespace

void addCellCellInteractionForces(AgentList<Agent>* list, int, Boxes<Agent*>* boxes, float** adhesion)
{
    const int moving = packWindowsOfMovingCells(*list, *boxes);
    switch (vectorComponents(list->dimensions)) {
    case 0:
        return addContactForces<0>(list, *boxes, adhesion, moving);
    case 1:
        return addContactForces<1>(list, *boxes, adhesion, moving);
    case 2:
        return addContactForces<2>(list, *boxes, adhesion, moving);
    default:
        return addContactForces<3>(list, *boxes, adhesion, moving);
    }
}
