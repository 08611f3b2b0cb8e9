// The box grid: box arithmetic at the faces, filing and removal order, the
// neighbour window's boxes and visiting order.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/support/TestSupport.h"

TEST(Boxes, ConstructionGivesEmptyBoxesOfTen)
{
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    // 29 * 29 * 29 = 24389.
    EXPECT_EQ(boxes.boxCount(), 24389u);
    for (size_t b = 0; b < boxes.boxCount(); b++) {
        ASSERT_EQ(boxes.counts[b], 0);
        ASSERT_EQ(boxes.capacities[b], 10);
    }
    EXPECT_EQ(boxes.values, nullptr);
    EXPECT_EQ(boxes.valuesPerBox, 0);
}

TEST(Boxes, CoordinatesAtTheFaces)
{
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    EXPECT_EQ(boxes.coordinate(405.99f), 28);
    EXPECT_EQ(boxes.coordinate(406.0f), 29);
    EXPECT_EQ(boxes.coordinate(-0.01f), -1);
    EXPECT_EQ(boxes.coordinate(0.0f), 0);
    const float in[3] = {405.99f, 0.0f, 203.0f};
    const float atEdge[3] = {406.0f, 1.0f, 1.0f};
    const float below[3] = {1.0f, -0.01f, 1.0f};
    // Every ordered comparison with NaN is false, so a check that only rejects values that are too
    // low or too high would let it through.
    const float nan[3] = {1.0f, 1.0f, std::nanf("")};
    EXPECT_TRUE(boxes.contains(in));
    EXPECT_FALSE(boxes.contains(atEdge));
    EXPECT_FALSE(boxes.contains(below));
    EXPECT_FALSE(boxes.contains(nan));
}

// The first ten adds fill the initial capacity and the eleventh forces the growth to 20.
// Coordinate 20 lies in box 1, as 20 / 14 is about 1.4. Slot order must survive the growth because
// the window visits a box's cells in that order.
TEST(Boxes, EleventhAddGrowsTheBoxAndKeepsOrder)
{
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    Agent cells[11];
    for (Agent& c : cells)
        boxes.add(20, 20, 20, &c);
    size_t b = boxes.boxIndex(1, 1, 1);
    EXPECT_EQ(boxes.counts[b], 11);
    EXPECT_EQ(boxes.capacities[b], 20);
    for (int k = 0; k < 11; k++)
        EXPECT_EQ(boxes.elements[b][k], &cells[k]);
}

// All three positions fall in box 0, whose slots go from p, q, r to r, q. Filing order is
// therefore lost after a removal, and a loop that removes as it goes must look at the same slot
// again.
TEST(Boxes, RemoveMovesLastEntryIntoTheHole)
{
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    Agent p, q, r;
    boxes.add(1, 1, 1, &p);
    boxes.add(2, 2, 2, &q);
    boxes.add(3, 3, 3, &r);
    boxes.remove(1, 1, 1, &p);
    size_t b = boxes.boxIndex(0, 0, 0);
    ASSERT_EQ(boxes.counts[b], 2);
    EXPECT_EQ(boxes.elements[b][0], &r);
    EXPECT_EQ(boxes.elements[b][1], &q);
}

// The position alone selects the box: 30, 45 and 60 give (2,3,4), and 100 gives 7 on each axis.
// The second call fails although p is filed, because it is filed under other coordinates.
TEST(Boxes, RemoveOfAMissingElementReportsAndChangesNothing)
{
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    Agent p, stranger;
    boxes.add(30, 45, 60, &p);
    testing::internal::CaptureStderr();
    boxes.remove(30, 45, 60, &stranger);
    boxes.remove(100, 100, 100, &p);   // empty box
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "Error removing at (2,3,4): element not found!\n"
              "Error removing at (7,7,7): element not found!\n");
    EXPECT_EQ(boxes.counts[boxes.boxIndex(2, 3, 4)], 1);
    EXPECT_EQ(boxes.elements[boxes.boxIndex(2, 3, 4)][0], &p);
}

#ifdef NDEBUG
// NDEBUG removes assertions, so here add must turn the cell away itself. x = 406 gives index 29
// and y = 10 gives 0, the pair in the message. Every box is checked in case a bad index filed the
// cell elsewhere.
TEST(Boxes, AddOutsideTheGridReportsAndFilesNothing)
{
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    Agent p;
    testing::internal::CaptureStderr();
    boxes.add(406.0f, 10.0f, 10.0f, &p);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error adding: element at (29,0) or (406.000000, 10.000000) lies outside domain!\n");
    for (size_t b = 0; b < boxes.boxCount(); b++)
        ASSERT_EQ(boxes.counts[b], 0);
}
#else
// EXPECT_DEATH runs each add in a child process, so the first failure doesn't stop the second
// check. The patterns match the assertion's text, so renaming the variables in that assertion
// breaks this test.
TEST(BoxesDeathTest, AddOutsideTheGridFailsItsAssertion)
{
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    Agent p;
    EXPECT_DEATH(boxes.add(406.0f, 10.0f, 10.0f, &p), "xi<X");
    EXPECT_DEATH(boxes.add(10.0f, 10.0f, -1.0f, &p), "zi>=0");
}
#endif

// Files one cell at the centre of every box and records the boxes that the
// window of `p` visits, in visiting order.
static std::vector<std::tuple<int, int, int>> windowBoxes(int X, int Y, int Z, const float* p)
{
    Boxes<Agent*> boxes(X, Y, Z, 14.0f);
    // Sized once up front: the grid keeps the cells' addresses, and a growing vector would move
    // them.
    std::vector<Agent> cells((size_t)X * Y * Z);
    for (int i = 0; i < X; i++)
        for (int j = 0; j < Y; j++)
            for (int k = 0; k < Z; k++) {
                Agent& c = cells[boxes.boxIndex(i, j, k)];
                // The centre is far from both faces, so turning it back into an index is exact: i
                // = 2 gives 35, and 35 / 14 = 2.5 falls in box 2.
                c.position[0] = (i + 0.5f) * 14.0f;
                c.position[1] = (j + 0.5f) * 14.0f;
                c.position[2] = (k + 0.5f) * 14.0f;
                boxes.add(c.position[0], c.position[1], c.position[2], &c);
            }
    std::vector<std::tuple<int, int, int>> seen;
    boxes.forEachInWindow(p, [&](Agent* c) {
        seen.emplace_back(boxes.coordinate(c->position[0]), boxes.coordinate(c->position[1]),
                          boxes.coordinate(c->position[2]));
    });
    return seen;
}

// The point is in box 0 on each axis, so the window from -1 to 1 is cut to 0 and 1, leaving 2 * 2
// * 2 boxes. Comparing whole vectors also checks the order, with z changing fastest.
TEST(Boxes, WindowAtACornerVisitsEightBoxes)
{
    const float p[3] = {1, 1, 1};
    auto seen = windowBoxes(29, 29, 29, p);
    std::vector<std::tuple<int, int, int>> expected;
    for (int x = 0; x <= 1; x++)
        for (int y = 0; y <= 1; y++)
            for (int z = 0; z <= 1; z++)
                expected.emplace_back(x, y, z);
    EXPECT_EQ(seen, expected);
}

TEST(Boxes, WindowAtAFaceIsClippedAndOrderedXThenYThenZ)
{
    // x = 395 is in box 28, the last, so 29 is dropped; y = 73 is in box 5 and keeps 4 to 6; z = 2
    // is in box 0 and keeps 0 and 1. That makes 2 * 3 * 2 = 12 boxes.
    const float p[3] = {28 * 14.0f + 3, 5 * 14.0f + 3, 2};
    auto seen = windowBoxes(29, 29, 29, p);
    std::vector<std::tuple<int, int, int>> expected;
    for (int x = 27; x <= 28; x++)
        for (int y = 4; y <= 6; y++)
            for (int z = 0; z <= 1; z++)
                expected.emplace_back(x, y, z);
    EXPECT_EQ(seen, expected);
}

TEST(Boxes, WindowInsideVisitsTwentySevenBoxesAndSlotsInOrder)
{
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    Agent a, b, c;
    boxes.add(100, 100, 100, &a);
    boxes.add(101, 100, 100, &b);
    // 90 / 14 falls in box 6, while 100 and 101 share box 7. c is filed last yet visited first,
    // and a precedes b by slot.
    boxes.add(90, 100, 100, &c);   // the box below in x comes first
    std::vector<Agent*> seen;
    const float p[3] = {100, 100, 100};
    boxes.forEachInWindow(p, [&](Agent* e) { seen.push_back(e); });
    EXPECT_EQ(seen, (std::vector<Agent*>{&c, &a, &b}));
    // 150 lies in box 10, so boxes 9 to 11 exist on each axis and nothing is clipped.
    const float centre[3] = {150, 150, 150};
    EXPECT_EQ(windowBoxes(29, 29, 29, centre).size(), 27u);
}
