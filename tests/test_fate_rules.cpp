// The WNT/Notch fate rules and the Notch count, on small hand-built
// populations in the crypt's gradient (WNT level 1 at y = 30, 0 at y = 180).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/crypt/FateRules.h"
#include "tests/support/TestSupport.h"

namespace {

// y of a WNT level in the crypt's gradient: w = (180 - y) / 150.
constexpr float highWnt = 45;      // w = 0.9, above TPwnt
constexpr float atTPwnt = 60;      // w = 0.8 exactly
constexpr float middleWnt = 105;   // w = 0.5, between the thresholds
constexpr float atTDwnt = 150;     // w = 0.2 exactly
constexpr float lowWnt = 165;      // w = 0.1, below TDwnt
constexpr float onPlate = 185;     // w < 0

constexpr int drawnDeltaCell = -1;   // expected: 2 or 3 by the next draw

// The crypt's thresholds and gradient (level 1 at y 30, 0 at y 180).
struct Population {
    AgentList<Agent> list;
    Boxes<Agent*> boxes{29, 29, 29, 14.0f};
    CryptParameters parameters;
    Knockouts knockouts;
    RandomEngine random;

    void updateFates() { updateCellFates(&list, &boxes, parameters, knockouts, random); }
};

// A cell of `type` at (203, y, 203) with `deltaNeighbours` touching Delta
// cells A (terminal, so they never change) around it at distance 8, plus
// two that must not count: a touching differentiated cell and a Delta cell
// B just out of reach.
Agent* addSubject(Population& p, int type, float y, int deltaNeighbours, float x = 203)
{
    Agent* subject = addCell(p.list, &p.boxes, x, y, 203, type);
    const float offsets[4][2] = {{8, 0}, {-8, 0}, {0, 8}, {0, -8}};
    for (int k = 0; k < deltaNeighbours; k++)
        addCell(p.list, &p.boxes, x + offsets[k][0], y, 203 + offsets[k][1], DeltaCellA);
    addCell(p.list, &p.boxes, x, y + 8, 203, DifferentiatedCell);
    addCell(p.list, &p.boxes, x, y - 10.01f, 203, DeltaCellB);
    return subject;
}

const char* typeName(int type)
{
    static const char* names[] = {"stem",           "niche Delta", "Delta A",          "Delta B",
                                  "differentiated", "progenitor",  "Delta progenitor", "substrate"};
    return type == drawnDeltaCell ? "Delta A or B" : names[type];
}

struct FateCase {
    const char* rule;
    int8_t wntKnockout, notchKnockout;
    int type;
    float y;
    int deltaNeighbours;
    int expected;
    unsigned seed = 1;
};

// TPwnt 0.8, TDwnt 0.2, TPnotch 1: one touching Delta cell is Notch-on.
const FateCase fateCases[] = {
    // stem cells
    {"stem, high WNT, no Notch", 0, 0, StemCell, highWnt, 0, NicheDeltaCell},
    {"stem, high WNT, Notch", 0, 0, StemCell, highWnt, 1, StemCell},
    {"stem, WNT at TPwnt, no Notch", 0, 0, StemCell, atTPwnt, 0, DeltaProgenitor},
    {"stem, lower WNT, no Notch", 0, 0, StemCell, middleWnt, 0, DeltaProgenitor},
    {"stem, lower WNT, Notch", 0, 0, StemCell, middleWnt, 2, Progenitor},
    {"stem, on the plate, no Notch", 0, 0, StemCell, onPlate, 0, DeltaProgenitor},
    // progenitors
    {"progenitor, high WNT", 0, 0, Progenitor, highWnt, 0, StemCell},
    {"progenitor, low WNT", 0, 0, Progenitor, lowWnt, 1, DifferentiatedCell},
    {"progenitor, WNT at TDwnt", 0, 0, Progenitor, atTDwnt, 0, DifferentiatedCell},
    {"progenitor, middle WNT, no Notch", 0, 0, Progenitor, middleWnt, 0, DeltaProgenitor},
    {"progenitor, middle WNT, Notch", 0, 0, Progenitor, middleWnt, 1, Progenitor},
    {"progenitor, WNT at TPwnt, Notch", 0, 0, Progenitor, atTPwnt, 3, Progenitor},
    // Delta progenitors
    {"Delta progenitor, low WNT, draw below 1/2", 0, 0, DeltaProgenitor, lowWnt, 1, drawnDeltaCell, 1},
    {"Delta progenitor, low WNT, draw above 1/2", 0, 0, DeltaProgenitor, lowWnt, 0, drawnDeltaCell, 30000},
    {"Delta progenitor, on the plate", 0, 0, DeltaProgenitor, onPlate, 0, drawnDeltaCell, 30000},
    {"Delta progenitor, high WNT", 0, 0, DeltaProgenitor, highWnt, 1, StemCell},
    {"Delta progenitor, middle WNT, Notch", 0, 0, DeltaProgenitor, middleWnt, 1, Progenitor},
    {"Delta progenitor, middle WNT, no Notch", 0, 0, DeltaProgenitor, middleWnt, 0, DeltaProgenitor},
    {"Delta progenitor, WNT at TPwnt, Notch", 0, 0, DeltaProgenitor, atTPwnt, 4, DeltaProgenitor},
    // terminal cells and the substrate never change
    {"niche Delta cell", 0, 0, NicheDeltaCell, middleWnt, 0, NicheDeltaCell},
    {"Delta cell A", 0, 0, DeltaCellA, highWnt, 0, DeltaCellA},
    {"Delta cell B", 0, 0, DeltaCellB, lowWnt, 1, DeltaCellB},
    {"differentiated cell", 0, 0, DifferentiatedCell, highWnt, 0, DifferentiatedCell},
    {"substrate cell", 0, 0, SubstrateCell, middleWnt, 0, SubstrateCell},
    {"terminal cell under forced WNT", 1, 1, DifferentiatedCell, lowWnt, 0, DifferentiatedCell},
    // Notch forced on (signal 10): no niche Delta cells or Delta progenitors
    {"Notch on: stem, high WNT", 0, 1, StemCell, highWnt, 0, StemCell},
    {"Notch on: stem, lower WNT", 0, 1, StemCell, middleWnt, 0, Progenitor},
    {"Notch on: Delta progenitor, middle WNT", 0, 1, DeltaProgenitor, middleWnt, 0, Progenitor},
    {"Notch on: progenitor, middle WNT", 0, 1, Progenitor, middleWnt, 0, Progenitor},
    // Notch knocked out (signal 0), even with Delta cells around
    {"Notch off: stem, high WNT", 0, -1, StemCell, highWnt, 4, NicheDeltaCell},
    {"Notch off: stem, lower WNT", 0, -1, StemCell, middleWnt, 4, DeltaProgenitor},
    {"Notch off: stem, at TPwnt", 0, -1, StemCell, atTPwnt, 4, DeltaProgenitor},
    {"Notch off: progenitor, middle WNT", 0, -1, Progenitor, middleWnt, 4, DeltaProgenitor},
    {"Notch off: progenitor, at TPwnt", 0, -1, Progenitor, atTPwnt, 4, DeltaProgenitor},
    // WNT knocked out (level 0 everywhere)
    {"WNT off: progenitor at the bottom", -1, 0, Progenitor, highWnt, 1, DifferentiatedCell},
    {"WNT off: Delta progenitor at the bottom", -1, 0, DeltaProgenitor, highWnt, 1, drawnDeltaCell},
    {"WNT off: stem, no Notch", -1, 0, StemCell, highWnt, 0, DeltaProgenitor},
    {"WNT off: stem, Notch", -1, 0, StemCell, highWnt, 1, Progenitor},
    // WNT forced on (level 1 everywhere)
    {"WNT on: progenitor on the plate", 1, 0, Progenitor, onPlate, 0, StemCell},
    {"WNT on: Delta progenitor high up", 1, 0, DeltaProgenitor, lowWnt, 1, StemCell},
    {"WNT on: stem, Notch", 1, 0, StemCell, lowWnt, 1, StemCell},
    {"WNT on: stem, no Notch", 1, 0, StemCell, lowWnt, 0, NicheDeltaCell},
};

}   // namespace

TEST(FateRules, EveryRowOfTheTable)
{
    bool drawsBelowHalf = false, drawsAboveHalf = false;
    for (const FateCase& c : fateCases) {
        Population p;
        p.knockouts.set(WNTKnockout, c.wntKnockout);
        p.knockouts.set(NotchKnockout, c.notchKnockout);
        p.random = seededRandomEngine(c.seed);
        Agent* subject = addSubject(p, c.type, c.y, c.deltaNeighbours);
        QrandModel model(c.seed);
        int expected = c.expected;
        if (expected == drawnDeltaCell) {
            bool belowHalf = model.next() < (1 << 30);
            (belowHalf ? drawsBelowHalf : drawsAboveHalf) = true;
            expected = belowHalf ? DeltaCellA : DeltaCellB;
        }
        p.updateFates();
        EXPECT_EQ(subject->type, expected) << c.rule << ": became " << typeName(subject->type);
        // Only a Delta progenitor turning terminal draws a number.
        EXPECT_EQ(drawRandom(p.random), model.next()) << c.rule;
        for (int i = 1; i < p.list.count; i++)
            EXPECT_TRUE(p.list.agents[i]->type == DeltaCellA || p.list.agents[i]->type == DeltaCellB ||
                        p.list.agents[i]->type == DifferentiatedCell)
                << c.rule;
    }
    EXPECT_TRUE(drawsBelowHalf && drawsAboveHalf);
}

TEST(FateRules, NotchThresholdIsReadAsSet)
{
    struct Case {
        float TPnotch;
        int deltaNeighbours;
        int expected;
    };
    const Case cases[] = {
        {2.0f, 1, DeltaProgenitor},
        {2.0f, 2, Progenitor},
        {0.0f, 0, Progenitor},
        {2.5f, 2, DeltaProgenitor},
    };
    for (const Case& c : cases) {
        Population p;
        p.parameters.TPnotch = c.TPnotch;
        Agent* subject = addSubject(p, StemCell, middleWnt, c.deltaNeighbours);
        p.updateFates();
        EXPECT_EQ(subject->type, c.expected) << "TPnotch " << c.TPnotch << ", " << c.deltaNeighbours << " Delta";
    }
}

TEST(FateRules, LaterCellsSeeTheNewTypesOfEarlierOnes)
{
    // Two touching stem cells at high WNT without Delta neighbours: the
    // first becomes a niche Delta cell, which gives the second its Notch
    // signal, so the second stays a stem cell.
    Population p;
    Agent* first = addCell(p.list, &p.boxes, 203, highWnt, 203, StemCell);
    Agent* second = addCell(p.list, &p.boxes, 211, highWnt, 203, StemCell);
    p.updateFates();
    EXPECT_EQ(first->type, NicheDeltaCell);
    EXPECT_EQ(second->type, StemCell);
    // A cell changes at most once per update: a stem cell high up with
    // Notch becomes a progenitor, which is not made differentiated (the
    // progenitor rule at that level) in the same pass.
    Population q;
    Agent* stemHighUp = addSubject(q, StemCell, lowWnt, 1);
    q.updateFates();
    EXPECT_EQ(stemHighUp->type, Progenitor);
    q.updateFates();
    EXPECT_EQ(stemHighUp->type, DifferentiatedCell);
}

TEST(FateRules, KnockOutBackToNormalActsAtTheNextUpdate)
{
    Population p;
    Agent* stem = addSubject(p, StemCell, highWnt, 1);   // Notch-on: stays a stem cell
    Agent* progenitor = addSubject(p, Progenitor, middleWnt, 1, 100);
    p.knockouts.set(NotchKnockout, knockedOut);
    p.updateFates();
    EXPECT_EQ(stem->type, NicheDeltaCell);
    EXPECT_EQ(progenitor->type, DeltaProgenitor);
    p.knockouts.set(NotchKnockout, unaltered);
    p.updateFates();
    EXPECT_EQ(stem->type, NicheDeltaCell);     // terminal: never changes back
    EXPECT_EQ(progenitor->type, Progenitor);   // its Delta neighbour counts again
}

TEST(FateRules, NotchCountsTouchingDeltaCellsInTheWindow)
{
    struct Neighbour {
        float dx, dy, dz;
        int type;
    };
    struct Case {
        const char* name;
        int dimensions;
        std::vector<Neighbour> neighbours;
        int expected;
    };
    const Case cases[] = {
        {"each Delta type counts", 3, {{8, 0, 0, 1}, {-8, 0, 0, 2}, {0, 8, 0, 3}, {0, -8, 0, 6}}, 4},
        {"other types do not", 3, {{8, 0, 0, 0}, {-8, 0, 0, 4}, {0, 8, 0, 5}, {0, -8, 0, 7}}, 0},
        {"exactly touching counts", 3, {{10, 0, 0, 1}, {0, 0, 6, 2}, {0, 0, -8, 2}}, 3},
        {"just out of reach", 3, {{10.01f, 0, 0, 1}, {0, 7.1f, 7.1f, 2}}, 0},
        {"across a box face", 3, {{0, 0, 9.5f, 3}}, 1},
        {"z ignored in two dimensions", 2, {{0, 0, 12, 1}, {6, 0, 12, 2}, {11, 0, 0, 3}}, 2},
    };
    for (const Case& c : cases) {
        Population p;
        p.list.dimensions = c.dimensions;
        // Near a box corner, so that neighbours fall into other boxes.
        Agent* cell = addCell(p.list, &p.boxes, 140.5f, 140.5f, 139.5f, StemCell);
        for (const Neighbour& n : c.neighbours)
            addCell(p.list, &p.boxes, 140.5f + n.dx, 140.5f + n.dy, 139.5f + n.dz, n.type);
        EXPECT_EQ(countTouchingDeltaCells(&p.list, &p.boxes, cell), c.expected) << c.name;
    }
}

TEST(FateRules, NotchSignalUnderTheKnockOut)
{
    struct Case {
        int8_t knockout;
        int expected;
    };
    const Case cases[] = {{unaltered, 2}, {forcedOn, 10}, {knockedOut, 0}};
    for (const Case& c : cases) {
        Population p;
        Agent* cell = addSubject(p, StemCell, middleWnt, 2);
        EXPECT_EQ(notchSignal(&p.list, &p.boxes, cell, c.knockout), c.expected) << "knockout " << int(c.knockout);
    }
}

TEST(FateRules, ACellDoesNotCountItself)
{
    Population p;
    Agent* delta = addCell(p.list, &p.boxes, 100, 100, 100, DeltaProgenitor);
    Agent* other = addCell(p.list, &p.boxes, 105, 100, 100, DeltaCellA);
    EXPECT_EQ(countTouchingDeltaCells(&p.list, &p.boxes, delta), 1);
    EXPECT_EQ(countTouchingDeltaCells(&p.list, &p.boxes, other), 1);
}
