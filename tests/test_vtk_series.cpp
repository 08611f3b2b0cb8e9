// The VTK time series: base64, which frames a run writes and when, the
// collection that lists them, and what is left on disk when a write fails.
// (The files themselves are opened with VTK's reader in program_vtk.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "io/Base64.h"
#include "io/VtkPolyData.h"
#include "io/VtkSeries.h"
#include "tests/support/TestSupport.h"

namespace {

struct Base64Case {
    std::string bytes, encoded;
};

// RFC 4648's test vectors, bytes above 127, and every digit of the alphabet.
const Base64Case base64Cases[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\xff\xfe\x00", 3), "//4A"},
    {std::string("\x00", 1), "AA=="},
    {std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61\x96\x9b\x71\xd7\x9f"
                 "\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf",
                 48),
     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
};

void PrintTo(const Base64Case& c, std::ostream* out) { *out << c.bytes.size() << " bytes -> \"" << c.encoded << '"'; }

class Base64Encoding : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64Encoding, MatchesTheStandardAndAppends)
{
    const Base64Case& c = GetParam();
    std::string out = "prefix:";
    appendBase64(out, c.bytes);
    EXPECT_EQ(out, "prefix:" + c.encoded);
}

INSTANTIATE_TEST_SUITE_P(Vectors, Base64Encoding, testing::ValuesIn(base64Cases));

struct IndexCase {
    double t;
    long index;
};

const IndexCase indexCases[] = {
    {0.0, 0}, {0.4999, 0}, {0.5, 1}, {0.5169, 1}, {0.9999, 1}, {1.0, 2}, {299.99, 599}, {300.0, 600},
};

void PrintTo(const IndexCase& c, std::ostream* out) { *out << "t = " << c.t << " -> " << c.index; }

class FrameIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(FrameIndex, CountsHalfHours) { EXPECT_EQ(vtkFrameIndex(GetParam().t), GetParam().index); }

INSTANTIATE_TEST_SUITE_P(Times, FrameIndex, testing::ValuesIn(indexCases));

TEST(FrameName, HoldsTheIndexInSixDigits)
{
    EXPECT_EQ(vtkFrameName(0), "cells_000000.vtp");
    EXPECT_EQ(vtkFrameName(1), "cells_000001.vtp");
    EXPECT_EQ(vtkFrameName(600), "cells_000600.vtp");
    EXPECT_EQ(vtkFrameName(1234567), "cells_1234567.vtp");
}

// The (time, file) entries of a collection, in their order.
std::vector<std::pair<std::string, std::string>> collectionEntries(const std::string& xml)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::regex dataset("<DataSet timestep=\"([^\"]*)\" group=\"\" part=\"0\" file=\"([^\"]*)\"/>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), dataset); it != std::sregex_iterator(); ++it)
        entries.push_back({(*it)[1], (*it)[2]});
    return entries;
}

struct Population {
    AgentList<Agent> list;
    Population()
    {
        addCell(list, nullptr, 1, 2, 3, StemCell, 5.0f);
        addCell(list, nullptr, 4, 5, 6, SubstrateCell, 5.0f);
    }
};

// Step ends of a run and the frames the series holds after each: a frame
// at the first step end in each half hour, none for a half hour that a long
// step jumps over.
struct SeriesStep {
    double t;
    std::vector<std::string> times;   // the collection after this step
};

const SeriesStep seriesSteps[] = {
    {0.0, {"0"}},
    {0.1, {"0"}},
    {0.49, {"0"}},
    {0.5, {"0", "0.5"}},
    {0.52, {"0", "0.5"}},
    {1.7, {"0", "0.5", "1.5"}},
    {1.9, {"0", "0.5", "1.5"}},
    {2.0, {"0", "0.5", "1.5", "2"}},
};

TEST(VtkSeries, StartsWithAnEmptyCollectionInANewFolder)
{
    ScratchDir scratch;
    VtkSeries series;
    std::string error;
    ASSERT_TRUE(startVtkSeries(series, scratch.file("run/vtk"), error)) << error;
    std::string xml = readFile(scratch.file("run/vtk/cells.pvd"));
    EXPECT_NE(xml.find("<VTKFile type=\"Collection\""), std::string::npos);
    EXPECT_NE(xml.find("<Collection>\n</Collection>"), std::string::npos);
    EXPECT_EQ(folderEntries(scratch.file("run/vtk")), std::vector<std::string>{"cells.pvd"});
}

TEST(VtkSeries, ListsEveryFrameOnDiskAfterEachStep)
{
    ScratchDir scratch;
    Population population;
    VtkSeries series;
    std::string error;
    ASSERT_TRUE(startVtkSeries(series, scratch.path, error)) << error;
    for (const SeriesStep& step : seriesSteps) {
        ASSERT_TRUE(writeDueVtkFrame(series, &population.list, step.t, error)) << error;
        auto entries = collectionEntries(readFile(scratch.file("cells.pvd")));
        ASSERT_EQ(entries.size(), step.times.size()) << "after t = " << step.t;
        for (size_t k = 0; k < entries.size(); k++) {
            EXPECT_EQ(entries[k].first, step.times[k]) << "after t = " << step.t;
            long index = std::lround(std::stod(step.times[k]) * 2);
            EXPECT_EQ(entries[k].second, vtkFrameName(index));
            EXPECT_TRUE(fileExists(scratch.file(entries[k].second))) << entries[k].second;
        }
    }
    // Frame 3 (1.5 h) holds the population at the step end that reached it.
    std::string frame = readFile(scratch.file(vtkFrameName(3)));
    EXPECT_EQ(frame, composePolyData(&population.list, 1.7, ViewedModel()));
    EXPECT_NE(frame.find("NumberOfPoints=\"2\" NumberOfVerts=\"2\""), std::string::npos);
}

TEST(VtkSeries, AFolderThatCannotBeMadeIsReported)
{
    ScratchDir scratch;
    writeFile(scratch.file("vtk"), "a file in the way");
    VtkSeries series;
    std::string error;
    EXPECT_FALSE(startVtkSeries(series, scratch.file("vtk"), error));
    EXPECT_NE(error.find(scratch.file("vtk")), std::string::npos) << error;
    EXPECT_EQ(readFile(scratch.file("vtk")), "a file in the way");
}

TEST(VtkSeries, AFailedFrameLeavesTheCollectionWholeAndEndsTheSeries)
{
    ScratchDir scratch;
    Population population;
    VtkSeries series;
    std::string error;
    ASSERT_TRUE(startVtkSeries(series, scratch.path, error)) << error;
    ASSERT_TRUE(writeDueVtkFrame(series, &population.list, 0.0, error)) << error;
    std::string before = readFile(scratch.file("cells.pvd"));
    // A folder (not empty) where frame 1 should go: the rename onto it fails,
    // whoever runs the test.
    std::filesystem::create_directories(scratch.file(vtkFrameName(1) + "/inside"));

    EXPECT_FALSE(writeDueVtkFrame(series, &population.list, 0.5, error));
    EXPECT_TRUE(series.failed);
    EXPECT_NE(error.find(vtkFrameName(1)), std::string::npos) << error;
    EXPECT_EQ(readFile(scratch.file("cells.pvd")), before);
    // Later frames are not tried, so the collection never lists a gap it
    // cannot explain, and no temporary file is left behind.
    std::string later;
    EXPECT_FALSE(writeDueVtkFrame(series, &population.list, 1.0, later));
    EXPECT_EQ(later, error);
    EXPECT_EQ(readFile(scratch.file("cells.pvd")), before);
    EXPECT_EQ(folderEntries(scratch.path), (std::vector<std::string>{"cells.pvd", vtkFrameName(0), vtkFrameName(1)}));
}

TEST(VtkHooks, WriteTheSetUpAtTheFirstStepAndChainEarlierHooks)
{
    ScratchDir scratch;
    Population population;
    VtkSeries series;
    std::string error;
    ASSERT_TRUE(startVtkSeries(series, scratch.path, error)) << error;
    std::vector<std::string> calls;
    StepHooks hooks;
    hooks.beforeStep = [&](long step, float) { calls.push_back("before " + std::to_string(step)); };
    hooks.afterStep = [&](long step, float) { calls.push_back("after " + std::to_string(step)); };
    addVtkFrameHooks(hooks, series, &population.list);

    std::string setUp = composePolyData(&population.list, 0.0, ViewedModel());
    hooks.beforeStep(0, 0.0f);
    EXPECT_EQ(series.frames.size(), 1u);
    hooks.afterStep(0, 0.3f);
    hooks.beforeStep(1, 0.3f);
    population.list.agents[0]->position[0] = 42.0f;   // moved during step 1
    hooks.afterStep(1, 0.6f);
    EXPECT_EQ(calls, (std::vector<std::string>{"before 0", "after 0", "before 1", "after 1"}));
    ASSERT_EQ(series.frames.size(), 2u);
    EXPECT_EQ(readFile(scratch.file(vtkFrameName(0))), setUp);
    EXPECT_EQ(readFile(scratch.file(vtkFrameName(1))), composePolyData(&population.list, 0.6f, ViewedModel()));
    EXPECT_NE(setUp, composePolyData(&population.list, 0.0, ViewedModel()));
}

}  // namespace
