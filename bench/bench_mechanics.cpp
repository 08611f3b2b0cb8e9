// The mechanics hot loop on a packed cube of moving cells (radius 5 at
// spacing 8.5, so each overlaps its six face neighbours): the contact pass
// alone, and a whole overdamped step (reset, contact forces, Brownian force,
// time step, motion). items_per_second is cell-steps per second. The
// second argument is the number of worker threads, 0 for every core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "kinetics/Forces.h"
#include "kinetics/Motion.h"
#include "kinetics/Threads.h"

namespace {

constexpr float spacing = 8.5f;
constexpr float cellRadius = 5.0f;
constexpr float boxEdge = 14.0f;
constexpr float margin = 4.0f * boxEdge;   // room for the cube to swell

struct PackedTissue {
    explicit PackedTissue(int n)
    {
        int side = (int)std::ceil(std::cbrt((double)n));
        int boxesPerAxis = (int)std::ceil((side * spacing + 2.0f * margin) / boxEdge);
        boxes = std::make_unique<Boxes<Agent*>>(boxesPerAxis, boxesPerAxis, boxesPerAxis, boxEdge);
        for (int i = 0; i < n; i++) {
            Agent* cell = new Agent();
            cell->radius = cellRadius;
            cell->type = StemCell;
            cell->position[0] = margin + spacing * (i % side);
            cell->position[1] = margin + spacing * ((i / side) % side);
            cell->position[2] = margin + spacing * (i / (side * side));
            list.append(cell);
            boxes->add(cell->position[0], cell->position[1], cell->position[2], cell);
            start.insert(start.end(), cell->position, cell->position + 3);
        }
        for (int r = 0; r < cellTypeCount; r++) {
            for (int c = 0; c < cellTypeCount; c++)
                adhesionValues[r][c] = 1.0f;
            adhesion[r] = adhesionValues[r];
        }
    }

    // Puts every cell back to its packed place, so a long run keeps timing
    // the same packed tissue rather than one that has relaxed.
    void restore()
    {
        for (int i = 0; i < list.count; i++) {
            Agent* cell = list.agents[i];
            boxes->remove(cell->position[0], cell->position[1], cell->position[2], cell);
            for (int k = 0; k < 3; k++) {
                cell->position[k] = start[3 * i + k];
                cell->velocity[k] = 0.0f;
            }
            boxes->add(cell->position[0], cell->position[1], cell->position[2], cell);
        }
    }

    AgentList<Agent> list;
    std::unique_ptr<Boxes<Agent*>> boxes;
    std::vector<float> start;
    float adhesionValues[cellTypeCount][cellTypeCount];
    float* adhesion[cellTypeCount];
    float diffusion[cellTypeCount] = {1, 1, 1, 1, 1, 1, 1, 0};
};

// Worker threads for a benchmark: its second argument, 0 for every core.
int useThreads(benchmark::State& state)
{
    int threads = (int)state.range(1);
    if (threads == 0)
        threads = (int)std::max(1u, std::thread::hardware_concurrency());
    setWorkerThreads(threads);
    state.counters["threads"] = threads;
    return threads;
}

void contactPass(benchmark::State& state)
{
    useThreads(state);
    PackedTissue tissue((int)state.range(0));
    for (auto _ : state) {
        resetAcceleration(&tissue.list, 3);
        addCellCellInteractionForces(&tissue.list, 3, tissue.boxes.get(), tissue.adhesion, ElasticMaterials());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * tissue.list.count);
    state.counters["cells"] = tissue.list.count;
}

void mechanicsStep(benchmark::State& state)
{
    const int n = (int)state.range(0);
    useThreads(state);
    PackedTissue tissue(n);
    RandomEngine random;
    const int stepsBetweenRestores = 100;
    int steps = 0;
    int64_t cellSteps = 0;
    float dt = 0.1f;
    for (auto _ : state) {
        if (++steps == stepsBetweenRestores) {
            state.PauseTiming();
            tissue.restore();
            steps = 0;
            state.ResumeTiming();
        }
        AgentList<Agent>* list = &tissue.list;
        resetAcceleration(list, 3);
        addCellCellInteractionForces(list, 3, tissue.boxes.get(), tissue.adhesion, ElasticMaterials());
        addBrownianMotion(list, 3, tissue.diffusion, dt, random);
        dt = std::fmin(getTimeStep(list, 3, overdampedMode), 0.1f);
        updatePositions(list, 3, tissue.boxes.get(), dt, overdampedMode);
        cellSteps += list->count;
    }
    state.SetItemsProcessed(cellSteps);
    state.counters["cells"] = tissue.list.count;
    state.counters["lost"] = n - tissue.list.count;
}

}  // namespace

BENCHMARK(contactPass)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {1, 0}})
    ->ArgNames({"cells", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(mechanicsStep)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 0}})
    ->ArgNames({"cells", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
