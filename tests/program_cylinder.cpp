// tissue-run cylinder as a program: a run of 25 simulated hours and its
// "height.dat" (what it shares with the monolayer is tested in
// program_plane_scenarios.cpp).
#include <gtest/gtest.h>

#include <ostream>
#include <regex>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// Runs the cylinder command of tissue-run for real and judges it by its exit status, its two
// output streams and the files it leaves behind. Each test makes its own ScratchDir and runs the
// program there, so a relative folder such as "--out out" lands inside it. For the 25-hour run,
// readBlocks turns "height.dat" into Block values, checking every line on the way, and the test
// then compares their times and bins. Bad command lines are rows of a table that feed one
// parameterized test. Single quotes keep the program's path one shell word even if it holds
// blanks.
const std::string cylinder = "'" + binary("tissue-run") + "' cylinder";

struct Block {
    // A time below zero means that no line of the block has been read yet; readBlocks then takes
    // the time of the first line.
    int time = -1;
    std::vector<int> bins;
};

// Splits "height.dat" into its blocks: lines of six numbers, each block
// closed by two empty lines. Any other line is a failure.
std::vector<Block> readBlocks(const std::string& text)
{
    std::vector<Block> blocks;
    std::istringstream in(text);
    std::string line;
    Block current;
    int emptyLines = 0;
    // std::getline drops the newline, so "\n\n\n" after a row arrives as the end of that row and
    // two empty lines. The count goes 1, 2, the block is stored, and both the block and the count
    // start afresh.
    while (std::getline(in, line)) {
        if (line.empty()) {
            emptyLines++;
            if (emptyLines == 2) {
                EXPECT_FALSE(current.bins.empty()) << "more than two empty lines after block " << blocks.size();
                blocks.push_back(current);
                current = Block();
                emptyLines = 0;
            }
            continue;
        }
        // The count is reset after this check, so one stray empty line is reported once and not
        // again for each row that follows.
        EXPECT_EQ(emptyLines, 0) << "a single empty line inside block " << blocks.size();
        emptyLines = 0;
        int time, bin;
        double height, pressure, sumX, sumY;
        char rest;
        // The seventh conversion is a trap for trailing text: a good line gives 6, "... 1.0 x"
        // gives 7 and a short line fewer than 6. The blank before %c skips white space, so
        // trailing blanks are accepted.
        int fields = std::sscanf(line.c_str(), "%i %i %le %le %le %le %c", &time, &bin, &height, &pressure, &sumX,
                                 &sumY, &rest);
        EXPECT_EQ(fields, 6) << "line \"" << line << "\"";
        // An ASSERT cannot be used in a function that returns a value. Skipping the line here
        // keeps the checks below from reading variables that sscanf did not fill.
        if (fields != 6)
            continue;
        if (current.time < 0)
            current.time = time;
        EXPECT_EQ(time, current.time) << "one time per block: \"" << line << "\"";
        // Strictly rising, so a repeated bin fails as well. The test for empty comes first because
        // back() needs an element.
        EXPECT_TRUE(current.bins.empty() || bin > current.bins.back()) << "bins rise: \"" << line << "\"";
        EXPECT_GE(bin, 0);
        EXPECT_LT(bin, 10000);
        // Ordinary cells stand on the floor (y about 5) and below the top of
        // the walls.
        EXPECT_GT(height, 4.0) << line;
        EXPECT_LT(height, 1008.0) << line;
        current.bins.push_back(bin);
    }
    // A last block without its two empty lines is not in the returned list; this check is what
    // reports it.
    EXPECT_TRUE(current.bins.empty()) << "the file ends inside a block";
    EXPECT_EQ(emptyLines, 0) << "the file ends with a partial separator";
    return blocks;
}

TEST(CylinderProgram, TwentyFiveHoursWriteAProfileEveryTenHours)
{
    ScratchDir dir;
    ProgramResult r = runProgram(cylinder + " --out out --hours 25 --progress=steps", dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.rfind("ADD BOUNDARY\nADD CELLS\nSIMULATE (", 0), 0u) << r.err.substr(0, 200);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("\r time = 25\\.00 hours, clock \\([^)]*\\),  dt =  ")));

    std::string height = readFile(dir.file("out/height.dat"));
    ASSERT_FALSE(height.empty());
    EXPECT_EQ(height.substr(height.size() - 3), "\n\n\n");
    std::vector<Block> blocks = readBlocks(height);
    // One block for each 10-hour mark and one at the end of the run, each
    // carrying trunc(t - dt) of the step that crossed it.
    std::vector<int> times;
    for (const Block& block : blocks)
        times.push_back(block.time);
    EXPECT_EQ(times, (std::vector<int>{9, 19, 24}));
    for (size_t b = 0; b < blocks.size(); b++) {
        const Block& block = blocks[b];
        // The tissue covers the floor, x from about 2.5 to 388 (bins 0 to
        // 55), and its cells stay left of the last wall at 387.5.
        ASSERT_FALSE(block.bins.empty());
        EXPECT_LT(block.bins.front(), 5);
        EXPECT_GE(block.bins.back(), 50);
        EXPECT_LE(block.bins.back(), 57);
    }
}

}   // namespace
