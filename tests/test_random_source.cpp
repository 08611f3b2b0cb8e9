// The counted random source: the generator state it computes from the seed
// and the number of draws must be the state Qt's generator really has, so a
// checkpoint can save it and a resumed run can continue the stream.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <cstdint>
#include <thread>
#include <unistd.h>
#include <vector>

#include "kinetics/Division.h"
#include "kinetics/Random.h"
#include "model/RandomSource.h"
#include "scenarios/crypt/Crypt.h"
#include "scenarios/crypt/CryptGeometry.h"
#include "scenarios/crypt/FateRules.h"
#include "intracellular/Regulation.h"
#include "tests/support/TestSupport.h"

TEST(RandomSource, NormalizedSeed)
{
    struct Case {
        uint32_t seed, start;
    } cases[] = {
        {0, 1}, {1, 1}, {2, 2}, {12345, 12345}, {2147483646u, 2147483646u},
        {2147483647u, 1},   // the modulus itself behaves as 0
        {2147483648u, 1},   // and one more as 1
        {4294967295u, 1},   // 2 * 2147483647 + 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizedSeed(c.seed), c.start) << c.seed;
}

TEST(RandomSource, AdvanceMatchesStepByStep)
{
    for (uint32_t start : {1u, 2u, 48271u, 2147483646u, 987654321u}) {
        uint64_t x = start;
        for (uint64_t n = 0; n <= 3000; n++) {
            ASSERT_EQ(advanceRandomState(start, n), (uint32_t)x) << start << " after " << n;
            x = x * randomMultiplier % randomModulus;
        }
    }
}

TEST(RandomSource, AdvanceComposesAndHasTheFullPeriod)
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

// Seeding, drawing and asking for the state on the calling thread: the
// next qrand() value must follow from the state.
TEST(RandomSource, StateIsQtsState)
{
    struct Case {
        uint32_t seed;
        int draws;
    } cases[] = {{0, 0}, {1, 0}, {1, 1}, {2, 7}, {12345, 1000}, {2147483646u, 3}, {4294967295u, 10}};
    for (const Case& c : cases) {
        seedRandom(c.seed);
        QrandModel model(c.seed);
        for (int k = 0; k < c.draws; k++)
            ASSERT_EQ(drawRandom(), model.next());
        EXPECT_EQ(randomState(), model.x) << c.seed << " after " << c.draws;
        EXPECT_EQ((uint32_t)qrand(), advanceRandomState(randomState(), 1)) << c.seed << " after " << c.draws;
    }
}

TEST(RandomSource, RestoredStateContinuesTheStream)
{
    seedRandom(4242);
    for (int k = 0; k < 500; k++)
        drawRandom();
    uint32_t saved = randomState();
    std::vector<int> expected;
    for (int k = 0; k < 50; k++)
        expected.push_back(drawRandom());
    seedRandom(1);   // somewhere else entirely
    drawRandom();
    restoreRandomState(saved);
    EXPECT_EQ(randomState(), saved);
    for (int k = 0; k < 50; k++)
        ASSERT_EQ(drawRandom(), expected[k]) << k;
    EXPECT_EQ(randomState(), advanceRandomState(saved, 50));
}

// A thread that never seeds starts from 1, like Qt's generator, and its
// count is its own.
TEST(RandomSource, UnseededThreadStartsAtOne)
{
    seedRandom(77);
    drawRandom();
    uint32_t here = randomState();
    uint32_t before = 0, first = 0, after = 0;
    std::thread other([&] {
        before = randomState();
        first = (uint32_t)drawRandom();
        after = randomState();
    });
    other.join();
    EXPECT_EQ(before, 1u);
    EXPECT_EQ(first, 48271u);
    EXPECT_EQ(after, 48271u);
    EXPECT_EQ(randomState(), here);
}

namespace {

// A population on the crypt's grid for one call of a drawing function.
struct Scene {
    AgentList<Agent> list;
    Boxes<Agent*> boxes{29, 29, 29, 14.0f};
    float cycleTime[cellTypeCount] = {24, 24, 24, 24, 24, 24, 24, 0};
    void divideAlongSubstrate() { performCellDivisionAlongSubstrate(&list, 3, &boxes, 0.1f, 5, 7, cycleTime, false); }
};

}  // namespace

// Each model function that draws, in a case where it does: afterwards the
// counted state still predicts Qt's next number.
TEST(RandomSource, EveryDrawingFunctionCounts)
{
    struct Case {
        const char* name;
        void (*call)();
    } cases[] = {
        {"randSphere3", [] {
             float p[3];
             randSphere3(p, 2.0f);
         }},
        {"normrnd", [] {
             float v[5];
             normrnd(v, 5, 0.0f, 1.0f);
         }},
        {"division without contacts", [] {
             Scene s;
             addCell(s.list, &s.boxes, 100, 100, 100, Progenitor, 7.0f);
             s.divideAlongSubstrate();
         }},
        {"division beside one contact", [] {
             Scene s;
             addCell(s.list, &s.boxes, 100, 100, 100, Progenitor, 7.0f);
             addCell(s.list, &s.boxes, 100, 100, 110, SubstrateCell, 5.0f);
             s.divideAlongSubstrate();
         }},
        {"division in a random direction", [] {
             Scene s;
             addCell(s.list, &s.boxes, 100, 100, 100, Progenitor, 7.0f);
             performCellDivision(&s.list, 3, &s.boxes, 0.1f, 5, 7, s.cycleTime, false);
         }},
        {"terminal Delta cell", [] {
             Scene s;
             Agent::wntmin = cryptMouth;
             Agent::wntmax = cryptBottom;
             addCell(s.list, &s.boxes, 200, 175, 200, DeltaProgenitor, 5.0f);   // WNT level below TDwnt
             updateCellFates(&s.list, &s.boxes);
             resetModelParameters();
         }},
        {"seed cell", [] {
             Scene s;
             placeSeedCell(&s.list, &s.boxes, false);
         }},
        {"Erlang duration", [] { erl(10.0f, 5.0f); }},
    };
    for (const Case& c : cases) {
        seedRandom(11);
        drawRandom();
        uint64_t before = threadRandomPosition.draws;
        c.call();
        EXPECT_GT(threadRandomPosition.draws, before) << c.name << " drew nothing";
        EXPECT_EQ((uint32_t)qrand(), advanceRandomState(randomState(), 1)) << c.name << " bypassed drawRandom()";
    }
}

// Every draw of a crypt run goes through the counted source: after a run
// with divisions the computed state still predicts Qt's next number.
TEST(RandomSource, CryptRunCountsEveryDraw)
{
    ScratchDir folder;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    bool finished = false, predicted = false;
    uint64_t draws = 0;
    std::thread simulation([&] {
        resetModelParameters();
        seedRandom(31);
        AgentList<Agent> list;
        Boxes<Agent*> boxes(29, 29, 29, 14.0f);
        float time = 0;
        finished = simCrypt(&list, &boxes, &time, false, true, nullptr, 0, 60.0f);
        draws = threadRandomPosition.draws;
        predicted = (uint32_t)qrand() == advanceRandomState(randomState(), 1);
    });
    simulation.join();
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(finished);
    EXPECT_GT(draws, 10000u);
    EXPECT_TRUE(predicted) << "a draw bypassed drawRandom()";
    resetModelParameters();
}
