// The fast contact pass gives the very floats of the straightforward one:
// the cheaper powers against std::pow, the packed window scan against a
// plain forEachInWindow sum, and whole steps on a tissue large enough for
// the parallel passes, with 1, 2, 4 and every thread; the parallel motion
// step files the cells as the serial one (a fresh list takes the parallel
// form first), and the Brownian force drawn in
// blocks gives the serial draws; the workers run every chunk of a pass once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kinetics/Contact.h"
#include "kinetics/Division.h"
#include "kinetics/Forces.h"
#include "kinetics/Motion.h"
#include "kinetics/PackedGrid.h"
#include "kinetics/PolarStream.h"
#include "kinetics/Threads.h"
#include "kinetics/WorkerPool.h"
#include "scenarios/crypt/CryptStep.h"
#include "scenarios/crypt/FateRules.h"
#include "tests/support/TestSupport.h"

namespace {

uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Equal bit for bit; any two non-numbers count as equal.
::testing::AssertionResult sameFloat(float a, float b)
{
    if ((std::isnan(a) && std::isnan(b)) || bitsOf(a) == bitsOf(b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " (0x" << std::hex << bitsOf(a) << ") vs " << b << " (0x" << bitsOf(b)
                                         << ")";
}

const float inf = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

}   // namespace

TEST(QuickPowers, SpecialAndOrdinaryValuesGiveThePowersFloats)
{
    struct Case {
        float Estar, Rstar, overlap, pressure;
    };
    const Case cases[] = {
        {168.331f, 2.5f, 1.5f, 0.0f},       // two radius-5 cells 8.5 apart
        {207.0f, 2.5f, 0.25f, 1234.5f},     // cell on substrate, pressure so far
        {168.331f, 3.0f, 1e-30f, 0.0f},     // a graze: Frep far below one
        {168.331f, 3.0f, 1.4e-45f, 0.0f},   // the least overlap
        {168.331f, 3.0f, 0.0f, 0.0f},       // no overlap: the powers' path
        {168.331f, 3.0f, -0.5f, 0.0f},      // negative overlap: a non-number
        {168.331f, 3.0f, inf, 0.0f},        // non-finite inputs
        {168.331f, 3.0f, notANumber, 0.0f},
        {168.331f, 3.0f, 1.0f, inf},
        {168.331f, 3.0f, 1.0f, notANumber},
        {0.0f, 3.0f, 1.0f, 0.0f},          // zero modulus
        {3e38f, 3e38f, 3e38f, 0.0f},       // Frep overflows
        {1e-40f, 1e-40f, 1e-40f, 3e38f},   // subnormal inputs
        {168.331f, 1e30f, 2.0f, 5.0f},
        // Found by search: here the cheap double rounds to another float
        // than the powers' one, so only the guard's fallback gets them right.
        {168.331284f, 3.2591238f, 0.415016651f, 0.0f},          // overlap^1.5
        {207.176956f, 3.29287267f, 1.71184731f, 909.236511f},   // the pressure's powers
        {168.331284f, 2.62163162f, 1.18457448f, 144.099533f},
    };
    for (const Case& c : cases) {
        const std::string where = "E*=" + std::to_string(c.Estar) + " R*=" + std::to_string(c.Rstar) +
                                  " overlap=" + std::to_string(c.overlap);
        const float Frep = hertzRepulsion(c.Estar, c.Rstar, c.overlap);
        EXPECT_TRUE(sameFloat(quickHertzRepulsion(c.Estar, c.Rstar, c.overlap), Frep)) << where;
        EXPECT_TRUE(sameFloat(quickAddHertzPressure(c.pressure, Frep, c.Estar, c.Rstar),
                              addHertzPressure(c.pressure, Frep, c.Estar, c.Rstar)))
            << where;
    }
}

// Two million random contacts over the ranges a tissue reaches and far
// beyond: the rounding guard must fall back to the powers whenever the
// cheap value might round otherwise, so not one float may differ.
TEST(QuickPowers, RandomContactsGiveThePowersFloats)
{
    std::mt19937_64 generator(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto logUniform = [&](double lo, double hi) {
        return (float)std::exp(std::log(lo) + (std::log(hi) - std::log(lo)) * unit(generator));
    };
    const float moduli[] = {effectiveModulus(ElasticMaterials(), StemCell, StemCell),
                            effectiveModulus(ElasticMaterials(), StemCell, SubstrateCell),
                            effectiveModulus(ElasticMaterials(), SubstrateCell, SubstrateCell)};
    int differences = 0;
    for (int k = 0; k < 2000000 && differences < 10; k++) {
        float Estar = k % 4 == 3 ? logUniform(1e-3, 1e6) : moduli[k % 3];
        float Rstar = effectiveRadius(logUniform(0.5, 20.0), logUniform(0.5, 20.0));
        float overlap = k % 5 == 0 ? logUniform(1e-12, 1e3) : logUniform(1e-4, 4.0);
        float pressure = k % 3 == 0 ? 0.0f : logUniform(1e-3, 1e5);
        float Frep = hertzRepulsion(Estar, Rstar, overlap);
        bool same = sameFloat(quickHertzRepulsion(Estar, Rstar, overlap), Frep) &&
                    sameFloat(quickAddHertzPressure(pressure, Frep, Estar, Rstar),
                              addHertzPressure(pressure, Frep, Estar, Rstar));
        if (!same) {
            differences++;
            ADD_FAILURE() << "E*=" << Estar << " R*=" << Rstar << " overlap=" << overlap << " p=" << pressure;
        }
    }
    EXPECT_EQ(differences, 0);
}

// The cheap cube root is scale-free in powers of eight, so a dense scan of
// [1, 8) sees every error it makes inside its range; outside the range it
// is the library's.
TEST(QuickPowers, CubeRootIsWithinItsBoundAndTheLibrarysOutsideItsRange)
{
    double worst = 0.0;
    const int n = 1 << 22;
    for (int i = 0; i < n; i++) {
        const double x = 1.0 + 7.0 * (i + 0.5) / n;
        for (int scale : {0, -1017, 1017, 2}) {
            const double scaled = std::ldexp(x, scale);
            const double root = std::cbrt(scaled);
            worst = std::fmax(worst, std::fabs(cubeRoot(scaled) - root) / root);
        }
    }
    EXPECT_LE(worst, 0x1p-46);
    EXPECT_GT(worst, 0.0) << "the scan must reach the estimate's error";
    const double outside[] = {
        0.0, 4.9e-324, 0x1p-1021, 0x1p1021, 1.7976931348623157e308, std::numeric_limits<double>::infinity(), -8.0};
    for (double x : outside) {
        const double ours = cubeRoot(x), library = std::cbrt(x);
        EXPECT_EQ(std::memcmp(&ours, &library, sizeof x), 0) << x;
    }
    EXPECT_TRUE(std::isnan(cubeRoot(std::nan(""))));
}

namespace {

// The contact pass written the straightforward way: every partner of the
// window through the grid, the powers evaluated each time.
void referenceContactPass(AgentList<Agent>& list, const Boxes<Agent*>& boxes, float* const* adhesion)
{
    int dims = vectorComponents(list.dimensions);
    for (int i = 0; i < list.count; i++) {
        Agent* cell = list.agents[i];
        if (cell->type == SubstrateCell) {
            cell->contacts = 0;
            cell->pressure = 0.0f;
            continue;
        }
        const float* x = cell->position;
        float pressure = 0.0f;
        int contacts = 0;
        boxes.forEachInWindow(x, [&](const Agent* partner) {
            if (partner->index == cell->index)
                return;
            const float* y = partner->position;
            float squared = squaredDistance(x, y, dims);
            if (!touching(cell->radius, partner->radius, squared))
                return;
            float d = std::sqrt(squared);
            float Estar = effectiveModulus(ElasticMaterials(), cell->type, partner->type);
            float overlap = (cell->radius + partner->radius) - d;
            float F = 0.0f;
            if (!(overlap <= 0.0f)) {
                float Rstar = effectiveRadius(cell->radius, partner->radius);
                float Frep = hertzRepulsion(Estar, Rstar, overlap);
                float A = (float)(-2.0 * M_PI * (double)Rstar * (double)adhesion[cell->type][partner->type]);
                pressure = addHertzPressure(pressure, Frep, Estar, Rstar);
                F = Frep + A;
            }
            if (d != 0.0f)
                for (int k = 0; k < dims; k++)
                    cell->acceleration[k] = ((y[k] - x[k]) * (-F)) / d + cell->acceleration[k];
            if (partner->type == SubstrateCell)
                contacts++;
        });
        cell->contacts = contacts;
        cell->pressure = pressure;
    }
}

// An adhesion matrix that differs between (a, b) and (b, a).
struct UnevenAdhesion {
    UnevenAdhesion()
    {
        for (int a = 0; a < cellTypeCount; a++) {
            for (int b = 0; b < cellTypeCount; b++)
                values[a][b] = 0.5f * a + 0.125f * b;
            rows[a] = values[a];
        }
    }
    float values[cellTypeCount][cellTypeCount];
    float* rows[cellTypeCount];
};

// A jittered lattice of cells of every type and mixed radii, some of them
// exactly touching, two on one centre; returns the list (the grid given).
void fillTissue(AgentList<Agent>& list, Boxes<Agent*>& boxes, int side, float spacing, uint64_t seed)
{
    std::mt19937_64 generator(seed);
    std::uniform_real_distribution<float> jitter(-1.5f, 1.5f), radius(3.0f, 7.0f);
    const float origin = 2.0f * boxes.boxLength;
    for (int i = 0; i < side * side * side; i++) {
        float p[3] = {origin + spacing * (i % side), origin + spacing * ((i / side) % side),
                      origin + spacing * (float)(i / (side * side))};
        for (float& c : p)
            c += jitter(generator);
        addCell(list, &boxes, p[0], p[1], p[2], (int)(generator() % cellTypeCount), radius(generator));
    }
    // exactly touching along x, and a pair on one centre
    Agent* a = addCell(list, &boxes, origin - 10.0f, origin, origin, StemCell, 4.0f);
    addCell(list, &boxes, a->position[0] + 8.0f, origin, origin, Progenitor, 4.0f);
    addCell(list, &boxes, origin, origin - 12.0f, origin, StemCell, 5.0f);
    addCell(list, &boxes, origin, origin - 12.0f, origin, SubstrateCell, 5.0f);
}

struct CellState {
    float values[9];
    int contacts;
    int8_t type;
};

std::vector<CellState> stateOf(const AgentList<Agent>& list)
{
    std::vector<CellState> out;
    for (int i = 0; i < list.count; i++) {
        const Agent* c = list.agents[i];
        CellState s{{c->position[0], c->position[1], c->position[2], c->velocity[0], c->velocity[1], c->velocity[2],
                     c->acceleration[0], c->acceleration[1], c->acceleration[2]},
                    c->contacts,
                    c->type};
        out.push_back(s);
        out.push_back(CellState{{c->radius, c->pressure}, c->index, 0});
    }
    return out;
}

void expectSameState(const std::vector<CellState>& a, const std::vector<CellState>& b, const std::string& where)
{
    ASSERT_EQ(a.size(), b.size()) << where;
    int reported = 0;
    for (size_t i = 0; i < a.size() && reported < 5; i++) {
        bool same = a[i].contacts == b[i].contacts && a[i].type == b[i].type;
        for (int k = 0; k < 9; k++)
            same = same && sameFloat(a[i].values[k], b[i].values[k]);
        if (!same) {
            reported++;
            ADD_FAILURE() << where << ": record " << i << " (cell " << i / 2 << ") differs";
        }
    }
}

}   // namespace

TEST(ContactPass, GivesTheStraightforwardSumsInThreeAndTwoDimensions)
{
    for (int dimensions : {3, 2}) {
        for (float spacing : {6.0f, 9.0f}) {
            AgentList<Agent> fast, plain;
            Boxes<Agent*> fastBoxes(20, 20, 20, 14.0f), plainBoxes(20, 20, 20, 14.0f);
            fillTissue(fast, fastBoxes, 14, spacing, 7);
            fillTissue(plain, plainBoxes, 14, spacing, 7);
            fast.dimensions = plain.dimensions = dimensions;
            UnevenAdhesion adhesion;
            resetAcceleration(&fast, 3);
            resetAcceleration(&plain, 3);
            addCellCellInteractionForces(&fast, 3, &fastBoxes, adhesion.rows, ElasticMaterials());
            referenceContactPass(plain, plainBoxes, adhesion.rows);
            const std::string where = std::to_string(dimensions) + "-D, spacing " + std::to_string(spacing);
            expectSameState(stateOf(fast), stateOf(plain), where);
            int touching = 0;
            for (int i = 0; i < fast.count; i++)
                touching += fast.agents[i]->pressure > 0.0f;
            EXPECT_GT(touching, fast.count / 4) << where << ": the tissue must be packed";
        }
    }
}

namespace {

// A tissue above the sizes at which the passes start worker threads, run
// through a few whole steps of every pass: forces, removal of cells off the
// substrate, Brownian force, time step, motion, growth with division,
// fates; over every slot or over the index of moving cells.
std::vector<CellState> runSteps(int threads, bool indexed = false)
{
    setWorkerThreads(threads);
    RandomEngine random;
    CryptParameters fates;
    fates.wntmin = 40.0f;
    fates.wntmax = 400.0f;
    AgentList<Agent> list;
    Boxes<Agent*> boxes(40, 40, 40, 14.0f);
    fillTissue(list, boxes, 34, 8.0f, 11);
    EXPECT_GE(list.count, parallelMinimumSlots);
    if (indexed)
        list.indexMovingCells();
    UnevenAdhesion adhesion;
    float diffusion[cellTypeCount] = {1, 2, 3, 1, 2, 3, 1, 0};
    float cycleTime[cellTypeCount] = {24, 0, 0, 0, 0, 12, 0, 0};
    float dt = 1e-3f;
    int removed = 0;
    for (int step = 0; step < 3; step++) {
        resetAcceleration(&list, 3);
        addCellCellInteractionForces(&list, 3, &boxes, adhesion.rows, ElasticMaterials());
        const int before = list.count;
        removeDetachedCells(&list, &boxes);
        removed += before - list.count;
        addBrownianMotion(&list, 3, diffusion, dt, random);
        dt = std::fmin(getTimeStep(&list, 3, overdampedMode), 0.1f);
        updatePositions(&list, 3, &boxes, dt, overdampedMode);
        performCellDivisionAlongSubstrate(&list, 3, &boxes, 0.5f, {5.0f, 6.0f, cycleTime, 300.0f}, random);
        updateCellFates(&list, &boxes, fates, Knockouts(), random);
    }
    // cells off the substrate leave, so their slots are refilled
    EXPECT_GT(removed, 1000);
    return stateOf(list);
}

}   // namespace

TEST(ParallelPasses, WholeStepsGiveTheSameCellsForAnyThreadCount)
{
    const int every = (int)std::max(1u, std::thread::hardware_concurrency());
    const std::vector<CellState> serial = runSteps(1);
    for (int threads : {2, 4, every}) {
        expectSameState(runSteps(threads), serial, std::to_string(threads) + " threads");
    }
    expectSameState(runSteps(1, true), serial, "moving cells indexed, 1 thread");
    expectSameState(runSteps(every, true), serial, "moving cells indexed, every thread");
    setWorkerThreads(every);
}

namespace {

// Every box's entries as slots, in filing order.
std::vector<std::vector<int>> filingOf(const Boxes<Agent*>& boxes)
{
    std::vector<std::vector<int>> out(boxes.boxCount());
    for (size_t b = 0; b < boxes.boxCount(); b++)
        for (int s = 0; s < boxes.counts[b]; s++)
            out[b].push_back(boxes.elements[b][s]->index);
    return out;
}

// A tissue above the parallel sizes whose cells get accelerations from a
// fixed generator, large enough that many change box in one step.
struct ShakenTissue {
    ShakenTissue(bool indexed, float reach, uint64_t seed)
    {
        fillTissue(list, boxes, 34, 8.0f, seed);
        if (indexed)
            list.indexMovingCells();
        std::mt19937_64 generator(seed);
        std::uniform_real_distribution<float> push(-reach, reach);
        for (int i = 0; i < list.count; i++)
            for (int k = 0; k < 3; k++) {
                list.agents[i]->acceleration[k] = list.agents[i]->type == SubstrateCell ? 0.0f : push(generator);
                list.agents[i]->velocity[k] = push(generator) * 0.01f;
            }
    }
    AgentList<Agent> list;
    Boxes<Agent*> boxes{40, 40, 40, 14.0f};
};

}   // namespace

// The motion step moves the cells at once and refiles them box by box; the
// boxes must hold their cells in the very order of the serial pass (the
// next contact pass sums in that order), in both modes, in two and three
// dimensions, over every slot or the index of moving cells, and when a cell
// leaves the grid (then the serial pass does the step).
TEST(ParallelPasses, MotionStepFilesTheCellsInTheSerialOrder)
{
    const int every = (int)std::max(1u, std::thread::hardware_concurrency());
    for (int mode : {overdampedMode, inertialMode})
        for (int dims : {3, 2})
            for (bool indexed : {false, true})
                for (bool leaving : {false, true}) {
                    const std::string where = "mode " + std::to_string(mode) + ", " + std::to_string(dims) + "-D" +
                                              (indexed ? ", indexed" : "") + (leaving ? ", one leaves" : "");
                    std::vector<CellState> states[2];
                    std::vector<std::vector<int>> filings[2];
                    int changedBox = 0;
                    for (int run = 0; run < 2; run++) {
                        setWorkerThreads(run == 0 ? 1 : std::max(2, every));
                        ShakenTissue t(indexed, 40.0f, 5);
                        if (leaving)
                            t.list.agents[t.list.count / 2]->acceleration[0] = -1e6f;
                        const std::vector<std::vector<int>> before = filingOf(t.boxes);
                        testing::internal::CaptureStderr();
                        updatePositions(&t.list, dims, &t.boxes, 0.5f, mode);
                        const std::string err = testing::internal::GetCapturedStderr();
                        EXPECT_EQ(err, leaving ? "ERASE!\n" : "") << where;
                        states[run] = stateOf(t.list);
                        filings[run] = filingOf(t.boxes);
                        if (!leaving) {
                            for (size_t b = 0; b < before.size(); b++)
                                changedBox += (int)(before[b].size() > filings[run][b].size());
                        }
                    }
                    expectSameState(states[1], states[0], where);
                    EXPECT_TRUE(filings[1] == filings[0]) << where << ": the boxes' order differs";
                    if (!leaving) {
                        EXPECT_GT(changedBox, 100) << where << ": cells must change box";
                    }
                }
    setWorkerThreads(every);
}

// The Brownian force drawn in parallel blocks gives every cell the normal
// values of the serial order, leaves the generator where the serial pass
// does, and keeps a zero coefficient's draws.
TEST(ParallelPasses, BrownianForceDrawsTheSerialValues)
{
    const int every = (int)std::max(1u, std::thread::hardware_concurrency());
    const float diffusion[cellTypeCount] = {1, 0, 3, 1, 2, 3, 1, 0};
    for (int dims : {1, 2, 3})
        for (bool indexed : {false, true}) {
            const std::string where = std::to_string(dims) + "-D" + (indexed ? ", indexed" : "");
            std::vector<CellState> states[2];
            uint32_t after[2];
            for (int run = 0; run < 2; run++) {
                setWorkerThreads(run == 0 ? 1 : std::max(2, every));
                ShakenTissue t(indexed, 1.0f, 9);
                RandomEngine random = seededRandomEngine(77);
                for (int step = 0; step < 2; step++)
                    addBrownianMotion(&t.list, dims, diffusion, 0.01f, random);
                states[run] = stateOf(t.list);
                after[run] = random.state;
            }
            expectSameState(states[1], states[0], where);
            EXPECT_EQ(after[1], after[0]) << where;
        }
    setWorkerThreads(every);
}

// The index of the polar method's stream: an engine placed at any accepted
// attempt draws what the serial scan draws there, and the engine is left
// after the last attempt indexed.
TEST(PolarStream, PlacesEngineAtAnyAcceptedAttempt)
{
    for (uint64_t pairs : {0ull, 1ull, 1000ull, 5000ull, 20000ull}) {
        RandomEngine serial = seededRandomEngine(3);
        std::vector<uint32_t> stateBefore;
        for (uint64_t k = 0; k < pairs; k++) {
            stateBefore.push_back(serial.state);
            drawAcceptedPolarAttempt(serial);
        }
        RandomEngine indexed = seededRandomEngine(3);
        PolarStreamIndex index;
        AgentList<Agent> workers;
        indexPolarStream(indexed, pairs, &workers, index);
        EXPECT_EQ(indexed.state, serial.state) << pairs;
        for (uint64_t k = 0; k < pairs; k += 97) {
            RandomEngine at = engineBeforeAcceptedAttempt(index, k);
            RandomEngine expected{stateBefore[k]};
            const PolarAttempt a = drawAcceptedPolarAttempt(at), b = drawAcceptedPolarAttempt(expected);
            EXPECT_TRUE(sameFloat(a.u1, b.u1) && sameFloat(a.u2, b.u2)) << pairs << " pairs, attempt " << k;
            EXPECT_EQ(at.state, expected.state);
        }
    }
}

// The packed copy wants exactly the boxes of the moving cells' windows,
// whether it marks each window or (where cells crowd their boxes) grows
// the cells' own boxes: here on a crowded grid with cells on its faces and
// corners, and moving cells just outside it, whose windows are clipped.
TEST(PackedWindows, WantsTheBoxesOfTheMovingCellsWindows)
{
    for (int crowd : {1, 60}) {
        AgentList<Agent> list;
        Boxes<Agent*> boxes(6, 5, 4, 14.0f);
        std::mt19937_64 generator(crowd);
        std::uniform_real_distribution<float> x(0.0f, 6 * 14.0f), y(0.0f, 5 * 14.0f), z(0.0f, 4 * 14.0f);
        for (int i = 0; i < crowd; i++)
            addCell(list, &boxes, x(generator), y(generator), z(generator), i % 5 == 0 ? SubstrateCell : StemCell);
        addCell(list, &boxes, 0.5f, 0.5f, 0.5f);                  // a corner
        addCell(list, &boxes, 6 * 14.0f - 0.5f, 69.5f, 55.5f);    // the opposite corner
        addCell(list, nullptr, -3.0f, 20.0f, 20.0f);              // outside, window clipped to x 0
        addCell(list, nullptr, 20.0f, -20.0f, 20.0f);             // outside, no window
        addCell(list, nullptr, 20.0f, 20.0f, 4 * 14.0f + 1.0f);   // outside, window clipped to z 3
        std::vector<uint8_t> expected(boxes.boxCount(), 0);
        for (int i = 0; i < list.count; i++) {
            const Agent* cell = list.agents[i];
            if (cell->type == SubstrateCell)
                continue;
            int x0, x1, y0, y1, z0, z1;
            boxes.windowOf(cell->position, x0, x1, y0, y1, z0, z1);
            for (int xb = x0; xb <= x1; xb++)
                for (int yb = y0; yb <= y1; yb++)
                    for (int zb = z0; zb <= z1; zb++)
                        expected[boxes.boxIndex(xb, yb, zb)] = 1;
        }
        packWindowsOfMovingCells(list, boxes);
        const std::vector<uint8_t> wanted(boxes.packed.wanted.begin(), boxes.packed.wanted.begin() + boxes.boxCount());
        EXPECT_TRUE(wanted == expected) << crowd << " cells";
    }
}

// The workers' passes: every chunk runs once, with a worker number below the
// thread count, for chunk counts below, at and above what the claiming
// counter holds, on any thread count; and passes run back to back never
// reach a pass that has ended (a late worker would run its chunks again).
TEST(WorkerPool, RunsEveryChunkOnceAndOnlyInItsOwnPass)
{
    const int every = (int)std::max(1u, std::thread::hardware_concurrency());
    AgentList<Agent> list;
    for (int threads : {1, 2, 4, every, 3}) {
        setWorkerThreads(threads);
        for (int chunks : {0, 1, 2, 3, 64, 5000, (1 << 20) + 3}) {
            std::vector<std::atomic<int>> runs((size_t)chunks);
            std::atomic<int> badWorker{0};
            // The caller's count: a worker thread's own setting may differ.
            const int workers = passThreads(list);
            forEachChunk(list, chunks, [&](int c, int worker) {
                runs[(size_t)c].fetch_add(1, std::memory_order_relaxed);
                if (worker < 0 || worker >= workers)
                    badWorker.fetch_add(1);
            });
            int wrong = 0;
            for (const std::atomic<int>& r : runs)
                wrong += r.load() != 1;
            EXPECT_EQ(wrong, 0) << chunks << " chunks on " << threads << " threads";
            EXPECT_EQ(badWorker.load(), 0) << chunks << " chunks on " << threads << " threads";
        }
        const int passes = 2000, chunks = 7;
        std::vector<std::atomic<int>> runs((size_t)passes * chunks);
        for (int p = 0; p < passes; p++)
            forEachChunk(list, chunks, [&](int c, int) { runs[(size_t)p * chunks + c].fetch_add(1); });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        int wrong = 0;
        for (const std::atomic<int>& r : runs)
            wrong += r.load() != 1;
        EXPECT_EQ(wrong, 0) << passes << " passes on " << threads << " threads";
    }
    setWorkerThreads(every);
}

// The faster of a pass's two forms leads, and a form's first run, which
// pays for what later runs find done, does not count against it: here the
// parallel form's first run takes 200 ms and its later ones none, the
// serial form 20 ms each (margins no load on the machine bridges). After the first runs of both, the parallel form
// leads; the serial one is tried again only now and then.
TEST(WorkerPool, FasterFormLeadsAndAFormsFirstRunIsNotTimed)
{
    AgentList<Agent> list;
    setWorkerThreads(2);
    int serialRuns = 0, parallelRuns = 0;
    std::vector<char> forms;
    for (int run = 0; run < 60; run++)
        runFasterForm(
            list, randomForcePass,
            [&] {
                serialRuns++;
                forms.push_back('s');
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            },
            [&] {
                if (parallelRuns++ == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                forms.push_back('p');
                return true;
            });
    const std::string order(forms.begin(), forms.end());
    EXPECT_EQ(order.substr(0, 4), "ppss") << order;
    EXPECT_EQ(serialRuns, 2) << order;
    // on one thread, the serial form alone
    setWorkerThreads(1);
    int serialAlone = 0;
    runFasterForm(list, motionPass, [&] { serialAlone++; }, [&] { return ADD_FAILURE(), true; });
    EXPECT_EQ(serialAlone, 1);
    setWorkerThreads((int)std::max(1u, std::thread::hardware_concurrency()));
}
