// The 2-D scenarios as experiments: a run repeats with its seed, and
// another seed gives another run.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace {

struct SeedCase {
    const char* scenario;
    const char* hours;
    const char* result;   // the result file the seed changes
};

void PrintTo(const SeedCase& c, std::ostream* out) { *out << c.scenario; }

const SeedCase seedCases[] = {
    {"monolayer", "3", "state.dat"},
    {"cylinder", "12", "height.dat"},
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

INSTANTIATE_TEST_SUITE_P(Scenarios, PlaneSeed, testing::ValuesIn(seedCases),
                         [](const auto& info) { return std::string(info.param.scenario); });

}  // namespace
