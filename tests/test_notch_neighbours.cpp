// The Notch neighbours found ahead of a fate update give the same counts as
// searching the grid window at each visit, also after types change.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>

#include "kinetics/Threads.h"
#include "scenarios/crypt/FateRules.h"
#include "scenarios/crypt/NotchNeighbours.h"
#include "tests/support/TestSupport.h"

namespace {

// Touching cells in the window of `cell` that may be Delta cells, by the
// grid's own window walk.
int touchingCandidates(const Boxes<Agent*>& boxes, const Agent* cell)
{
    int n = 0;
    boxes.forEachInWindow(cell->position, [&](const Agent* other) {
        if (other->index == cell->index || !mayBeDeltaCell(other->type))
            return;
        float d2 = 0;
        for (int k = 0; k < 3; k++) {
            float d = other->position[k] - cell->position[k];
            d2 = (float)(d2 + (double)d * d);
        }
        float reach = cell->radius + other->radius;
        n += !(reach * reach < d2);
    });
    return n;
}

void expectCountsAsSearched(const AgentList<Agent>& list, const Boxes<Agent*>& boxes, const std::string& stage)
{
    // More candidates than the search's parallel minimum: on several threads
    // the cells are found in chunks on the list's workers.
    for (int threads : {1, 2, 4}) {
        setWorkerThreads(threads);
        const std::string where = stage + ", " + std::to_string(threads) + " threads";
        NotchNeighbours found;
        findNotchNeighbours(list, boxes, found);
        int checked = 0, overfull = 0;
        for (int j = 0; j < list.count; j++) {
            const Agent* cell = list.agents[j];
            if (!mayChangeFate(cell->type))
                continue;
            const int candidates = touchingCandidates(boxes, cell);
            if (candidates > NotchNeighbours::capacity) {
                EXPECT_EQ(found.size[j], -1) << where << ", slot " << j;
                overfull++;
                continue;
            }
            ASSERT_EQ(found.size[j], candidates) << where << ", slot " << j;
            EXPECT_EQ(countDeltaNeighbours(list, found, j), countTouchingDeltaCells(&list, &boxes, cell))
                << where << ", slot " << j;
            checked++;
        }
        EXPECT_GT(checked, list.count / 4) << where;
        EXPECT_GT(overfull, 0) << where << ": the crowd must not fit";
    }
    setWorkerThreads((int)std::max(1u, std::thread::hardware_concurrency()));
}

}   // namespace

TEST(NotchNeighbours, CountAsTheWindowSearchAfterTypesChange)
{
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> place(0.0f, 14.0f * 8), radius(2.0f, 7.0f);
    AgentList<Agent> list;
    Boxes<Agent*> boxes(8, 8, 8, 14.0f);
    // Cells of every type all over the grid, its edge boxes included ...
    for (int i = 0; i < 3000; i++)
        addCell(list, &boxes, place(generator), place(generator), place(generator), (int)(generator() % cellTypeCount),
                radius(generator));
    // ... a crowd of 40 on nearly one spot, more than fit, and a pair on
    // one centre.
    for (int i = 0; i < 40; i++)
        addCell(list, &boxes, 50.0f + 0.01f * i, 50.0f, 50.0f, i % 2 ? StemCell : DeltaProgenitor, 3.0f);
    addCell(list, &boxes, 20, 90, 30, StemCell);
    addCell(list, &boxes, 20, 90, 30, NicheDeltaCell);
    int candidates = 0;
    for (int j = 0; j < list.count; j++)
        candidates += mayBeDeltaCell(list.agents[j]->type);
    ASSERT_GE(candidates, parallelMinimumMovingCells);
    expectCountsAsSearched(list, boxes, "as built");
    // Delta cells turned into stem cells and back, as a fate update does.
    for (int j = 0; j < list.count; j++) {
        Agent* cell = list.agents[j];
        if (mayBeDeltaCell(cell->type) && generator() % 3 == 0)
            cell->type = isDeltaCell(cell->type) ? StemCell : DeltaProgenitor;
    }
    expectCountsAsSearched(list, boxes, "types changed");
}
