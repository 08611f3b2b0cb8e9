// The summary numbers each finished run records in its run.json, for
// every program that runs a scenario: present, and the numbers its result
// files and its standard output hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// A number as the result files write it ("%e").
std::string asWritten(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%e", value);
    return text;
}

// The last block of height.dat, per channel of the default walls (x from
// 0: 200, 100, 50, 25 and 12.5 wide): the largest height over the bins of
// width 7 whose middle lies in the channel, as written.
std::vector<std::string> channelHeights(const std::string& heights)
{
    const double walls[] = {0, 200, 300, 350, 375, 387.5};
    std::vector<std::string> blocks;
    for (size_t start = 0, end; (end = heights.find("\n\n\n", start)) != std::string::npos; start = end + 3)
        blocks.push_back(heights.substr(start, end - start + 1));
    std::vector<double> highest(5, NAN);
    std::vector<std::string> written(5);
    std::istringstream lines(blocks.empty() ? "" : blocks.back());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        int time, bin;
        std::string height;
        fields >> time >> bin >> height;
        double middle = (bin + 0.5) * 7.0;
        for (int c = 0; c < 5; c++)
            if (middle >= walls[c] && middle < walls[c + 1] &&
                (std::isnan(highest[c]) || std::strtod(height.c_str(), nullptr) > highest[c])) {
                highest[c] = std::strtod(height.c_str(), nullptr);
                written[c] = height;
            }
    }
    return written;
}

nlohmann::json summaryOf(const std::string& folder)
{
    nlohmann::json record = readRunJson(folder + "/run.json");
    EXPECT_EQ(record["state"], "finished") << folder;
    return record["summary"];
}

// Four snapshots that differ in two entries, so the fit is not 0.
void writeReference(const std::string& folder)
{
    for (int i = 0; i < 4; i++) {
        std::string snapshot;
        for (int row = 0; row < 29; row++) {
            snapshot += std::to_string(row) + " ";
            for (int type = 0; type < 8; type++)
                snapshot += (row == 3 && type == 0 && i >= 2 ? "1.000000e+00 " : "0.000000e+00 ");
            snapshot += "\n";
        }
        writeFile(folder + "/snapshot_t" + std::to_string(i) + ".dat", snapshot);
    }
}

}   // namespace

TEST(Summary, CryptRecordsTheFitItPrints)
{
    ScratchDir dir;
    runProgram("mkdir c", dir.path);
    writeReference(dir.file("c"));
    ProgramResult r = runProgram(binary("tissue-run") + " crypt --compare --hours 216 --quiet --out c", dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json summary = summaryOf(dir.file("c"));
    ASSERT_EQ(summary.size(), 1u) << summary;
    EXPECT_EQ(asWritten(summary["fit"].get<double>()) + "\n", r.out);
    EXPECT_NE(summary["fit"].get<double>(), 0.0);
}

TEST(Summary, MonolayerRecordsItsCellsAndEveryMean)
{
    ScratchDir dir;
    ProgramResult r = runProgram(binary("tissue-run") + " monolayer --hours 3 --quiet --out m", dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json summary = summaryOf(dir.file("m"));
    ASSERT_EQ(summary.size(), 19u) << summary;
    // Three hours: the two first cells, not yet divided.
    EXPECT_EQ(summary["cells"], 2.0);
    // The species of state.dat's columns, in their order; the receptor is
    // not consumed by then, so both cells hold its first value.
    std::string text = readFile(dir.file("m/run.json"));
    size_t cells = text.find("\"cells\""), inert = text.find("\"mean.inert\""),
           caspase8 = text.find("\"mean.caspase8\""), final = text.find("\"mean.target3FragmentB\"");
    EXPECT_TRUE(cells < inert && inert < caspase8 && caspase8 < final && final != std::string::npos) << text;
    EXPECT_EQ(summary["mean.receptor"], 116.0);
    std::vector<std::string> last = splitLines(readFile(dir.file("m/state.dat")));
    EXPECT_EQ(asWritten(summary["mean.receptor"].get<double>()),
              last.back().substr(last.back().find(' ') + 1 + 13, 12));
}

// The cylinder's heights are those of the last block of height.dat; its
// replicates and its windowed run record the same numbers for the same seed.
TEST(Summary, CylinderRecordsTheLastBlocksHeightsAlsoInReplicatesAndTheWindow)
{
    ScratchDir dir;
    ProgramResult r = runProgram(binary("tissue-run") + " cylinder --hours 25 --quiet --out c", dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json summary = summaryOf(dir.file("c"));
    ASSERT_EQ(summary.size(), 6u) << summary;
    EXPECT_GT(summary["cells"].get<double>(), 0.0);
    std::vector<std::string> heights = channelHeights(readFile(dir.file("c/height.dat")));
    for (int c = 0; c < 5; c++) {
        const nlohmann::json& value = summary["height.channel" + std::to_string(c + 1)];
        ASSERT_TRUE(value.is_number()) << summary;
        EXPECT_EQ(asWritten(value.get<double>()), heights[c]) << "channel " << c + 1;
    }

    ProgramResult ensemble = runProgram(
        binary("tissue-run") + " cylinder --hours 25 --quiet --replicates 2 --jobs 2 --out e", dir.path);
    ASSERT_EQ(ensemble.exitCode, 0) << ensemble.err;
    EXPECT_EQ(summaryOf(dir.file("e/replicate-1")), summary);
    EXPECT_EQ(summaryOf(dir.file("e/replicate-2")).size(), 6u);
    EXPECT_NE(summaryOf(dir.file("e/replicate-2")), summary);

    ProgramResult windowed = runProgram(onVirtualDisplay() + "timeout 300 " + binary("tissue-gui") +
                                            " cylinder --hours 25 --quiet --close-at-end --out w",
                                        dir.path);
    ASSERT_EQ(windowed.exitCode, 0) << windowed.err;
    EXPECT_EQ(summaryOf(dir.file("w")), summary);
}
