// The caspase-8 right-hand side: the cells' network and the box field.
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <string>
#include <vector>

#include "intracellular/Caspase8Model.h"
#include "intracellular/ModelContext.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int X = 6, Y = 5, Z = 2;
constexpr float edge = 14.0f;

// A grid, its cells and a state vector laid out as the model expects, with
// the grid's values pointing at the box field.
struct Medium {
    AgentList<Agent> list;
    Boxes<Agent*> boxes{X, Y, Z, edge};
    std::vector<double> y, dydt;
    ModelContext context{&list, &boxes};

    // Fills the box field with `level` and gives every cell the resting row.
    void build(double level)
    {
        y.assign(boxes.boxCount() + caspase8Species * list.count, level);
        dydt.assign(y.size(), -12345.0);
        for (int s = 0; s < list.count; s++)
            setRow(s, {0, 116, 93, 155, 236, 973, 5178});
        boxes.values = y.data();
        boxes.valuesPerBox = 1;
        list.state = y.data() + boxes.boxCount();
        list.stateCount = caspase8Species;
    }
    void setRow(int slot, std::vector<double> values)
    {
        values.resize(caspase8Species, 0.0);
        for (int m = 0; m < caspase8Species; m++)
            y[boxes.boxCount() + caspase8Species * slot + m] = values[m];
    }
    double& field(int i, int j, int k) { return y[boxes.boxIndex(i, j, k)]; }
    double rate(int i, int j, int k) const { return dydt[boxes.boxIndex(i, j, k)]; }
    const double* rowRate(int slot) const { return dydt.data() + boxes.boxCount() + caspase8Species * slot; }
    int evaluate(double t) { return Caspase8Model(t, y.data(), dydt.data(), &context); }
    // centre of box (i, j, k)
    Agent* addCellIn(int i, int j, int k)
    {
        return addCell(list, &boxes, edge * (i + 0.5f), edge * (j + 0.5f), edge * (k + 0.5f));
    }
};

bool isEdge(int i, int j) { return i == 0 || i == X - 1 || j == 0 || j == Y - 1; }

TEST(Caspase8BoxField, EmptyGridExchangesWithTheFourNeighboursOnly)
{
    Medium medium;
    medium.build(0.0);
    for (int i = 0; i < X; i++)
        for (int j = 0; j < Y; j++)
            for (int k = 0; k < Z; k++)
                medium.field(i, j, k) = 100.0 + 7.0 * i - 3.0 * j * j + 11.0 * k + 0.5 * i * j;
    EXPECT_EQ(medium.evaluate(12.0), 1);
    for (int i = 0; i < X; i++)
        for (int j = 0; j < Y; j++)
            for (int k = 0; k < Z; k++) {
                double expected = 0.0;
                if (!isEdge(i, j)) {
                    double F = medium.field(i, j, k);
                    expected = 0.001 * 10 *
                               ((medium.field(i - 1, j, k) - F) + (medium.field(i, j - 1, k) - F) +
                                (medium.field(i + 1, j, k) - F) + (medium.field(i, j + 1, k) - F));
                }
                EXPECT_NEAR(medium.rate(i, j, k), expected, 1e-12) << i << "," << j << "," << k;
            }
}

// A uniform field between empty boxes stays as it is: no exchange anywhere,
// and before the edge supply starts no change at all.
TEST(Caspase8BoxField, UniformFieldOverEmptyBoxesHasNoExchange)
{
    Medium medium;
    medium.build(2500.0);
    medium.evaluate(50.0);
    for (int i = 0; i < X; i++)
        for (int j = 0; j < Y; j++)
            for (int k = 0; k < Z; k++)
                EXPECT_EQ(medium.rate(i, j, k), 0.0) << i << "," << j << "," << k;
}

// Exchange moves the medium between boxes and makes none: over the interior
// the pairs between interior boxes cancel, and what is left is the flux
// across the interior's border from the edge boxes (which themselves only
// relax towards the edge level, after hour 168).
TEST(Caspase8BoxField, ExchangeSummedOverTheGridIsTheFluxFromTheEdge)
{
    Medium medium;
    medium.addCellIn(2, 2, 0);
    medium.addCellIn(2, 2, 0);
    medium.addCellIn(3, 1, 1);
    medium.build(0.0);
    for (int i = 0; i < X; i++)
        for (int j = 0; j < Y; j++)
            for (int k = 0; k < Z; k++)
                medium.field(i, j, k) = 50.0 + 13.0 * i * i - 7.0 * j + 19.0 * k + 0.25 * i * j * j;
    medium.evaluate(12.0);
    auto occupied = [&](int i, int j, int k) { return medium.boxes.counts[medium.boxes.boxIndex(i, j, k)] > 0; };
    for (int k = 0; k < Z; k++) {
        double exchange = 0.0, fromEdge = 0.0;
        for (int i = 1; i < X - 1; i++)
            for (int j = 1; j < Y - 1; j++) {
                double F = medium.field(i, j, k);
                int cells = medium.boxes.counts[medium.boxes.boxIndex(i, j, k)];
                exchange += medium.rate(i, j, k) + cells * F;   // the consumption taken out
                const int neighbours[4][2] = {{i - 1, j}, {i, j - 1}, {i + 1, j}, {i, j + 1}};
                for (const auto& n : neighbours) {
                    if (!isEdge(n[0], n[1]))
                        continue;
                    double w = occupied(i, j, k) || occupied(n[0], n[1], k) ? 1.0 : 10.0;
                    fromEdge += 0.001 * w * (medium.field(n[0], n[1], k) - F);
                }
            }
        EXPECT_NEAR(exchange, fromEdge, 1e-9 * (1.0 + std::fabs(fromEdge))) << "layer " << k;
        EXPECT_NE(fromEdge, 0.0);
    }
}

// One occupied interior box (2, 2, 0) among neighbours of one level.
struct ConsumptionCase {
    const char* name;
    int cells;
    double F, neighbours;
    double expected;            // rate of the box (2, 2, 0)
    double expectedNeighbour;   // rate of the empty box (3, 2, 0) beside it
};

void PrintTo(const ConsumptionCase& c, std::ostream* os) { *os << c.name; }

// The empty neighbour (3, 2, 0) has the occupied box on one side (weight 1)
// and empty boxes of its own level on its other three sides (weight 10, no
// difference).
const ConsumptionCase consumptionCases[] = {
    {"threeCellsAtOneLevel", 3, 100, 100, -300.0, 0.0},
    {"threeCellsRicherNeighbours", 3, 100, 120, -300.0 + 0.001 * 4 * (120 - 100), 0.001 * (100 - 120)},
    {"oneCell", 1, 50, 50, -50.0, 0.0},
    {"noCell", 0, 100, 100, 0.0, 0.0},
    {"emptyBoxPoorerThanEmptyNeighbours", 0, 40, 100, 0.001 * 4 * 10 * (100 - 40), 0.001 * 10 * (40 - 100)},
};

class Consumption : public ::testing::TestWithParam<ConsumptionCase> {};

TEST_P(Consumption, RemovesCountTimesLevelPlusExchange)
{
    const ConsumptionCase& c = GetParam();
    Medium medium;
    for (int n = 0; n < c.cells; n++)
        medium.addCellIn(2, 2, 0);
    medium.build(c.neighbours);
    medium.field(2, 2, 0) = c.F;
    medium.evaluate(50.0);
    EXPECT_NEAR(medium.rate(2, 2, 0), c.expected, 1e-9);
    EXPECT_NEAR(medium.rate(3, 2, 0), c.expectedNeighbour, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Caspase8BoxField, Consumption, ::testing::ValuesIn(consumptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Edge box (0, 3, 1): consumption only up to hour 168, then also a pull
// towards the edge level 16.6.
struct EdgeCase {
    const char* name;
    double t;
    int cells;
    double F;
    double expected;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

const EdgeCase edgeCases[] = {
    {"emptyEarly", 100.0, 0, 50.0, 0.0},
    {"occupiedAtHour168", 168.0, 2, 50.0, -100.0},
    {"occupiedAfter168", 168.01, 2, 50.0, -100.0 + (16.6 - 50.0)},
    {"emptyAfter168", 300.0, 0, 10.0, 16.6 - 10.0},
};

class EdgeSupply : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeSupply, StartsAfterHour168)
{
    const EdgeCase& c = GetParam();
    Medium medium;
    for (int n = 0; n < c.cells; n++)
        medium.addCellIn(0, 3, 1);
    medium.build(77.0);
    medium.field(0, 3, 1) = c.F;
    medium.evaluate(c.t);
    EXPECT_NEAR(medium.rate(0, 3, 1), c.expected, 1e-12);
    // every other edge box is empty at level 77
    double other = c.t > 168.0 ? 16.6 - 77.0 : 0.0;
    EXPECT_NEAR(medium.rate(X - 1, 0, 0), other, 1e-12);
    EXPECT_NEAR(medium.rate(2, Y - 1, 1), other, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Caspase8BoxField, EdgeSupply, ::testing::ValuesIn(edgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The receptor term of a resting cell, written with the constants K = 15.4
// and a = 8.98 of which the model's coefficients are made.
double receptorTerm(double y1, double y2, double L)
{
    const double K = 15.4, a = 8.98;
    return y1 * y1 * y1 * K * K * L / ((a * L * L + K * K * y1 * y1 + 2 * a * K * L + a * K * K) * (K + L)) * 8.12e-4 *
           y2;
}

TEST(Caspase8Cells, RestingCellWithoutMediumStaysPut)
{
    Medium medium;
    medium.addCellIn(2, 2, 0);
    medium.build(0.0);
    medium.evaluate(10.0);
    for (int m = 0; m < caspase8Species; m++)
        EXPECT_EQ(medium.rowRate(0)[m], 0.0) << "species " << m;
}

TEST(Caspase8Cells, RestingCellInMediumOnlyBindsReceptors)
{
    Medium medium;
    medium.addCellIn(2, 2, 0);
    medium.build(100.0);
    medium.evaluate(10.0);
    double B = receptorTerm(116, 93, 100.0);
    ASSERT_GT(B, 0.0);
    for (int m = 0; m < caspase8Species; m++) {
        double expected = m == 2 ? -B : m == 7 ? B : 0.0;
        EXPECT_NEAR(medium.rowRate(0)[m], expected, 1e-12 * B) << "species " << m;
    }
}

// A cell in the middle of the cascade, every term active; the expected
// rates were worked out separately from the reaction list.
TEST(Caspase8Cells, ActiveCellFollowsEveryReaction)
{
    Medium medium;
    medium.addCellIn(1, 1, 0);
    medium.build(42.0);
    medium.setRow(0, {0, 116, 93, 155, 236, 973, 5178, 3.0, 2.0, 1.5, 0.7, 0.4, 0.1, 0.2, 0.3, 0.3, 0.5, 0.5});
    medium.evaluate(5.0);
    const double expected[caspase8Species] = {0,
                                              0,
                                              -6.3337605524259128,
                                              -0.22878000000000004,
                                              -0.13732839999999999,
                                              -1.6268560000000001,
                                              -3.1482240000000004,
                                              6.1189193024259128,
                                              0.19803500000000007,
                                              0.016841249999999999,
                                              -3.4999999999999441e-05,
                                              -0.024061250000000006,
                                              0.038000000000000006,
                                              0.13732839999999999,
                                              1.6268560000000001,
                                              1.6268560000000001,
                                              3.1482240000000004,
                                              3.1482240000000004};
    for (int m = 0; m < caspase8Species; m++)
        EXPECT_NEAR(medium.rowRate(0)[m], expected[m], 1e-13 * (1 + std::fabs(expected[m]))) << "species " << m;
}

// L comes from the grid's values (the box field at the start of the
// integration step), not from the y argument; two cells of one box share it.
TEST(Caspase8Cells, CellsReadTheMediumThroughTheGrid)
{
    Medium medium;
    medium.addCellIn(3, 2, 1);
    medium.addCellIn(3, 2, 1);
    medium.addCellIn(1, 2, 1);
    medium.build(0.0);
    std::vector<double> atStepStart(medium.boxes.boxCount(), 0.0);
    atStepStart[medium.boxes.boxIndex(3, 2, 1)] = 42.0;
    medium.boxes.values = atStepStart.data();
    medium.evaluate(1.0);
    double B = receptorTerm(116, 93, 42.0);
    for (int slot = 0; slot < 2; slot++) {
        EXPECT_NEAR(medium.rowRate(slot)[2], -B, 1e-12 * B) << "slot " << slot;
        EXPECT_NEAR(medium.rowRate(slot)[7], B, 1e-12 * B) << "slot " << slot;
    }
    EXPECT_EQ(medium.rowRate(2)[2], 0.0) << "the third cell's box holds no medium";
}

}   // namespace

// The medium weighed once (as the monolayer does for an hour in which no
// cell moves) gives the very derivatives of the model that weighs it at
// every call: cells in some boxes, a field that differs from box to box,
// before and after the edges' supply starts.
TEST(Caspase8BoxField, WeighedMediumGivesTheSameDerivatives)
{
    for (double t : {20.0, 200.0}) {
        Medium m;
        m.addCellIn(2, 2, 0);
        m.addCellIn(2, 2, 0);
        m.addCellIn(3, 1, 1);
        m.addCellIn(4, 3, 0);
        m.build(0.0);
        for (size_t b = 0; b < m.boxes.boxCount(); b++)
            m.y[b] = 100.0 + 0.37 * (double)(b * 7919 % 101) - 0.001 * (double)b;
        m.setRow(1, {0, 116, 93, 155, 236, 973, 5178, 3, 1, 2, 0.5, 0.25});
        m.evaluate(t);
        const std::vector<double> plain = m.dydt;
        MediumParameters medium;
        MediumWeights weights;
        weighMedium(weights, &m.boxes, medium);
        m.context.weights = &weights;
        m.dydt.assign(m.dydt.size(), -12345.0);
        m.evaluate(t);
        ASSERT_EQ(m.dydt.size(), plain.size());
        EXPECT_EQ(std::memcmp(m.dydt.data(), plain.data(), plain.size() * sizeof(double)), 0) << "t = " << t;
    }
}
