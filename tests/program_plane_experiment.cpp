// The 2-D scenarios as experiments: a run repeats with its seed, another
// seed gives another run, and an ensemble of seeds gives the mean and
// deviation of its replicates' series.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

struct SeedCase {
    const char* scenario;
    const char* hours;
    const char* result;   // the result file the seed changes
    int keyColumns;       // of the ensemble's lines: the hour, or the block's time and the bin
    const char* mean;     // the ensemble's files
    const char* deviation;
};

void PrintTo(const SeedCase& c, std::ostream* out) { *out << c.scenario; }

const SeedCase seedCases[] = {
    {"monolayer", "3", "state.dat", 1, "state_mean.dat", "state_std.dat"},
    {"cylinder", "12", "height.dat", 2, "height_mean.dat", "height_std.dat"},
};

class PlaneSeed : public testing::TestWithParam<SeedCase> {};

TEST_P(PlaneSeed, OneAndNoneGiveTheDefaultRunAnotherSeedAnotherAndRunJsonRecordsIt)
{
    const SeedCase& c = GetParam();
    ScratchDir dir;
    const std::string run = binary("tissue-run") + " " + c.scenario + " --quiet --hours " + c.hours;
    auto result = [&](const std::string& folder, const std::string& seed) {
        ProgramResult r = runProgram(run + " --out " + folder + seed, dir.path);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readFile(dir.file(folder + "/" + c.result));
    };
    const std::string none = result("none", ""), one = result("one", " --seed 1"), seven = result("seven", " --seed 7");
    ASSERT_FALSE(none.empty());
    EXPECT_EQ(one, none);
    EXPECT_NE(seven, none);
    EXPECT_EQ(result("again", " --seed=7"), seven);
    EXPECT_EQ(readRunJson(dir.file("none/run.json"))["seed"], "default");
    EXPECT_EQ(readRunJson(dir.file("seven/run.json"))["seed"], 7);

    ProgramResult bad = runProgram(run + " --out bad --seed -3", dir.path);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("'--seed'"), std::string::npos) << bad.err;
    EXPECT_FALSE(fileExists(dir.file("bad")));
}

// The numbers of each non-empty line.
std::vector<std::vector<double>> numberLines(const std::string& text)
{
    std::vector<std::vector<double>> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<double> values;
        for (double v; fields >> v;)
            values.push_back(v);
        if (!values.empty())
            out.push_back(values);
    }
    return out;
}

// Two seeds side by side: each replicate is the run of its seed, and the
// ensemble's lines are their mean and population deviation, line by line
// (the bins both replicates' blocks list, in the cylinder's case).
TEST_P(PlaneSeed, EnsembleOfTwoSeedsGivesTheirMeanAndDeviation)
{
    const SeedCase& c = GetParam();
    ScratchDir dir;
    const std::string run = binary("tissue-run") + " " + c.scenario + " --quiet --hours " + c.hours;
    ProgramResult ensemble = runProgram(run + " --replicates 2 --seed 4 --jobs 2 --out e", dir.path);
    ASSERT_EQ(ensemble.exitCode, 0) << ensemble.err;
    ProgramResult single = runProgram(run + " --seed 5 --out single", dir.path);
    ASSERT_EQ(single.exitCode, 0) << single.err;
    EXPECT_EQ(readFile(dir.file("e/replicate-5/") + c.result), readFile(dir.file("single/") + c.result));

    nlohmann::json record = readRunJson(dir.file("e/run.json"));
    EXPECT_EQ(record["state"], "finished");
    EXPECT_EQ(record["seeds"], nlohmann::json({4, 5}));

    const auto a = numberLines(readFile(dir.file("e/replicate-4/") + c.result));
    const auto b = numberLines(readFile(dir.file("e/replicate-5/") + c.result));
    const auto mean = numberLines(readFile(dir.file("e/") + c.mean));
    const auto deviation = numberLines(readFile(dir.file("e/") + c.deviation));
    ASSERT_FALSE(mean.empty());
    ASSERT_EQ(deviation.size(), mean.size());
    // The lines both replicates list under the same key, as the ensemble's
    // key columns give it.
    auto keyOf = [&](const std::vector<double>& line, size_t index) {
        return c.keyColumns == 1 ? std::vector<double>{(double)index + 1}
                                 : std::vector<double>(line.begin(), line.begin() + c.keyColumns);
    };
    auto find = [&](const std::vector<std::vector<double>>& lines, const std::vector<double>& key) {
        for (size_t k = 0; k < lines.size(); k++)
            if (keyOf(lines[k], k) == key)
                return (int)k;
        return -1;
    };
    const size_t skip = c.keyColumns == 1 ? 0 : 2;   // the cylinder's lines begin with their key
    int compared = 0;
    for (size_t k = 0; k < mean.size(); k++) {
        std::vector<double> key(mean[k].begin(), mean[k].begin() + c.keyColumns);
        int ia = find(a, key), ib = find(b, key);
        if (ia < 0 || ib < 0)
            continue;
        ASSERT_EQ(mean[k].size(), a[ia].size() - skip + c.keyColumns + (c.keyColumns == 2 ? 1 : 0)) << k;
        for (size_t col = skip; col < a[ia].size(); col++) {
            const double x = a[ia][col], y = b[ib][col];
            const double printed = 1e-6 * (std::fabs(x) + std::fabs(y)) + 1e-300;   // the files' seven digits
            const size_t at = col - skip + c.keyColumns;
            EXPECT_NEAR(mean[k][at], (x + y) / 2, printed) << "line " << k << " column " << at;
            EXPECT_NEAR(deviation[k][at], std::fabs(x - y) / 2, printed) << "line " << k << " column " << at;
        }
        compared++;
    }
    EXPECT_GT(compared, 2);

    ProgramResult alone = runProgram(run + " --jobs 2 --out j", dir.path);
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_NE(alone.err.find("'--replicates'"), std::string::npos) << alone.err;
}

// One run per folder: an ensemble into the folder of an earlier run leaves
// none of that run's files beside its own, and a run into the folder of an
// earlier ensemble none of the ensemble's; files that no record lists stay.
TEST_P(PlaneSeed, EnsembleAndRunIntoAnEarlierFolderLeaveNoFileOfTheEarlierOne)
{
    const SeedCase& c = GetParam();
    ScratchDir dir;
    const std::string run = binary("tissue-run") + " " + c.scenario + " --quiet --hours " + c.hours + " --out f";
    ASSERT_EQ(runProgram(run, dir.path).exitCode, 0);
    ASSERT_TRUE(fileExists(dir.file(std::string("f/") + c.result)));
    writeFile(dir.file("f/notes.txt"), "a user's file");
    ProgramResult ensemble = runProgram(run + " --replicates 2 --jobs 2", dir.path);
    ASSERT_EQ(ensemble.exitCode, 0) << ensemble.err;
    std::vector<std::string> left = {c.deviation, c.mean, "notes.txt", "replicate-1", "replicate-2", "run.json"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(folderEntries(dir.file("f")), left);

    ProgramResult single = runProgram(run, dir.path);
    ASSERT_EQ(single.exitCode, 0) << single.err;
    EXPECT_FALSE(fileExists(dir.file(std::string("f/") + c.mean)));
    EXPECT_FALSE(fileExists(dir.file(std::string("f/") + c.deviation)));
    EXPECT_TRUE(fileExists(dir.file(std::string("f/") + c.result)));
    EXPECT_EQ(readFile(dir.file("f/notes.txt")), "a user's file");
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PlaneSeed, testing::ValuesIn(seedCases),
                         [](const auto& info) { return std::string(info.param.scenario); });

}   // namespace
