// The random engine: its stream is the one Qt's generator gives (seeded,
// and on a thread that never seeds), its skip-ahead matches step-by-step
// drawing, and every model function draws from the engine it is given and
// from nowhere else.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <cstdint>
#include <thread>
#include <unistd.h>
#include <vector>

#include "kinetics/Division.h"
#include "kinetics/Random.h"
#include "model/RandomEngine.h"
#include "scenarios/crypt/Crypt.h"
#include "scenarios/crypt/CryptGeometry.h"
#include "scenarios/crypt/FateRules.h"
#include "intracellular/Regulation.h"
#include "tests/support/TestSupport.h"

TEST(RandomEngine, NormalizedSeed)
{
    struct Case {
        uint32_t seed, start;
    } cases[] = {
        {0, 1},           {1, 1}, {2, 2}, {12345, 12345}, {2147483646u, 2147483646u},
        {2147483647u, 1},   // the modulus itself behaves as 0
        {2147483648u, 1},   // and one more as 1
        {4294967295u, 1},   // 2 * 2147483647 + 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizedSeed(c.seed), c.start) << c.seed;
}

TEST(RandomEngine, AdvanceMatchesStepByStep)
{
    for (uint32_t start : {1u, 2u, 48271u, 2147483646u, 987654321u}) {
        uint64_t x = start;
        for (uint64_t n = 0; n <= 3000; n++) {
            ASSERT_EQ(advanceRandomState(start, n), (uint32_t)x) << start << " after " << n;
            x = x * randomMultiplier % randomModulus;
        }
    }
}

TEST(RandomEngine, AdvanceComposesAndHasTheFullPeriod)
{
    struct Case {
        uint32_t start;
        uint64_t a, b;
    } cases[] = {
        {1, 1000000, 1}, {7, 123456789, 987654321}, {2147483646u, 1ull << 40, 3}, {5, 0, 0}, {99, 2147483645, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(advanceRandomState(advanceRandomState(c.start, c.a), c.b), advanceRandomState(c.start, c.a + c.b))
            << c.start << " " << c.a << " " << c.b;
    // 48271 is a primitive root of 2^31 - 1: every state comes back after
    // exactly 2^31 - 2 draws, and not after half of them.
    for (uint32_t start : {1u, 3u, 2147483646u}) {
        EXPECT_EQ(advanceRandomState(start, randomModulus - 1), start);
        EXPECT_NE(advanceRandomState(start, (randomModulus - 1) / 2), start);
    }
}

// The engine's stream is Qt's: seeded with qsrand(seed), the same numbers
// in the same order; a fresh engine is a thread that never seeded.
TEST(RandomEngine, StreamIsQtsStream)
{
    struct Case {
        uint32_t seed;
        int draws;
    } cases[] = {{0, 5}, {1, 5}, {2, 7}, {12345, 1000}, {2147483646u, 3}, {4294967295u, 10}};
    for (const Case& c : cases) {
        qsrand(c.seed);
        RandomEngine random = seededRandomEngine(c.seed);
        for (int k = 0; k < c.draws; k++)
            ASSERT_EQ(drawRandom(random), qrand()) << c.seed << ", draw " << k;
        EXPECT_EQ(random.state, advanceRandomState(normalizedSeed(c.seed), c.draws));
    }
    int first = 0;
    std::thread unseeded([&] { first = qrand(); });
    unseeded.join();
    RandomEngine fresh;
    EXPECT_EQ(drawRandom(fresh), first);
    EXPECT_EQ(first, 48271);
}

namespace {

// A population on the crypt's grid for one call of a drawing function.
struct Scene {
    AgentList<Agent> list;
    Boxes<Agent*> boxes{29, 29, 29, 14.0f};
    float cycleTime[cellTypeCount] = {24, 24, 24, 24, 24, 24, 24, 0};
    GrowthRule rule() const { return {5, 7, cycleTime, 300.0f}; }
    void divideAlongSubstrate(RandomEngine& random)
    {
        performCellDivisionAlongSubstrate(&list, 3, &boxes, 0.1f, rule(), random);
    }
};

}   // namespace

// Each model function that draws, in a case where it does: it advances the
// engine it was given, and leaves the thread's Qt stream and the C
// library's generator alone, so simulations on one thread, or on several,
// never draw from one another's streams.
TEST(RandomEngine, EveryDrawingFunctionDrawsFromItsEngineOnly)
{
    struct Case {
        const char* name;
        void (*call)(RandomEngine&);
    } cases[] = {
        {"randSphere3",
         [](RandomEngine& random) {
             float p[3];
             randSphere3(p, 2.0f, random);
         }},
        {"normrnd",
         [](RandomEngine& random) {
             float v[5];
             normrnd(v, 5, 0.0f, 1.0f, random);
         }},
        {"division without contacts",
         [](RandomEngine& random) {
             Scene s;
             addCell(s.list, &s.boxes, 100, 100, 100, Progenitor, 7.0f);
             s.divideAlongSubstrate(random);
         }},
        {"division beside one contact",
         [](RandomEngine& random) {
             Scene s;
             addCell(s.list, &s.boxes, 100, 100, 100, Progenitor, 7.0f);
             addCell(s.list, &s.boxes, 100, 100, 110, SubstrateCell, 5.0f);
             s.divideAlongSubstrate(random);
         }},
        {"division in a random direction",
         [](RandomEngine& random) {
             Scene s;
             addCell(s.list, &s.boxes, 100, 100, 100, Progenitor, 7.0f);
             performCellDivision(&s.list, 3, &s.boxes, 0.1f, s.rule(), random);
         }},
        {"terminal Delta cell",
         [](RandomEngine& random) {
             Scene s;
             addCell(s.list, &s.boxes, 200, 175, 200, DeltaProgenitor, 5.0f);   // WNT level below TDwnt
             updateCellFates(&s.list, &s.boxes, CryptParameters(), Knockouts(), random);
         }},
        {"seed cell",
         [](RandomEngine& random) {
             Scene s;
             placeSeedCell(&s.list, &s.boxes, CryptParameters(), false, random);
         }},
        {"Erlang duration", [](RandomEngine& random) { erl(10.0f, 5.0f, random); }},
    };
    for (const Case& c : cases) {
        qsrand(11);
        std::srand(11);
        QrandModel qt(11);
        const int cNext = std::rand();
        std::srand(11);
        RandomEngine random = seededRandomEngine(3);
        c.call(random);
        EXPECT_NE(random.state, 3u) << c.name << " drew nothing from its engine";
        EXPECT_EQ(qrand(), qt.next()) << c.name << " drew from Qt's generator";
        EXPECT_EQ(std::rand(), cNext) << c.name << " drew from the C library's generator";
    }
}

// A crypt run repeats itself whatever stream the thread it runs on has: its
// draws come from its own engine.
TEST(RandomEngine, CryptRunDoesNotDependOnTheThreadsStreams)
{
    auto runIn = [](unsigned threadSeed) {
        InScratchFolder here;
        std::string cells;
        std::thread simulation([&] {
            qsrand(threadSeed);
            std::srand(threadSeed);
            AgentList<Agent> list;
            Boxes<Agent*> boxes(29, 29, 29, 14.0f);
            float time = 0;
            EXPECT_TRUE(simCrypt(&list, &boxes, &time, false, true, nullptr, 0, 230.0f, StepHooks(), nullptr, 31));
        });
        simulation.join();
        return readFile("cells.dat");
    };
    std::string first = runIn(1);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(runIn(977), first);
}
