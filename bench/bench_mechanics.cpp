// The mechanics hot loop on two shapes of packed moving cells, radius 5 at a
// nearest-neighbour distance of 8.5, so every cell overlaps its neighbours:
//
// - cube: a simple cubic lattice, six touching neighbours per cell;
// - sphere: a ball cut from a face-centred cubic lattice (close packing),
//   twelve touching neighbours per inner cell, like a spheroid.
//
// Benchmarks: the contact pass alone, a whole overdamped step (reset,
// contact forces, Brownian force, time step, motion), and the Brownian
// force and the motion step alone. items_per_second is cell-steps per
// second; a whole step also reports each pass's microseconds per step. Arguments: the number of cells and of worker threads (0 for
// the default thread count).
//
// The sizes are settable:
//     bench_mechanics --cube=1000,100000 --sphere=30000 --threads=1,0
// (defaults: cube 10^3 .. 10^6, sphere 3*10^4 and 3*10^5, threads 1 and
// every core; an empty list leaves that shape out); --search=scan, lists
// or chosen (the default) picks how the contact pass finds its partners,
// --skin=S the neighbour lists' skin (length units); --iterations=N runs
// every benchmark N times exactly (for instruction counts under
// callgrind, which differ from N to M iterations by M - N steps' worth).
// Google Benchmark's own options (--benchmark_filter, ...) work as usual.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kinetics/ContactLanes.h"
#include "kinetics/Forces.h"
#include "kinetics/Motion.h"
#include "kinetics/NeighbourList.h"
#include "kinetics/Threads.h"

namespace {

constexpr float spacing = 8.5f;
constexpr float cellRadius = 5.0f;
constexpr float boxEdge = 14.0f;
constexpr float margin = 4.0f * boxEdge;   // room for the tissue to swell

enum Shape { cube, sphere };

// How the contact pass finds its partners, from the command line.
struct SearchChoice {
    ContactSearch search = NeighbourLists().search;
    float halfSkin = NeighbourLists().halfSkin;
};
SearchChoice searchChoice;

// The lattice points of a shape with n cells, from the origin.
std::vector<float> latticePoints(Shape shape, int n)
{
    std::vector<float> p;
    if (shape == cube) {
        const int side = (int)std::ceil(std::cbrt((double)n));
        for (int i = 0; i < n; i++) {
            p.push_back(spacing * (float)(i % side));
            p.push_back(spacing * (float)((i / side) % side));
            p.push_back(spacing * (float)(i / (side * side)));
        }
        return p;
    }
    // Face-centred cubic: four points per cubic cell of edge spacing*sqrt(2);
    // the n points nearest the centre of a cube of cells that holds them
    // (ties by lattice order), so the ball is as round as the lattice lets.
    const double edge = spacing * std::sqrt(2.0);
    const int cells = (int)std::ceil(std::cbrt(n / 4.0 * 6.0 / M_PI)) + 2;
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    struct Point {
        double distance;
        float x[3];
    };
    std::vector<Point> all;
    const double centre = cells * edge * 0.5;
    for (int i = 0; i < cells; i++)
        for (int j = 0; j < cells; j++)
            for (int k = 0; k < cells; k++)
                for (const auto& b : basis) {
                    Point q;
                    q.x[0] = (float)((i + b[0]) * edge);
                    q.x[1] = (float)((j + b[1]) * edge);
                    q.x[2] = (float)((k + b[2]) * edge);
                    q.distance = 0.0;
                    for (float c : q.x)
                        q.distance += (c - centre) * (c - centre);
                    all.push_back(q);
                }
    std::stable_sort(all.begin(), all.end(), [](const Point& a, const Point& b) { return a.distance < b.distance; });
    for (int i = 0; i < n && i < (int)all.size(); i++)
        p.insert(p.end(), all[i].x, all[i].x + 3);
    return p;
}

struct PackedTissue {
    PackedTissue(Shape shape, int n)
    {
        std::vector<float> p = latticePoints(shape, n);
        float extent = 0.0f;
        for (float c : p)
            extent = std::max(extent, c);
        const int boxesPerAxis = (int)std::ceil((extent + 2.0f * margin) / boxEdge);
        boxes = std::make_unique<Boxes<Agent*>>(boxesPerAxis, boxesPerAxis, boxesPerAxis, boxEdge);
        for (size_t i = 0; i < p.size() / 3; i++) {
            Agent* cell = new Agent();
            cell->radius = cellRadius;
            cell->type = StemCell;
            for (int k = 0; k < 3; k++)
                cell->position[k] = margin + p[3 * i + k];
            list.append(cell);
            boxes->add(cell->position[0], cell->position[1], cell->position[2], cell);
            start.insert(start.end(), cell->position, cell->position + 3);
        }
        NeighbourLists& lists = neighbourListsOf(*boxes);
        lists.search = searchChoice.search;
        lists.halfSkin = searchChoice.halfSkin;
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

// Worker threads for a benchmark: its second argument, 0 for the default
// (every processor the process may run on, or OMP_NUM_THREADS).
int useThreads(benchmark::State& state)
{
    int threads = (int)state.range(1);
    if (threads == 0)
        threads = defaultWorkerThreads();
    setWorkerThreads(threads);
    state.counters["threads"] = threads;
    return threads;
}

void contactPass(benchmark::State& state, Shape shape)
{
    useThreads(state);
    PackedTissue tissue(shape, (int)state.range(0));
    for (auto _ : state) {
        resetAcceleration(&tissue.list, 3);
        addCellCellInteractionForces(&tissue.list, 3, tissue.boxes.get(), tissue.adhesion, ElasticMaterials());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * tissue.list.count);
    state.counters["cells"] = tissue.list.count;
}

// The microseconds per step each pass of a whole step took, reported as
// counters (reset_us, contact_us, ...): where the step's time goes, on one
// thread and on many.
enum StepPass { reset, contact, brownian, timeStep, motion, stepPasses };
struct PassClock {
    double seconds[stepPasses] = {};
    int64_t steps = 0;

    template <class Pass>
    void time(StepPass pass, Pass&& run)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        seconds[pass] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void report(benchmark::State& state) const
    {
        const char* names[stepPasses] = {"reset_us", "contact_us", "brownian_us", "timeStep_us", "motion_us"};
        for (int p = 0; p < stepPasses && steps > 0; p++)
            state.counters[names[p]] = seconds[p] / (double)steps * 1e6;
    }
};

// Whole steps; every 100 steps (untimed) the tissue is packed again.
void mechanicsStep(benchmark::State& state, Shape shape)
{
    const int n = (int)state.range(0);
    useThreads(state);
    PackedTissue tissue(shape, n);
    RandomEngine random;
    const int stepsBetweenRestores = 100;
    int steps = 0;
    int64_t cellSteps = 0;
    float dt = 0.1f;
    PassClock clock;
    for (auto _ : state) {
        if (++steps == stepsBetweenRestores) {
            state.PauseTiming();
            tissue.restore();
            steps = 0;
            state.ResumeTiming();
        }
        AgentList<Agent>* list = &tissue.list;
        clock.time(reset, [&] { resetAcceleration(list, 3); });
        clock.time(contact, [&] {
            addCellCellInteractionForces(list, 3, tissue.boxes.get(), tissue.adhesion, ElasticMaterials());
        });
        clock.time(brownian, [&] { addBrownianMotion(list, 3, tissue.diffusion, dt, random); });
        clock.time(timeStep, [&] { dt = std::fmin(getTimeStep(list, 3, overdampedMode), 0.1f); });
        clock.time(motion, [&] { updatePositions(list, 3, tissue.boxes.get(), dt, overdampedMode); });
        cellSteps += list->count;
        clock.steps++;
    }
    state.SetItemsProcessed(cellSteps);
    state.counters["cells"] = tissue.list.count;
    state.counters["lost"] = n - tissue.list.count;
    clock.report(state);
    const NeighbourLists& lists = neighbourListsOf(*tissue.boxes);
    if (lists.updates > 0)
        state.counters["remade"] = (double)lists.remadeInAll / ((double)lists.updates * n);
}

// The Brownian force alone (on zeroed accelerations).
void brownianForce(benchmark::State& state, Shape shape)
{
    useThreads(state);
    PackedTissue tissue(shape, (int)state.range(0));
    RandomEngine random;
    for (auto _ : state) {
        resetAcceleration(&tissue.list, 3);
        addBrownianMotion(&tissue.list, 3, tissue.diffusion, 0.1f, random);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * tissue.list.count);
}

// The motion step alone, after one contact pass and Brownian force (so
// some cells change box); the tissue is packed again, untimed, every step.
void motionStep(benchmark::State& state, Shape shape)
{
    useThreads(state);
    PackedTissue tissue(shape, (int)state.range(0));
    RandomEngine random;
    AgentList<Agent>* list = &tissue.list;
    resetAcceleration(list, 3);
    addCellCellInteractionForces(list, 3, tissue.boxes.get(), tissue.adhesion, ElasticMaterials());
    addBrownianMotion(list, 3, tissue.diffusion, 0.1f, random);
    const float dt = std::fmin(getTimeStep(list, 3, overdampedMode), 0.1f);
    for (auto _ : state) {
        updatePositions(list, 3, tissue.boxes.get(), dt, overdampedMode);
        state.PauseTiming();
        tissue.restore();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * tissue.list.count);
}

// "--name=1,2,3": the list of numbers, or false when the word is not that
// option. A malformed list ends the program with a message.
bool readSizes(const char* word, const char* name, std::vector<int64_t>& sizes)
{
    const std::string prefix = std::string("--") + name + "=";
    if (std::strncmp(word, prefix.c_str(), prefix.size()) != 0)
        return false;
    sizes.clear();
    const char* p = word + prefix.size();
    if (*p == '\0')   // none of that shape
        return true;
    for (;;) {
        char* end = nullptr;
        const long long v = std::strtoll(p, &end, 10);
        if (end == p || v < 0 || (*end != ',' && *end != '\0')) {
            std::fprintf(stderr, "bench_mechanics: %s needs a list of whole numbers, such as %s1000,100000\n",
                         prefix.c_str(), prefix.c_str());
            std::exit(2);
        }
        sizes.push_back(v);
        if (*end == '\0')
            return true;
        p = end + 1;
    }
}

void registerShape(const char* shapeName, Shape shape, const std::vector<int64_t>& cells,
                   const std::vector<int64_t>& threads, int64_t iterations)
{
    if (cells.empty())
        return;
    struct Kind {
        const char* name;
        void (*run)(benchmark::State&, Shape);
    };
    const Kind kinds[] = {{"contactPass", contactPass},
                          {"mechanicsStep", mechanicsStep},
                          {"brownianForce", brownianForce},
                          {"motionStep", motionStep}};
    for (const Kind& kind : kinds) {
        auto* b = benchmark::RegisterBenchmark((std::string(kind.name) + "/" + shapeName).c_str(), kind.run, shape)
                      ->ArgsProduct({cells, threads})
                      ->ArgNames({"cells", "threads"})
                      ->Unit(benchmark::kMillisecond)
                      ->UseRealTime();
        if (iterations > 0)
            b->Iterations(iterations);
    }
}

}   // namespace

int main(int argc, char** argv)
{
    std::vector<int64_t> cubeCells = {1000, 10000, 100000, 1000000};
    std::vector<int64_t> sphereCells = {30000, 300000};
    std::vector<int64_t> threads = {1, 0};
    std::vector<int64_t> iterations;
    std::vector<char*> rest;
    for (int i = 0; i < argc; i++)
        if (i == 0 || !(readSizes(argv[i], "cube", cubeCells) || readSizes(argv[i], "sphere", sphereCells) ||
                        readSizes(argv[i], "threads", threads) || readSizes(argv[i], "iterations", iterations)))
            rest.push_back(argv[i]);
    const int64_t fixedIterations = iterations.empty() ? 0 : iterations.back();
    std::vector<char*> unread;
    for (char* word : rest) {
        const std::string w = word;
        if (w == "--search=scan")
            searchChoice.search = ContactSearch::windowScan;
        else if (w == "--search=lists")
            searchChoice.search = ContactSearch::lists;
        else if (w == "--search=chosen")
            searchChoice.search = ContactSearch::chosen;
        else if (w.rfind("--skin=", 0) == 0)
            searchChoice.halfSkin = 0.5f * std::strtof(word + 7, nullptr);
        else
            unread.push_back(word);
    }
    rest = unread;
    int restCount = (int)rest.size();
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 2;
    benchmark::AddCustomContext("contact lanes", contactLaneTargetName());
    registerShape("cube", cube, cubeCells, threads, fixedIterations);
    registerShape("sphere", sphere, sphereCells, threads, fixedIterations);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
