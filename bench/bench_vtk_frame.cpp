// Cost of one VTK frame of moving cells (composed in memory, and written
// with the safe replacement) at the size of the crypt's substrate, written
// once a run, and at 10^5 cells, with and without a caspase-8 state row per
// cell.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "io/ResultFile.h"
#include "io/VtkPolyData.h"
#include "model/RandomEngine.h"

namespace {

// `cells` moving cells (types 0 to 6) at spread positions with varied
// values; `stateCount` values per cell when positive.
struct Population {
    AgentList<Agent> list;
    std::vector<double> state;
    Population(int cells, int stateCount)
    {
        RandomEngine random;
        for (int i = 0; i < cells; i++) {
            Agent* cell = new Agent();
            for (int d = 0; d < 3; d++)
                cell->position[d] = (float)(drawRandom(random) % 400000) / 1000.0f;
            cell->radius = 5.0f + (float)(drawRandom(random) % 2000) / 1000.0f;
            cell->type = (int8_t)(drawRandom(random) % 7);
            cell->pressure = (float)(drawRandom(random) % 1000);
            cell->contacts = drawRandom(random) % 9;
            list.append(cell);
        }
        if (stateCount > 0) {
            state.resize((size_t)cells * stateCount);
            for (double& value : state)
                value = (double)drawRandom(random) / 1000.0;
            list.state = state.data();
            list.stateCount = stateCount;
            list.stateRows = cells;
        }
    }
    ~Population() { list.state = nullptr; }
};

void composeFrame(benchmark::State& state)
{
    Population population((int)state.range(0), (int)state.range(1));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string xml = composePolyData(&population.list, VtkPart::MovingCells, 1.5, ViewedModel());
        bytes = xml.size();
        benchmark::DoNotOptimize(xml.data());
    }
    state.counters["bytes"] = (double)bytes;
    state.counters["cells/s"] = benchmark::Counter((double)state.range(0),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void writeFrame(benchmark::State& state)
{
    Population population((int)state.range(0), (int)state.range(1));
    char folder[] = "/tmp/bench-vtk-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    std::string path = std::string(folder) + "/cells_000001.vtp";
    std::string error;
    for (auto _ : state)
        if (!replaceFile(path, composePolyData(&population.list, VtkPart::MovingCells, 1.5, ViewedModel()), error))
            state.SkipWithError(error.c_str());
    unlink(path.c_str());
    rmdir(folder);
}

// (cells, state values per cell): the crypt's substrate is ~7600 cells (its
// moving cells are a few hundred); the monolayer carries 18 species per cell.
BENCHMARK(composeFrame)->Args({8000, 0})->Args({100000, 0})->Args({100000, 18})->Unit(benchmark::kMillisecond);
BENCHMARK(writeFrame)->Args({8000, 0})->Args({100000, 0})->Unit(benchmark::kMillisecond);

}   // namespace
