// The adaptive time step in both integration modes, the motion step with
// its grid filing, and the erasing of cells that leave the grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "kinetics/Motion.h"
#include "tests/support/TestSupport.h"

namespace {

// A cell list and its grid, kept together because a cell must be known to both. The grid spans 29
// * 14 = 406 along each axis starting at 0, so a cell at 0.02 needs only a small push to leave it.
struct Tissue {
    AgentList<Agent> list;
    Boxes<Agent*> boxes{29, 29, 29, 14.0f};
    // Puts the cell into the list and files it in its box. The tests count on slots following the
    // order of these calls.
    Agent* add(float x, float y, float z, int type = StemCell) { return addCell(list, &boxes, x, y, z, type, 5.0f); }
    // The cells filed in the box that holds `p`, in filing order.
    std::vector<Agent*> boxOf(const float* p) const
    {
        // Works out the box from the position, so p must lie inside the grid. Comparing the result
        // with the expected cells shows both that a cell is filed and that no other is there with
        // it.
        size_t b = boxes.boxIndex(boxes.coordinate(p[0]), boxes.coordinate(p[1]), boxes.coordinate(p[2]));
        return std::vector<Agent*>(boxes.elements[b], boxes.elements[b] + boxes.counts[b]);
    }
    // Counts over the whole grid, so a cell left behind in its old box or filed twice shows up
    // even if the box a test looks at is right.
    int filed() const
    {
        int total = 0;
        for (size_t b = 0; b < boxes.boxCount(); b++)
            total += boxes.counts[b];
        return total;
    }
};

void set(float* v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

const float notANumber = std::nanf("");


}   // namespace

TEST(TimeStep, OverdampedModeStepLengths)
{
    struct Cell {
        float a[3];
        int type;
    };
    struct Case {
        const char* name;
        std::vector<Cell> cells;
        int dims;
        float dt;
    };
    // The step is the time in which the largest |a| covers 0.09 from rest, sqrt(0.18 / |a|), and
    // at most 1. So 2 gives sqrt(0.09) = 0.3, 8 gives sqrt(0.0225) = 0.15, and 0.18 gives exactly
    // 1, as does anything weaker. Neither the sign of a component nor the order of the cells
    // matters.
    const Case cases[] = {
        {"one cell, a = 2 in y", {{{0, 2, 0}, StemCell}}, 3, 0.3f},
        {"the largest component limits", {{{0, 2, 0}, StemCell}, {{-8, 0, 1}, Progenitor}}, 3, 0.15f},
        {"all accelerations 0", {{{0, 0, 0}, StemCell}, {{0, 0, 0}, Progenitor}}, 3, 1.0f},
        {"all accelerations below 0.18", {{{0.1f, -0.17f, 0.05f}, StemCell}}, 3, 1.0f},
        {"exactly 0.18 gives 1", {{{0.18f, 0, 0}, StemCell}}, 3, 1.0f},
        {"substrate cells are skipped", {{{0, 0, 100}, SubstrateCell}, {{0, 2, 0}, StemCell}}, 3, 0.3f},
        {"only substrate cells", {{{50, 50, 50}, SubstrateCell}}, 3, 1.0f},
        {"components beyond D are ignored", {{{0, 2, 200}, StemCell}}, 2, 0.3f},
        {"D = 0", {{{0, 2, 0}, StemCell}}, 0, 1.0f},
        {"empty list", {}, 3, 1.0f},
        {"a non-number component does not limit", {{{0, -2, 0}, StemCell}, {{notANumber, 0, 0}, StemCell}}, 3, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tissue t;
        // All cells share one position, which is fine because the step depends on their
        // accelerations and types, not on where they are.
        for (const Cell& cell : c.cells)
            set(t.add(100, 100, 100, cell.type)->acceleration, cell.a[0], cell.a[1], cell.a[2]);
        EXPECT_EQ(getTimeStep(&t.list, c.dims, overdampedMode), c.dt);
    }
}

TEST(TimeStep, UnknownModeGivesTheLongestStep)
{
    Tissue t;
    set(t.add(100, 100, 100)->acceleration, 0, 50, 0);
    // In the overdamped mode an acceleration of 50 would give sqrt(0.18 / 50) = 0.06, so a result
    // of 1 shows that it was not looked at.
    EXPECT_EQ(getTimeStep(&t.list, 3, 2), 1.0f);
    EXPECT_EQ(getTimeStep(&t.list, 3, -1), 1.0f);
}

// Inertial mode: the first positive time at which |v t + a t^2/2| = 0.09.
TEST(TimeStep, InertialModeStepLengths)
{
    struct Case {
        const char* name;
        float v, a;
        float dt;
    };
    // With v = 1 and a = -10 the cell turns back after 1 / 20 = 0.05, short of 0.09, so the limit
    // is reached on the other side: t - 5 t^2 = -0.09 gives t = (1 + sqrt(2.8)) / 10 = 0.26733.
    // With a = 10 it is (-1 + sqrt(2.8)) / 10 = 0.06733. A component without acceleration is
    // passed over, so v = 0.3 alone gives 1 although it covers 0.09 in 0.3.
    const Case cases[] = {
        {"velocity alone does not limit", 0.3f, 0.0f, 1.0f},
        {"from rest, as in the overdamped mode", 0.0f, 2.0f, 0.3f},
        {"from rest, backwards", 0.0f, -2.0f, 0.3f},
        {"turns back before 0.09, reaches -0.09", 1.0f, -10.0f, 0.26733f},
        {"the same mirrored", -1.0f, 10.0f, 0.26733f},
        {"accelerated along v", 1.0f, 10.0f, 0.06733f},
        {"nearly uniform motion", 0.5f, 0.01f, 0.17968f},
        {"slow and weak: capped at 1", 0.01f, 0.05f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tissue t;
        Agent* cell = t.add(100, 100, 100);
        set(cell->velocity, 0, c.v, 0);
        set(cell->acceleration, 0, c.a, 0);
        float dt = getTimeStep(&t.list, 3, inertialMode);
        EXPECT_NEAR(dt, c.dt, 2e-5);
        // A capped step ends before 0.09 is covered, so the distance is checked only where it set
        // the step.
        if (c.dt < 1.0f) {
            // Computed in double so that rounding in the check itself stays far below the
            // tolerance of 1e-6.
            double travelled = (double)c.v * dt + 0.5 * c.a * (double)dt * dt;
            EXPECT_NEAR(std::fabs(travelled), 0.09, 1e-6);
        }
    }
}

TEST(TimeStep, InertialModeTakesTheSmallestOverCellsAndAxes)
{
    Tissue t;
    Agent* a = t.add(100, 100, 100);
    Agent* b = t.add(120, 100, 100);
    Agent* s = t.add(140, 100, 100, SubstrateCell);
    set(a->velocity, 0.3f, 0, 0);
    set(a->acceleration, 0, 2, 0);      // 0.3 in y
    set(b->acceleration, 0, 0, 8);      // 0.15 in z
    set(s->acceleration, 1000, 0, 0);   // not a mover
    // The third axis of b sets the step, sqrt(0.18 / 8) = 0.15. With two dimensions it drops out
    // and the y component of a is left with 0.3. If the substrate cell counted, the result would
    // be about 0.013.
    EXPECT_NEAR(getTimeStep(&t.list, 3, inertialMode), 0.15f, 1e-6);
    EXPECT_NEAR(getTimeStep(&t.list, 2, inertialMode), 0.3f, 1e-6);
}

// A state the inertial integration cannot go on from stops the pass: the
// step is not a number and the failure names the component. The process
// goes on; the caller decides what to do.
TEST(TimeStep, InertialModeReportsANonNumberStep)
{
    struct Case {
        float v, a;
        const char* message;
    };
    // The sign before nan is optional because a non-number may be printed with or without it. The
    // anchors make sure that the message holds this one component and nothing else.
    const Case cases[] = {
        {notANumber, 1.0f, "^a=1\\.000000e\\+00, v=-?nan$"},
        {0.0f, notANumber, "^a=-?nan, v=0\\.000000e\\+00$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Tissue t;
        // A cell at rest comes first, so the pass has to get beyond a harmless cell to find the
        // bad one.
        t.add(100, 100, 100);
        Agent* cell = t.add(120, 100, 100);
        set(cell->velocity, 0, c.v, 0);
        set(cell->acceleration, 0, c.a, 0);
        std::string failure;
        EXPECT_TRUE(std::isnan(getTimeStep(&t.list, 3, inertialMode, &failure)));
        EXPECT_TRUE(std::regex_match(failure, std::regex(c.message))) << failure;
        // The failure text is optional: leaving out the pointer must give the same result.
        EXPECT_TRUE(std::isnan(getTimeStep(&t.list, 3, inertialMode))) << "without a failure to fill";
    }
}

TEST(Motion, OverdampedMoveAndZeroedVelocity)
{
    Tissue t;
    Agent* cell = t.add(100, 100, 100);
    set(cell->acceleration, 0, 2, 0);
    set(cell->velocity, 0.5f, 0.5f, 0.5f);
    float dt = getTimeStep(&t.list, 3, overdampedMode);
    // The cell moves by a dt^2 / 2 = 2 * 0.09 / 2 = 0.09 and its old velocity of 0.5 plays no
    // part, which is why x and z stay exactly at 100.
    updatePositions(&t.list, 3, &t.boxes, dt, overdampedMode);
    EXPECT_EQ(cell->position[0], 100.0f);
    EXPECT_NEAR(cell->position[1], 100.09f, 1e-5);
    EXPECT_EQ(cell->position[2], 100.0f);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(cell->velocity[k], 0.0f);
}

TEST(Motion, InertialMoves)
{
    struct Case {
        const char* name;
        float v, a, dt;
        float moved, velocityAfter;
    };
    // The last case tells the two orders of update apart. With the old velocity the move is 1 *
    // 0.2 - 10 * 0.04 / 2 = 0; with the new velocity of -1 it would be -0.4.
    const Case cases[] = {
        {"uniform motion", 0.3f, 0.0f, 1.0f, 0.3f, 0.3f},
        {"from rest", 0.0f, 2.0f, 0.3f, 0.09f, 0.6f},
        {"position uses the old velocity", 1.0f, -10.0f, 0.2f, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tissue t;
        Agent* cell = t.add(100, 100, 100);
        set(cell->velocity, c.v, 0, 0);
        set(cell->acceleration, c.a, 0, 0);
        // The step is handed in directly and not taken from getTimeStep, so a move may exceed
        // 0.09, as the 0.3 of uniform motion does.
        updatePositions(&t.list, 3, &t.boxes, c.dt, inertialMode);
        EXPECT_NEAR(cell->position[0] - 100.0f, c.moved, 1e-5);
        EXPECT_NEAR(cell->velocity[0], c.velocityAfter, 1e-6);
        EXPECT_EQ(cell->position[1], 100.0f);
    }
}

TEST(Motion, AllZeroAccelerationsMoveNothing)
{
    Tissue t;
    Agent* a = t.add(100, 100, 100);
    Agent* b = t.add(200, 50, 10, Progenitor);
    float dt = getTimeStep(&t.list, 3, overdampedMode);
    EXPECT_EQ(dt, 1.0f);
    updatePositions(&t.list, 3, &t.boxes, dt, overdampedMode);
    EXPECT_EQ(a->position[0], 100.0f);
    EXPECT_EQ(b->position[1], 50.0f);
    EXPECT_EQ(t.filed(), 2);
}

TEST(Motion, CellsAreRefiledInTheirNewBox)
{
    Tissue t;
    Agent* stay = t.add(27.0f, 20, 20);
    // It moves by 0.09 to 28.04, just across the border at 28, while the other cell stays behind
    // in box 1. Each box must then hold its one cell.
    Agent* cross = t.add(27.95f, 20, 20);   // box 1 in x, moves into box 2
    set(cross->acceleration, 2, 0, 0);
    updatePositions(&t.list, 3, &t.boxes, 0.3f, overdampedMode);
    EXPECT_GE(cross->position[0], 28.0f);
    EXPECT_EQ(t.boxOf(stay->position), std::vector<Agent*>{stay});
    EXPECT_EQ(t.boxOf(cross->position), std::vector<Agent*>{cross});
    EXPECT_EQ(t.filed(), 2);
}

// With D = 2 only x and y move, but the box is found from all three.
TEST(Motion, TwoDimensionsMoveInThePlane)
{
    Tissue t;
    Agent* cell = t.add(100, 100, 100);
    set(cell->acceleration, 2, 2, 2);
    set(cell->velocity, 1, 1, 1);
    updatePositions(&t.list, 2, &t.boxes, 0.3f, overdampedMode);
    EXPECT_NEAR(cell->position[0], 100.09f, 1e-5);
    EXPECT_EQ(cell->position[2], 100.0f);
    // The overdamped mode sets velocities to 0 only along the axes it moves, so the third
    // component keeps its value.
    EXPECT_EQ(cell->velocity[2], 1.0f);
    EXPECT_EQ(t.boxOf(cell->position), std::vector<Agent*>{cell});
}

TEST(Motion, UnknownModeMovesNothing)
{
    Tissue t;
    Agent* cell = t.add(100, 100, 100);
    set(cell->acceleration, 2, 2, 2);
    set(cell->velocity, 1, 1, 1);
    // Mode 7 is neither of the two modes. The cell must still be found in its box afterwards.
    updatePositions(&t.list, 3, &t.boxes, 0.3f, 7);
    EXPECT_EQ(cell->position[0], 100.0f);
    EXPECT_EQ(cell->velocity[0], 1.0f);
    EXPECT_EQ(t.boxOf(cell->position), std::vector<Agent*>{cell});
}

// A cell leaving the grid is erased; the last cell takes its slot and is
// moved in the same pass. Substrate cells stay where they are.
TEST(Motion, LeavingCellIsErasedAndItsSlotRevisited)
{
    Tissue t;
    // It moves by -0.3^2 / 2 = -0.045 to x = -0.025, below the grid's edge at 0.
    Agent* leaving = t.add(0.02f, 50, 50);
    Agent* substrate = t.add(60, 60, 60, SubstrateCell);
    Agent* last = t.add(100, 100, 100);
    set(leaving->acceleration, -1, 0, 0);
    set(substrate->acceleration, 50, 50, 50);
    set(last->acceleration, 0, 2, 0);
    testing::internal::CaptureStderr();
    updatePositions(&t.list, 3, &t.boxes, 0.3f, overdampedMode);
    // Exactly one line: the substrate cell has a far larger acceleration, but it is neither moved
    // nor erased.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERASE!\n");
    ASSERT_EQ(t.list.count, 2);
    EXPECT_EQ(t.list.agents[0], last);
    EXPECT_EQ(last->index, 0);
    // The last cell was taken into slot 0 while that slot was being handled. Had the pass gone
    // straight on to slot 1, this cell would have missed its move.
    EXPECT_NEAR(last->position[1], 100.09f, 1e-5);
    EXPECT_EQ(t.list.agents[1], substrate);
    EXPECT_EQ(substrate->position[0], 60.0f);
    EXPECT_EQ(t.filed(), 2);
    EXPECT_EQ(t.boxOf(last->position), std::vector<Agent*>{last});
    EXPECT_EQ(t.boxOf(substrate->position), std::vector<Agent*>{substrate});
}

// The same pass over the index of moving cells visits the same cells in the
// same order, whether a moving or a substrate cell takes a leaving cell's
// slot.
TEST(Motion, LeavingCellsOverTheIndexOfMovingCells)
{
    // With a moving last cell the final order is last, substrate, mover, and the moving slots are
    // 0 and 2. With a substrate last cell slot 0 drops out of the index and only slot 2 remains.
    for (int lastType : {StemCell, SubstrateCell}) {
        Tissue plain, indexed;
        for (Tissue* t : {&plain, &indexed}) {
            set(t->add(0.02f, 50, 50)->acceleration, -1, 0, 0);
            t->add(60, 60, 60, SubstrateCell);
            set(t->add(0.02f, 80, 80)->acceleration, -1, 0, 0);
            set(t->add(100, 100, 100)->acceleration, 0, 2, 0);
            Agent* last = t->add(120, 120, 120, lastType);
            if (lastType != SubstrateCell)
                set(last->acceleration, 0, 1, 0);
        }
        // Built after all cells are in, so that the erasing during the pass has to keep the index
        // up to date.
        indexed.list.indexMovingCells();
        testing::internal::CaptureStderr();
        updatePositions(&plain.list, 3, &plain.boxes, 0.3f, overdampedMode);
        const std::string plainErr = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        updatePositions(&indexed.list, 3, &indexed.boxes, 0.3f, overdampedMode);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), plainErr);
        EXPECT_EQ(plainErr, "ERASE!\nERASE!\n");
        ASSERT_EQ(indexed.list.count, plain.list.count);
        // The expected index is worked out from the plain list in rising slot order, so the
        // comparison also fails if the right slots come in another order.
        std::vector<int> moving;
        for (int i = 0; i < plain.list.count; i++) {
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(indexed.list.agents[i]->position[k], plain.list.agents[i]->position[k]) << "slot " << i;
            if (plain.list.agents[i]->type != SubstrateCell)
                moving.push_back(i);
        }
        EXPECT_EQ(indexed.list.movingSlots, moving);
        EXPECT_EQ(indexed.filed(), plain.filed());
    }
}

TEST(Motion, SeveralLeavingCellsInARow)
{
    Tissue t;
    // After slot 0 is refilled by the cell that stays, slot 1 receives the third leaving cell and
    // must be looked at again. That cell is then the last in the list, so its removal has no other
    // cell to move into the slot.
    for (int k = 0; k < 3; k++)
        set(t.add(0.02f, 50, 50 + k)->acceleration, -1, 0, 0);
    Agent* stays = t.add(100, 100, 100);
    testing::internal::CaptureStderr();
    updatePositions(&t.list, 3, &t.boxes, 0.3f, overdampedMode);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERASE!\nERASE!\nERASE!\n");
    ASSERT_EQ(t.list.count, 1);
    EXPECT_EQ(t.list.agents[0], stays);
    EXPECT_EQ(t.filed(), 1);
}

TEST(Motion, SubstrateCellsKeepPositionAndFilingOrder)
{
    Tissue t;
    Agent* s1 = t.add(100, 100, 100, SubstrateCell);
    Agent* mover = t.add(101, 101, 101);
    Agent* s2 = t.add(102, 102, 102, SubstrateCell);
    // The substrate cells get the same velocity and acceleration as the mover, so only their type
    // can keep them in place.
    for (Agent* cell : {s1, mover, s2}) {
        set(cell->acceleration, 1, 1, 1);
        set(cell->velocity, 1, 1, 1);
    }
    updatePositions(&t.list, 3, &t.boxes, 0.3f, inertialMode);
    EXPECT_EQ(s1->position[0], 100.0f);
    EXPECT_EQ(s2->position[2], 102.0f);
    EXPECT_EQ(s1->velocity[0], 1.0f);
    // All three cells stay in the same box, because the mover goes only from 101 to 101 + 0.3 +
    // 0.045. So the changed order checked below comes from the refiling alone and not from a
    // change of box.
    EXPECT_GT(mover->position[0], 101.0f);
    // The mover went out of the box and came back at its end.
    EXPECT_EQ(t.boxOf(s1->position), (std::vector<Agent*>{s1, s2, mover}));
}

// A cell missing from its box is reported by the grid, then moved and filed.
TEST(Motion, UnfiledCellIsReportedAndFiled)
{
    Tissue t;
    // Passing no grid puts the cell into the list without filing it in a box.
    Agent* cell = addCell(t.list, nullptr, 100, 100, 100);
    set(cell->acceleration, 2, 0, 0);
    testing::internal::CaptureStderr();
    updatePositions(&t.list, 3, &t.boxes, 0.3f, overdampedMode);
    // 100 / 14 = 7.14, hence box 7 on each axis. The message is the only output, so the missing
    // entry does not lead to the cell being erased.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error removing at (7,7,7): element not found!\n");
    EXPECT_EQ(t.boxOf(cell->position), std::vector<Agent*>{cell});
}

// A non-number acceleration does not shorten the step; that cell alone
// leaves the grid and the others move as usual.
TEST(Motion, NonNumberCellAloneIsErased)
{
    Tissue t;
    Agent* healthy = t.add(100, 100, 100);
    Agent* broken = t.add(50, 50, 50);
    set(broken->acceleration, notANumber, 0, 0);
    set(healthy->acceleration, 0, 2, 0);
    float dt = getTimeStep(&t.list, 3, overdampedMode);
    // A second call must give the same value, so working out the step leaves the cells as they
    // were.
    EXPECT_EQ(dt, getTimeStep(&t.list, 3, overdampedMode));
    EXPECT_NEAR(dt, 0.3f, 1e-7);
    testing::internal::CaptureStderr();
    updatePositions(&t.list, 3, &t.boxes, dt, overdampedMode);
    // A position that is not a number lies in no box, so the cell is treated like one that has
    // left the grid.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERASE!\n");
    ASSERT_EQ(t.list.count, 1);
    EXPECT_EQ(t.list.agents[0], healthy);
    EXPECT_NEAR(healthy->position[1], 100.09f, 1e-5);
}
