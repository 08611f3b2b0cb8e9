// The files of a run in its folder, for real: run.json lists every file the
// run writes with its columns and whether it is written; a run removes the
// files an earlier run listed that it does not write again, and touches
// nothing else; Ctrl-C, SIGTERM and SIGHUP stop a run with a line saying how
// far it came.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/common/Interrupt.h"

namespace {

namespace fs = std::filesystem;

// The arguments are pasted in unquoted, so the shell splits them into words. Callers pass a
// relative --out and give runProgram the scratch folder, where that path is resolved.
std::string tissueRun(const std::string& arguments) { return binary("tissue-run") + " " + arguments; }

// Keeps the order of the record, so comparing the result with a vector checks order as well as
// names. An entry without a name gives an empty string, which then shows up as a mismatch.
std::vector<std::string> listedNames(const nlohmann::json& record)
{
    std::vector<std::string> names;
    for (const auto& entry : record.value("files", nlohmann::json::array()))
        names.push_back(entry.value("name", ""));
    return names;
}

std::string zeroSnapshot()
{
    std::string out;
    for (int row = 0; row < 29; row++)
        out += std::to_string(row) + " 0 0 0 0 0 0 0 0 \n";
    return out;
}

}   // namespace

TEST(RunFiles, RecordListsEveryFileWithItsColumns)
{
    struct Case {
        const char* command;
        std::vector<std::string> files;
    } cases[] = {
        {"crypt --quiet --hours 241 --checkpoint-every 100 --vtk",
         {"profiles.dat", "snapshot_t0.dat", "snapshot_t1.dat", "cells.dat", "profiles_avg.dat", "checkpoint.bin",
          "vtk/cells.pvd", "vtk/cells_NNNNNN.vtp", "vtk/substrate.vtp", "params.toml"}},
        {"monolayer --quiet --hours 2", {"countApt.dat", "state.dat", "params.toml"}},
        // Day marks from the start: the first a step reaches is one day.
        {"crypt --quiet --hours 25 --set day_marks_start=0",
         {"profiles.dat", "snapshot_t1.dat", "cells.dat", "profiles_avg.dat", "params.toml"}},
        {"cylinder --quiet --hours 11 --vtk",
         {"height.dat", "params.toml", "vtk/cells.pvd", "vtk/cells_NNNNNN.vtp", "vtk/substrate.vtp"}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        ProgramResult r = runProgram(tissueRun(std::string(c.command) + " --out out"), dir.path);
        ASSERT_EQ(r.exitCode, 0) << c.command << "\n" << r.err;
        nlohmann::json record = readRunJson(dir.file("out/run.json"));
        EXPECT_EQ(record["state"], "finished") << c.command;
        EXPECT_EQ(listedNames(record), c.files) << c.command;
        for (const auto& entry : record["files"]) {
            std::string name = entry["name"];
            EXPECT_EQ(entry["written"], true) << c.command << ": " << name;
            if (name != "vtk/cells_NNNNNN.vtp") {
                EXPECT_TRUE(fs::is_regular_file(dir.file("out/" + name))) << c.command << ": " << name;
            }
            // One of the formats docs/outputs.md lists.
            const std::vector<std::string> formats = {"text", "binary", "png", "xml", "toml"};
            EXPECT_NE(std::find(formats.begin(), formats.end(), entry.value("format", "unknown")), formats.end())
                << name << ": " << entry.value("format", "unknown");
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0 && name != "countApt.dat") {
                EXPECT_GE(entry["columns"].size(), 4u) << name;
            }
        }
        // Every file of the folder is the record or listed in it (the frames
        // by their one entry).
        for (const std::string& name : folderEntries(dir.file("out")))
            if (name != "run.json" && name != "vtk") {
                std::vector<std::string> listed = listedNames(record);
                EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << c.command << ": " << name;
            }
    }
}

TEST(RunFiles, EarlierRunsFilesThatAreNotWrittenAgainAreRemoved)
{
    ScratchDir dir;
    std::string out = dir.file("out");
    // A longer earlier run with checkpoints and frames.
    ProgramResult first = runProgram(tissueRun("crypt --quiet --hours 241 --checkpoint-every 100 --vtk --out out"),
                                     dir.path);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_TRUE(fileExists(out + "/snapshot_t1.dat"));
    ASSERT_TRUE(fileExists(out + "/vtk/cells_000100.vtp"));
    // Files the earlier record does not list, the folder's and the user's.
    writeFile(out + "/notes.txt", "mine\n");
    writeFile(out + "/vtk/view.pvsm", "a ParaView state\n");

    ProgramResult second = runProgram(tissueRun("crypt --quiet --hours 217 --out out"), dir.path);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(folderEntries(out), (std::vector<std::string>{"cells.dat", "notes.txt", "params.toml", "profiles.dat",
                                                            "profiles_avg.dat", "run.json", "snapshot_t0.dat", "vtk"}));
    EXPECT_EQ(folderEntries(out + "/vtk"), std::vector<std::string>{"view.pvsm"});
    EXPECT_EQ(readFile(out + "/notes.txt"), "mine\n");
    nlohmann::json record = readRunJson(out + "/run.json");
    EXPECT_EQ(listedNames(record), (std::vector<std::string>{"profiles.dat", "snapshot_t0.dat", "cells.dat",
                                                             "profiles_avg.dat", "params.toml"}));
}

TEST(RunFiles, ComparisonKeepsItsReferencesAndAStrangeRecordRemovesNothingElse)
{
    ScratchDir dir;
    std::string out = dir.file("out");
    fs::create_directories(out + "/sub");
    for (int i = 0; i < 4; i++)
        writeFile(out + "/snapshot_t" + std::to_string(i) + ".dat", zeroSnapshot());
    writeFile(dir.file("outside.txt"), "not the run's\n");
    writeFile(out + "/sub/inner.txt", "not the run's\n");
    writeFile(out + "/old.dat", "not a name of this program's\n");
    writeFile(out + "/checkpoint.bin", "an earlier run's\n");
    // An earlier writing run's record, and names no record of this program
    // holds, which must not make a run reach out of its folder.
    // A "vtk" that links to another folder is not the run's.
    fs::create_directories(dir.file("elsewhere"));
    writeFile(dir.file("elsewhere/substrate.vtp"), "not the run's\n");
    fs::create_directory_symlink(dir.file("elsewhere"), out + "/vtk");
    nlohmann::json earlier = {{"files",
                               {{{"name", "snapshot_t0.dat"}},
                                {{"name", "snapshot_t3.dat"}},
                                {{"name", "old.dat"}},
                                {{"name", "checkpoint.bin"}},
                                {{"name", "../outside.txt"}},
                                {{"name", "sub/inner.txt"}},
                                {{"name", "sub"}},
                                {{"name", ".tissue.lock"}},
                                {{"name", "run.json"}},
                                {{"name", 7}},
                                {{"name", std::string("profiles.dat\0x", 14)}},
                                {{"name", "vtk/substrate.vtp"}},
                                {{"name", "vtk/cells.pvd"}}}}};
    writeFile(out + "/run.json", earlier.dump());
    ProgramResult r = runProgram(tissueRun("crypt --quiet --compare --hours 216 --out out"), dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(readFile(out + "/snapshot_t" + std::to_string(i) + ".dat"), zeroSnapshot()) << i;
    EXPECT_FALSE(fileExists(out + "/checkpoint.bin"));
    EXPECT_EQ(readFile(out + "/old.dat"), "not a name of this program's\n");
    EXPECT_EQ(readFile(dir.file("outside.txt")), "not the run's\n");
    EXPECT_EQ(readFile(out + "/sub/inner.txt"), "not the run's\n");
    EXPECT_EQ(readFile(dir.file("elsewhere/substrate.vtp")), "not the run's\n");
    nlohmann::json record = readRunJson(out + "/run.json");
    EXPECT_EQ(record["mode"], "comparison");
    EXPECT_EQ(record["inputs"],
              nlohmann::json({"snapshot_t0.dat", "snapshot_t1.dat", "snapshot_t2.dat", "snapshot_t3.dat"}));
}

namespace {

// A pid of -1 means that the pipe or the fork failed. Callers must check it before kill, because
// kill(-1, ...) signals every process the user may signal.
struct Started {
    pid_t pid = -1;
    int errors = -1;
};

Started start(const std::vector<std::string>& arguments, const std::string& folder)
{
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    std::vector<std::string> words = {binary("tissue-run")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(ends[1], 2);
        close(ends[0]);
        // As from a terminal: the stop signals have their default action.
        for (int stop : {SIGINT, SIGTERM, SIGHUP})
            signal(stop, SIG_DFL);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(ends[1]);
    return {pid, ends[0]};
}

// Reads standard error until `part` has appeared (or the program ended).
bool readUntil(int errors, const std::string& part, std::string& err)
{
    char buffer[4096];
    // The search covers the whole text gathered so far, so a part split between two reads is still
    // found. Text that arrived after the part in the same read stays in err.
    while (err.find(part) == std::string::npos) {
        ssize_t got = read(errors, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        err.append(buffer, (size_t)got);
    }
    return true;
}

}   // namespace

// Ctrl-C, a kill or a scheduler's end of the job (SIGTERM) and a closed
// terminal (SIGHUP) all end a run the same way.
TEST(RunFiles, StopSignalsEndTheRunWithOneLineAndStatus128PlusTheSignal)
{
    struct Case {
        std::vector<std::string> arguments;
        int signal;
        const char* progressLine;   // seen before the signal
        std::vector<std::string> complete;
    } cases[] = {
        {{"crypt", "--hours", "300", "--out", "out"},
         SIGINT,
         "crypt: t = 240",
         {"profiles.dat", "snapshot_t0.dat", "snapshot_t1.dat", "cells.dat", "profiles_avg.dat", "params.toml"}},
        {{"cylinder", "--out", "out"}, SIGINT, "cylinder: t = 150", {"height.dat", "params.toml"}},
        {{"cylinder", "--out", "out"}, SIGTERM, "cylinder: t = 150", {"height.dat", "params.toml"}},
        {{"cylinder", "--out", "out"}, SIGHUP, "cylinder: t = 150", {"height.dat", "params.toml"}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        Started run = start(c.arguments, dir.path);
        ASSERT_GT(run.pid, 0);
        std::string err;
        bool seen = readUntil(run.errors, c.progressLine, err);
        kill(run.pid, c.signal);
        std::string rest;
        readUntil(run.errors, "\n\n\n\n", rest);   // to the end
        close(run.errors);
        int status = 0;
        waitpid(run.pid, &status, 0);
        ASSERT_TRUE(seen) << err;
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << c.signal << ": " << status;
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        // Said as the signal comes, before the step has ended.
        EXPECT_NE(rest.find("stopping after the current step (Ctrl-C again ends the run at once)\n"), std::string::npos)
            << rest;
        // One line: the time reached and the files complete then.
        std::vector<std::string> lines = splitLines(rest);
        ASSERT_FALSE(lines.empty()) << rest;
        const std::string& line = lines.back();
        EXPECT_EQ(line.rfind("tissue-run: interrupted at t = ", 0), 0u) << rest;
        double reached = std::stod(line.substr(31));
        std::string complete;
        for (const std::string& name : c.complete)
            complete += name + ", ";
        EXPECT_NE(line.find("h; complete: " + complete + "run.json"), std::string::npos) << line;
        nlohmann::json record = readRunJson(dir.file("out/run.json"));
        EXPECT_EQ(record["state"], "interrupted") << "signal " << c.signal;
        EXPECT_NEAR(record["reached"].get<double>(), reached, 0.006);
        EXPECT_LT(reached, 300.0);
        for (const auto& entry : record["files"]) {
            std::string name = entry["name"];
            bool listed = std::find(c.complete.begin(), c.complete.end(), name) != c.complete.end();
            EXPECT_EQ(entry["written"], listed) << name;
        }
    }
}

// The first Ctrl-C only asks for a stop; one more while that stop (the last
// step, the result files) is still under way ends the process at once.
TEST(RunFiles, SecondCtrlCDuringTheStopEndsTheProcessAtOnce)
{
    EXPECT_EXIT(
        {
            std::signal(SIGINT, SIG_DFL);   // as in a run started from a terminal
            const std::atomic<bool>* stop = stopOnInterrupt();
            std::raise(SIGINT);
            if (!stop->load())
                std::_Exit(3);
            std::raise(SIGINT);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
}

// A batch scheduler sends SIGTERM to every process of a job, so a run of a
// sweep or an ensemble gets it twice (from the scheduler and from its
// parent): the second asks for the same stop and cuts nothing short.
TEST(RunFiles, SecondSigtermDuringTheStopChangesNothing)
{
    EXPECT_EXIT(
        {
            std::signal(SIGTERM, SIG_DFL);
            const std::atomic<bool>* stop = stopOnInterrupt();
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::_Exit(stop->load() && interruptedExitStatus() == 128 + SIGTERM ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}
