// What the two 2-D scenarios of tissue-run (monolayer, cylinder) share as
// programs: short runs that repeat themselves, --help, bad command lines
// and an unusable output folder that write nothing. Each scenario's own
// result files are tested in program_monolayer.cpp and program_cylinder.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// Runs the two 2-D scenarios of tissue-run as separate processes, in a fresh scratch folder per
// case, and checks the exit code, both output streams and the files left behind. Command lines
// come from one helper that joins the quoted program path, the scenario and an argument text. Good
// runs must repeat their output, while help, an output folder that cannot be made and bad
// arguments must leave the folder as it was. Exit code 1 stands for a failure of the output
// folder, 2 for a refused command line.
std::string tissueRun(const std::string& scenario, const std::string& arguments)
{
    return "'" + binary("tissue-run") + "' " + scenario + " " + arguments;
}

}   // namespace

TEST(PlaneScenarios, ShortRunsRepeatThemselves)
{
    const struct {
        const char* scenario;
        const char* hours;
        const char* result;
        // The cylinder expects 0 lines after 12 hours, so the hourly line is the monolayer's
        // alone.
        size_t stateLines;   // lines of standard output, one per hour
        bool emptyResult;    // no cell died: countApt.dat is made, empty
    } cases[] = {{"monolayer", "2", "countApt.dat", 2, true}, {"cylinder", "12", "height.dat", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Both cases write to folders a and b, so a shared folder would mix their files.
        ScratchDir dir;
        // The second command line spells the options the other way.
        ProgramResult first = runProgram(
            tissueRun(c.scenario, std::string("--hours ") + c.hours + " --out a --progress=steps"), dir.path);
        ProgramResult second = runProgram(
            tissueRun(c.scenario, std::string("--out=b --hours=") + c.hours + " --progress steps"), dir.path);
        // A failed ASSERT leaves the whole test, so a broken monolayer run also skips the
        // cylinder.
        ASSERT_EQ(first.exitCode, 0) << first.err;
        ASSERT_EQ(second.exitCode, 0) << second.err;
        EXPECT_EQ(splitLines(first.out).size(), c.stateLines) << first.out;
        EXPECT_EQ(first.out, second.out);
        // The lines repeat but for the processor seconds of the phases.
        const std::regex clock("clock \\([^)]*\\)");
        // The pattern stops at the first closing bracket, so "clock (0.31 s)" becomes "clock" and
        // the rest of the line must still match to the character.
        EXPECT_EQ(std::regex_replace(first.err, clock, "clock"), std::regex_replace(second.err, clock, "clock"));
        // The monolayer's file is expected to be empty, so its content alone would not show that
        // it was made.
        ASSERT_TRUE(fileExists(dir.file(std::string("a/") + c.result)));
        const std::string result = readFile(dir.file(std::string("a/") + c.result));
        EXPECT_EQ(result.empty(), c.emptyResult);
        EXPECT_EQ(result, readFile(dir.file(std::string("b/") + c.result)));
    }
}

TEST(PlaneScenarios, HelpPrintsTheUsageAndWritesNothing)
{
    const struct {
        const char* scenario;
        const char* usage;   // how the text begins
    } cases[] = {
        {"monolayer", "usage: tissue-run monolayer"},
        {"cylinder",
         "usage: tissue-run cylinder [--out DIR] [--hours H] [--vtk] [--plot] [--progress M] [--quiet]\n"
         "       [--seed N] [--replicates K [--jobs J]] [--checkpoint-every H] [--resume FILE]\n"
         "       [--threads N] [--params FILE] [--set KEY=VALUE] [--print-params] [--help]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        ScratchDir dir;
        ProgramResult r = runProgram(tissueRun(c.scenario, "--help"), dir.path);
        EXPECT_EQ(r.exitCode, 0);
        // rfind with position 0 tries the start of the text and nowhere else, so a result of 0
        // means the output begins with the usage.
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path));
    }
}

TEST(PlaneScenarios, UnusableOutputFolderFails)
{
    for (const char* scenario : {"monolayer", "cylinder"}) {
        SCOPED_TRACE(scenario);
        ScratchDir dir;
        // A plain file stands where the parent folder is needed, so making taken/out fails
        // whatever the user's permissions are.
        writeFile(dir.file("taken"), "a file, not a folder\n");
        ProgramResult r = runProgram(tissueRun(scenario, "--out taken/out --hours 1"), dir.path);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.rfind("tissue-run: cannot create output folder", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(folderEntries(dir.path), (std::vector<std::string>{"taken"}));
    }
}

namespace {

struct BadLine {
    const char* name;
    const char* scenario;
    const char* arguments;
    const char* message;   // part of the one-line error
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadLine;
// without it a failure shows the struct's raw bytes.
void PrintTo(const BadLine& c, std::ostream* out) { *out << c.name; }

// Rows with a good --out before the bad argument show that the folder is not made until the whole
// line is accepted.
const BadLine badLines[] = {
    {"MonolayerHoursNotANumber", "monolayer", "--hours abc", "'--hours'"},
    {"MonolayerHoursNegative", "monolayer", "--hours -1", "'--hours'"},
    {"MonolayerHoursBeyondTheEnd", "monolayer", "--hours 1501", "'--hours'"},
    {"MonolayerHoursMissing", "monolayer", "--hours", "'--hours' needs a value"},
    {"MonolayerUnknownOption", "monolayer", "--speed 3", "unknown option '--speed'"},
    {"MonolayerFlagWithValue", "monolayer", "--window=yes", "'--window' takes no value"},
    {"MonolayerPositional", "monolayer", "extra", "unexpected argument 'extra'"},
    {"MonolayerBadAfterOut", "monolayer", "--out made --hours x", "'--hours'"},
    {"CylinderHoursNotANumber", "cylinder", "--out out --hours abc", "'--hours'"},
    {"CylinderHoursNegative", "cylinder", "--out out --hours -1", "'--hours'"},
    {"CylinderHoursBeyondTheRun", "cylinder", "--out out --hours 1500.5", "'--hours'"},
    {"CylinderHoursWithoutValue", "cylinder", "--out out --hours", "'--hours'"},
    {"CylinderHoursWithTrailingText", "cylinder", "--out out --hours 10h", "'--hours'"},
    {"CylinderUnknownOption", "cylinder", "--out out --speed 3", "'--speed'"},
    {"CylinderFlagWithValue", "cylinder", "--out out --window=yes", "'--window'"},
    {"CylinderStrayArgument", "cylinder", "--out out fast", "'fast'"},
};

class PlaneScenarioBadLine : public testing::TestWithParam<BadLine> {};

}   // namespace

TEST_P(PlaneScenarioBadLine, ExitsWithTwoAndOneLineAndWritesNothing)
{
    const BadLine& c = GetParam();
    ScratchDir dir;
    ProgramResult r = runProgram(tissueRun(c.scenario, c.arguments), dir.path);
    EXPECT_EQ(r.exitCode, 2);
    std::vector<std::string> err = splitLines(r.err);
    // Guards err[0] and err[1] below, which would read past the end if fewer lines came.
    ASSERT_EQ(err.size(), 2u) << r.err;
    EXPECT_EQ(err[0].rfind("tissue-run: ", 0), 0u) << err[0];
    EXPECT_NE(err[0].find(c.message), std::string::npos) << err[0];
    EXPECT_EQ(err[1], std::string("see 'tissue-run ") + c.scenario + " --help'");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << "something was written";
}

// The row names become test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(PlaneScenarios, PlaneScenarioBadLine, testing::ValuesIn(badLines),
                         [](const testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });
