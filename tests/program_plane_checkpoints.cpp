// Checkpoints of the 2-D scenarios: a run resumed from a checkpoint taken
// in the middle ends with every result file byte-identical to the run that
// was not interrupted (in the checkpoint's own folder, which the shorter
// run had taken past the checkpoint, and in a fresh one), and a resume that
// cannot continue that run is refused in one line, writing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

struct CheckpointCase {
    const char* scenario;
    const char* hours;   // of the whole run
    const char* early;   // a shorter run that saves its checkpoint before it ends
    const char* every;
    const char* result;   // the series the run writes
};

void PrintTo(const CheckpointCase& c, std::ostream* out) { *out << c.scenario; }

const CheckpointCase checkpointCases[] = {
    // The state block, the Runge-Kutta step size and state.dat's hours.
    {"monolayer", "6", "3", "2.5", "state.dat"},
    // The profile gathered since the last block of height.dat.
    {"cylinder", "25", "15", "7", "height.dat"},
};

class PlaneCheckpoint : public testing::TestWithParam<CheckpointCase> {};

// The folder's files that two runs of one experiment share byte for byte:
// all but the record (the command line) and the checkpoint (which holds
// the record and the processor times).
std::map<std::string, std::string> resultFiles(const std::string& folder, bool withFrames = true)
{
    std::map<std::string, std::string> files = folderContents(folder);
    files.erase("run.json");
    files.erase("checkpoint.bin");
    files.erase("vtk");
    if (withFrames)
        for (const auto& [name, content] : folderContents(folder + "/vtk"))
            files["vtk/" + name] = content;
    return files;
}

// The same names, each with the same bytes (only the names in a message).
void expectSameFiles(const std::map<std::string, std::string>& files,
                     const std::map<std::string, std::string>& expected, const std::string& where)
{
    std::vector<std::string> names, expectedNames;
    for (const auto& entry : files)
        names.push_back(entry.first);
    for (const auto& entry : expected)
        expectedNames.push_back(entry.first);
    EXPECT_EQ(names, expectedNames) << where;
    for (const auto& [name, content] : expected)
        if (files.count(name)) {
            EXPECT_TRUE(files.at(name) == content) << where << ": " << name << " differs";
        }
}

TEST_P(PlaneCheckpoint, ResumedRunEndsByteIdentical)
{
    const CheckpointCase& c = GetParam();
    ScratchDir dir;
    const std::string run = binary("tissue-run") + " " + c.scenario + " --quiet --vtk ";
    auto ok = [&](const std::string& options) {
        ProgramResult r = runProgram(run + options, dir.path);
        EXPECT_EQ(r.exitCode, 0) << options << ": " << r.err;
    };
    ok(std::string("--hours ") + c.hours + " --out whole");
    ok(std::string("--hours ") + c.early + " --checkpoint-every " + c.every + " --out early");
    std::filesystem::copy(dir.file("early"), dir.file("copy"), std::filesystem::copy_options::recursive);
    const std::map<std::string, std::string> whole = resultFiles(dir.file("whole"));
    ASSERT_FALSE(whole.at(c.result).empty());
    // The shorter run's series went on past its checkpoint, and ended short.
    ASSERT_NE(readFile(dir.file(std::string("early/") + c.result)), whole.at(c.result));

    // In the checkpoint's folder, whose files have gone on past it.
    ok(std::string("--resume early/checkpoint.bin --hours ") + c.hours);
    expectSameFiles(resultFiles(dir.file("early")), whole, "in its folder");
    nlohmann::json record = readRunJson(dir.file("early/run.json"));
    EXPECT_EQ(record["resumed"].size(), 1u);
    EXPECT_EQ(record["state"], "finished");
    // In another folder (without the frames before the checkpoint, which
    // stay where the run wrote them).
    ok(std::string("--resume copy/checkpoint.bin --hours ") + c.hours + " --out elsewhere");
    expectSameFiles(resultFiles(dir.file("elsewhere"), false), resultFiles(dir.file("whole"), false), "elsewhere");
}

TEST_P(PlaneCheckpoint, ResumeThatCannotContinueTheRunIsRefusedWritingNothing)
{
    const CheckpointCase& c = GetParam();
    ScratchDir dir;
    const std::string run = binary("tissue-run") + " " + c.scenario + " --quiet ";
    ProgramResult made = runProgram(run + "--hours " + c.early + " --checkpoint-every " + c.every + " --out made",
                                    dir.path);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string valid = readFile(dir.file("made/checkpoint.bin"));
    std::string flipped = valid;
    flipped[valid.size() / 2] ^= 0x04;
    ProgramResult crypt = runProgram(
        binary("tissue-run") + " crypt --quiet --hours 1 --checkpoint-every 0.5 --out crypt", dir.path);
    ASSERT_EQ(crypt.exitCode, 0) << crypt.err;
    writeFile(dir.file("flipped.bin"), flipped);
    writeFile(dir.file("cut.bin"), valid.substr(0, valid.size() - 7));
    const std::string other = std::string(c.scenario) == "monolayer" ? "cylinder" : "monolayer";
    ProgramResult otherRun = runProgram(
        binary("tissue-run") + " " + other + " --quiet --hours 1 --checkpoint-every 0.5 --out other", dir.path);
    ASSERT_EQ(otherRun.exitCode, 0) << otherRun.err;

    const struct {
        std::string options;
        int status;
        std::string message;
    } cases[] = {
        {"--resume made/checkpoint.bin --set pressure_threshold=123", 2,
         "with these parameters: key 'pressure_threshold' is "},
        {"--resume made/checkpoint.bin --set end_time=40", 2, "(--hours moves the end of a resumed run)"},
        {"--resume made/checkpoint.bin --seed 3", 2, "option '--seed' cannot be combined with '--resume'"},
        {"--resume made/checkpoint.bin --hours 1", 2, "option '--hours' must lie after the checkpoint's time"},
        {"--resume flipped.bin", 1, "the file is damaged (its checksum does not match)"},
        {"--resume cut.bin", 1, "the file is truncated"},
        {"--resume crypt/checkpoint.bin", 1,
         std::string("it is the checkpoint of a crypt run, not of a ") + c.scenario + " run"},
        {"--resume other/checkpoint.bin", 1,
         "it is the checkpoint of a " + other + " run, not of a " + c.scenario + " run"},
    };
    for (const auto& refused : cases) {
        ProgramResult r = runProgram(run + refused.options + " --out refused", dir.path);
        EXPECT_EQ(r.exitCode, refused.status) << refused.options << ": " << r.err;
        EXPECT_NE(r.err.find(refused.message), std::string::npos) << refused.options << ": " << r.err;
        EXPECT_EQ(splitLines(r.err).size(), refused.status == 2 && refused.options.find("--set") == std::string::npos
                                                ? 2u   // the message and the pointer to --help
                                                : 1u)
            << refused.options << ": " << r.err;
        EXPECT_FALSE(fileExists(dir.file("refused"))) << refused.options;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PlaneCheckpoint, testing::ValuesIn(checkpointCases));

}   // namespace
