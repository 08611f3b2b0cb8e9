// The crypt's set-up: the wall, the plate, the seed cell, the per-type
// parameters and the threshold overrides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "scenarios/crypt/CryptGeometry.h"
#include "scenarios/crypt/CryptSetup.h"
#include "tests/support/TestSupport.h"

namespace {

// Builds the whole crypt with setUpCrypt and checks the result against numbers worked out
// independently: cell counts, ring spacing, plate positions, random draws and printed lines. Most
// tests start from a fresh BuiltCrypt and find their cells by slot, so they depend on the list
// order of seed in slot 0, then the wall, then the plate. The last tests turn to the parameter
// defaults, the wall radius formula, the threshold overrides and the output.
constexpr int wallCells = 1318;
constexpr int plateCells = 6269;

struct Ring {
    float y;
    std::vector<const Agent*> cells;
};

// The crypt's axis is the vertical line x = z = 203, so y plays no part. The sum is done in double
// and narrowed only at the end.
float distanceFromAxis(const Agent* cell)
{
    double dx = cell->position[0] - 203.0, dz = cell->position[2] - 203.0;
    return (float)std::sqrt(dx * dx + dz * dz);
}

// A crypt built on the application's grid, quietly.
struct BuiltCrypt {
    AgentList<Agent> list;
    // 29 boxes of 14 span 0 to 406 on each axis, which is why the plate test expects x and z below
    // 406.
    Boxes<Agent*> boxes{29, 29, 29, 14.0f};
    CryptParameters parameters;
    RandomEngine random;

    BuiltCrypt() { setUpCrypt(&list, &boxes, parameters, false, random); }

    // The wall cells follow the seed, ring after ring; a ring is a run of
    // cells at one height.
    std::vector<Ring> rings() const
    {
        // Heights are compared exactly, so this relies on all cells of a ring carrying the same
        // float y. The bound on list.count keeps a list that came out too short from being read
        // past its end.
        std::vector<Ring> out;
        for (int i = 1; i <= wallCells && i < list.count; i++) {
            const Agent* cell = list.agents[i];
            if (out.empty() || out.back().y != cell->position[1])
                out.push_back({cell->position[1], {}});
            out.back().cells.push_back(cell);
        }
        return out;
    }
};

}   // namespace

TEST(CryptSetup, PopulationHasTheSeedThenWallThenPlate)
{
    BuiltCrypt crypt;
    // 1 + 1318 + 6269 = 7588 cells.
    ASSERT_EQ(crypt.list.count, 1 + wallCells + plateCells);
    int moving = 0;
    for (int i = 0; i < crypt.list.count; i++) {
        const Agent* cell = crypt.list.agents[i];
        ASSERT_EQ(cell->index, i);
        if (cell->type != SubstrateCell) {
            moving++;
            continue;
        }
        EXPECT_EQ(cell->radius, 5.0f) << "slot " << i;
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(cell->velocity[k], 0.0f);
            EXPECT_EQ(cell->acceleration[k], 0.0f);
        }
    }
    EXPECT_EQ(moving, 1);
    EXPECT_EQ(crypt.list.agents[0]->type, StemCell);
    EXPECT_EQ(crypt.list.agents[0]->radius, 5.1f);
    for (int i = 1; i <= wallCells; i++)
        ASSERT_LE(crypt.list.agents[i]->position[1], 180.0f) << "slot " << i;
}

TEST(CryptSetup, EveryCellIsFiledInTheBoxOfItsPosition)
{
    BuiltCrypt crypt;
    // The total and the search work together: if every listed cell is found in its own box and the
    // boxes hold no more entries than the list, no cell is filed twice and no stray entry remains.
    size_t filed = 0;
    for (size_t b = 0; b < crypt.boxes.boxCount(); b++)
        filed += crypt.boxes.counts[b];
    EXPECT_EQ(filed, (size_t)crypt.list.count);
    for (int i = 0; i < crypt.list.count; i++) {
        const Agent* cell = crypt.list.agents[i];
        const float* p = cell->position;
        size_t b = crypt.boxes.boxIndex(crypt.boxes.coordinate(p[0]), crypt.boxes.coordinate(p[1]),
                                        crypt.boxes.coordinate(p[2]));
        bool found = false;
        for (int s = 0; s < crypt.boxes.counts[b]; s++)
            found = found || crypt.boxes.elements[b][s] == cell;
        ASSERT_TRUE(found) << "slot " << i;
    }
}

TEST(CryptSetup, WallRings)
{
    BuiltCrypt crypt;
    std::vector<Ring> rings = crypt.rings();
    ASSERT_EQ(rings.size(), 38u);

    ASSERT_EQ(rings[0].cells.size(), 1u);
    const Agent* bottom = rings[0].cells[0];
    EXPECT_EQ(bottom->position[0], 203.0f);
    EXPECT_EQ(bottom->position[1], 30.0f);
    EXPECT_EQ(bottom->position[2], 203.0f);

    // At radius 4.38 the circumference is about 27.5, so cells 5 apart fit at arc lengths 0, 5,
    // ..., 25: six cells, with a shorter gap closing the ring.
    EXPECT_EQ(rings[1].cells.size(), 6u);
    EXPECT_NEAR(rings[1].y - 30.0f, 0.0523f, 1e-4f);
    for (const Agent* cell : rings[1].cells)
        EXPECT_NEAR(distanceFromAxis(cell), 4.38f, 0.01f);

    const Ring& mouth = rings.back();
    EXPECT_EQ(mouth.y, 180.0f);   // the last spacing is cut to end exactly at the mouth
    // The circumference at radius 60 is about 377, which leaves room for arc lengths 0 to 375 in
    // steps of 5, so 76 cells.
    EXPECT_EQ(mouth.cells.size(), 76u);
    for (const Agent* cell : mouth.cells)
        EXPECT_NEAR(distanceFromAxis(cell), 60.0f, 1e-3f);

    for (size_t r = 1; r < rings.size(); r++) {
        EXPECT_GT(rings[r].y, rings[r - 1].y);
        EXPECT_LE(rings[r].y - rings[r - 1].y, 5.0f);
    }
}

TEST(CryptSetup, RingCellsLieFiveApartByRisingAngle)
{
    BuiltCrypt crypt;
    for (const Ring& ring : crypt.rings()) {
        // -1 means that no cell of this ring has been seen yet. Only neighbours in list order are
        // compared; the gap from the last cell back to the first is usually shorter and is not
        // checked.
        double previous = -1;
        for (const Agent* cell : ring.cells) {
            // With x as the first argument the angle starts at the +z direction and grows towards
            // +x.
            double angle = std::atan2(cell->position[0] - 203.0, cell->position[2] - 203.0);
            // atan2 gives -pi to pi, so the negative half is shifted up to make the angles rise
            // through the full turn. The small tolerance keeps a first cell that rounds to just
            // below zero from becoming 2 pi.
            if (angle < -1e-6)
                angle += 2 * M_PI;
            if (ring.cells.size() > 1 && previous >= 0) {
                EXPECT_GT(angle, previous) << "ring at y " << ring.y;
                EXPECT_NEAR((angle - previous) * distanceFromAxis(cell), 5.0, 1e-3) << "ring at y " << ring.y;
            }
            previous = angle;
        }
    }
}

TEST(CryptSetup, PlateCoversThePlaneButTheMouth)
{
    BuiltCrypt crypt;
    int points = 0;
    for (int i = 1 + wallCells; i < crypt.list.count; i++) {
        const Agent* cell = crypt.list.agents[i];
        ASSERT_EQ(cell->position[1], 180.0f);
        EXPECT_GT(distanceFromAxis(cell), 60.0f);
        EXPECT_EQ(std::fmod(cell->position[0], 5.0f), 0.0f);
        EXPECT_EQ(std::fmod(cell->position[2], 5.0f), 0.0f);
        EXPECT_LT(cell->position[0], 406.0f);
        EXPECT_LT(cell->position[2], 406.0f);
        points++;
    }
    // Multiples of 5 from 0 to 405 give 82 values per axis, and 455 of the 6724 grid points lie
    // within the mouth's radius of 60, leaving 6269.
    EXPECT_EQ(points, 82 * 82 - 455);
    // x is the outer loop, z the inner.
    const Agent* first = crypt.list.agents[1 + wallCells];
    const Agent* second = crypt.list.agents[2 + wallCells];
    EXPECT_EQ(first->position[0], 0.0f);
    EXPECT_EQ(first->position[2], 0.0f);
    EXPECT_EQ(second->position[0], 0.0f);
    EXPECT_EQ(second->position[2], 5.0f);
}

TEST(CryptSetup, SeedCellTakesTheFirstTwoDraws)
{
    BuiltCrypt crypt;
    // The model replays the sequence of a freshly constructed RandomEngine. The factor 2^-31
    // scales a draw to between 0 and 1, so the seed lies up to one unit below 203 in x and up to
    // one above 30 in y.
    QrandModel model(1);
    double u1 = model.next() * 0x1p-31, u2 = model.next() * 0x1p-31;
    const Agent* seed = crypt.list.agents[0];
    EXPECT_EQ(seed->position[0], (float)(203.0 - u1));
    EXPECT_EQ(seed->position[1], (float)(30.0 + u2));
    EXPECT_EQ(seed->position[2], 203.0f);
    EXPECT_GT(seed->position[0], 202.0f);
    EXPECT_LE(seed->position[0], 203.0f);
    EXPECT_GE(seed->position[1], 30.0f);
    EXPECT_LT(seed->position[1], 31.0f);
    EXPECT_EQ(crypt.random.state, model.x);   // the set-up draws nothing else
}

TEST(CryptSetup, DefaultParametersAreTheCryptsModel)
{
    const CryptParameters p;
    EXPECT_EQ(p.wntmin, 180.0f);
    EXPECT_EQ(p.wntmax, 30.0f);
    EXPECT_EQ(p.pressureThreshold, 1000.0f);
    const float cycleTime[cellTypeCount] = {24, 0, 0, 0, 0, 12, 0, 0};
    for (int i = 0; i < cellTypeCount; i++) {
        EXPECT_EQ(p.diffusion[i], 1000.0f);
        EXPECT_EQ(p.cycleTime[i], cycleTime[i]);
        // Adhesion is 20 wherever type 7 is on either side of the pair, including 7 with itself,
        // and zero elsewhere.
        for (int j = 0; j < cellTypeCount; j++)
            EXPECT_EQ(p.adhesion[i][j], (i == 7 || j == 7) ? 20.0f : 0.0f) << i << "," << j;
    }
    BuiltCrypt crypt;
    EXPECT_EQ(crypt.list.dimensions, 3);
}

TEST(CryptSetup, WallRadiusProfile)
{
    struct Case {
        double L;
        double expected;
    };
    // The expected radius is sqrt((2 / pi) * acos((1 - L / 150)^0.1)) * R. L = 75 gives the base
    // 0.5 and a radius of about 29.0; L = 37.5 gives 0.75 and about 29.2. At L = 0 the acos is 0,
    // and at L = 150 it is pi / 2, which leaves R itself.
    const Case cases[] = {
        {0, 0},
        {150, 60},
        // Where the swell is neutral (R = 60) and widest (R = 75).
        {75, std::sqrt((2 / M_PI) * std::acos(std::pow(0.5, 0.1))) * 60},
        {37.5, std::sqrt((2 / M_PI) * std::acos(std::pow(0.75, 0.1))) * 75},
    };
    const CryptParameters p;
    for (const Case& c : cases)
        EXPECT_NEAR(cryptWallRadius(p, c.L), c.expected, 1e-9) << "L " << c.L;
    // Past the wall's length of 150 the base turns negative, and a negative number raised to 0.1
    // is NaN.
    EXPECT_TRUE(std::isnan(cryptWallRadius(p, 150 + 1e-4)));
}

TEST(CryptSetup, ThresholdOverrides)
{
    struct Case {
        std::vector<double> parameters;
        int count;
        float TPwnt, TPnotch, TDwnt;
    };
    // count is passed separately from the vector, so a row can claim fewer entries than it holds.
    // The order is TPwnt, TPnotch, TDwnt; a fourth or fifth entry changes none of them.
    const Case cases[] = {
        {{}, 0, 0.8f, 1.0f, 0.2f},
        {{}, -3, 0.8f, 1.0f, 0.2f},
        {{0.5}, 1, 0.5f, 1.0f, 0.2f},
        {{0.7, 2.0}, 2, 0.7f, 2.0f, 0.2f},
        {{0.7, 2.0, 0.1}, 3, 0.7f, 2.0f, 0.1f},
        {{0.6, 3.0, 0.3, 9.0, 9.0}, 5, 0.6f, 3.0f, 0.3f},
        {{0.6, 3.0, 0.3}, 2, 0.6f, 3.0f, 0.2f},   // entries beyond the count are ignored
        {{1e-40}, 1, (float)1e-40, 1.0f, 0.2f},   // narrowed to float, no range enforced
    };
    for (const Case& c : cases) {
        CryptParameters p;
        // The empty rows pass a null pointer with counts 0 and -3, so the defaults must survive
        // without the array being read.
        applyThresholdOverrides(p, c.parameters.empty() ? nullptr : c.parameters.data(), c.count);
        EXPECT_EQ(p.TPwnt, c.TPwnt) << "count " << c.count;
        EXPECT_EQ(p.TPnotch, c.TPnotch) << "count " << c.count;
        EXPECT_EQ(p.TDwnt, c.TDwnt) << "count " << c.count;
    }
}

TEST(CryptSetup, PrintsOnlyWhenVerbose)
{
    for (bool verbose : {false, true}) {
        // List, grid and engine are new in each round, so the verbose set-up starts from the same
        // state as the quiet one.
        AgentList<Agent> list;
        Boxes<Agent*> boxes(29, 29, 29, 14.0f);
        RandomEngine random;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        setUpCrypt(&list, &boxes, CryptParameters(), verbose, random);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        if (!verbose) {
            EXPECT_EQ(out, "");
            EXPECT_EQ(err, "");
            continue;
        }
        const float* p = list.agents[0]->position;
        char seedLine[128], startLine[64];
        std::snprintf(seedLine, sizeof seedLine, "x=%e, y=%e, z=%e\n", p[0], p[1], p[2]);
        // The number in the start line is the first rand() after srand(0), so the C library's
        // generator is reseeded here to obtain the same value. The seed cell's position comes from
        // RandomEngine instead.
        std::srand(0);
        std::snprintf(startLine, sizeof startLine, "SIMULATE (%i)\n", std::rand());
        EXPECT_EQ(out, seedLine);
        EXPECT_EQ(err, startLine);
    }
}
