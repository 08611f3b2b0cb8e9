// The cylinder scenario in process: the geometry and first cells of the
// set-up with their draws, a short run, and the stop of a run when a
// cell leaves the plane.
#include <gtest/gtest.h>

#include <regex>

#include <ostream>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "scenarios/cylinder/Cylinder.h"
#include "tests/support/TestSupport.h"

namespace {

// The grid of `tissue-run cylinder`: x < 406, y < 1008, the plane z in one box.
struct CylinderWorld {
    AgentList<Agent> list;
    Boxes<Agent*> boxes{29, 72, 1, 14.0f};
    float time = 0.0f;
};

// Runs simCylinder inside a scratch folder (it writes "height.dat" into the
// working directory) and keeps what it wrote.
struct CylinderRun {
    ScratchDir dir;
    std::string err, height;
    bool completed = false;

    void run(CylinderWorld& world, float endTime)
    {
        char* previous = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        // simCylinder's run, with its progress lines after the start lines.
        std::string progress;
        testing::internal::CaptureStderr();
        {
            CylinderSimulation cylinder(&world.list, &world.boxes, &world.time);
            cylinder.endTime = endTime;
            cylinder.progress = [&progress](const ProgressReport& report) { progress += report.stepLine; };
            completed = runCylinder(cylinder);
        }
        err = testing::internal::GetCapturedStderr() + progress;
        // Only a file of its own (a test may point the name elsewhere).
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file("height.dat"))))
            height = readFile(dir.file("height.dat"));
        ASSERT_EQ(chdir(previous), 0);
        std::free(previous);
    }
};

int filedCells(const Boxes<Agent*>& boxes)
{
    int total = 0;
    for (size_t b = 0; b < boxes.boxCount(); b++)
        total += boxes.counts[b];
    return total;
}

bool isFiledAt(const Boxes<Agent*>& boxes, const Agent* cell)
{
    size_t b = boxes.boxIndex(boxes.coordinate(cell->position[0]), boxes.coordinate(cell->position[1]),
                              boxes.coordinate(cell->position[2]));
    for (int s = 0; s < boxes.counts[b]; s++)
        if (boxes.elements[b][s] == cell)
            return true;
    return false;
}

TEST(CylinderSetUp, BuildsWallsFloorAndFirstCells)
{
    CylinderWorld world;
    CylinderRun run;
    run.run(world, 0.0f);   // the set-up only: no step runs
    ASSERT_TRUE(run.completed);

    std::srand(0);
    EXPECT_EQ(run.err, "ADD BOUNDARY\nADD CELLS\nSIMULATE (" + std::to_string(std::rand()) + ")\n");
    EXPECT_EQ(run.height, "");
    EXPECT_EQ(world.time, 0.0f);
    EXPECT_EQ(world.list.dimensions, 2);

    ASSERT_EQ(world.list.count, 1360);
    int substrate = 0;
    for (int k = 0; k < world.list.count; k++) {
        const Agent* cell = world.list.agents[k];
        substrate += cell->type == SubstrateCell;
        EXPECT_EQ(cell->index, k);
        EXPECT_EQ(cell->radius, 5.0f);
        EXPECT_EQ(cell->position[2], 0.0f);
        EXPECT_TRUE(isFiledAt(world.boxes, cell)) << "slot " << k;
        for (int a = 0; a < 3; a++) {
            EXPECT_EQ(cell->velocity[a], 0.0f);
            EXPECT_EQ(cell->acceleration[a], 0.0f);
        }
    }
    EXPECT_EQ(substrate, 1283);
    EXPECT_EQ(filedCells(world.boxes), 1360);

    // Walls first: 201 rows of six, each row at x = 0, 200, 300, 350, 375,
    // 387.5 (the step halving from 200).
    const float wallX[6] = {0, 200, 300, 350, 375, 387.5f};
    for (int row = 0; row < 201; row++)
        for (int w = 0; w < 6; w++) {
            const Agent* cell = world.list.agents[row * 6 + w];
            ASSERT_EQ(cell->type, SubstrateCell) << "row " << row;
            ASSERT_EQ(cell->position[0], wallX[w]) << "row " << row;
            ASSERT_EQ(cell->position[1], row * 5.0f) << "row " << row;
        }

    // Then, for i = 5, 10, ..., 385: the first cell from two draws, then the
    // floor cell at (i, 0).
    QrandModel model(1);
    for (int f = 0; f < 77; f++) {
        const Agent* first = world.list.agents[1206 + 2 * f];
        const Agent* floor = world.list.agents[1206 + 2 * f + 1];
        float i = 5.0f * (f + 1);
        double u1 = model.next() / 2147483648.0, u2 = model.next() / 2147483648.0;
        ASSERT_EQ(first->type, StemCell) << "floor cell " << f;
        EXPECT_EQ(first->position[0], (float)(i + u1)) << "floor cell " << f;
        EXPECT_EQ(first->position[1], (float)(u2 + 5.0)) << "floor cell " << f;
        ASSERT_EQ(floor->type, SubstrateCell) << "floor cell " << f;
        EXPECT_EQ(floor->position[0], i);
        EXPECT_EQ(floor->position[1], 0.0f);
    }
    EXPECT_EQ(world.list.agents[1359]->position[0], 385.0f);
    EXPECT_TRUE(world.list.mutex.try_lock());
    world.list.mutex.unlock();
}

TEST(CylinderSetUp, DrawsTwoNumbersPerFloorCellAndNoMore)
{
    ScratchDir dir;
    CylinderSimulation cylinder;
    cylinder.folder = dir.path;
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(setUpSimulation(cylinder, error)) << error;
    testing::internal::GetCapturedStderr();
    QrandModel model(1);
    for (int draw = 0; draw < 2 * 77; draw++)
        model.next();
    EXPECT_EQ(cylinder.random.state, model.x);
}

// A run that is killed, or fails, before its first block leaves the earlier
// run's height.dat as it was; each block then replaces the file whole.
TEST(CylinderRun, EarlierHeightFileStaysUntilTheFirstBlockReplacesIt)
{
    ScratchDir dir;
    const std::string earlier = "9 3 5.0e+00 0.0e+00 0.0e+00 0.0e+00\n\n\n";
    writeFile(dir.file("height.dat"), earlier);
    CylinderSimulation cylinder;
    cylinder.folder = dir.path;
    cylinder.verbose = false;
    std::string error;
    ASSERT_TRUE(setUpSimulation(cylinder, error)) << error;
    EXPECT_EQ(readFile(dir.file("height.dat")), earlier) << "the set-up writes nothing";
    while (cylinder.t < 9.5f)
        ASSERT_EQ(stepSimulation(cylinder).status, StepStatus::running);
    EXPECT_EQ(readFile(dir.file("height.dat")), earlier) << "no block yet";
    while (cylinder.t < 10.5f)
        ASSERT_EQ(stepSimulation(cylinder).status, StepStatus::running);
    std::string first = readFile(dir.file("height.dat"));
    EXPECT_EQ(first.rfind("9 0 ", 0), 0u) << first.substr(0, 80);
    EXPECT_EQ(first, cylinder.heights);
    while (cylinder.t < 20.5f)
        ASSERT_EQ(stepSimulation(cylinder).status, StepStatus::running);
    std::string second = readFile(dir.file("height.dat"));
    EXPECT_EQ(second.compare(0, first.size(), first), 0) << "the first block, then the second";
    EXPECT_EQ(second.find("\n\n\n19 "), first.size() - 3) << "the block of 20 h follows";
    EXPECT_EQ(folderEntries(dir.path), std::vector<std::string>{"height.dat"}) << "no temporary file stays";
}

TEST(CylinderSetUp, AppendsToWhatTheListHolds)
{
    CylinderWorld world;
    Agent* earlier = addCell(world.list, &world.boxes, 100, 500, 0, SubstrateCell);
    CylinderRun run;
    run.run(world, 0.0f);
    ASSERT_EQ(world.list.count, 1361);
    EXPECT_EQ(world.list.agents[0], earlier);
    EXPECT_EQ(world.list.agents[1]->position[0], 0.0f);
    EXPECT_EQ(world.list.agents[1360]->position[0], 385.0f);
}

TEST(CylinderRun, ShortRunEndsExactlyAtItsEndTime)
{
    CylinderWorld world;
    CylinderRun run;
    run.run(world, 1.0f);
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(world.time, 1.0f);   // the last step is shortened onto the end
    // No 10-hour mark is crossed: one block at the end, labelled hour 0.
    EXPECT_EQ(run.height.rfind("0 0 ", 0), 0u) << run.height.substr(0, 80);
    EXPECT_EQ(run.height.substr(run.height.size() - 3), "\n\n\n");
    EXPECT_EQ(run.height.find("\n\n"), run.height.size() - 3) << "exactly one block";
    // The lines of the first and the last step, the last with no next step.
    const std::string clock = "clock \\((\\d+\\.\\d\\d, ){5}\\d+\\.\\d\\d\\)";
    EXPECT_TRUE(
        std::regex_search(run.err, std::regex("\r time = 1\\.00 hours, " + clock + ",  dt =  0\\.000000e\\+00 \b")))
        << run.err.substr(run.err.size() > 400 ? run.err.size() - 400 : 0);
    EXPECT_TRUE(std::regex_search(run.err, std::regex("\r time = 0\\.00 hours, " + clock + ",  dt =  ")));

    // An hour is too short to divide (the radius grows by at most 2/24 an
    // hour) or to leave the grid: the slots keep their cells.
    ASSERT_EQ(world.list.count, 1360);
    EXPECT_EQ(filedCells(world.boxes), 1360);
    const float wallX[6] = {0, 200, 300, 350, 375, 387.5f};
    QrandModel model(1);
    for (int k = 0; k < world.list.count; k++) {
        const Agent* cell = world.list.agents[k];
        ASSERT_EQ(cell->position[2], 0.0f) << "slot " << k;
        ASSERT_TRUE(isFiledAt(world.boxes, cell)) << "slot " << k;
        if (k < 1206) {   // the walls do not move
            ASSERT_EQ(cell->type, SubstrateCell);
            ASSERT_EQ(cell->position[0], wallX[k % 6]) << "slot " << k;
            ASSERT_EQ(cell->position[1], (k / 6) * 5.0f) << "slot " << k;
        } else if ((k - 1206) % 2 == 0) {   // a first cell moves and grows
            float x0 = (float)(5.0f * ((k - 1206) / 2 + 1) + model.next() / 2147483648.0);
            float y0 = (float)(model.next() / 2147483648.0 + 5.0);
            ASSERT_EQ(cell->type, StemCell);
            EXPECT_TRUE(cell->position[0] != x0 || cell->position[1] != y0) << "slot " << k;
            EXPECT_GE(cell->radius, 5.0f) << "slot " << k;
            EXPECT_LE(cell->radius, 5.0f + 2.0f / 24 + 1e-5f) << "slot " << k;
        } else {   // the floor does not move
            ASSERT_EQ(cell->type, SubstrateCell);
            ASSERT_EQ(cell->position[0], 5.0f * ((k - 1206) / 2 + 1)) << "slot " << k;
            ASSERT_EQ(cell->position[1], 0.0f) << "slot " << k;
        }
    }
    EXPECT_TRUE(world.list.mutex.try_lock()) << "the mutex is released after the run";
    world.list.mutex.unlock();
}

struct ProfileLine {
    int time, bin;
    double height, pressure, sumX, sumY;
};

std::vector<ProfileLine> parseBlock(const std::string& block)
{
    std::vector<ProfileLine> lines;
    std::istringstream in(block);
    std::string text;
    while (std::getline(in, text)) {
        ProfileLine l;
        char rest;
        if (std::sscanf(text.c_str(), "%i %i %le %le %le %le %c", &l.time, &l.bin, &l.height, &l.pressure, &l.sumX,
                        &l.sumY, &rest) != 6) {
            ADD_FAILURE() << "not a profile line: \"" << text << "\"";
            continue;
        }
        lines.push_back(l);
    }
    return lines;
}

// A cell off the plane z = 0 ends the run after the step in which it is
// found; the output test then sees the end time and writes a final block.
TEST(CylinderRun, CellOffThePlaneEndsTheRunWithAFinalBlock)
{
    CylinderWorld world;
    addCell(world.list, &world.boxes, 100, 500, 1.0f, SubstrateCell);   // fixed, far from every other cell
    CylinderRun run;
    run.run(world, 20.0f);
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(world.time, 0.001f) << "one step of the first length, and the time of that step is kept";
    ASSERT_GE(run.height.size(), 2u);
    EXPECT_EQ(run.height.substr(run.height.size() - 3), "\n\n\n");
    EXPECT_EQ(run.height.find("\n\n"), run.height.size() - 3) << "a single block";

    std::vector<ProfileLine> lines = parseBlock(run.height.substr(0, run.height.size() - 2));
    ASSERT_GE(lines.size(), 55u);
    // The first cells cover x from about 2.5 to 388: bins 0 to 55, each once,
    // in rising order, at their height just above the floor.
    for (size_t k = 0; k < lines.size(); k++) {
        EXPECT_EQ(lines[k].time, 19) << "trunc(20 - dt)";
        EXPECT_EQ(lines[k].bin, (int)k);
        EXPECT_GT(lines[k].height, 4.9);
        EXPECT_LT(lines[k].height, 6.1);
        EXPECT_GE(lines[k].pressure, 0.0);
    }
    EXPECT_LE(lines.back().bin, 56);
}

// "height.dat" that cannot be written, or that fills up: the run reports it
// and stops instead of simulating without its output.
struct WriteFailure {
    const char* name;
    void (*prepare)(const ScratchDir&);
    long fileSizeLimit;   // bytes a file may grow to during the run; 0: no limit
    const char* message;
    float lastTimeBelow;   // the run stops before this time
};

const WriteFailure writeFailures[] = {
    {"FileCannotBeOpened", [](const ScratchDir& dir) { std::filesystem::create_directory(dir.file("height.dat")); }, 0,
     "cannot write \"height.dat\": Is a directory\n", 0.0001f},
    // The first block (some 3 kB) does not fit.
    {"FileFillsUp", [](const ScratchDir&) {}, 2000, "cannot write \"height.dat\": File too large\n", 10.5f},
};

void PrintTo(const WriteFailure& c, std::ostream* out) { *out << c.name; }

class CylinderOutput : public testing::TestWithParam<WriteFailure> {};

TEST_P(CylinderOutput, FailureToWriteStopsTheRun)
{
    const WriteFailure& c = GetParam();
    CylinderWorld world;
    CylinderRun run;
    c.prepare(run.dir);
    rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    if (c.fileSizeLimit > 0) {
        std::signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails with EFBIG instead
        rlimit limited = {(rlim_t)c.fileSizeLimit, before.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    run.run(world, 30.0f);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    EXPECT_FALSE(run.completed);
    EXPECT_NE(run.err.find(c.message), std::string::npos)
        << run.err.substr(run.err.size() > 300 ? run.err.size() - 300 : 0);
    EXPECT_LT(world.time, c.lastTimeBelow);
}

// A link planted at the name is replaced with the file, and what it points
// at is never written.
TEST(CylinderRun, LinkAtTheHeightFileIsReplacedNotWrittenThrough)
{
    CylinderWorld world;
    CylinderRun run;
    writeFile(run.dir.file("target"), "not the run's\n");
    std::filesystem::create_symlink(run.dir.file("target"), run.dir.file("height.dat"));
    run.run(world, 1.0f);
    ASSERT_TRUE(run.completed) << run.err;
    EXPECT_EQ(readFile(run.dir.file("target")), "not the run's\n");
    EXPECT_FALSE(std::filesystem::is_symlink(run.dir.file("height.dat")));
    EXPECT_EQ(run.height.rfind("0 0 ", 0), 0u) << run.height.substr(0, 80);
}

INSTANTIATE_TEST_SUITE_P(CylinderRun, CylinderOutput, testing::ValuesIn(writeFailures),
                         [](const testing::TestParamInfo<WriteFailure>& info) { return std::string(info.param.name); });

}   // namespace
