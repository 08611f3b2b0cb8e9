// The force terms of every step: the Hertz contact with adhesion, pressure
// and substrate contacts, and both random forces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "kinetics/Contact.h"
#include "kinetics/Forces.h"
#include "kinetics/Random.h"
#include "tests/support/TestSupport.h"

namespace {

// An 8 x 8 adhesion matrix with every entry `w`.
struct Adhesion {
    explicit Adhesion(float w)
    {
        for (int a = 0; a < cellTypeCount; a++) {
            for (int b = 0; b < cellTypeCount; b++)
                values[a][b] = w;
            rows[a] = values[a];
        }
    }
    float values[cellTypeCount][cellTypeCount];
    float* rows[cellTypeCount];
};

struct Tissue {
    AgentList<Agent> list;
    Boxes<Agent*> boxes{29, 29, 29, 14.0f};
    Agent* add(float x, float y, float z, int type = StemCell, float radius = 3.0f)
    {
        return addCell(list, &boxes, x, y, z, type, radius);
    }
    void contactPass(float w = 0.0f)
    {
        Adhesion adhesion(w);
        addCellCellInteractionForces(&list, 3, &boxes, adhesion.rows, ElasticMaterials());
    }
};

const float start[3] = {0.5f, -0.25f, 0.125f};

void setAcceleration(Agent* cell, const float* a)
{
    for (int k = 0; k < 3; k++)
        cell->acceleration[k] = a[k];
}

}   // namespace

TEST(Contact, MaterialConstantsAndEffectiveModulus)
{
    const ElasticMaterials materials;
    EXPECT_EQ(materialConstant(materials, StemCell), 0.0029703332980473836);
    EXPECT_EQ(materialConstant(materials, SubstrateCell), 0.0018564583112796148);
    EXPECT_NEAR(effectiveModulus(materials, StemCell, Progenitor), 168.331, 0.001);
    EXPECT_EQ(effectiveModulus(materials, DeltaCellA, SubstrateCell),
              effectiveModulus(materials, SubstrateCell, DeltaCellA));
    // A stiffer substrate raises E* only where the substrate takes part.
    ElasticMaterials stiffer;
    stiffer.substrateYoungModulus = 960.0;
    EXPECT_EQ(effectiveModulus(stiffer, StemCell, Progenitor), effectiveModulus(materials, StemCell, Progenitor));
    EXPECT_GT(effectiveModulus(stiffer, StemCell, SubstrateCell), effectiveModulus(materials, StemCell, SubstrateCell));
    EXPECT_EQ(effectiveRadius(3.0f, 3.0f), 1.5f);
}

// Double squares added into a float running sum; summing float squares
// would give 1.06484723.
TEST(Contact, SquaredDistanceRoundsOncePerTerm)
{
    const float a[3] = {40.7200012f, 8.01000023f, 48.5800018f};
    const float b[3] = {41.0960007f, 8.27400017f, 49.5040016f};
    EXPECT_EQ(squaredDistance(a, b, 3), 1.06484711f);
    EXPECT_EQ(squaredDistance(a, b, 0), 0.0f);
    EXPECT_EQ(squaredDistance(a, b, 1), (b[0] - a[0]) * (b[0] - a[0]));
}

// Two ordinary cells of radius 3 along x, W = 0; the pushes are added to
// the accelerations the cells held before.
TEST(ContactForces, RadiusThreePairAtKnownDistances)
{
    struct Case {
        float distance;
        float force;      // on the right cell along +x (and -x on the left one)
        float pressure;   // each cell's
        float tolerance;
    };
    const Case cases[] = {
        {5.0f, 274.89f, 87.50f, 0.02f},   // overlap 1: E* ~168, R* 1.5
        {5.5f, 97.19f, 61.88f, 0.02f},    // overlap 0.5: force ~ overlap^1.5
        {6.0f, 0.0f, 0.0f, 0.0f},         // exactly touching: no force, no pressure
        {6.01f, 0.0f, 0.0f, 0.0f},        // apart
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Tissue t;
        Agent* left = t.add(100, 100, 100);
        Agent* right = t.add(100 + c.distance, 100, 100);
        setAcceleration(left, start);
        setAcceleration(right, start);
        t.contactPass();
        EXPECT_NEAR(left->acceleration[0], start[0] - c.force, c.tolerance);
        EXPECT_NEAR(right->acceleration[0], start[0] + c.force, c.tolerance);
        for (Agent* cell : {left, right}) {
            EXPECT_EQ(cell->acceleration[1], start[1]);
            EXPECT_EQ(cell->acceleration[2], start[2]);
            EXPECT_NEAR(cell->pressure, c.pressure, c.tolerance);
            EXPECT_EQ(cell->contacts, 0);
        }
        // The two turns give equal and opposite pushes for a symmetric W.
        EXPECT_EQ(left->acceleration[0] - start[0], -(right->acceleration[0] - start[0]));
    }
}

// The push points along the line of centres, whatever its direction.
TEST(ContactForces, PushAlongTheLineOfCentres)
{
    Tissue t;
    Agent* a = t.add(100, 100, 100);
    Agent* b = t.add(103, 104, 100);   // 5 apart along (0.6, 0.8, 0)
    t.contactPass();
    EXPECT_NEAR(a->acceleration[0], -0.6f * 274.89f, 0.02);
    EXPECT_NEAR(a->acceleration[1], -0.8f * 274.89f, 0.02);
    EXPECT_EQ(a->acceleration[2], 0.0f);
    EXPECT_NEAR(b->acceleration[0], 0.6f * 274.89f, 0.02);
    EXPECT_NEAR(b->acceleration[1], 0.8f * 274.89f, 0.02);
}

// Contacts count touching substrate partners only; substrate cells take no
// turn: no force, contacts 0, pressure 0.
TEST(ContactForces, ContactsCountOnlySubstratePartners)
{
    struct Case {
        const char* name;
        int partnerType;
        float distance;
        int contacts;
    };
    const Case cases[] = {
        {"substrate overlapping", SubstrateCell, 5.0f, 1},
        {"substrate exactly touching", SubstrateCell, 6.0f, 1},
        {"substrate apart", SubstrateCell, 6.01f, 0},
        {"ordinary overlapping", DifferentiatedCell, 5.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tissue t;
        Agent* cell = t.add(100, 100, 100);
        Agent* partner = t.add(100, 100 + c.distance, 100, c.partnerType);
        cell->contacts = 77;
        partner->contacts = 77;
        partner->pressure = 55.0f;
        setAcceleration(partner, start);
        t.contactPass();
        EXPECT_EQ(cell->contacts, c.contacts);
        if (c.partnerType == SubstrateCell) {
            EXPECT_EQ(partner->contacts, 0);
            EXPECT_EQ(partner->pressure, 0.0f);
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(partner->acceleration[k], start[k]);
        }
    }
}

TEST(ContactForces, CellBetweenSubstrateAndOrdinaryCellHasOneContact)
{
    Tissue t;
    Agent* middle = t.add(100, 100, 100);
    Agent* substrate = t.add(100, 95, 100, SubstrateCell, 3.0f);
    Agent* neighbour = t.add(105, 100, 100);
    Agent* loner = t.add(150, 150, 150);
    t.contactPass();
    EXPECT_EQ(middle->contacts, 1);
    EXPECT_EQ(neighbour->contacts, 0);
    EXPECT_EQ(loner->contacts, 0);
    EXPECT_EQ(loner->pressure, 0.0f);
    EXPECT_EQ(substrate->contacts, 0);
    EXPECT_EQ(substrate->pressure, 0.0f);
    // The stiffer substrate gives the larger share of the pressure.
    EXPECT_GT(middle->pressure, neighbour->pressure);
    EXPECT_NEAR(neighbour->pressure, 87.50f, 0.02);
    // Pushed away from both: +y from the substrate, -x from the neighbour.
    EXPECT_GT(middle->acceleration[1], 0.0f);
    EXPECT_LT(middle->acceleration[0], 0.0f);
}

// With dimensions 2, z is ignored in distances and forces.
TEST(ContactForces, TwoDimensionsLeaveZAlone)
{
    Tissue t;
    t.list.dimensions = 2;
    Agent* a = t.add(100, 100, 100);
    Agent* b = t.add(105, 100, 110);   // 5 apart in the plane, 11.2 in space
    setAcceleration(a, start);
    setAcceleration(b, start);
    t.contactPass();
    EXPECT_NEAR(a->acceleration[0], start[0] - 274.89f, 0.02);
    EXPECT_NEAR(b->acceleration[0], start[0] + 274.89f, 0.02);
    EXPECT_EQ(a->acceleration[2], start[2]);
    EXPECT_EQ(b->acceleration[2], start[2]);
    EXPECT_NEAR(a->pressure, 87.50f, 0.02);
}

// A W whose adhesion -2 pi R* W outweighs the repulsion pulls the cells
// together; the pressure is that of the repulsion alone.
TEST(ContactForces, StrongAdhesionPulls)
{
    struct Case {
        float w;
        float force;   // on the right cell along +x
    };
    const float adhesion100 = (float)(-2.0 * M_PI * 1.5 * 100.0);
    const Case cases[] = {
        {0.0f, 274.89f}, {10.0f, 274.89f - 94.248f}, {100.0f, 274.89f + adhesion100},   // about -667
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        Tissue t;
        Agent* left = t.add(100, 100, 100);
        Agent* right = t.add(105, 100, 100);
        t.contactPass(c.w);
        EXPECT_NEAR(right->acceleration[0], c.force, 0.05);
        EXPECT_NEAR(left->acceleration[0], -c.force, 0.05);
        EXPECT_NEAR(left->pressure, 87.50f, 0.02);
    }
}

// Identical centres have no direction: no force between them, but they
// touch and press on each other, and the other partners still act.
TEST(ContactForces, IdenticalCentresGiveNoForceAndNoNaN)
{
    Tissue t;
    Agent* a = t.add(100, 100, 100);
    Agent* b = t.add(100, 100, 100);
    Agent* substrate = t.add(100, 100, 100, SubstrateCell, 3.0f);
    Agent* c = t.add(105, 100, 100);
    t.contactPass(1.0f);
    for (Agent* cell : {a, b, c}) {
        for (int k = 0; k < 3; k++)
            EXPECT_TRUE(std::isfinite(cell->acceleration[k])) << cell->index << "," << k;
        EXPECT_TRUE(std::isfinite(cell->pressure));
    }
    EXPECT_EQ(a->contacts, 1);
    EXPECT_EQ(b->contacts, 1);
    EXPECT_GT(a->pressure, c->pressure);
    // Only c pushes a and b, exactly as it pushes a lone partner.
    Tissue pair;
    Agent* lone = pair.add(100, 100, 100);
    pair.add(105, 100, 100);
    pair.contactPass(1.0f);
    EXPECT_LT(lone->acceleration[0], 0.0f);
    EXPECT_EQ(a->acceleration[0], lone->acceleration[0]);
    EXPECT_EQ(b->acceleration[0], lone->acceleration[0]);
    EXPECT_EQ(a->acceleration[1], 0.0f);
    EXPECT_EQ(a->acceleration[2], 0.0f);
    EXPECT_EQ(substrate->pressure, 0.0f);
}

// A non-number repulsion (here from a negative radius) is reported with
// five lines and the pass carries on.
TEST(ContactForces, NonNumberRepulsionIsReported)
{
    Tissue t;
    Agent* odd = t.add(100, 100, 100, StemCell, -1.0f);
    t.add(101, 100, 100, SubstrateCell, 3.0f);
    Agent* other = t.add(130, 130, 130);
    testing::internal::CaptureStderr();
    t.contactPass();
    std::string err = testing::internal::GetCapturedStderr();
    char estar[64];
    std::snprintf(estar, sizeof estar, "Estar=%e\n", effectiveModulus(ElasticMaterials(), StemCell, SubstrateCell));
    ASSERT_EQ(err.rfind("Frep=", 0), 0u) << err;
    EXPECT_NE(err.find("nan\n"), std::string::npos) << err;
    EXPECT_NE(err.find(estar), std::string::npos) << err;
    EXPECT_NE(err.find("Rstar=-1.500000e+00 (R(0)=-1.000000e+00, R(1)=3.000000e+00)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("overlapp=1.000000e+00\n"), std::string::npos) << err;
    EXPECT_NE(err.find("getAdhesion(i, j)=0.000000e+00\n"), std::string::npos) << err;
    size_t lines = 0;
    for (char ch : err)
        lines += ch == '\n';
    EXPECT_EQ(lines, 5u);
    EXPECT_EQ(odd->contacts, 1);
    EXPECT_EQ(other->contacts, 0);
}

TEST(Forces, ResetZeroesEveryCellIncludingSubstrate)
{
    Tissue t;
    Agent* a = t.add(100, 100, 100);
    Agent* s = t.add(150, 100, 100, SubstrateCell);
    setAcceleration(a, start);
    setAcceleration(s, start);
    resetAcceleration(&t.list, 3);
    for (Agent* cell : {a, s})
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(cell->acceleration[k], 0.0f);
}

// The random force draws D normal values per moving cell in slot order,
// even for a zero coefficient, and subtracts the velocity; substrate cells
// neither draw nor change.
TEST(Forces, BrownianMotionDrawsForEveryMovingCell)
{
    struct Case {
        int dims;
        float dt;
    };
    const Case cases[] = {{3, 1.0f}, {2, 1.0f}, {3, 0.25f}, {1, 4.0f}};
    // Type 0 has coefficient 0, type 5 coefficient 2.
    float diffusion[cellTypeCount] = {0, 0, 0, 0, 0, 2.0f, 0, 0};
    const float velocity[3] = {0.5f, -0.25f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dims " << c.dims << ", dt " << c.dt);
        Tissue t;
        Agent* still = t.add(100, 100, 100, StemCell);
        Agent* substrate = t.add(120, 100, 100, SubstrateCell);
        Agent* moving = t.add(140, 100, 100, Progenitor);
        for (Agent* cell : {still, substrate, moving}) {
            setAcceleration(cell, start);
            for (int k = 0; k < 3; k++)
                cell->velocity[k] = velocity[k];
        }
        RandomEngine expected = seededRandomEngine(9);
        float first[3], second[3];
        normrnd(first, c.dims, 0.0f, 1.0f, expected);
        normrnd(second, c.dims, 0.0f, 1.0f, expected);

        RandomEngine random = seededRandomEngine(9);
        addBrownianMotion(&t.list, c.dims, diffusion, c.dt, random);
        EXPECT_EQ(random.state, expected.state) << "one draw of D values per moving cell";
        float s = (float)std::sqrt((double)(4.0f / c.dt));
        for (int k = 0; k < 3; k++) {
            SCOPED_TRACE(k);
            float expectedStill = k < c.dims ? (first[k] * 0.0f - velocity[k]) + start[k] : start[k];
            float expectedMoving = k < c.dims ? (second[k] * s - velocity[k]) + start[k] : start[k];
            EXPECT_EQ(still->acceleration[k], expectedStill);
            EXPECT_EQ(moving->acceleration[k], expectedMoving);
            EXPECT_EQ(substrate->acceleration[k], start[k]);
        }
    }
}

// The fixed-length variant replaces the acceleration by a random vector of
// the type's length.
TEST(Forces, BrownianMotionOfFixedLengthReplaces)
{
    Tissue t;
    Agent* a = t.add(100, 100, 100, StemCell);
    Agent* substrate = t.add(120, 100, 100, SubstrateCell);
    Agent* b = t.add(140, 100, 100, DeltaCellB);
    for (Agent* cell : {a, substrate, b})
        setAcceleration(cell, start);
    float lengths[cellTypeCount] = {1.5f, 0, 0, 4.0f, 0, 0, 0, 9.0f};
    RandomEngine expected = seededRandomEngine(4);
    float expectedA[3], expectedB[3];
    randSphere3(expectedA, 1.5f, expected);
    randSphere3(expectedB, 4.0f, expected);
    RandomEngine random = seededRandomEngine(4);
    addBrownianMotion(&t.list, 3, lengths, random);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(a->acceleration[k], expectedA[k]);
        EXPECT_EQ(b->acceleration[k], expectedB[k]);
        EXPECT_EQ(substrate->acceleration[k], start[k]);
    }
    double length = std::sqrt((double)b->acceleration[0] * b->acceleration[0] +
                              (double)b->acceleration[1] * b->acceleration[1] +
                              (double)b->acceleration[2] * b->acceleration[2]);
    EXPECT_NEAR(length, 4.0, 1e-5);
}
