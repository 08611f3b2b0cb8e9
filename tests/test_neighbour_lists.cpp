// The contact pass on its neighbour lists gives the floats of the window
// scan, step after step, while the cells move, grow, divide, are removed
// (the list's erase renumbers slots), jump, shrink and change box: two
// copies of one tissue are stepped side by side, one scanning and one on
// the lists, and every cell's bits compared after every contact pass. One
// row per kind of tissue the scenarios make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kinetics/Division.h"
#include "kinetics/Forces.h"
#include "kinetics/Motion.h"
#include "kinetics/NeighbourList.h"
#include "kinetics/Threads.h"
#include "model/RandomEngine.h"
#include "tests/support/TestSupport.h"

namespace {

uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

using Fill = std::function<void(AgentList<Agent>&, Boxes<Agent*>&, std::mt19937_64&)>;

struct TissueCase {
    const char* name;
    int dimensions;
    Fill fill;
    bool grows = true;
};

// Cells of radius 4.5 .. 6.5 on a jittered lattice of spacing 8.5 (a
// packed ball when `ball`), from the grid's third box on; a flat one at
// z = 0, where a 2-D division puts its daughters.
void fillLattice(AgentList<Agent>& list, Boxes<Agent*>& boxes, std::mt19937_64& g, int side, bool flat, bool ball,
                 float scale = 1.0f)
{
    std::uniform_real_distribution<float> jitter(-scale, scale), radius(4.5f * scale, 6.5f * scale);
    const float origin = 3.0f * boxes.boxLength;
    const float spacing = 8.5f * scale;
    const float centre = origin + spacing * (side - 1) / 2.0f;
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++)
            for (int k = 0; k < (flat ? 1 : side); k++) {
                float p[3] = {origin + spacing * i + jitter(g), origin + spacing * j + jitter(g),
                              flat ? 0.0f : origin + spacing * k + jitter(g)};
                if (ball && std::hypot(p[0] - centre, p[1] - centre, p[2] - centre) > spacing * side / 2.0f)
                    continue;
                addCell(list, &boxes, p[0], p[1], p[2], (int)(g() % 7), radius(g));
            }
}

// Moving cells above a sheet of substrate cells, like the crypt's wall.
void fillOnSubstrate(AgentList<Agent>& list, Boxes<Agent*>& boxes, std::mt19937_64& g)
{
    std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
    const float origin = 3.0f * boxes.boxLength;
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < 16; j++)
            addCell(list, &boxes, origin + 9.0f * i, origin + 9.0f * j, origin, SubstrateCell, 5.0f);
    for (int i = 0; i < 12; i++)
        for (int j = 0; j < 12; j++)
            addCell(list, &boxes, origin + 10.0f + 9.5f * i + jitter(g), origin + 10.0f + 9.5f * j + jitter(g),
                    origin + 8.0f + jitter(g), (int)(g() % 7), 5.5f);
}

const TissueCase tissueCases[] = {
    {"PackedBall", 3, [](auto& l, auto& b, auto& g) { fillLattice(l, b, g, 11, false, true); }},
    {"Monolayer", 2, [](auto& l, auto& b, auto& g) { fillLattice(l, b, g, 22, true, false); }},
    {"OnSubstrate", 3, fillOnSubstrate},
    // cells larger than half a box, whose touching partners two boxes
    // away the window (and so the pass) does not see
    {"LargerThanHalfABox", 3, [](auto& l, auto& b, auto& g) { fillLattice(l, b, g, 7, false, false, 1.4f); },
     false},
};

struct Tissue {
    explicit Tissue(const TissueCase& c, ContactSearch search) : boxes(24, 24, 24, 14.0f), random(seededRandomEngine(7))
    {
        std::mt19937_64 g(11);
        c.fill(list, boxes, g);
        list.dimensions = c.dimensions;
        neighbourListsOf(boxes).search = search;
        for (int a = 0; a < cellTypeCount; a++) {
            for (int b = 0; b < cellTypeCount; b++)
                adhesionValues[a][b] = 0.5f + 0.25f * (float)((a + 2 * b) % 5);
            adhesion[a] = adhesionValues[a];
        }
        for (int t = 0; t < cellTypeCount; t++)
            cycle[t] = t == SubstrateCell || !c.grows ? 0.0f : 0.6f + 0.1f * (float)t;
        rule.cycleTime = cycle;
        rule.pressureThreshold = 1e30f;
    }

    std::vector<uint32_t> bits() const
    {
        std::vector<uint32_t> out;
        for (int i = 0; i < list.count; i++) {
            const Agent* c = list.agents[i];
            for (float v : {c->position[0], c->position[1], c->position[2], c->radius, c->acceleration[0],
                            c->acceleration[1], c->acceleration[2], c->pressure})
                out.push_back(bitsOf(v));
            out.push_back((uint32_t)c->contacts);
        }
        return out;
    }

    void contactPass()
    {
        resetAcceleration(&list, 3);
        addCellCellInteractionForces(&list, 3, &boxes, adhesion, ElasticMaterials());
    }

    void remove(int slot)
    {
        const Agent* c = list.agents[slot];
        boxes.remove(c->position[0], c->position[1], c->position[2], list.agents[slot]);
        list.erase(slot);
    }

    // The rest of a step, the same for both copies: random force, motion,
    // growth and division, and now and then removals, a jump and a shrink.
    void finishStep(int step)
    {
        const float diffusion[cellTypeCount] = {4, 4, 4, 4, 4, 4, 4, 0};
        addBrownianMotion(&list, list.dimensions, diffusion, dt, random);
        dt = std::fmin(getTimeStep(&list, list.dimensions, overdampedMode), 0.05f);
        updatePositions(&list, list.dimensions, &boxes, dt, overdampedMode);
        performCellDivision(&list, list.dimensions, &boxes, dt, rule, random);
        if (step % 9 == 4 && list.count > 12) {
            // the last slot, a middle one (the last moves into it) and two
            // after each other
            remove(list.count - 1);
            remove(list.count / 2);
            remove(list.count / 3);
            remove(list.count / 3);
        }
        if (step % 13 == 6) {
            // a jump of a few cell sizes into another part of the tissue
            Agent* c = list.agents[(step * 31) % list.count];
            Agent* to = list.agents[(step * 17 + 5) % list.count];
            if (c->type != SubstrateCell) {
                boxes.remove(c->position[0], c->position[1], c->position[2], c);
                for (int k = 0; k < list.dimensions; k++)
                    c->position[k] = to->position[k] + 3.0f;
                boxes.add(c->position[0], c->position[1], c->position[2], c);
            }
            list.agents[(step * 7) % list.count]->radius *= 0.8f;
        }
    }

    AgentList<Agent> list;
    Boxes<Agent*> boxes;
    RandomEngine random;
    float adhesionValues[cellTypeCount][cellTypeCount];
    float* adhesion[cellTypeCount];
    float cycle[cellTypeCount];
    GrowthRule rule;
    float dt = 0.01f;
};

class NeighbourListTissue : public ::testing::TestWithParam<TissueCase> {};

}   // namespace

TEST_P(NeighbourListTissue, GiveTheWindowScansFloatsStepAfterStep)
{
    const TissueCase& c = GetParam();
    for (int threads : {1, 4}) {
        setWorkerThreads(threads);
        Tissue scan(c, ContactSearch::windowScan), listed(c, ContactSearch::lists);
        const int first = scan.list.count;
        int most = first;
        const int steps = 160;
        for (int step = 0; step < steps; step++) {
            scan.contactPass();
            listed.contactPass();
            const std::vector<uint32_t> a = scan.bits(), b = listed.bits();
            ASSERT_EQ(a.size(), b.size()) << c.name << ", step " << step;
            for (size_t k = 0; k < a.size(); k++)
                ASSERT_EQ(a[k], b[k]) << c.name << ", " << threads << " threads, step " << step << ": cell "
                                      << k / 9 << ", value " << k % 9;
            scan.finishStep(step);
            listed.finishStep(step);
            most = std::max(most, scan.list.count);
        }
        // The lists served every pass, were mostly kept, and the tissue
        // divided, lost cells and kept touching.
        const NeighbourLists& lists = neighbourListsOf(listed.boxes);
        EXPECT_EQ(lists.updates, steps) << c.name;
        EXPECT_LT(lists.remadeInAll, (int64_t)steps * most / 2) << c.name;
        if (c.grows) {
            EXPECT_GT(most, first) << c.name << ": cells must divide";
        }
        int pressed = 0;
        for (int i = 0; i < listed.list.count; i++)
            pressed += listed.list.agents[i]->pressure > 0.0f;
        EXPECT_GT(pressed, listed.list.count / 3) << c.name << ": the tissue must be packed";
    }
    setWorkerThreads(1);
}

INSTANTIATE_TEST_SUITE_P(Tissues, NeighbourListTissue, ::testing::ValuesIn(tissueCases),
                         [](const ::testing::TestParamInfo<TissueCase>& info) { return std::string(info.param.name); });

// Lists made again on the workers: a tissue large enough that the lists
// of a pass are made in several chunks and the kept ones edited in several,
// a fifth of its cells moving more than half a skin at each pass. The
// floats stay the scan's and the lists stay symmetric, on 1 and 4 threads.
TEST(NeighbourLists, MadeAgainInChunksOnTheWorkers)
{
    const TissueCase cube{"Cube", 3, [](auto& l, auto& b, auto& g) { fillLattice(l, b, g, 22, false, false); }};
    for (int threads : {1, 4}) {
        setWorkerThreads(threads);
        Tissue scan(cube, ContactSearch::windowScan), listed(cube, ContactSearch::lists);
        ASSERT_GT(scan.list.count, 8192);
        const NeighbourLists& lists = neighbourListsOf(listed.boxes);
        for (int pass = 0; pass < 6; pass++) {
            if (pass > 0)
                for (Tissue* t : {&scan, &listed})
                    for (int i = pass % 5; i < t->list.count; i += 5) {
                        Agent* c = t->list.agents[i];
                        t->boxes.remove(c->position[0], c->position[1], c->position[2], c);
                        c->position[pass % 3] += pass % 2 ? 0.7f : -0.7f;
                        t->boxes.add(c->position[0], c->position[1], c->position[2], c);
                    }
            scan.contactPass();
            listed.contactPass();
            ASSERT_EQ(scan.bits(), listed.bits()) << threads << " threads, pass " << pass;
            if (pass > 0) {
                EXPECT_GE(lists.lastRemade, parallelMinimumMovingCells) << pass;
                EXPECT_LT(lists.lastRemade, listed.list.count / 2) << pass;
            }
            int asymmetric = 0;
            for (int s = 0; s < lists.slots; s++)
                for (int k = 0; k < lists.length[(size_t)s]; k++) {
                    const int p = lists.partners[(size_t)s * lists.room + k];
                    const int* q = lists.partners.data() + (size_t)p * lists.room;
                    asymmetric += std::find(q, q + lists.length[(size_t)p], s) == q + lists.length[(size_t)p];
                }
            EXPECT_EQ(asymmetric, 0) << threads << " threads, pass " << pass;
        }
    }
    setWorkerThreads(1);
}

// A pass on more threads than the lists pay on scans and leaves the lists
// as they are; a later pass on them brings them up to date, however far
// the cells moved in the passes between (here passes of the one-by-one
// reference, which does not touch the lists).
TEST(NeighbourLists, KeptThroughPassesThatScan)
{
    const TissueCase largeBall{"LargeBall", 3, [](auto& l, auto& b, auto& g) { fillLattice(l, b, g, 14, false, true); }};
    setWorkerThreads(1);
    Tissue scan(largeBall, ContactSearch::windowScan), chosen(largeBall, ContactSearch::chosen);
    NeighbourLists& lists = neighbourListsOf(chosen.boxes);
    const bool usesListsByPass[] = {true, false, false, true, false, true, true};
    int step = 0;
    for (bool usesLists : usesListsByPass) {
        const int64_t updates = lists.updates;
        scan.contactPass();
        if (usesLists) {
            chosen.contactPass();
            EXPECT_EQ(lists.updates, updates + 1) << "pass " << step;
            if (step > 0) {
                EXPECT_LT(lists.lastRemade, chosen.list.count) << "pass " << step << ": the lists were kept";
            }
        } else {
            const int moving = chosen.list.count;
            EXPECT_FALSE(contactPassUsesLists(lists, chosen.list, chosen.boxes, 3, moving, listsMostThreads + 1));
            EXPECT_TRUE(lists.valid) << "pass " << step;
            resetAcceleration(&chosen.list, 3);
            addCellCellInteractionForcesOneByOne(&chosen.list, &chosen.boxes, chosen.adhesion, ElasticMaterials());
        }
        ASSERT_EQ(scan.bits(), chosen.bits()) << "pass " << step;
        scan.finishStep(step);
        chosen.finishStep(step);
        step++;
    }
}

// A slot the lists cannot bound (an infinite or a negative radius) makes
// the pass scan, with the scan's floats, and the lists are made anew
// afterwards.
TEST(NeighbourLists, ScanWhereTheyCannotServe)
{
    for (const float odd : {std::numeric_limits<float>::infinity(), -4.0f}) {
        Tissue scan(tissueCases[0], ContactSearch::windowScan), listed(tissueCases[0], ContactSearch::lists);
        auto both = [&](auto&& f) {
            f(scan);
            f(listed);
        };
        both([](Tissue& t) { t.contactPass(); });
        both([&](Tissue& t) { t.list.agents[t.list.count / 2]->radius = odd; });
        testing::internal::CaptureStderr();   // the non-number repulsions' reports
        both([](Tissue& t) { t.contactPass(); });
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(scan.bits(), listed.bits()) << odd;
        const NeighbourLists& lists = neighbourListsOf(listed.boxes);
        EXPECT_FALSE(lists.valid) << odd;
        EXPECT_EQ(lists.updates, 1) << odd;
        both([](Tissue& t) { t.list.agents[t.list.count / 2]->radius = 5.0f; });
        both([](Tissue& t) { t.contactPass(); });
        EXPECT_EQ(scan.bits(), listed.bits()) << odd;
        EXPECT_TRUE(lists.valid) << odd;
        EXPECT_EQ(lists.lastRemade, listed.list.count) << odd;
    }
}

// The default search keeps the window scan where the lists do not pay: a
// tissue of mostly substrate (every slot is checked at every pass, few
// save a scan), one whose cells all jump pass after pass (a single jump of
// every cell does not decide), and a pass on several threads.
TEST(NeighbourLists, ChosenWhereTheyPay)
{
    // above the contact pass's parallel minimum of moving cells
    const TissueCase largeBall{"LargeBall", 3, [](auto& l, auto& b, auto& g) { fillLattice(l, b, g, 14, false, true); }};
    struct Row {
        const char* name;
        const TissueCase& tissue;
        int threads;
        int jumps;     // passes in a row at which every moving cell jumps
        bool listed;   // whether the last of ten passes used the lists
    };
    const Row rows[] = {
        {"packed ball", tissueCases[0], 1, 0, true},
        {"one jump", tissueCases[0], 1, 1, true},
        {"jumping on", tissueCases[0], 1, 10, false},
        {"mostly substrate", tissueCases[2], 1, 0, false},
        {"on several threads", tissueCases[0], 2, 0, true},
        {"on several threads, above the parallel minimum", largeBall, 2, 0, true},
        {"on one thread, above it", largeBall, 1, 0, true},
        // a pass below its parallel minimum runs on one thread whatever the count
        {"on many threads, below the parallel minimum", tissueCases[0], listsMostThreads + 1, 0, true},
    };
    for (const Row& row : rows) {
        setWorkerThreads(row.threads);
        Tissue scan(row.tissue, ContactSearch::windowScan), chosen(row.tissue, ContactSearch::chosen);
        if (&row.tissue == &tissueCases[2])   // more substrate than moving cells
            for (int i = 0; i < 300; i++)
                for (Tissue* t : {&scan, &chosen})
                    addCell(t->list, &t->boxes, 300.0f, 20.0f + i * 0.9f, 300.0f, SubstrateCell, 0.4f);
        if (&row.tissue == &largeBall)
            ASSERT_GE(scan.list.count, parallelMinimumMovingCells);
        else
            ASSERT_LT(scan.list.count, parallelMinimumMovingCells);
        const NeighbourLists& lists = neighbourListsOf(chosen.boxes);
        int64_t updates = 0;
        for (int pass = 0; pass < 10; pass++) {
            if (pass >= 1 && pass <= row.jumps)
                for (Tissue* t : {&scan, &chosen})
                    for (int i = 0; i < t->list.count; i++) {
                        Agent* c = t->list.agents[i];
                        if (c->type == SubstrateCell)
                            continue;
                        t->boxes.remove(c->position[0], c->position[1], c->position[2], c);
                        c->position[0] += pass % 2 ? 1.0f : -1.0f;
                        t->boxes.add(c->position[0], c->position[1], c->position[2], c);
                    }
            updates = lists.updates;
            scan.contactPass();
            chosen.contactPass();
            ASSERT_EQ(scan.bits(), chosen.bits()) << row.name << ", pass " << pass;
        }
        EXPECT_EQ(lists.updates > updates, row.listed) << row.name;
    }
    setWorkerThreads(1);
}

// A wider skin set after the lists were made makes them anew: two cells
// just beyond the narrower skin's reach close in by less than the wider
// skin, and must then touch.
TEST(NeighbourLists, AWiderSkinMakesThemAnew)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(10, 10, 10, 14.0f);
    Agent* a = addCell(list, &boxes, 49.0f, 49.0f, 49.0f, StemCell, 5.0f);
    Agent* b = addCell(list, &boxes, 49.0f + 10.0f + 1.85f, 49.0f, 49.0f, StemCell, 5.0f);
    float adhesionValues[cellTypeCount][cellTypeCount] = {};
    float* adhesion[cellTypeCount];
    for (int t = 0; t < cellTypeCount; t++)
        adhesion[t] = adhesionValues[t];
    NeighbourLists& lists = neighbourListsOf(boxes);
    lists.search = ContactSearch::lists;
    lists.halfSkin = 0.6f;   // candidates within 10 + 1.8
    addCellCellInteractionForces(&list, 3, &boxes, adhesion, ElasticMaterials());
    EXPECT_EQ(a->pressure, 0.0f);
    lists.halfSkin = 1.0f;
    for (auto [cell, by] : {std::pair<Agent*, float>{a, 0.95f}, {b, -0.95f}}) {
        boxes.remove(cell->position[0], cell->position[1], cell->position[2], cell);
        cell->position[0] += by;   // less than the new half skin, in the same box
        boxes.add(cell->position[0], cell->position[1], cell->position[2], cell);
    }
    addCellCellInteractionForces(&list, 3, &boxes, adhesion, ElasticMaterials());
    EXPECT_GT(a->pressure, 0.0f);
    EXPECT_GT(b->pressure, 0.0f);
}
