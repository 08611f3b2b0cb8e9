// The population list: slots and indices, growth, erase, the WNT level.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/TestSupport.h"

// Capacity goes from 0 to 10 with the first cell, stays there up to the tenth and becomes 20 with
// the eleventh. Growth may move the array of slots but not the cells themselves: the pointer from
// the first append must still be the one in slot 0.
TEST(AgentList, GrowsByIncrementAndKeepsEntries)
{
    AgentList<Agent> list;
    EXPECT_EQ(list.capacity, 0);
    Agent* first = addCell(list, nullptr, 1, 1, 1);
    EXPECT_EQ(list.capacity, 10);
    for (int k = 1; k < 10; k++)
        addCell(list, nullptr, 1, 1, 1);
    EXPECT_EQ(list.capacity, 10);
    Agent* eleventh = addCell(list, nullptr, 2, 2, 2);
    EXPECT_EQ(list.capacity, 20);
    EXPECT_EQ(list.count, 11);
    EXPECT_EQ(list.agents[0], first);
    EXPECT_EQ(list.agents[10], eleventh);
    // Indices count from 0, so the eleventh cell has index 10.
    EXPECT_EQ(eleventh->index, 10);
}

TEST(AgentList, NewCellDefaults)
{
    Agent cell;
    EXPECT_EQ(cell.radius, 3.0f);
    EXPECT_EQ(cell.pressure, 0.0f);
    EXPECT_EQ(cell.contacts, 0);
}

// When the last slot is erased no other cell has to fill the gap, so the remaining cell keeps both
// its slot and its index.
TEST(AgentList, EraseLastOnlyShrinks)
{
    AgentList<Agent> list;
    Agent* a = addCell(list, nullptr, 0, 0, 0);
    addCell(list, nullptr, 0, 0, 0);
    list.erase(1);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.agents[0], a);
    EXPECT_EQ(a->index, 0);
}

// Erasing from the middle fills the gap with the last cell instead of shifting the rest, so the
// order of cells is not kept. The cell's index and its row of state values have to move along with
// it, or the cell would go on with another cell's state.
TEST(AgentList, EraseMovesLastCellAndItsStateRow)
{
    AgentList<Agent> list;
    double state[4 * 3];
    // Each value is its own position, so row r starts as 3r, 3r + 1, 3r + 2 and a value tells
    // which row it came from.
    for (int k = 0; k < 12; k++)
        state[k] = k;
    list.state = state;
    list.stateCount = 3;
    list.stateRows = 4;
    Agent* cells[4];
    for (int k = 0; k < 4; k++)
        cells[k] = addCell(list, nullptr, 0, 0, 0);
    // Cell 3 moves into slot 1, and its row 9, 10, 11 overwrites 3, 4, 5. Rows 0 and 2 must stay
    // as they were.
    list.erase(1);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.agents[1], cells[3]);
    EXPECT_EQ(cells[3]->index, 1);
    EXPECT_EQ(cells[0]->index, 0);
    EXPECT_EQ(cells[2]->index, 2);
    EXPECT_EQ(state[3], 9.0);
    EXPECT_EQ(state[4], 10.0);
    EXPECT_EQ(state[5], 11.0);
    EXPECT_EQ(state[0], 0.0);
    EXPECT_EQ(state[6], 6.0);
}

TEST(AgentList, SlotIndexInvariantUnderRandomAppendsAndErases)
{
    AgentList<Agent> list;
    // The seed is fixed and the standard defines this generator's sequence, so a failing round can
    // be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 5000; round++) {
        // Appends outnumber erases about two to one, so the list grows over the rounds while still
        // shrinking often. The test for an empty list comes first because the erase branch takes a
        // remainder by the count.
        if (list.count == 0 || random() % 3 != 0)
            addCell(list, nullptr, 0, 0, 0);
        else
            list.erase((int)(random() % list.count));
        for (int k = 0; k < list.count; k++)
            ASSERT_EQ(list.agents[k]->index, k);
    }
    EXPECT_GE(list.capacity, list.count);
    EXPECT_EQ(list.capacity % 10, 0);
}

// The index of moving cells follows appends and erases, whichever cell is
// erased and whichever moves into its slot, and indexing starts from a
// list that is already filled.
TEST(AgentList, MovingCellIndexFollowsAppendsAndErases)
{
    AgentList<Agent> list;
    std::mt19937 random(3);
    for (int k = 0; k < 50; k++)
        addCell(list, nullptr, 0, 0, 0, random() % 2 ? SubstrateCell : StemCell);
    list.agents[0]->acceleration[1] = 2.0f;   // a substrate cell left with a force
    list.agents[0]->type = SubstrateCell;
    // Called once, after the list is filled. The loop below never calls it again, so appends and
    // erases have to keep the index right by themselves.
    list.indexMovingCells();
    EXPECT_EQ(list.agents[0]->acceleration[1], 0.0f);
    for (int round = 0; round < 5000; round++) {
        if (list.count == 0 || random() % 3 != 0)
            addCell(list, nullptr, 0, 0, 0, random() % 3 == 0 ? SubstrateCell : (int)(random() % 7));
        else
            list.erase((int)(random() % list.count));
        // Rebuilt from the cell types by a scan in slot order, so the kept index must match in
        // order as well as in content: ascending, with no slot twice.
        std::vector<int> expected;
        for (int i = 0; i < list.count; i++)
            if (list.agents[i]->type != SubstrateCell)
                expected.push_back(i);
        ASSERT_EQ(list.movingSlots, expected) << "round " << round;
        ASSERT_EQ(list.movingSlotCount(), (int)expected.size());
    }
}

struct WntCase {
    int8_t knockout;
    float y;
    float expected;
};

// Between the two heights the level is (180 - y) / (180 - 30): at 105 that is 75 / 150 = 0.5.
// Above 180 it is not cut off at 0, so 200 gives -20 / 150. A knocked out gradient gives 0 and a
// forced one 1, whatever the height.
TEST(AgentList, WntLevel)
{
    const WntCase cases[] = {
        {unaltered, 30, 1.0f},  {unaltered, 105, 0.5f}, {unaltered, 200, -20.0f / 150.0f},
        {unaltered, 180, 0.0f}, {knockedOut, 30, 0.0f}, {knockedOut, 500, 0.0f},
        {forcedOn, 180, 1.0f},  {forcedOn, -40, 1.0f},
    };
    for (const WntCase& c : cases) {
        const WntGradient gradient = {180, 30, c.knockout};
        Agent cell;
        cell.position[1] = c.y;
        // The knockout is an int8_t, which a stream would print as a character; the cast makes it
        // a number.
        EXPECT_FLOAT_EQ(wntLevel(gradient, &cell), c.expected) << "knockout " << int(c.knockout) << " y " << c.y;
    }
}
