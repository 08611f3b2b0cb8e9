// The crypt's own pieces of a time step: the step length, the day marks and
// the removal of detached cells.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scenarios/crypt/CryptStep.h"
#include "tests/support/TestSupport.h"

// Exercises the pieces of a crypt time step one at a time: limitStepLength, isDayMark and
// removeDetachedCells. The first two work on plain numbers, so tables of cases drive them. The
// removal tests build a small list and a grid by hand, set the contact counts themselves and then
// look at both structures, since a cell has to leave the list and its box together.
TEST(CryptStep, StepLength)
{
    struct Case {
        float suggested, t, dt, tn;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected values repeat the float arithmetic, such as 10.0f + 0.0999f, so that EXPECT_EQ
    // can ask for the exact same rounding. The nan row expects the full 0.1 step.
    const Case cases[] = {
        {0.05f, 0.0f, 0.05f, 0.05f},
        {0.0999f, 10.0f, 0.0999f, 10.0f + 0.0999f},
        {0.1f, 10.0f, 0.1f, 10.0f + 0.1f},
        {1.0f, 10.0f, 0.1f, 10.0f + 0.1f},
        {nan, 5.0f, 0.1f, 5.0f + 0.1f},
        {0.1f, 299.95f, 300.0f - 299.95f, 300.0f},   // the last step ends exactly at 300
        {0.03f, 299.99f, 300.0f - 299.99f, 300.0f},
        {0.03f, 299.9f, 0.03f, 299.9f + 0.03f},
    };
    for (const Case& c : cases) {
        // Starting from -1, which no case expects, shows up an output that is left unwritten.
        float dt = -1, tn = -1;
        limitStepLength(c.suggested, 0.1f, c.t, 300.0f, dt, tn);
        EXPECT_EQ(dt, c.dt) << "suggested " << c.suggested << " at " << c.t;
        EXPECT_EQ(tn, c.tn) << "suggested " << c.suggested << " at " << c.t;
        EXPECT_LE(dt, 0.1f);
        EXPECT_LE(tn, 300.0f);
    }
}

TEST(CryptStep, DayMarks)
{
    struct Case {
        float tn, dt;
        bool mark;
    };
    // A mark belongs to the step that reaches or crosses a multiple of 24 h: 240.01 with dt 0.02
    // began at 239.99 and counts, while 216.2 with dt 0.1 began at 216.1, already past 216, and
    // does not.
    const Case cases[] = {
        {192.05f, 0.1f, false},   // a day, but before 200 h
        {200.05f, 0.1f, false}, {215.99f, 0.1f, false}, {216.0f, 0.1f, true},  {216.05f, 0.1f, true},
        {216.2f, 0.1f, false},  {240.01f, 0.02f, true}, {264.09f, 0.1f, true}, {288.03f, 0.05f, true},
        {300.0f, 0.05f, false}, {250.0f, 0.1f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isDayMark(CryptParameters(), c.tn, c.dt), c.mark) << "tn " << c.tn << " dt " << c.dt;
}

TEST(CryptStep, DetachedCellsLeaveGridAndListAndTheMovedCellWaits)
{
    AgentList<Agent> list;
    // Boxes are 14 wide, so x = 20, 30, 60 and 90 fall in boxes 1, 2, 4 and 6, and y = z = 20 in
    // box 1.
    Boxes<Agent*> boxes(10, 10, 10, 14.0f);
    Agent* substrate = addCell(list, &boxes, 20, 20, 20, SubstrateCell);
    Agent* detached = addCell(list, &boxes, 30, 20, 20, StemCell);
    Agent* attached = addCell(list, &boxes, 60, 20, 20, Progenitor);
    Agent* lastDetached = addCell(list, &boxes, 90, 20, 20, DeltaCellA);
    substrate->contacts = 0;   // substrate cells never count as detached
    detached->contacts = 0;
    attached->contacts = 2;
    lastDetached->contacts = 0;
    removeDetachedCells(&list, &boxes);
    // The last cell moved into the freed slot 1 and is examined next step.
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.agents[0], substrate);
    EXPECT_EQ(list.agents[1], lastDetached);
    EXPECT_EQ(list.agents[2], attached);
    EXPECT_EQ(boxes.counts[boxes.boxIndex(2, 1, 1)], 0);   // the detached cell's box
    // The second pass takes lastDetached out of slot 1, and attached, now last, moves down from
    // slot 2.
    removeDetachedCells(&list, &boxes);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.agents[1], attached);
    EXPECT_EQ(boxes.counts[boxes.boxIndex(6, 1, 1)], 0);
    EXPECT_EQ(boxes.counts[boxes.boxIndex(4, 1, 1)], 1);
    // Each move into a freed slot must also update the cell's own index.
    for (int i = 0; i < list.count; i++)
        EXPECT_EQ(list.agents[i]->index, i);
}

TEST(CryptStep, DetachedCellMissingFromItsBoxIsStillRemoved)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(10, 10, 10, 14.0f);
    addCell(list, &boxes, 20, 20, 20, SubstrateCell)->contacts = 0;
    addCell(list, nullptr, 30, 20, 20, StemCell)->contacts = 0;   // never filed
    testing::internal::CaptureStderr();
    removeDetachedCells(&list, &boxes);
    std::string err = testing::internal::GetCapturedStderr();
    // x = 30 gives box 2, hence (2,1,1) in the message; the list still drops the cell.
    EXPECT_EQ(err, "Error removing at (2,1,1): element not found!\n");
    EXPECT_EQ(list.count, 1);
}
