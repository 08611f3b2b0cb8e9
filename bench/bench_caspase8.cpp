// Speed of the monolayer's caspase-8 system: the right-hand side, the
// hourly integration and one whole simulated hour (mechanics included), at
// colony sizes from the first two cells to a few thousand.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "intracellular/Caspase8Model.h"
#include "scenarios/monolayer/Monolayer.h"
#include "intracellular/StateText.h"

namespace {

// Sends the scenario's messages and hourly lines to /dev/null while it
// lives, leaving the benchmark's own report alone.
struct Silence {
    int savedOut = dup(1), savedErr = dup(2);
    Silence()
    {
        std::fflush(stdout);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    ~Silence()
    {
        std::fflush(stdout);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        close(savedOut);
        close(savedErr);
    }
};

// The monolayer's set-up, then more resting cells on a hexagonal lattice of
// spacing 9.5 around the centre until the colony has `cells` members; the
// 406 x 406 domain holds about 2000 such cells.
struct Colony {
    AgentList<Agent> list;
    Boxes<Agent*> boxes{29, 29, 29, 14.0f};
    float time = 0.0f;
    MonolayerSimulation run{&list, &boxes, &time};

    explicit Colony(int cells)
    {
        Silence quiet;
        std::string error;
        setUpSimulation(run, error);
        float cx = boxes.X * boxes.boxLength * 0.5f, cy = boxes.Y * boxes.boxLength * 0.5f;
        const float spacing = 9.5f;
        for (int ring = 1; list.count < cells && ring < 40; ring++)
            for (int i = -ring; i <= ring && list.count < cells; i++)
                for (int j = -ring; j <= ring && list.count < cells; j++) {
                    if (std::max(std::abs(i), std::max(std::abs(j), std::abs(i + j))) != ring)
                        continue;
                    float x = cx + spacing * (i + 0.5f * j), y = cy + spacing * 0.8660254f * j;
                    if (std::hypot(x - cx, y - cy) > cx - 2 * spacing)
                        continue;
                    Agent* cell = new Agent();
                    cell->position[0] = x;
                    cell->position[1] = y;
                    cell->position[2] = 0.0f;
                    cell->radius = 5.0f;
                    boxes.add(x, y, 0.0f, cell);
                    list.append(cell);
                    init(list.state + (size_t)caspase8Species * cell->index, caspase8Species,
                         run.parameters.initialState.c_str());
                }
    }
    int components() const { return caspase8Species * list.count + (int)boxes.boxCount(); }
};

const int sizes[] = {2, 1000, 1300};

void BM_Caspase8RightHandSide(benchmark::State& state)
{
    Colony colony((int)state.range(0));
    std::vector<double> dydt(colony.components());
    for (auto _ : state) {
        Caspase8Model(20.0, colony.run.block.values.data(), dydt.data(), &colony.run.context);
        benchmark::DoNotOptimize(dydt.data());
    }
    state.counters["cells"] = colony.list.count;
    state.counters["components"] = colony.components();
}

// One hour of the ODE system, from the state and step size that the hour
// before left.
void BM_HourlyIntegration(benchmark::State& state)
{
    Colony colony((int)state.range(0));
    int n = colony.components();
    double* y = colony.run.block.values.data();
    integrateRungeKutta(rungekuttafehlberg, Caspase8Model, &colony.run.context, n, y, 9.0, 10.0, colony.run.h,
                        colony.run.work);
    std::vector<double> start(y, y + n);
    double h0 = colony.run.h;
    for (auto _ : state) {
        std::copy(start.begin(), start.end(), y);
        double h = h0;
        integrateRungeKutta(rungekuttafehlberg, Caspase8Model, &colony.run.context, n, y, 10.0, 11.0, h,
                            colony.run.work);
        benchmark::DoNotOptimize(y);
    }
    state.counters["cells"] = colony.list.count;
}

// One simulated hour of the scenario: the mechanics steps and the one
// integration at the hour mark.
void BM_MonolayerHour(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Colony colony((int)state.range(0));
        colony.run.t = 10.5f;
        colony.run.step = 1;   // an adaptive step, not the first one
        int steps = 0;
        {
            Silence quiet;
            state.ResumeTiming();
            for (; colony.run.t < 11.5f; steps++)
                stepSimulation(colony.run);
            state.PauseTiming();
        }
        state.counters["cells"] = colony.list.count;
        state.counters["steps"] = steps;
        state.ResumeTiming();
    }
}

}   // namespace

BENCHMARK(BM_Caspase8RightHandSide)->Arg(sizes[0])->Arg(sizes[1])->Arg(sizes[2])->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HourlyIntegration)->Arg(sizes[0])->Arg(sizes[1])->Arg(sizes[2])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonolayerHour)->Arg(sizes[0])->Arg(sizes[1])->Arg(sizes[2])->Unit(benchmark::kMillisecond)->Iterations(3);
