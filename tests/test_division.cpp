// Growth and division: the growth rule and its gates (both passes), where
// the daughter goes along the substrate (contacts, the three placement
// cases, the grid's edge), and the random-direction division with its
// state rows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "kinetics/Division.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs the two division passes on small hand-built populations and compares radii, positions and
// cell counts with expected values. A typical test fills a Population, calls a pass through run()
// and reads the cells back from the list, where a daughter takes the slot after the existing
// cells. Random placements are predicted by seeding a QrandModel like the population and replaying
// its draws, so the number and order of draws are part of what is tested. Shared helpers then
// check that list and grid agree and that the generator stands where expected.
constexpr float R0 = 5.0f;
constexpr float divisionRadius = 7.0f;
constexpr float dt = 0.1f;
// the increment per call with dt 0.1 h and a 24 h cycle
const float g = (divisionRadius - R0) * dt / 24.0f;

using Pass = void (*)(AgentList<Agent>*, int, Boxes<Agent*>*, float, const GrowthRule&, RandomEngine&);

// Along the substrate, for the tests in which it always finds a direction.
void divideAlongSubstrate(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float dt, const GrowthRule& rule,
                          RandomEngine& random)
{
    // The substrate pass reports success and an error text, which the Pass signature has no room
    // for. Both are consumed here, so a pass that stops early fails the test and prints its
    // reason.
    std::string failure;
    EXPECT_TRUE(performCellDivisionAlongSubstrate(list, dim, boxes, dt, rule, random, &failure)) << failure;
}

struct NamedPass {
    const char* name;
    Pass pass;
};
void PrintTo(const NamedPass& p, std::ostream* out) { *out << p.name; }

// The second function already has the Pass signature and is entered directly; the first needs the
// wrapper above. Suites instantiated from this table run once per entry.
const NamedPass passes[] = {
    {"AlongSubstrate", divideAlongSubstrate},
    {"RandomDirection", performCellDivision},
};

// The system's grid and a per-type cycle time of 24 h; substrate cells
// neither grow nor divide.
struct Population {
    explicit Population(int dimensions = 3, unsigned seed = 1) : random(seededRandomEngine(seed))
    {
        list.dimensions = dimensions;
    }
    GrowthRule rule(bool wntGrowth = false) const
    {
        // The gradient is passed by address, so the rule must not outlive this population. A null
        // gradient leaves the growth increment unscaled, which is why the knock-out in wnt has no
        // effect unless wntGrowth is true.
        return {R0, divisionRadius, cycleTime, pressureThreshold, wntGrowth ? &wnt : nullptr};
    }
    // The rule is rebuilt on each call, so a test may change cycleTime, pressureThreshold or wnt
    // between two runs and the next run sees it. dim is the placement's dimension and is separate
    // from list.dimensions, which the constructor sets; the tests here pass the same value for
    // both.
    void run(Pass pass, int dim, bool wntGrowth = false) { pass(&list, dim, &boxes, dt, rule(wntGrowth), random); }
    Agent* cell(float x, float y, float z, int type = Progenitor, float radius = divisionRadius)
    {
        return addCell(list, &boxes, x, y, z, type, radius);
    }
    Agent* substrate(float x, float y, float z) { return addCell(list, &boxes, x, y, z, SubstrateCell, 5.0f); }

    AgentList<Agent> list;
    // 29 boxes of side 14 span 0 to 406 on each axis. The edge tests depend on 406 being the first
    // coordinate outside.
    Boxes<Agent*> boxes{29, 29, 29, 14.0f};
    float cycleTime[cellTypeCount] = {24, 24, 24, 24, 24, 24, 24, 0};
    float pressureThreshold = 300.0f;
    WntGradient wnt = {180.0f, 30.0f, unaltered};   // level 0 at y 180, 1 at y 30
    RandomEngine random;
};

// Every cell of the list is filed once, in the box of its position, and the
// grid holds nothing else.
void expectFiledOnce(const Population& p)
{
    // The total alone would miss a cell filed in the wrong box, and the search below alone would
    // miss a stale extra entry in some other box. Together they prove a one-to-one match between
    // list and grid.
    int filed = 0;
    for (size_t b = 0; b < p.boxes.boxCount(); b++)
        filed += p.boxes.counts[b];
    EXPECT_EQ(filed, p.list.count);
    for (int k = 0; k < p.list.count; k++) {
        const Agent* c = p.list.agents[k];
        // This has to come before boxIndex, since a position outside the grid has no box to look
        // in. A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(p.boxes.contains(c->position)) << "slot " << k;
        size_t b = p.boxes.boxIndex(p.boxes.coordinate(c->position[0]), p.boxes.coordinate(c->position[1]),
                                    p.boxes.coordinate(c->position[2]));
        int found = 0;
        for (int s = 0; s < p.boxes.counts[b]; s++)
            found += p.boxes.elements[b][s] == c;
        EXPECT_EQ(found, 1) << "slot " << k;
        // A cell's index must equal its list slot, also for a daughter that was just appended.
        EXPECT_EQ(c->index, k);
    }
}

double uniform(QrandModel& q) { return q.next() / 2147483648.0; }

// No draw beyond the `used` ones of the model's sequence was made.
void expectDrawsUsed(const Population& p, unsigned seed, int used)
{
    // A fresh model is advanced by the expected number of draws and its state compared with the
    // population's generator. Too few draws show up as well as too many, even when no position
    // reveals them.
    QrandModel q(seed);
    for (int k = 0; k < used; k++)
        q.next();
    EXPECT_EQ(p.random.state, q.x) << "expected " << used << " draws";
}

void expectAt(const Agent* c, std::array<float, 3> p, float tolerance, const char* what)
{
    // A tolerance of 0 is allowed and demands exact equality.
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(c->position[k], p[k], tolerance) << what << " coordinate " << k;
}

}   // namespace

// ---------------------------------------------------------------- growth

struct GrowthCase {
    const char* name;
    float cycleTime;
    float radius;
    float pressure;   // the threshold is 300
    bool wntGrowth;
    int8_t knockout;
    float y;                // WNT gradient from y 180 (level 0) to y 30 (level 1)
    float expectedRadius;   // of the mother after the call
    int expectedCount;
};

// The WNT level is (180 - y) / 150 and is not clamped: y 0 gives 1.2 and so 1.2 g, y 200 gives
// -0.133 and the radius shrinks. Growth comes before the division test: 7 - g/2 grows to 7 + g/2
// and divides in the same call. Pressure at the threshold stops growth but not division, so a cell
// already at radius 7 still divides.
const GrowthCase growthCases[] = {
    {"FullIncrement", 24, 5, 0, false, unaltered, 100, 5 + g, 1},
    {"JustBelowThresholdGrows", 24, 5, 299.99f, false, unaltered, 100, 5 + g, 1},
    {"PressureAtThresholdBlocks", 24, 5, 300, false, unaltered, 100, 5, 1},
    {"PressureAboveThresholdBlocks", 24, 5, 301, false, unaltered, 100, 5, 1},
    {"ZeroCycleTimeNeverGrows", 0, 5, 0, false, unaltered, 100, 5, 1},
    {"ZeroCycleTimeNeverDivides", 0, 7.5f, 0, false, unaltered, 100, 7.5f, 1},
    {"NegativeCycleTimeNeverDivides", -24, 7.5f, 0, false, unaltered, 100, 7.5f, 1},
    {"GrowsIntoDivision", 24, 7 - g / 2, 0, false, unaltered, 100, R0, 2},
    {"AtDivisionRadiusDividesThoughBlocked", 24, 7, 300, false, unaltered, 100, R0, 2},
    {"WntKnockedOutDoesNotGrow", 24, 5, 0, true, knockedOut, 100, 5, 1},
    {"WntForcedOnFullIncrement", 24, 5, 0, true, forcedOn, 100, 5 + g, 1},
    {"WntAtWntminDoesNotGrow", 24, 5, 0, true, unaltered, 180, 5, 1},
    {"WntAtWntmaxFullIncrement", 24, 5, 0, true, unaltered, 30, 5 + g, 1},
    {"WntBeyondWntmaxGrowsMore", 24, 5, 0, true, unaltered, 0, 5 + 1.2f * g, 1},
    {"WntBeyondWntminShrinks", 24, 5, 0, true, unaltered, 200, 5 - 20.0f / 150.0f * g, 1},
};

void PrintTo(const GrowthCase& c, std::ostream* os) { *os << c.name; }

class Growth : public testing::TestWithParam<std::tuple<GrowthCase, NamedPass>> {};

TEST_P(Growth, ChangesTheRadiusAsTabled)
{
    const GrowthCase& c = std::get<0>(GetParam());
    Population p(3, 7);
    p.wnt.knockout = c.knockout;
    p.cycleTime[Progenitor] = c.cycleTime;
    Agent* mother = p.cell(100, c.y, 100, Progenitor, c.radius);
    mother->pressure = c.pressure;
    p.run(std::get<1>(GetParam()).pass, 3, c.wntGrowth);
    // Floats between 4 and 8 lie about 4.8e-7 apart, so 1e-6 leaves room for rounding, while the
    // smallest tabled change, 0.133 g or about 0.0011, is still clearly told apart from none.
    EXPECT_NEAR(mother->radius, c.expectedRadius, 1e-6);
    EXPECT_EQ(p.list.count, c.expectedCount);
    expectFiledOnce(p);
}

INSTANTIATE_TEST_SUITE_P(Table, Growth, testing::Combine(testing::ValuesIn(growthCases), testing::ValuesIn(passes)),
                         [](const testing::TestParamInfo<Growth::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(Growth, IncrementIsTwoTenthsOverTwentyFour)
{
    // The first check ties g to its formula, the second to a written-out number, so a change of
    // the constants above shows up here before it shifts the tables that use g.
    EXPECT_NEAR(g, 2 * 0.1 / 24, 1e-8);
    EXPECT_NEAR(g, 0.008333, 1e-6);
}

// ---------------------------------------------------------- both passes

class BothPasses : public testing::TestWithParam<NamedPass> {};

TEST_P(BothPasses, EmptyListChangesNothingAndDrawsNothing)
{
    Population p(3, 3);
    p.run(GetParam().pass, 3);
    EXPECT_EQ(p.list.count, 0);
    expectDrawsUsed(p, 3, 0);
}

TEST_P(BothPasses, DaughterIsAppendedAndGrownInTheSamePass)
{
    Population p(3, 5);
    p.cell(50, 50, 50, StemCell, 3);   // too small to divide
    Agent* mother = p.cell(100, 100, 100, Progenitor, divisionRadius);
    p.run(GetParam().pass, 3);
    ASSERT_EQ(p.list.count, 3);
    Agent* daughter = p.list.agents[2];
    EXPECT_EQ(daughter->index, 2);
    EXPECT_EQ(daughter->type, Progenitor);
    EXPECT_FLOAT_EQ(daughter->radius, R0 + g);
    EXPECT_FLOAT_EQ(mother->radius, R0);
    EXPECT_EQ(daughter->pressure, 0.0f);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(daughter->velocity[k], 0.0f);
        EXPECT_EQ(daughter->acceleration[k], 0.0f);
    }
    expectFiledOnce(p);
}

// A cycle time shorter than the step grows a daughter past the division
// radius in the pass that made it: she divides in the next pass, so each
// pass at most doubles the cells (before, this pass never ended).
TEST_P(BothPasses, CycleShorterThanTheStepDoublesTheCellsPerPass)
{
    Population p(3, 5);
    for (float& T : p.cycleTime)
        T = T > 0 ? dt / 100 : 0;
    p.cell(200, 200, 200, Progenitor, R0);
    for (int pass = 1; pass <= 3; pass++) {
        p.run(GetParam().pass, 3);
        ASSERT_EQ(p.list.count, 1 << pass);
    }
    expectFiledOnce(p);
}

INSTANTIATE_TEST_SUITE_P(Table, BothPasses, testing::ValuesIn(passes),
                         [](const testing::TestParamInfo<NamedPass>& info) { return info.param.name; });

// ------------------------------------------------ substrate contacts (2-D)

// One neighbour at an offset from a dividing cell of radius 7 at
// (100, 100, 7); with one contact the mother moves 40 % toward it, without
// one she stays.
struct ContactCase {
    const char* name;
    int dimensions;   // of the list (the distance) and of the placement
    int motherType;
    int neighbourType;
    std::array<float, 3> offset;
    bool contact;
};

// The reach is the sum of the radii, 7 + 5 = 12, with equality counting as contact. The offset
// (12, 0, 20) is 12 long in the plane but about 23.3 in space, so the same neighbour counts with
// two dimensions and not with three.
const ContactCase contactCases[] = {
    {"AtSumOfRadiiCounts", 2, Progenitor, SubstrateCell, {12, 0, 0}, true},
    {"JustBeyondDoesNotCount", 2, Progenitor, SubstrateCell, {12.01f, 0, 0}, false},
    {"OtherTypesNeverCount", 2, Progenitor, DifferentiatedCell, {10, 0, 0}, false},
    {"ZIgnoredWithTwoDimensions", 2, Progenitor, SubstrateCell, {12, 0, 20}, true},
    {"ZCountsWithThreeDimensions", 3, Progenitor, SubstrateCell, {12, 0, 20}, false},
    // if the dividing cell counted itself, two contacts would pull it only
    // 20 % of the way
    {"SubstrateMotherNotItsOwnContact", 2, SubstrateCell, SubstrateCell, {10, 0, 0}, true},
};

void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }

class SubstrateContact : public testing::TestWithParam<ContactCase> {};

TEST_P(SubstrateContact, DecidesWhetherTheMotherMoves)
{
    const ContactCase& c = GetParam();
    Population p(c.dimensions, 11);
    p.cycleTime[SubstrateCell] = 24;   // lets a substrate mother divide; its neighbour never does
    Agent* neighbour = addCell(p.list, &p.boxes, 100 + c.offset[0], 100 + c.offset[1], 7 + c.offset[2], c.neighbourType,
                               5.0f);
    neighbour->pressure = 1000;   // blocked and below the division radius
    Agent* mother = p.cell(100, 100, 7, c.motherType);
    mother->pressure = 1000;   // no growth: the reach is exactly 7 + 5
    p.run(divideAlongSubstrate, c.dimensions);
    float expectedX = c.contact ? 0.4f * (100 + c.offset[0]) + 0.6f * 100 : 100;
    float expectedZ = c.contact && c.dimensions == 3 ? 0.4f * (7 + c.offset[2]) + 0.6f * 7 : 7;
    expectAt(mother, {expectedX, 100, expectedZ}, 1e-4f, "mother");
    EXPECT_EQ(mother->radius, R0);
    EXPECT_EQ(p.list.count, 3);
    expectFiledOnce(p);
}

INSTANTIATE_TEST_SUITE_P(Table, SubstrateContact, testing::ValuesIn(contactCases),
                         [](const testing::TestParamInfo<ContactCase>& info) { return info.param.name; });

// --------------------------------------------- deterministic placements

struct PlacementCase {
    const char* name;
    int dim;
    std::array<float, 3> mother;
    std::vector<std::array<float, 3>> contacts;
    std::array<float, 3> expectedMother;
    std::array<float, 3> expectedOffset;   // daughter minus mother
    bool eitherSense;                      // the principal axis' sign is the solver's
};

const PlacementCase placementCases[] = {
    {"OneContact2DSideways", 2, {100, 100, 0}, {{101, 100, 0}}, {100.4f, 100, 0}, {0, 0.03f, 0}, false},
    {"OneContact2DBelowGoesTheOtherWay", 2, {100, 100, 0}, {{100, 99, 0}}, {100, 99.6f, 0}, {0.03f, 0, 0}, false},
    {"OneContact2DKeepsMothersZ", 2, {100, 100, 3}, {{101, 100, 0}}, {100.4f, 100, 3}, {0, 0.03f, 0}, false},
    {"TwoContacts2DAlongX", 2, {105, 100, 7}, {{100, 105, 0}, {110, 105, 0}}, {105, 102, 7}, {0.03f, 0, -7}, true},
    {"TwoContacts3DAlongX",
     3,
     {105, 100, 100},
     {{100, 105, 100}, {110, 105, 100}},
     {105, 102, 100},
     {0.03f, 0, 0},
     true},
    {"TwoContacts3DAlongZ",
     3,
     {105, 100, 100},
     {{105, 105, 96}, {105, 105, 104}},
     {105, 102, 100},
     {0, 0, 0.03f},
     true},
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, PutsMotherAndDaughterAsTabled)
{
    const PlacementCase& c = GetParam();
    Population p(c.dim, 13);
    Agent* mother = p.cell(c.mother[0], c.mother[1], c.mother[2]);
    for (const auto& s : c.contacts)
        p.substrate(s[0], s[1], s[2]);
    // Counted after the substrate cells are added, since the daughter is appended behind them and
    // this number is her slot. The substrate cells have cycle time 0 and add no daughters.
    int before = p.list.count;
    p.run(divideAlongSubstrate, c.dim);
    ASSERT_EQ(p.list.count, before + 1);
    Agent* daughter = p.list.agents[before];
    expectAt(mother, c.expectedMother, 1e-4f, "mother");
    for (int k = 0; k < 3; k++) {
        // The difference of two floats near 100 carries the rounding of both, and they are about
        // 7.6e-6 apart there. The tolerance of 5e-5 covers that and is still small against an
        // offset of 0.03.
        float offset = daughter->position[k] - mother->position[k];
        if (c.eitherSense)
            EXPECT_NEAR(std::fabs(offset), std::fabs(c.expectedOffset[k]), 5e-5f) << "offset " << k;
        else
            EXPECT_NEAR(offset, c.expectedOffset[k], 5e-5f) << "offset " << k;
    }
    // These placements follow from the contacts alone, so the generator must be untouched.
    expectDrawsUsed(p, 13, 0);
    expectFiledOnce(p);
}

INSTANTIATE_TEST_SUITE_P(Table, Placement, testing::ValuesIn(placementCases),
                         [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

// ----------------------------------------------- random placements

// A random step from a mother at the given point. Close to the origin the
// draws' double precision shows in the rounded coordinates (seed 7).
struct RandomStepCase {
    int dim;
    std::array<float, 3> mother;
    unsigned seed;
};

void PrintTo(const RandomStepCase& c, std::ostream* os) { *os << c.dim << "-D at " << c.mother[0]; }

const RandomStepCase noContactCases[] = {
    {2, {100, 200, 50}, 12345},
    {3, {100, 200, 50}, 12345},
    {3, {0, 0, 0}, 7},
};

class NoContact : public testing::TestWithParam<RandomStepCase> {};

TEST_P(NoContact, DaughterOneSidedRandomStepMotherStays)
{
    int dim = GetParam().dim;
    const float* P = GetParam().mother.data();
    const unsigned seed = GetParam().seed;
    // The population and the model below must share the seed, or the predicted steps mean nothing.
    Population p(dim, seed);
    Agent* mother = p.cell(P[0], P[1], P[2]);
    p.run(divideAlongSubstrate, dim);
    ASSERT_EQ(p.list.count, 2);
    const Agent* daughter = p.list.agents[1];
    QrandModel q(seed);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(mother->position[k], P[k]);
        // In 2-D no z is drawn and the daughter lies at 0, even though the mother keeps her own z
        // of 50. Skipping the draw here keeps the model in step with the pass.
        if (k == 2 && dim == 2) {
            EXPECT_EQ(daughter->position[k], 0.0f);
            continue;
        }
        // The sum is formed in double and rounded to float once, and the comparison is exact.
        // Adding a step already rounded to float could differ in the last bit, most visibly near
        // the origin. The step is one-sided: a draw of 0.277 moves the coordinate by +0.0277, and
        // none moves it down.
        float expected = (float)(P[k] + 0.1 * uniform(q));
        EXPECT_EQ(daughter->position[k], expected) << "coordinate " << k;
        EXPECT_GE(daughter->position[k], P[k]);
        EXPECT_LT(daughter->position[k], P[k] + 0.1f);
    }
    expectDrawsUsed(p, seed, dim);
    expectFiledOnce(p);
}

INSTANTIATE_TEST_SUITE_P(Table, NoContact, testing::ValuesIn(noContactCases));

TEST(OneContact3D, SideVectorIsCrossOfContactPositionAndDraws)
{
    const unsigned seed = 99;
    Population p(3, seed);
    Agent* mother = p.cell(100, 100, 100);
    p.substrate(100, 100, 110);
    p.run(divideAlongSubstrate, 3);
    ASSERT_EQ(p.list.count, 3);
    const Agent* daughter = p.list.agents[2];
    QrandModel q(seed);
    // Declarators in one declaration are evaluated from left to right, so the draws go to x, y and
    // z in that order. As arguments of one function call their order would be unspecified.
    double ux = uniform(q), uy = uniform(q), uz = uniform(q);
    // The contact's absolute position enters the cross product, not its offset from the mother, so
    // the side direction depends on where in the grid the pair lies.
    double M[3] = {100, 100, 110};
    double n[3] = {M[1] * uz - M[2] * uy, M[2] * ux - M[0] * uz, M[0] * uy - M[1] * ux};
    double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    expectAt(mother, {100, 100, 104}, 1e-4f, "mother");
    // n enters crosswise: ny moves x, nx moves y; z stays the mother's old z
    expectAt(daughter, {(float)(100 + 0.03 * n[1] / length), (float)(100 + 0.03 * n[0] / length), 100}, 2e-5f,
             "daughter");
    expectDrawsUsed(p, seed, 3);
    expectFiledOnce(p);
}

TEST(OneContact3D, ZeroLengthSideVectorDiscardsTheDaughter)
{
    // a contact at the origin makes the cross product zero, its unit vector NaN
    Population p(3, 17);
    p.substrate(0, 0, 0);
    // At distance 10 the origin cell is within reach. The mother moves to 0.6 * 6 = 3.6 and 0.6 *
    // 8 = 4.8 and is reset to R0 although no daughter is kept, and the three draws are spent as
    // well.
    Agent* mother = p.cell(6, 8, 0);
    p.run(divideAlongSubstrate, 3);
    EXPECT_EQ(p.list.count, 2);
    EXPECT_EQ(mother->radius, R0);
    expectAt(mother, {3.6f, 4.8f, 0}, 1e-5f, "mother");
    expectDrawsUsed(p, 17, 3);
    expectFiledOnce(p);
}

// No direction to divide in: the pass stops at that cell and says so; the
// process goes on. Cells before it have divided, cells after it are left.
TEST(OneContact2D, ContactAtTheMothersCentreStopsThePass)
{
    Population p(2);
    Agent* before = p.cell(300, 300, 0);
    p.substrate(100, 100, 0);
    Agent* stuck = p.cell(100, 100, 0);
    Agent* after = p.cell(200, 200, 0);
    std::string failure;
    // Called directly, because the wrapper used elsewhere treats a false return as a test failure.
    EXPECT_FALSE(performCellDivisionAlongSubstrate(&p.list, 2, &p.boxes, dt, p.rule(), p.random, &failure));
    EXPECT_EQ(failure, "Normal Vector 2 is singular");
    EXPECT_EQ(before->radius, R0) << "divided";
    // Four cells were added and only the one in slot 0 divided.
    EXPECT_EQ(p.list.count, 5);
    EXPECT_GT(stuck->radius, divisionRadius) << "grown, not divided";
    // Exactly 7 rather than 7 + g: the pass ended before this cell could even grow.
    EXPECT_EQ(after->radius, divisionRadius) << "not visited";
    expectFiledOnce(p);
}

TEST(ManyContacts, EveryContactBeyondTheHundredthIsKept)
{
    // 100 contacts along x are filed first, then 150 along z: all of them
    // make z the principal axis, the first hundred alone would make it x
    Population p(3, 23);
    Agent* mother = p.cell(105, 105, 105);
    // The x values run from 99 to 111 in even steps, so the farthest contact is about 7.8 from the
    // mother, well within reach. The z row below has the same spread, which leaves the number of
    // contacts, 150 against 100, to decide the axis.
    for (int k = 0; k < 100; k++)
        p.substrate(99 + 12.0f * k / 99, 110, 105);
    for (int k = 0; k < 150; k++)
        p.substrate(105, 110, 99 + 12.0f * k / 149);
    p.run(divideAlongSubstrate, 3);
    ASSERT_EQ(p.list.count, 252);
    const Agent* daughter = p.list.agents[251];
    // The mean contact is (105, 110, 105), so only y changes: 0.4 * 110 + 0.6 * 105 = 107.
    expectAt(mother, {105, 107, 105}, 1e-4f, "mother");
    EXPECT_NEAR(daughter->position[0] - mother->position[0], 0, 5e-5f);
    EXPECT_NEAR(daughter->position[1] - mother->position[1], 0, 5e-5f);
    EXPECT_NEAR(std::fabs(daughter->position[2] - mother->position[2]), 0.03f, 5e-5f);
    expectFiledOnce(p);
}

// -------------------------------------------------- the grid's edge

TEST(AlongSubstrateEdge, DaughterOutsideIsDiscardedMotherReset)
{
    struct Case {
        const char* name;
        int dim;
        std::array<float, 3> mother;
        std::vector<std::array<float, 3>> contacts;
        std::array<float, 3> expectedMother;
    };
    const Case cases[] = {
        // the sideways offset of 0.03 crosses y = 406
        {"OneContact2D", 2, {100, 405.99f, 0}, {{101, 405.99f, 0}}, {100.4f, 405.99f, 0}},
        // the first draw of seed 12345 is 0.277: x 405.999 + 0.0277
        {"NoContact3D", 3, {405.999f, 100, 100}, {}, {405.999f, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Population p(c.dim, 12345);
        Agent* mother = p.cell(c.mother[0], c.mother[1], c.mother[2]);
        for (const auto& s : c.contacts)
            p.substrate(s[0], s[1], s[2]);
        int before = p.list.count;
        p.run(divideAlongSubstrate, c.dim);
        EXPECT_EQ(p.list.count, before);
        // Along the substrate the mother shrinks to R0 even when her daughter is lost. The
        // random-direction pass differs: there she keeps her size and tries again.
        EXPECT_EQ(mother->radius, R0);
        expectAt(mother, c.expectedMother, 1e-4f, "mother");
        expectFiledOnce(p);
    }
}

TEST(AlongSubstrateEdge, MotherStaysWhenRoundingWouldCarryHerOut)
{
    // 0.4f*x + 0.6f*x rounds to 406 for the last float below 406
    const float edge = std::nextafter(406.0f, 0.0f);
    // The case exists only if this arithmetic rounds up to 406. Where floats are evaluated
    // differently the test stops here instead of passing without having tried anything.
    ASSERT_EQ(0.4f * edge + 0.6f * edge, 406.0f);
    Population p(3, 29);
    Agent* mother = p.cell(edge, 100, 100);
    p.substrate(edge, 110, 100);
    p.run(divideAlongSubstrate, 3);
    EXPECT_EQ(mother->radius, R0);
    // The move is taken whole or not at all. The contact would bring y to 104, but since x would
    // leave the grid y stays at 100 too; tolerance 0 demands her exact old position.
    expectAt(mother, {edge, 100, 100}, 0, "mother");
    expectFiledOnce(p);
}

// ------------------------------------------------ random direction

const RandomStepCase randomDirectionCases[] = {
    {2, {100, 200, 50}, 4242},
    {3, {100, 200, 50}, 4242},
    {3, {0.1f, 0.1f, 0.1f}, 7},
};

class RandomDirection : public testing::TestWithParam<RandomStepCase> {};

TEST_P(RandomDirection, DaughterWithinATenthAroundTheMother)
{
    int dim = GetParam().dim;
    const float* P = GetParam().mother.data();
    const unsigned seed = GetParam().seed;
    Population p(dim, seed);
    Agent* mother = p.cell(P[0], P[1], P[2], DeltaCellA);
    p.run(performCellDivision, dim);
    ASSERT_EQ(p.list.count, 2);
    const Agent* daughter = p.list.agents[1];
    QrandModel q(seed);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(mother->position[k], P[k]);
        if (k == 2 && dim == 2) {
            EXPECT_EQ(daughter->position[k], 0.0f);
            continue;
        }
        // The draw is stretched from [0, 1) to [-1, 1), so 0.25 gives a step of -0.05 and the
        // daughter may land on either side. A mother at 0.1 on each axis therefore still has her
        // daughter inside the grid, whatever the draws.
        float expected = (float)(P[k] + 0.1 * (2 * uniform(q) - 1));
        EXPECT_EQ(daughter->position[k], expected) << "coordinate " << k;
        EXPECT_LE(std::fabs(daughter->position[k] - P[k]), 0.1f);
    }
    EXPECT_EQ(daughter->type, DeltaCellA);
    EXPECT_EQ(daughter->index, 1);
    EXPECT_EQ(mother->radius, R0);
    expectDrawsUsed(p, seed, dim);
    expectFiledOnce(p);
}

INSTANTIATE_TEST_SUITE_P(Table, RandomDirection, testing::ValuesIn(randomDirectionCases));

TEST(RandomDirection, DaughterOutsideLeavesMotherFullSizeUntilOneFits)
{
    // at x = 0 a daughter fits only when the x draw is at least 0.5; the
    // blocked pressure keeps the radius exactly as it is
    const unsigned seed = 12345;
    QrandModel q(seed);
    int admittingCall = -1;
    // Predicts the first call that succeeds. A call draws x, y and z even when the daughter is
    // then rejected, so two further draws are skipped to reach the next call's x. Only x matters,
    // since y and z start at 100, far from an edge.
    for (int call = 0; call < 20 && admittingCall < 0; call++) {
        if (uniform(q) >= 0.5)
            admittingCall = call;
        q.next();
        q.next();
    }
    // Rejects 0, where no failed call would be tested, and also -1, where none of the 20 calls
    // succeeds.
    ASSERT_GT(admittingCall, 0) << "the seed must fail at least once";
    Population p(3, seed);
    Agent* mother = p.cell(0, 100, 100, Progenitor, 7.25f);
    mother->pressure = 1000;
    for (int call = 0; call < admittingCall; call++) {
        p.run(performCellDivision, 3);
        ASSERT_EQ(p.list.count, 1) << "call " << call;
        EXPECT_EQ(mother->radius, 7.25f);
    }
    p.run(performCellDivision, 3);
    EXPECT_EQ(p.list.count, 2);
    EXPECT_EQ(mother->radius, R0);
    // Failed calls use up their draws too: if the third call is the first to succeed, nine draws
    // are gone.
    expectDrawsUsed(p, seed, 3 * (admittingCall + 1));
    expectFiledOnce(p);
}

TEST(RandomDirection, StateRowsOfTheDaughter)
{
    constexpr int values = 18;
    constexpr double sentinel = -12345;
    struct Case {
        const char* name;
        int stateCount;
        int stateRows;   // rows declared; the buffer holds 4
        int expectedCount;
    };
    const Case cases[] = {
        {"EighteenValuesCopied", values, 4, 3},
        {"NoStateTouchesNone", 0, 0, 3},
        {"FullArrayNoDaughter", values, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double state[4 * values];
        for (int k = 0; k < 4 * values; k++)
            state[k] = k < 2 * values ? k : sentinel;
        Population p(2, 31);
        p.list.state = state;
        p.list.stateCount = c.stateCount;
        p.list.stateRows = c.stateRows;
        p.cell(50, 50, 0, StemCell, 3);                           // row 0, does not divide
        Agent* mother = p.cell(100, 100, 0, Progenitor, 7.25f);   // row 1
        p.run(performCellDivision, 2);
        ASSERT_EQ(p.list.count, c.expectedCount);
        for (int k = 0; k < 4 * values; k++) {
            double expected = k < 2 * values ? k : sentinel;
            if (c.expectedCount == 3 && c.stateCount > 0 && k / values == 2)
                expected = values + k % values;   // the mother's row
            EXPECT_EQ(state[k], expected) << "value " << k;
        }
        if (c.expectedCount == 2) {
            // no room: the mother stays at full size, no draw is made
            EXPECT_FLOAT_EQ(mother->radius, 7.25f + g);
            expectDrawsUsed(p, 31, 0);
        } else {
            EXPECT_EQ(mother->radius, R0);
        }
        expectFiledOnce(p);
    }
}

TEST(RandomDirection, FullStateArrayDividesOnceARowIsFree)
{
    constexpr int values = 18;
    double state[3 * values] = {};
    for (int k = 0; k < values; k++)
        state[k] = 1 + k;
    Population p(2, 37);
    p.list.state = state;
    p.list.stateCount = values;
    // One declared row for one cell leaves no row for a daughter, although the buffer itself has
    // three: the declared number is the limit, not the allocation.
    p.list.stateRows = 1;
    Agent* mother = p.cell(100, 100, 0);
    // Blocks growth, so the radius stays at exactly 7 through the refused division and the mother
    // is still ready at the next call.
    mother->pressure = 1000;
    p.run(performCellDivision, 2);
    EXPECT_EQ(p.list.count, 1);
    EXPECT_EQ(mother->radius, divisionRadius);
    p.list.stateRows = 2;
    p.run(performCellDivision, 2);
    ASSERT_EQ(p.list.count, 2);
    EXPECT_EQ(mother->radius, R0);
    for (int k = 0; k < values; k++) {
        // The daughter's row copies the mother's 1 to 18, and the row after it keeps its zeros.
        EXPECT_EQ(state[values + k], 1 + k);
        EXPECT_EQ(state[2 * values + k], 0);
    }
}
