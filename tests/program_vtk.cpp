// tissue-run --vtk for real: short runs of every scenario, their frames and
// substrate opened with VTK's own reader (Debian's python3-vtk9,
// tests/vtk/read_frames.py), and compared with the same scenario run here,
// step by step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "intracellular/Caspase8Model.h"
#include "io/VtkSeries.h"
#include "scenarios/crypt/Crypt.h"
#include "scenarios/cylinder/Cylinder.h"
#include "scenarios/monolayer/Monolayer.h"
#include "tests/support/TestSupport.h"

namespace {

const double runHours = 2;
const int framesOfTheRun = 5;   // 0, 0.5, 1, 1.5 and 2 h

struct ArrayInfo {
    int components = 0;
    long tuples = 0;
    double sum = 0, low = 0, high = 0;
    std::vector<double> first;   // the first tuple
};

// One data set of the collection: a part at a time.
struct FrameInfo {
    double time = -1;   // in the collection
    int part = -1;
    std::string file;
    long points = -1, verts = -1;
    std::vector<double> timeValue;
    std::map<std::string, ArrayInfo> arrays;
    double pointSum[3] = {0, 0, 0};
};

std::vector<double> numbersOf(std::istringstream& in)
{
    std::vector<double> values;
    for (std::string word; in >> word;)
        values.push_back(std::strtod(word.c_str(), nullptr));   // also "nan" and "inf"
    return values;
}

// What VTK's reader finds in the collection and its frames.
std::vector<FrameInfo> readFrames(const std::string& collection, std::string& failure)
{
    std::string script = std::string(TISSUE_SOURCE_DIR) + "/tests/vtk/read_frames.py";
    ProgramResult result = runProgram("/usr/bin/python3 '" + script + "' '" + collection + "'");
    std::vector<FrameInfo> frames;
    if (result.exitCode != 0) {
        failure = "read_frames.py failed (" + std::to_string(result.exitCode) + "): " + result.err;
        return frames;
    }
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind, name;
        in >> kind;
        if (kind == "frame") {
            frames.emplace_back();
            in >> frames.back().time >> frames.back().part >> frames.back().file >> frames.back().points >>
                frames.back().verts;
        } else if (frames.empty()) {
            failure = "output before the first frame: " + line;
            return {};
        } else if (kind == "field") {
            int components;
            long tuples;
            in >> name >> components >> tuples;
            if (name == "TimeValue")
                frames.back().timeValue = numbersOf(in);
        } else if (kind == "array") {
            ArrayInfo array;
            in >> name >> array.components >> array.tuples;
            std::vector<double> values = numbersOf(in);
            if (values.size() < 3) {
                failure = "short array line: " + line;
                return {};
            }
            array.sum = values[0];
            array.low = values[1];
            array.high = values[2];
            array.first.assign(values.begin() + 3, values.end());
            frames.back().arrays[name] = array;
        } else if (kind == "points") {
            std::vector<double> sums = numbersOf(in);
            for (size_t d = 0; d < 3 && d < sums.size(); d++)
                frames.back().pointSum[d] = sums[d];
        }
    }
    return frames;
}

// One part of the population at one moment (the moving cells, or the
// substrate), summed over its cells in slot order in double precision, as
// the reader sums the file's arrays.
struct PopulationSummary {
    long count = 0;
    double radius = 0, type = 0, pressure = 0, contacts = 0, wnt = 0, state = 0;
    std::vector<double> firstState;
    double position[3] = {0, 0, 0};
};

PopulationSummary summarize(const AgentList<Agent>* list, bool substrate, const WntGradient& gradient)
{
    PopulationSummary s;
    bool first = true;
    for (int i = 0; i < list->count; i++) {
        const Agent* cell = list->agents[i];
        if ((cell->type == SubstrateCell) != substrate)
            continue;
        s.count++;
        s.radius += cell->radius;
        s.type += cell->type;
        s.pressure += cell->pressure;
        s.contacts += cell->contacts;
        s.wnt += wntLevel(gradient, cell);
        for (int d = 0; d < 3; d++)
            s.position[d] += cell->position[d];
        for (int m = 0; m < list->stateCount && list->state; m++) {
            s.state += list->state[(size_t)i * list->stateCount + m];
            if (first)
                s.firstState.push_back(list->state[(size_t)i * list->stateCount + m]);
        }
        first = false;
    }
    return s;
}

struct MomentSummary {
    PopulationSummary cells, substrate;
};

using Scenario = std::function<void(AgentList<Agent>*, Boxes<Agent*>*, float*, float, const StepHooks&)>;

struct ScenarioCase {
    const char* name;
    const char* arguments;   // after "tissue-run"
    int grid[3];             // the command's grid of boxes of edge 14
    Scenario run;
    int stateComponents;    // 0: no "state" array
    long substrateCells;    // 0: no substrate part
    WntGradient gradient;   // of the "wnt" array
};

void PrintTo(const ScenarioCase& c, std::ostream* out) { *out << c.name; }

const ScenarioCase scenarioCases[] = {
    {"crypt",
     "crypt --quiet",
     {29, 29, 29},
     [](AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, float hours, const StepHooks& hooks) {
         simCrypt(list, boxes, time, false, true, nullptr, 0, hours, hooks);
     },
     0,
     7587,
     {180, 30, unaltered}},
    {"monolayer",
     "monolayer",
     {29, 29, 29},
     [](AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, float hours, const StepHooks& hooks) {
         simMonolayer(list, boxes, time, hours, hooks);
     },
     caspase8Species,
     0,
     {}},
    {"cylinder",
     "cylinder",
     {29, 72, 1},
     [](AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, float hours, const StepHooks& hooks) {
         simCylinder(list, boxes, time, hours, hooks);
     },
     0,
     1283,
     {}},
};

// Runs the scenario in this process, on a new thread like the program's,
// recording the population at the start of the run and after every step.
std::map<float, MomentSummary> recordRun(const ScenarioCase& c, const std::string& folder)
{
    std::filesystem::create_directories(folder);
    InFolder inside(folder);
    AgentList<Agent> list;
    Boxes<Agent*> boxes(c.grid[0], c.grid[1], c.grid[2], 14.0f);
    float time = 0;
    std::map<float, MomentSummary> record;
    auto moment = [&] {
        return MomentSummary{summarize(&list, false, c.gradient), summarize(&list, true, c.gradient)};
    };
    StepHooks hooks;
    hooks.beforeStep = [&](long step, float t) {
        if (step == 0)
            record[t] = moment();
    };
    hooks.afterStep = [&](long, float tn) { record[tn] = moment(); };
    std::thread worker([&] { c.run(&list, &boxes, &time, (float)runHours, hooks); });
    worker.join();
    return record;
}

void expectSame(double read, double expected, const std::string& what)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(read)) << what << ": " << read;
    else
        EXPECT_NEAR(read, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

std::string frameName(int index)
{
    char name[64];
    std::snprintf(name, sizeof name, "cells_%06d.vtp", index);
    return name;
}

// One data set as VTK's reader found it, against the part of the
// population it should hold: every array there with the right components,
// and its values as they were.
void expectPart(const FrameInfo& set, const PopulationSummary& s, int stateComponents, const std::string& where)
{
    EXPECT_EQ(set.points, s.count) << where;
    EXPECT_EQ(set.verts, s.count) << where;
    std::vector<std::pair<std::string, int>> expectedArrays = {
        {"contacts", 1}, {"pressure", 1}, {"radius", 1}, {"type", 1}, {"wnt", 1}};
    if (stateComponents > 0)
        expectedArrays.push_back({"state", stateComponents});
    std::sort(expectedArrays.begin(), expectedArrays.end());
    std::vector<std::pair<std::string, int>> found;
    for (const auto& [name, array] : set.arrays) {
        found.push_back({name, array.components});
        EXPECT_EQ(array.tuples, s.count) << where << " " << name;
    }
    ASSERT_EQ(found, expectedArrays) << where;
    expectSame(set.arrays.at("radius").sum, s.radius, where + " radius");
    expectSame(set.arrays.at("type").sum, s.type, where + " type");
    expectSame(set.arrays.at("pressure").sum, s.pressure, where + " pressure");
    expectSame(set.arrays.at("contacts").sum, s.contacts, where + " contacts");
    // Outside the crypt there is no gradient: the level is not a number.
    expectSame(set.arrays.at("wnt").sum, std::isfinite(s.wnt) ? s.wnt : NAN, where + " wnt");
    for (int d = 0; d < 3; d++)
        expectSame(set.pointSum[d], s.position[d], where + " position " + std::to_string(d));
    if (stateComponents > 0) {
        expectSame(set.arrays.at("state").sum, s.state, where + " state");
        ASSERT_EQ(set.arrays.at("state").first.size(), s.firstState.size()) << where;
        for (size_t m = 0; m < s.firstState.size(); m++)
            expectSame(set.arrays.at("state").first[m], s.firstState[m], where + " state " + std::to_string(m));
    }
}

class VtkFrames : public testing::TestWithParam<ScenarioCase> {};

TEST_P(VtkFrames, HoldTheCellsAndTheSubstrateOfTheRunAtEveryHalfHour)
{
    const ScenarioCase& c = GetParam();
    ScratchDir scratch;
    ProgramResult run = runProgram(binary("tissue-run") + " " + c.arguments + " --hours 2 --vtk --out run",
                                   scratch.path);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string failure;
    std::vector<FrameInfo> sets = readFrames(scratch.file("run/vtk/cells.pvd"), failure);
    ASSERT_TRUE(failure.empty()) << failure;
    // At every time the cells as part 0 and, with a substrate, the
    // substrate as part 1.
    const int parts = c.substrateCells > 0 ? 2 : 1;
    ASSERT_EQ((int)sets.size(), framesOfTheRun * parts);

    std::map<float, MomentSummary> record = recordRun(c, scratch.file("here"));
    ASSERT_FALSE(record.empty());
    for (int k = 0; k < framesOfTheRun; k++) {
        const FrameInfo& frame = sets[parts * k];
        std::string where = std::string(c.name) + " frame " + std::to_string(k);
        EXPECT_EQ(frame.time, 0.5 * k) << where;
        EXPECT_EQ(frame.part, 0) << where;
        EXPECT_EQ(frame.file, frameName(k)) << where;
        ASSERT_EQ(frame.timeValue.size(), 1u) << where;
        // The frame is the population at the first step end in its half
        // hour (the set-up for frame 0).
        double at = frame.timeValue[0];
        auto moment = record.find((float)at);
        ASSERT_NE(moment, record.end()) << where << ": no step ended at " << at;
        EXPECT_GE(at, 0.5 * k) << where;
        EXPECT_LT(at, 0.5 * (k + 1)) << where;
        if (moment != record.begin()) {
            EXPECT_LT(std::prev(moment)->first, 0.5 * k) << where << ": an earlier step end was in the half hour";
        }
        EXPECT_GT(frame.points, 0) << where;
        expectPart(frame, moment->second.cells, c.stateComponents, where);
        if (parts == 2) {
            // The substrate never changes: one file, named at every time.
            const FrameInfo& substrate = sets[parts * k + 1];
            EXPECT_EQ(substrate.time, 0.5 * k) << where;
            EXPECT_EQ(substrate.part, 1) << where;
            EXPECT_EQ(substrate.file, "substrate.vtp") << where;
            EXPECT_TRUE(substrate.timeValue.empty()) << where;
            EXPECT_EQ(substrate.points, c.substrateCells) << where;
            expectPart(substrate, moment->second.substrate, c.stateComponents, where + " substrate");
        }
    }
    std::vector<std::string> files = {"cells.pvd"};
    for (int k = 0; k < framesOfTheRun; k++)
        files.push_back(frameName(k));
    if (parts == 2)
        files.push_back("substrate.vtp");
    EXPECT_EQ(folderEntries(scratch.file("run/vtk")), files);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, VtkFrames, testing::ValuesIn(scenarioCases),
                         [](const testing::TestParamInfo<ScenarioCase>& info) { return std::string(info.param.name); });

// frame_interval spaces the frames of every scenario: 1.5 h gives the
// frames of 0, 1.5 and 3 h in a run of 3 hours, listed at those times.
TEST(VtkFrames, FrameIntervalSpacesThem)
{
    for (const char* scenario : {"crypt --quiet", "monolayer --quiet", "cylinder --quiet"}) {
        SCOPED_TRACE(scenario);
        ScratchDir scratch;
        ProgramResult run = runProgram(
            binary("tissue-run") + " " + scenario + " --hours 3 --vtk --set frame_interval=1.5 --out run",
            scratch.path);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> cells;
        for (const std::string& name : folderEntries(scratch.file("run/vtk")))
            if (name.rfind("cells_", 0) == 0)
                cells.push_back(name);
        EXPECT_EQ(cells, (std::vector<std::string>{frameName(0), frameName(1), frameName(2)}));
        std::string collection = readFile(scratch.file("run/vtk/cells.pvd"));
        std::vector<std::string> times;
        for (size_t at = collection.find("part=\"0\""); at != std::string::npos;
             at = collection.find("part=\"0\"", at + 1)) {
            size_t start = collection.rfind("timestep=\"", at) + 10;
            times.push_back(collection.substr(start, collection.find('"', start) - start));
        }
        EXPECT_EQ(times, (std::vector<std::string>{"0", "1.5", "3"}));
    }
}

// The monolayer prints the first cell's state after each simulated hour;
// the frame of that step end holds the same row.
TEST(VtkFrames, MonolayerStateMatchesTheHourlyLines)
{
    ScratchDir scratch;
    ProgramResult run = runProgram(binary("tissue-run") + " monolayer --hours 2 --vtk --out run", scratch.path);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string failure;
    std::vector<FrameInfo> frames = readFrames(scratch.file("run/vtk/cells.pvd"), failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_EQ((int)frames.size(), framesOfTheRun);   // no substrate part
    std::istringstream lines(run.out);
    std::vector<std::vector<double>> hourly;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        hourly.push_back(numbersOf(in));
    }
    ASSERT_EQ(hourly.size(), 2u) << run.out;
    for (int hour = 0; hour < 2; hour++) {
        const FrameInfo& frame = frames[2 * (hour + 1)];
        const std::vector<double>& printed = hourly[hour];
        ASSERT_EQ(printed.size(), 1u + caspase8Species);
        ASSERT_EQ(frame.arrays.at("state").first.size(), (size_t)caspase8Species);
        for (int m = 0; m < caspase8Species; m++)
            EXPECT_NEAR(frame.arrays.at("state").first[m], printed[1 + m], 1e-6 * std::fabs(printed[1 + m]) + 1e-300)
                << "hour " << hour << " species " << m;
    }
}

// Frames of sizes the scenarios' short runs do not reach, read by VTK: no
// cells at all (arrays of no compressed block), ten thousand moving cells
// with a state row and three thousand substrate cells (arrays of many
// blocks), and one cell.
TEST(VtkFrames, OfAnySizeReadIntact)
{
    ScratchDir scratch;
    ViewedModel crypt;
    crypt.wntmin = 180;
    crypt.wntmax = 30;
    const WntGradient gradient = {180, 30, unaltered};
    AgentList<Agent> empty, large, single;
    QrandModel draw(3);
    auto coordinate = [&] { return (float)(draw.next() % 400000) / 1000.0f; };
    for (int i = 0; i < 13000; i++) {
        Agent* cell = addCell(large, nullptr, coordinate(), coordinate(), coordinate(),
                              i < 10000 ? draw.next() % 7 : SubstrateCell,
                              5.0f + (float)(draw.next() % 2000) / 1000.0f);
        cell->pressure = (float)(draw.next() % 100000) / 100.0f;
        cell->contacts = draw.next() % 5;
    }
    std::vector<double> state((size_t)large.count * caspase8Species);
    for (double& value : state)
        value = (double)draw.next() / 1000.0;
    large.state = state.data();
    large.stateCount = caspase8Species;
    large.stateRows = large.count;
    addCell(single, nullptr, 1.5f, 2.5f, 3.5f, Progenitor, 6.0f);

    VtkSeries series;
    std::string error;
    ASSERT_TRUE(startVtkSeries(series, scratch.path, error)) << error;
    series.model = crypt;
    const AgentList<Agent>* lists[] = {&empty, &large, &single};
    for (int k = 0; k < 3; k++)
        ASSERT_TRUE(writeDueVtkFrame(series, lists[k], 0.5 * k, error)) << error;
    std::string failure;
    std::vector<FrameInfo> sets = readFrames(scratch.file("cells.pvd"), failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_EQ(sets.size(), 4u);   // the large population alone has a substrate
    const FrameInfo* found[] = {&sets[0], &sets[1], &sets[3]};
    for (int k = 0; k < 3; k++) {
        std::string where = "frame " + std::to_string(k);
        EXPECT_EQ(found[k]->part, 0) << where;
        EXPECT_EQ(found[k]->file, frameName(k)) << where;
        expectPart(*found[k], summarize(lists[k], false, gradient), lists[k]->stateCount, where);
    }
    EXPECT_EQ(sets[2].part, 1);
    EXPECT_EQ(sets[2].file, "substrate.vtp");
    EXPECT_EQ(sets[2].points, 3000);
    expectPart(sets[2], summarize(&large, true, gradient), caspase8Species, "substrate");
    large.state = nullptr;
}

TEST(VtkFrames, RepeatByteForByte)
{
    ScratchDir scratch;
    for (const char* folder : {"first", "second"}) {
        ProgramResult run = runProgram(binary("tissue-run") + " crypt --quiet --hours 1 --vtk --out " + folder,
                                       scratch.path);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    auto first = folderContents(scratch.file("first/vtk")), second = folderContents(scratch.file("second/vtk"));
    EXPECT_EQ(first.size(), 5u);   // three frames, the substrate and the collection
    EXPECT_TRUE(first == second);
}

// A new series in the folder of an earlier one: the earlier frames go, the
// other files stay.
TEST(VtkFrames, ReplaceTheFramesOfAnEarlierRun)
{
    ScratchDir scratch;
    ProgramResult longer = runProgram(binary("tissue-run") + " crypt --quiet --hours 2 --vtk --out run", scratch.path);
    ASSERT_EQ(longer.exitCode, 0) << longer.err;
    writeFile(scratch.file("run/vtk/notes.txt"), "mine");
    writeFile(scratch.file("run/vtk/cells_final.vtp"), "mine too");
    ProgramResult shorter = runProgram(binary("tissue-run") + " crypt --quiet --hours 1 --vtk --out run", scratch.path);
    ASSERT_EQ(shorter.exitCode, 0) << shorter.err;
    EXPECT_EQ(folderEntries(scratch.file("run/vtk")),
              (std::vector<std::string>{"cells.pvd", frameName(0), frameName(1), frameName(2), "cells_final.vtp",
                                        "notes.txt", "substrate.vtp"}));
    std::string failure;
    std::vector<FrameInfo> sets = readFrames(scratch.file("run/vtk/cells.pvd"), failure);
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(sets.size(), 6u);   // three times, two parts
    EXPECT_EQ(readFile(scratch.file("run/vtk/notes.txt")), "mine");
}

// A resumed run keeps the frames its checkpoint's run wrote before the
// checkpoint: its folder ends as the uninterrupted run's.
TEST(VtkFrames, OfAResumedRunAreTheUninterruptedRunsFrames)
{
    ScratchDir scratch;
    const std::string run = binary("tissue-run") + " crypt --quiet --hours 2 --checkpoint-every 1 --vtk --out ";
    for (const char* folder : {"whole", "resumed"}) {
        ProgramResult r = runProgram(run + folder, scratch.path);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    ProgramResult resumed = runProgram(binary("tissue-run") + " crypt --quiet --resume resumed/checkpoint.bin --vtk",
                                       scratch.path);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    auto whole = folderContents(scratch.file("whole/vtk")), again = folderContents(scratch.file("resumed/vtk"));
    EXPECT_EQ(whole.size(), 7u);   // five frames, the substrate and the collection
    std::vector<std::string> names;
    for (const auto& [name, content] : again)
        names.push_back(name);
    EXPECT_EQ(names, folderEntries(scratch.file("whole/vtk")));
    EXPECT_TRUE(whole == again);
}

// What stands at "vtk" and is not a folder of the run's own: the command
// stops before it writes, and removes nothing, there or through a link.
struct VtkObstacle {
    const char* name;
    std::function<void(const ScratchDir&)> plant;
    const char* message;
};

const VtkObstacle vtkObstacles[] = {
    {"file", [](const ScratchDir& s) { writeFile(s.file("vtk"), "mine"); }, "cannot make the folder \"vtk\""},
    {"link to another run's frames",
     [](const ScratchDir& s) {
         std::filesystem::create_directory(s.file("elsewhere"));
         for (const char* name : {"cells.pvd", "cells_000000.vtp", "substrate.vtp"})
             writeFile(s.file(std::string("elsewhere/") + name), "another run's");
         std::filesystem::create_directory_symlink("elsewhere", s.file("vtk"));
     },
     "cannot use \"vtk\" for the VTK frames: it is a symbolic link"},
    {"dangling link", [](const ScratchDir& s) { std::filesystem::create_directory_symlink("nowhere", s.file("vtk")); },
     "cannot use \"vtk\" for the VTK frames: it is a symbolic link"},
};

class VtkFolderInTheWay : public testing::TestWithParam<ScenarioCase> {};

TEST_P(VtkFolderInTheWay, StopsTheCommandBeforeItWrites)
{
    for (const VtkObstacle& obstacle : vtkObstacles) {
        ScratchDir scratch;
        obstacle.plant(scratch);
        auto before = folderContents(scratch.path);
        const bool elsewhere = std::filesystem::exists(scratch.file("elsewhere"));
        auto beforeElsewhere = elsewhere ? folderContents(scratch.file("elsewhere")) : before;
        ProgramResult run = runProgram(binary("tissue-run") + " " + GetParam().arguments + " --hours 1 --vtk --out .",
                                       scratch.path);
        EXPECT_EQ(run.exitCode, 1) << obstacle.name;
        EXPECT_NE(run.err.find(std::string("tissue-run: ") + obstacle.message), std::string::npos)
            << obstacle.name << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(folderContents(scratch.path), before) << obstacle.name;
        if (elsewhere) {
            EXPECT_EQ(folderContents(scratch.file("elsewhere")), beforeElsewhere) << obstacle.name;
        }
        EXPECT_FALSE(fileExists(scratch.file("run.json"))) << obstacle.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, VtkFolderInTheWay, testing::ValuesIn(scenarioCases),
                         [](const testing::TestParamInfo<ScenarioCase>& info) { return std::string(info.param.name); });

}   // namespace
