/*
 * Turns each spring's stretch into a pair of opposite forces and adds them to the accelerations
 * its two cells already hold, so those must be set beforehand.
 */
#include "kinetics/Spring.h"

#include <cmath>
#include <cstdio>

#include "kinetics/Contact.h"

void addSpringForces(AgentList<Agent>* list, int D, Spring<int>** springs, int n)
{
    int dims = vectorComponents(D);
    int listDims = vectorComponents(list->dimensions);
    // Springs may share a cell and the sums below are plain additions, so splitting this loop over
    // threads would race.
    for (int s = 0; s < n; s++) {
        const Spring<int>* spring = springs[s];
        // A slot beyond the list would be a stale spring: it acts on nothing.
        if (spring->A < 0 || spring->A >= list->count || spring->B < 0 || spring->B >= list->count)
            continue;
        Agent* a = list->agents[spring->A];
        Agent* b = list->agents[spring->B];
        float d1 = std::sqrt(squaredDistance(a->position, b->position, dims));
        float d2 = std::sqrt(squaredDistance(a->position, b->position, listDims));
        float F[3] = {0.0f, 0.0f, 0.0f};
        float f = 0.0f;
        if (listDims > 0 && d2 != 0.0f) {
            // With L = 1 and d1 = 0.5, f is 50000, so F points away from B and pushes A off; at d1
            // = 1.5 the sign flips.
            f = -(d1 - spring->L) * springStiffness;
            // A stretched spring (f < 0) pulls A towards B.
            for (int k = 0; k < listDims; k++)
                F[k] = ((b->position[k] - a->position[k]) * (-f)) / d2;
        }
        if (!std::isfinite(F[0]) || !std::isfinite(F[1])) {
            std::fprintf(stderr, "distance |%i,%i| = %e\n", spring->A, spring->B, d2);
            std::fprintf(stderr, "force = %e\n", f);
            std::fprintf(stderr, "acceleration = (%e, %e)\n", F[0], F[1]);
        }
        for (int k = 0; k < dims; k++) {
            a->acceleration[k] += F[k];
            b->acceleration[k] -= F[k];
        }
    }
}
