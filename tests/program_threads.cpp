// The number of worker threads changes no result: full 300-hour crypt runs
// with --threads 1, 2, 4 and the default (every core) write the same files,
// byte for byte. The runs go at once, so the test costs about one run on a
// machine with enough cores; on two cores they share them, still far within
// the suite's time. A bad --threads value is refused before anything runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// run.json records the command line, which names the thread count.
const char* commandRecord = "run.json";

const char* resultFiles[] = {"snapshot_t0.dat", "snapshot_t1.dat",  "snapshot_t2.dat", "snapshot_t3.dat",
                             "profiles.dat",    "profiles_avg.dat", "cells.dat"};

std::vector<std::string> comparedFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : folderEntries(folder))
        if (name != commandRecord)
            names.push_back(name);
    return names;
}

struct ThreadCase {
    std::string option;   // tissue-run's --threads, or none for the default
    std::string folder;
};

}   // namespace

TEST(ThreadCount, FullCryptRunWritesTheSameFilesForAnyThreadCount)
{
    ScratchDir scratch;
    std::vector<ThreadCase> cases = {
        {"--threads 1", "one"}, {"--threads 2", "two"}, {"--threads 4", "four"}, {"", "every-core"}};
    std::vector<ProgramResult> results(cases.size());
    std::vector<std::thread> runs;
    for (size_t c = 0; c < cases.size(); c++)
        runs.emplace_back([&, c] {
            results[c] = runProgram(
                binary("tissue-run") + " crypt --quiet --out " + cases[c].folder + " " + cases[c].option, scratch.path);
        });
    for (std::thread& run : runs)
        run.join();

    for (size_t c = 0; c < cases.size(); c++)
        ASSERT_EQ(results[c].exitCode, 0) << cases[c].option << "\n" << results[c].err;
    const std::string first = scratch.file(cases[0].folder);
    const std::vector<std::string> names = comparedFiles(first);
    for (const char* name : resultFiles)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    for (size_t c = 1; c < cases.size(); c++) {
        const std::string other = scratch.file(cases[c].folder);
        EXPECT_EQ(results[c].out, results[0].out) << cases[c].option << ": the fit value";
        ASSERT_EQ(comparedFiles(other), names) << cases[c].option;
        for (const std::string& name : names)
            EXPECT_TRUE(readFile(other + "/" + name) == readFile(first + "/" + name))
                << name << " differs with " << cases[c].option;
    }
}

TEST(ThreadCount, BadThreadCountsAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"0", "option '--threads' must lie between 1 and 1024"},
        {"1025", "option '--threads' must lie between 1 and 1024"},
        {"-2", "option '--threads' must lie between 1 and 1024"},
        {"two", "option '--threads' needs a whole number"},
        {"1.5", "option '--threads' needs a whole number"},
    };
    for (const char* scenario : {"crypt", "monolayer", "cylinder"})
        for (const Case& c : cases) {
            ScratchDir scratch;
            ProgramResult r = runProgram(
                binary("tissue-run") + " " + scenario + " --out run --threads " + std::string(c.value), scratch.path);
            EXPECT_EQ(r.exitCode, 2) << scenario << " " << c.value;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << scenario << " " << c.value << ": " << r.err;
            EXPECT_FALSE(fileExists(scratch.file("run"))) << scenario << " " << c.value;
        }
}

// The 2-D scenarios take the option too, with the same results.
TEST(ThreadCount, TwoDimensionalScenariosWriteTheSameFilesForAnyThreadCount)
{
    for (const char* run : {"monolayer --hours 30", "cylinder --hours 25"}) {
        ScratchDir scratch;
        const std::string command = binary("tissue-run") + " " + run;
        ProgramResult one = runProgram(command + " --out one --threads 1", scratch.path);
        ProgramResult three = runProgram(command + " --out three --threads 3", scratch.path);
        ASSERT_EQ(one.exitCode, 0) << run << "\n" << one.err;
        ASSERT_EQ(three.exitCode, 0) << run << "\n" << three.err;
        EXPECT_EQ(three.out, one.out) << run;
        // run.json records the command line, which names the thread count.
        std::map<std::string, std::string> files = folderContents(scratch.file("one"));
        std::map<std::string, std::string> withThree = folderContents(scratch.file("three"));
        EXPECT_EQ(files.erase("run.json"), 1u) << run;
        EXPECT_EQ(withThree.erase("run.json"), 1u) << run;
        EXPECT_FALSE(files.empty()) << run;
        EXPECT_TRUE(withThree == files) << run;
    }
}
