// One run per output folder, for real: while the folder's lock is held,
// every kind of run into it is refused at once with the folder and the
// holder's process id, exit 1, writing nothing; a lock whose holder has gone
// never blocks; and two crypt runs started together into one folder no
// longer both finish with their results mixed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "io/FolderLock.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }
std::string tissueRun() { return binary("tissue-run"); }
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string refusal(const std::string& folder, pid_t holder)
{
    return "tissue-run: output folder '" + folder + "' is in use by another run (process " + std::to_string(holder) +
           ")";
}

struct HeldCase {
    const char* name;
    const char* arguments;   // run in the scratch folder; "D" is the held folder
    const char* held;        // the folder held, under the scratch folder
    const char* where;       // the working folder of the run, under the scratch folder
    const char* named;       // how the refusal names the folder: "" the absolute path
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

class HeldFolder : public testing::TestWithParam<HeldCase> {};

}   // namespace

TEST_P(HeldFolder, RefusesTheRunAtOnceAndWritesNothing)
{
    const HeldCase& c = GetParam();
    ScratchDir scratch;
    fs::create_directories(scratch.file(c.held));
    fs::create_directories(scratch.file(c.where));
    // A checkpoint of an earlier run to resume, and earlier results.
    ProgramResult earlier = runProgram(tissueRun() + " crypt --quiet --hours 20 --checkpoint-every 10 --out D",
                                       scratch.path);
    ASSERT_EQ(earlier.exitCode, 0) << earlier.err;
    std::map<std::string, std::string> before = folderContents(scratch.file(c.held));

    FolderLock lock;
    std::string error;
    ASSERT_TRUE(lockFolder(scratch.file(c.held), lock, error)) << error;
    ProgramResult r = runProgram(tissueRun() + " " + c.arguments, scratch.file(c.where));
    unlockFolder(lock);

    std::string named = *c.named ? std::string(c.named) : scratch.file(c.held);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(firstLine(r.err), refusal(named, getpid())) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folderContents(scratch.file(c.held)), before) << "a refused run writes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Lock, HeldFolder,
    testing::Values(HeldCase{"crypt", "crypt --quiet --hours 1 --out D", "D", ".", "D"},
                    HeldCase{"cryptHere", "crypt --quiet --hours 1", "D", "D", ""},
                    HeldCase{"cryptResume", "crypt --quiet --resume D/checkpoint.bin --hours 30", "D", ".", "D"},
                    HeldCase{"replicates", "crypt --quiet --replicates 2 --hours 217 --out D", "D", ".", "D"},
                    HeldCase{"monolayer", "monolayer --hours 1 --out D", "D", ".", "D"},
                    HeldCase{"monolayerHere", "monolayer --hours 1", "D", "D", ""},
                    HeldCase{"cylinder", "cylinder --hours 1 --out D", "D", ".", "D"}),
    [](const testing::TestParamInfo<HeldCase>& info) { return info.param.name; });

// A replicate whose folder is held fails alone, and the ensemble with it.
TEST(Lock, HeldReplicateFolderFailsTheEnsemble)
{
    ScratchDir scratch;
    fs::create_directories(scratch.file("E/replicate-2"));
    FolderLock lock;
    std::string error;
    ASSERT_TRUE(lockFolder(scratch.file("E/replicate-2"), lock, error)) << error;
    ProgramResult r = runProgram(tissueRun() + " crypt --replicates 2 --hours 217 --out E", scratch.path);
    unlockFolder(lock);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(refusal("E/replicate-2", getpid())), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tissue-run: replicate seed 2 failed (exit status 1)"), std::string::npos) << r.err;
    EXPECT_FALSE(fileExists(scratch.file("E/profiles_avg_mean.dat")));
}

// The real holder names itself; once it is killed, its lock is gone with it.
TEST(Lock, KilledHolderNeverBlocks)
{
    ScratchDir scratch;
    pid_t holder = fork();
    if (holder == 0) {
        execl("/bin/sh", "sh", "-c",
              ("exec " + tissueRun() + " monolayer --out " + quoted(scratch.file("D")) + " >/dev/null 2>&1").c_str(),
              (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(holder, 0);
    // Killed however the test ends.
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            if (pid > 0 && kill(pid, SIGKILL) == 0)
                waitpid(pid, nullptr, 0);
        }
    } reaper{holder};
    // Until the run has written its id into the lock file.
    std::string lockFile = scratch.file(std::string("D/") + folderLockFileName);
    for (int k = 0; k < 2000 && readFile(lockFile) != std::to_string(holder) + "\n"; k++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(readFile(lockFile), std::to_string(holder) + "\n");

    ProgramResult refused = runProgram(tissueRun() + " crypt --quiet --hours 1 --out D", scratch.path);
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_EQ(firstLine(refused.err), refusal("D", holder));

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    reaper.pid = -1;
    ProgramResult after = runProgram(tissueRun() + " crypt --quiet --hours 1 --out D", scratch.path);
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.out, "0.000000e+00\n");
}

// Two crypt runs of different seeds started together into one folder: one
// of them has the folder, the other is refused, and profiles.dat holds the
// one run's block, not blocks of both.
TEST(Lock, TwoRunsStartedTogetherDoNotMix)
{
    ScratchDir scratch;
    std::string script;
    for (int seed : {1, 2})
        script += "(" + tissueRun() + " crypt --quiet --hours 217 --seed " + std::to_string(seed) + " --out D >out" +
                  std::to_string(seed) + " 2>err" + std::to_string(seed) + "; echo $? >status" + std::to_string(seed) +
                  ") &\n";
    writeFile(scratch.file("both.sh"), script + "wait\n");
    ProgramResult r = runProgram("sh both.sh", scratch.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string status1 = readFile(scratch.file("status1")), status2 = readFile(scratch.file("status2"));
    EXPECT_TRUE((status1 == "0\n" && status2 == "1\n") || (status1 == "1\n" && status2 == "0\n"))
        << status1 << status2 << readFile(scratch.file("err1")) << readFile(scratch.file("err2"));
    std::string loser = status1 == "1\n" ? "err1" : "err2";
    EXPECT_NE(readFile(scratch.file(loser)).find("tissue-run: output folder 'D' is in use by another run (process "),
              std::string::npos)
        << readFile(scratch.file(loser));
    std::string profiles = readFile(scratch.file("D/profiles.dat"));
    EXPECT_EQ(profiles.rfind("2.160000e+02 ", 0), 0u);
    EXPECT_EQ(profiles.find("\n\n\n"), profiles.size() - 3) << "one block of one run";
}

// An ensemble killed outright (SIGKILL): its replicates, each holding its
// own folder, die with it, and their folders are free again at once.
TEST(Lock, KilledEnsembleTakesItsReplicatesWithIt)
{
    ScratchDir scratch;
    pid_t ensemble = fork();
    if (ensemble == 0) {
        execl("/bin/sh", "sh", "-c",
              ("exec " + tissueRun() + " crypt --replicates 2 --jobs 2 --out " + quoted(scratch.file("E")) +
               " >/dev/null 2>&1")
                  .c_str(),
              (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(ensemble, 0);
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            if (pid > 0 && kill(pid, SIGKILL) == 0)
                waitpid(pid, nullptr, 0);
        }
    } reaper{ensemble};
    // The replicates' ids, from the locks they hold.
    std::vector<pid_t> replicates;
    for (int seed : {1, 2}) {
        std::string lockFile = scratch.file("E/replicate-" + std::to_string(seed) + "/" + folderLockFileName);
        for (int k = 0; k < 2000 && readFile(lockFile).empty(); k++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pid_t id = (pid_t)std::atol(readFile(lockFile).c_str());
        ASSERT_GT(id, 0) << lockFile;
        replicates.push_back(id);
    }
    kill(ensemble, SIGKILL);
    waitpid(ensemble, nullptr, 0);
    reaper.pid = -1;
    for (pid_t id : replicates) {
        bool ended = false;
        for (int k = 0; k < 1000 && !ended; k++) {
            std::string stat = readFile("/proc/" + std::to_string(id) + "/stat");
            ended = stat.empty() || stat.find(") Z ") != std::string::npos;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(ended) << "replicate process " << id << " outlived its ensemble";
        if (!ended)
            kill(id, SIGKILL);
    }
    ProgramResult again = runProgram(tissueRun() + " crypt --quiet --hours 1 --out E/replicate-1", scratch.path);
    EXPECT_EQ(again.exitCode, 0) << again.err;
}
