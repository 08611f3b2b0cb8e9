// Simulations share nothing: several of them on threads of one process,
// each with its own parameters, seed and folder, write exactly the files
// that the same runs write as separate processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "scenarios/crypt/Crypt.h"
#include "scenarios/crypt/CryptSimulation.h"
#include "scenarios/cylinder/Cylinder.h"
#include "scenarios/monolayer/Monolayer.h"
#include "tests/support/TestSupport.h"

namespace {

struct SideBySideRun {
    const char* folder;
    const char* arguments;                                // of tissue-run, for the same run as a process of its own
    std::function<void(const std::string& folder)> run;   // in this process
};

std::map<std::string, std::string> resultFiles(const std::string& folder)
{
    std::map<std::string, std::string> files = folderContents(folder);
    // Written by the command, not by the simulation: the command line and
    // the parameters it read.
    files.erase("run.json");
    files.erase("params.toml");
    return files;
}

}   // namespace

TEST(TwoSimulations, SideBySideInOneProcessWriteWhatSeparateProcessesWrite)
{
    const std::vector<SideBySideRun> runs = {
        {"crypt", "crypt --quiet --hours 220",
         [](const std::string& folder) {
             CryptSimulation crypt;
             crypt.endTime = 220;
             crypt.folder = folder;
             EXPECT_TRUE(runCrypt(crypt));
         }},
        {"cryptOtherThresholdsAndSeed", "crypt --quiet --hours 220 --tpwnt 0.7 --tdwnt 0.25 --seed 5",
         [](const std::string& folder) {
             CryptSimulation crypt;
             crypt.parameters.TPwnt = 0.7f;
             crypt.parameters.TDwnt = 0.25f;
             crypt.seed = 5;
             crypt.endTime = 220;
             crypt.folder = folder;
             EXPECT_TRUE(runCrypt(crypt));
         }},
        {"monolayer", "monolayer --hours 30",
         [](const std::string& folder) {
             MonolayerSimulation monolayer;
             monolayer.endTime = 30;
             monolayer.folder = folder;
             runMonolayer(monolayer);
         }},
        {"cylinder", "cylinder --hours 40",
         [](const std::string& folder) {
             CylinderSimulation cylinder;
             cylinder.endTime = 40;
             cylinder.folder = folder;
             EXPECT_TRUE(runCylinder(cylinder));
         }},
    };
    ScratchDir scratch;
    std::vector<std::thread> threads;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const SideBySideRun& r : runs) {
        std::string folder = scratch.file(std::string("together/") + r.folder);
        std::filesystem::create_directories(folder);
        threads.emplace_back(r.run, folder);
    }
    for (std::thread& t : threads)
        t.join();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();

    for (const SideBySideRun& r : runs) {
        SCOPED_TRACE(r.folder);
        std::string alone = scratch.file(std::string("alone/") + r.folder);
        ProgramResult p = runProgram(binary("tissue-run") + " " + r.arguments + " --threads 1 --out " + alone);
        ASSERT_EQ(p.exitCode, 0) << p.err.substr(0, 1000);
        std::map<std::string, std::string> expected = resultFiles(alone);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(resultFiles(scratch.file(std::string("together/") + r.folder)), expected);
    }
}
