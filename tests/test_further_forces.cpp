// The further force terms: springs, chemotaxis under the Eph/ephrin
// switches, the pressure-only pass and the medium friction.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kinetics/Forces.h"
#include "kinetics/FurtherForces.h"
#include "kinetics/Spring.h"
#include "tests/support/TestSupport.h"

namespace {

// A cell list and its boxes kept together, so that each cell a test adds is registered in both by
// addCell. The tests rely on slots following the order of adding: the first cell added is the one
// a spring calls 0, the second is 1.
struct Tissue {
    AgentList<Agent> list;
    Boxes<Agent*> boxes{29, 29, 29, 14.0f};
    Agent* add(float x, float y, float z, int type = StemCell, float radius = 3.0f)
    {
        return addCell(list, &boxes, x, y, z, type, radius);
    }
};

// Non-zero on all three axes, so that a pass which overwrites the acceleration instead of adding
// to it shows up. The three values are exact in float, which allows the EXPECT_EQ checks on
// untouched axes.
const float start[3] = {0.5f, -0.25f, 2.0f};

void setAcceleration(Agent* cell, const float* a)
{
    for (int k = 0; k < 3; k++)
        cell->acceleration[k] = a[k];
}

}   // namespace

TEST(Springs, ForceOnBothCells)
{
    // One pair of cells joined by one spring, with the acceleration the spring must add to A.
    struct Case {
        const char* name;
        float a[3], b[3];
        float restLength;
        int dimensions;
        float force[3];   // on A; B receives the opposite
    };
    // The force is (distance - rest length) * 1e5 along the direction from A to B, so a stretched
    // spring pulls A towards B and a compressed one pushes it away. Oblique case: the offset (3,
    // 4) is 5 long, 5 - 4 = 1 gives 1e5, and the direction (0.6, 0.8) splits it into 60000 and
    // 80000. In the plane the 50 between the z values must not enter the distance, which stays 6.
    const Case cases[] = {
        {"stretched: 6 apart, rest 5", {100, 100, 100}, {106, 100, 100}, 5, 3, {100000, 0, 0}},
        {"compressed: 4 apart, rest 5", {100, 100, 100}, {104, 100, 100}, 5, 3, {-100000, 0, 0}},
        {"at its rest length", {100, 100, 100}, {100, 105, 100}, 5, 3, {0, 0, 0}},
        {"both cells at one point", {100, 100, 100}, {100, 100, 100}, 5, 3, {0, 0, 0}},
        {"oblique: 3-4-5, rest 4", {100, 100, 100}, {103, 104, 100}, 4, 3, {60000, 80000, 0}},
        {"in the plane z is ignored", {100, 100, 100}, {106, 100, 150}, 5, 2, {100000, 0, 0}},
        {"no dimensions", {100, 100, 100}, {106, 100, 100}, 5, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tissue t;
        t.list.dimensions = c.dimensions;
        Agent* a = t.add(c.a[0], c.a[1], c.a[2]);
        // B is a substrate cell to pin that a spring moves this type like the others.
        Agent* b = t.add(c.b[0], c.b[1], c.b[2], SubstrateCell);
        setAcceleration(a, start);
        setAcceleration(b, start);
        Spring<int> spring(0, 1, c.restLength);
        Spring<int>* springs[] = {&spring};
        // addSpringForces reports non-finite forces on stderr. None of these cases may do so, not
        // even two cells at one point, where the distance is 0 and there is no direction to divide
        // out.
        testing::internal::CaptureStderr();
        addSpringForces(&t.list, c.dimensions, springs, 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        for (int k = 0; k < 3; k++) {
            SCOPED_TRACE(k);
            // Relative to the expected force: 100000 allows 0.1. A zero component gets no
            // tolerance at all, in line with the exact checks below.
            float tolerance = std::fabs(c.force[k]) * 1e-6f;
            EXPECT_NEAR(a->acceleration[k], start[k] + c.force[k], tolerance);
            EXPECT_NEAR(b->acceleration[k], start[k] - c.force[k], tolerance);
            if (c.force[k] == 0.0f) {
                EXPECT_EQ(a->acceleration[k], start[k]);
                EXPECT_EQ(b->acceleration[k], start[k]);
            }
        }
    }
}

// Springs act in array order and add up on a shared cell.
TEST(Springs, ChainAddsUp)
{
    Tissue t;
    Agent* left = t.add(100, 100, 100);
    Agent* middle = t.add(106, 100, 100);
    Agent* right = t.add(112, 100, 100);
    Spring<int> first(0, 1, 5), second(1, 2, 5);
    // The middle cell is B of the first spring and A of the second, so it receives -100000 and
    // then +100000 and ends at 0, while each end cell keeps the pull of its single spring.
    Spring<int>* springs[] = {&first, &second};
    addSpringForces(&t.list, 3, springs, 2);
    EXPECT_FLOAT_EQ(left->acceleration[0], 100000.0f);
    EXPECT_FLOAT_EQ(middle->acceleration[0], 0.0f);
    EXPECT_FLOAT_EQ(right->acceleration[0], -100000.0f);
}

// An overflowing force is both reported and applied: the message tells the user which pair it was,
// and the acceleration is not clamped or skipped.
TEST(Springs, NonFiniteForceIsReported)
{
    Tissue t;
    Agent* a = t.add(100, 100, 100);
    t.add(106, 100, 100);
    // The product is about -1e40, beyond the float maximum of about 3.4e38. The spring is
    // compressed, so A is pushed to negative x and its acceleration becomes -inf.
    Spring<int> spring(0, 1, 1e35f);   // (6 - 1e35) * 1e5 overflows
    Spring<int>* springs[] = {&spring};
    testing::internal::CaptureStderr();
    addSpringForces(&t.list, 3, springs, 1);
    std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 matches only at the start, which makes this a "starts with" check. The
    // text after the first acceleration component is left open, apart from the final newline.
    EXPECT_EQ(err.rfind("distance |0,1| = 6.000000e+00\nforce = inf\nacceleration = (-inf, ", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_TRUE(std::isinf(a->acceleration[0]));   // applied as computed
}

// The list holds one cell, so slot 3 names none. The spring must be passed over as a whole: the
// cell at its valid end gets no force either.
TEST(Springs, StaleSlotActsOnNothing)
{
    Tissue t;
    Agent* a = t.add(100, 100, 100);
    Spring<int> spring(0, 3, 5);
    Spring<int>* springs[] = {&spring};
    addSpringForces(&t.list, 3, springs, 1);
    EXPECT_EQ(a->acceleration[0], 0.0f);
}

// With the crypt's gradient (wntmax 30, wntmin 180) a niche Delta cell
// gains about -66.7 in y, the other moving types 2 to 6 about +33.3.
TEST(Chemotaxis, EphSwitches)
{
    // The three switches of one run and the y acceleration expected for the two groups of cells
    // that move.
    struct Case {
        int8_t ephrin, ephB3, ephB2;
        float niche;   // added to a type 1 cell's y
        float other;   // added to a type 2..6 cell's y
    };
    // Any ephrin setting other than unaltered stops both groups, even with both receptors forced
    // on. Otherwise EphB3 acts on the niche cell alone and EphB2 on types 2 to 6 alone: forced on
    // doubles the group's term (-66.7 to -133.3, 33.3 to 66.7) and knocked out removes it.
    const Case cases[] = {
        {unaltered, unaltered, unaltered, -66.6667f, 33.3333f}, {forcedOn, unaltered, unaltered, 0.0f, 0.0f},
        {knockedOut, unaltered, unaltered, 0.0f, 0.0f},         {forcedOn, forcedOn, forcedOn, 0.0f, 0.0f},
        {unaltered, forcedOn, unaltered, -133.3333f, 33.3333f}, {unaltered, knockedOut, unaltered, 0.0f, 33.3333f},
        {unaltered, unaltered, forcedOn, -66.6667f, 66.6667f},  {unaltered, unaltered, knockedOut, -66.6667f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "EphrinB12 " << (int)c.ephrin << ", EphB3 " << (int)c.ephB3 << ", EphB2 "
                                        << (int)c.ephB2);
        // The minimum comes first and the maximum second, so the 180 and 30 must not be swapped.
        // The third member stays unaltered here although the WNT switch below is knocked out.
        const WntGradient gradient = {180.0f, 30.0f, unaltered};
        Knockouts switches;
        switches.set(EphrinB12Knockout, c.ephrin);
        switches.set(EphB3Knockout, c.ephB3);
        switches.set(EphB2Knockout, c.ephB2);
        switches.set(WNTKnockout, knockedOut);   // plays no part
        Tissue t;
        std::vector<Agent*> cells;
        // One cell of every type, added in type order so that cells[type] finds it again. They
        // stand at different heights, 10 apart, yet the expected terms are the same for a whole
        // group: the force does not depend on y.
        for (int type = 0; type < cellTypeCount; type++) {
            cells.push_back(t.add(100, 100 + 10 * type, 100, type));
            setAcceleration(cells.back(), start);
        }
        addChemotacticForces(&t.list, gradient, switches);
        for (int type = 0; type < cellTypeCount; type++) {
            SCOPED_TRACE(type);
            const Agent* cell = cells[type];
            // The range test relies on the numeric order of the cell types, with DeltaCellA to
            // DeltaProgenitor being 2 to 6. Types outside it, other than the niche cell, gain
            // nothing.
            float added = type == NicheDeltaCell                          ? c.niche
                          : type >= DeltaCellA && type <= DeltaProgenitor ? c.other
                                                                          : 0;
            // Where no force is due, the acceleration must be left bit for bit as it was. The
            // tolerance in the other branch covers the table's rounded thirds.
            if (added == 0.0f)
                EXPECT_EQ(cell->acceleration[1], start[1]);
            else
                EXPECT_NEAR(cell->acceleration[1], start[1] + added, 1e-3);
            EXPECT_EQ(cell->acceleration[0], start[0]);
            EXPECT_EQ(cell->acceleration[2], start[2]);
        }
    }
}

TEST(Chemotaxis, OneDimensionChangesNothing)
{
    // The same gradient as above, so these two cell types would gain about -66.7 and +33.3 in y if
    // the dimension count were not respected.
    const WntGradient gradient = {180.0f, 30.0f, unaltered};
    Tissue t;
    t.list.dimensions = 1;
    Agent* niche = t.add(100, 100, 100, NicheDeltaCell);
    Agent* delta = t.add(100, 120, 100, DeltaCellA);
    setAcceleration(niche, start);
    setAcceleration(delta, start);
    addChemotacticForces(&t.list, gradient, Knockouts());
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(niche->acceleration[k], start[k]);
        EXPECT_EQ(delta->acceleration[k], start[k]);
    }
}

// The pressure-only pass gives 6^(-1/3) of the contact pass's pressure for
// every contact, leaves forces and contacts alone and keeps the substrate's.
TEST(UpdatePressure, SixToTheMinusOneThirdOfTheContactPass)
{
    // A cluster of cells; the type travels as the fourth float of each row and is cast back when
    // the cell is added.
    struct Case {
        const char* name;
        std::vector<std::vector<float>> cells;   // x, y, z, type
    };
    // All cells have the default radius 3, so they press on each other when closer than 6: 5 apart
    // overlaps by 1, 5.8 by 0.2, and exactly 6 gives no pressure.
    const Case cases[] = {
        {"one neighbour 5 apart", {{100, 100, 100, StemCell}, {105, 100, 100, Progenitor}}},
        {"ordinary and substrate neighbours",
         {{100, 100, 100, StemCell},
          {104.5f, 100, 100, Progenitor},
          {100, 95.5f, 100, SubstrateCell},
          {100, 100, 105.8f, DeltaCellB}}},
        {"exactly touching adds nothing", {{100, 100, 100, StemCell}, {106, 100, 100, StemCell}}},
    };
    // All adhesion is zero. The passes take an array of row pointers, so each row of the matrix
    // gets its own.
    float adhesionRows[cellTypeCount][cellTypeCount] = {};
    float* adhesion[cellTypeCount];
    for (int r = 0; r < cellTypeCount; r++)
        adhesion[r] = adhesionRows[r];
    // About 0.5503.
    const double ratio = std::pow(6.0, -1.0 / 3.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tissue t;
        for (const auto& p : c.cells)
            t.add(p[0], p[1], p[2], (int)p[3]);
        // The contact pass has to run first: its pressures, contact counts and accelerations are
        // copied below as the reference before updatePressure replaces the pressures.
        addCellCellInteractionForces(&t.list, 3, &t.boxes, adhesion, ElasticMaterials());
        std::vector<float> contactPressure;
        std::vector<int> contacts;
        std::vector<float> accelerationX;
        for (int i = 0; i < t.list.count; i++) {
            Agent* cell = t.list.agents[i];
            contactPressure.push_back(cell->pressure);
            contacts.push_back(cell->contacts);
            accelerationX.push_back(cell->acceleration[0]);
            // A marker no pass would produce here; finding it again shows that updatePressure does
            // not write a substrate cell's pressure.
            if (cell->type == SubstrateCell)
                cell->pressure = 42.0f;
        }
        updatePressure(&t.list, &t.boxes, adhesion, ElasticMaterials());
        for (int i = 0; i < t.list.count; i++) {
            SCOPED_TRACE(i);
            Agent* cell = t.list.agents[i];
            if (cell->type == SubstrateCell)
                EXPECT_EQ(cell->pressure, 42.0f);
            else
                EXPECT_NEAR(cell->pressure, contactPressure[i] * ratio, 1e-5 * contactPressure[i]);
            EXPECT_EQ(cell->contacts, contacts[i]);
            EXPECT_EQ(cell->acceleration[0], accelerationX[i]);
        }
    }
}

TEST(UpdatePressure, OnePairValue)
{
    Tissue t;
    Agent* a = t.add(100, 100, 100);
    t.add(105, 100, 100);
    // The old value must be replaced, not added to: a sum would end near 47.1 instead of 48.1,
    // well outside the tolerance of 0.02.
    a->pressure = -1.0f;
    // Passing no adhesion matrix is allowed, so the pressure-only pass must not read one.
    updatePressure(&t.list, &t.boxes, nullptr, ElasticMaterials());
    EXPECT_NEAR(a->pressure, 87.50 * std::pow(6.0, -1.0 / 3.0), 0.02);   // about 48.1
}

// Finite velocities come out exactly as they went in, for ordinary and substrate cells and for
// time steps below, at and above 1.
TEST(MediumFriction, LeavesFiniteVelocities)
{
    Tissue t;
    Agent* a = t.add(100, 100, 100);
    Agent* s = t.add(120, 100, 100, SubstrateCell);
    // A positive, a negative and a very large value; the square of 1e30 would overflow a float, so
    // any detour through it would show.
    const float velocity[3] = {1.5f, -3.25f, 1e30f};
    for (float dt : {0.1f, 1.0f, 7.5f}) {
        SCOPED_TRACE(dt);
        // Set again for every time step, so that a change made in one round cannot carry over into
        // the next.
        for (Agent* cell : {a, s})
            for (int k = 0; k < 3; k++)
                cell->velocity[k] = velocity[k];
        addCellMediumFriction(&t.list, 3, dt);
        for (Agent* cell : {a, s})
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(cell->velocity[k], velocity[k]);
    }
}
