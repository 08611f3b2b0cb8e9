// Memory of a large tissue: builds the packed cube of bench_mechanics with
// the number of cells given (default 10^6) and runs one whole step (contact
// pass on its neighbour lists, Brownian force, time step, motion, on every
// core), so the population, the grid and the passes' working storage are all in place,
// then ends. Run it under /usr/bin/time -v and subtract the peak resident
// size of `bench_memory 0` (the same program with no cells and the
// smallest grid): bench/memory-per-cell.sh does that and divides.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kinetics/Forces.h"
#include "kinetics/Motion.h"
#include "kinetics/NeighbourList.h"

int main(int argc, char** argv)
{
    const long n = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    if (n < 0) {
        std::fprintf(stderr, "bench_memory: the cell count must not be negative\n");
        return 2;
    }
    const float spacing = 8.5f, edge = 14.0f, margin = 4.0f * edge;
    const int side = n > 0 ? (int)std::ceil(std::cbrt((double)n)) : 0;
    const int perAxis = n > 0 ? (int)std::ceil((side * spacing + 2.0f * margin) / edge) : 1;
    AgentList<Agent> list;
    Boxes<Agent*> boxes(perAxis, perAxis, perAxis, edge);
    for (long i = 0; i < n; i++) {
        Agent* cell = new Agent();
        cell->radius = 5.0f;
        cell->position[0] = margin + spacing * (float)(i % side);
        cell->position[1] = margin + spacing * (float)((i / side) % side);
        cell->position[2] = margin + spacing * (float)(i / ((long)side * side));
        list.append(cell);
        boxes.add(cell->position[0], cell->position[1], cell->position[2], cell);
    }
    float values[cellTypeCount][cellTypeCount] = {};
    float* adhesion[cellTypeCount];
    for (int r = 0; r < cellTypeCount; r++)
        adhesion[r] = values[r];
    // The contact pass on its neighbour lists, as it runs on one thread, so
    // that their storage counts whatever the thread count.
    neighbourListsOf(boxes).search = ContactSearch::lists;
    resetAcceleration(&list, 3);
    addCellCellInteractionForces(&list, 3, &boxes, adhesion, ElasticMaterials());
    const float diffusion[cellTypeCount] = {1, 1, 1, 1, 1, 1, 1, 0};
    RandomEngine random;
    addBrownianMotion(&list, 3, diffusion, 0.1f, random);
    updatePositions(&list, 3, &boxes, std::fmin(getTimeStep(&list, 3, overdampedMode), 0.1f), overdampedMode);
    std::printf("%ld cells, %d^3 boxes\n", n, perAxis);
    return 0;
}
