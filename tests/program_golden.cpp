// Golden results: the default runs of every scenario write exactly these
// bytes. Each result file (and the standard output, which holds the crypt's
// seed position and fit value and the monolayer's hourly states) is pinned
// by its SHA-256, on one worker thread and on every core. A change that
// alters any of them on purpose updates the table in a commit of its own
// that says why; any other change must leave them as they are.
//
// run.json is left out: it records the command line, which names the
// thread count; so is params.toml, the record of the parameters, whose
// comments may be reworded (it is checked where it is made: a run from it
// repeats the run).
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

struct GoldenRun {
    const char* name;
    const char* arguments;                       // tissue-run's, without --threads or --params
    std::map<std::string, std::string> sha256;   // by file name; "stdout" for the standard output
};

const GoldenRun goldenRuns[] = {
    {"crypt",
     "crypt",
     {
         {"cells.dat", "bdb957d7bf9dee21cbfa348211375d9b80ec6b0191fd3b9ca2a1371ba4ebe48a"},
         {"profiles.dat", "d4123b4e080535f2e54f35101d920f841695fc477675bc40781c4096dc6aafa8"},
         {"profiles_avg.dat", "a54dc815cda13488e6c9ded3df74fd01d2f17956f7cd2a71877f90b9383fe9cf"},
         {"snapshot_t0.dat", "0dd55cc867e1b1d99013aa99aa67a8b6714ed36a9492c8d809561c2c81f05fd6"},
         {"snapshot_t1.dat", "73f6100aebe2162912d26e7d6df90ebb74523080d9815f5715a0e0a399e1246d"},
         {"snapshot_t2.dat", "412cb9172d4dc4b7051f4cfa20cbb6fc785f48bcd8f61fba46dd9b6d1200770b"},
         {"snapshot_t3.dat", "496dc6acf17a297ca8db56bc3c391729e099ca4107e5c7a0d646ada1379449ff"},
         {"stdout", "4d3fc24ac867a2f057ab2e5f2a6891f26dfbb81b2160f928ba2d1045ff659c41"},
     }},
    {"cryptSeed5",
     "crypt --seed 5 --hours 220",
     {
         {"cells.dat", "78208c3973be05f348c31338df8e9f8413c524fdb23b7aa7836bded83d60dafe"},
         {"profiles.dat", "d2425289b93158ab7bdd8a2c83ad96af1bee4ac72ac255648616891245b36cf0"},
         {"profiles_avg.dat", "0a7628e92e2b215d0c720dfc7e53d525f696d59d81f59816ba7f56fc92613bbe"},
         {"snapshot_t0.dat", "f99e7616b5a836b06f4cd890f311d6a53c6b63b51348a4b69f7d706cd48ab4d9"},
         {"stdout", "98a9567079c0a904a5fb4653121a580ce91b13c305201a05fe4eb9b58feff80b"},
     }},
    {"monolayer",
     "monolayer --hours 50",
     {
         {"countApt.dat", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
         // The hourly lines of standard output, kept as a file.
         {"state.dat", "4196b9f9ab38c5bc858f05701a6827a2c2b345c6c63d31bc0dcfdc3c77df7517"},
         {"stdout", "4196b9f9ab38c5bc858f05701a6827a2c2b345c6c63d31bc0dcfdc3c77df7517"},
     }},
    {"cylinder",
     "cylinder --hours 100",
     {
         {"height.dat", "614ff255aba8cff5c971948b0f24ccd492f8bfd8f632301d3b7853d9f7677d4d"},
         {"stdout", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
     }},
    // A floor 180000 wide: some 35000 cells from the first step, past the
    // size at which the Brownian force and the motion step run in parallel
    // (parallelMinimumSlots), which the default runs never reach.
    {"largeCylinder",
     "cylinder --set first_channel_width=90000 --set grid.x=13500 --hours 0.02",
     {
         {"height.dat", "7224ae46524e19bb893ca74de8ed66ca3b2dadaf3ecaa0b0ac4943f1bee51118"},
         {"stdout", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
     }},
};

void PrintTo(const GoldenRun& run, std::ostream* out) { *out << run.arguments; }

std::string sha256(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

// Every file the run left (run.json and params.toml aside) and its standard
// output, hashed.
std::map<std::string, std::string> hashRun(const GoldenRun& run, const std::string& options, const std::string& folder)
{
    ProgramResult result = runProgram(binary("tissue-run") + " " + run.arguments + " " + options, folder);
    EXPECT_EQ(result.exitCode, 0) << run.arguments << " " << options << "\n" << result.err.substr(0, 2000);
    std::map<std::string, std::string> hashes;
    for (const auto& [name, content] : folderContents(folder))
        if (name != "run.json" && name != "params.toml")
            hashes[name] = sha256(content);
    hashes["stdout"] = sha256(result.out);
    return hashes;
}

// The table row as it should read, for a deliberate update.
std::string formatRow(const std::map<std::string, std::string>& hashes)
{
    std::string row;
    for (const auto& [name, hash] : hashes)
        row += "         {\"" + name + "\", \"" + hash + "\"},\n";
    return row;
}

class Golden : public testing::TestWithParam<GoldenRun> {};

TEST_P(Golden, ResultFilesKeepTheirBytesOnOneThreadOnEveryCoreAndFromThePrintedDefaults)
{
    const GoldenRun& run = GetParam();
    ScratchDir scratch;
    // The scenario's defaults as --print-params writes them: a run from that
    // file is the run without it.
    std::string scenario = run.arguments;
    scenario = scenario.substr(0, scenario.find(' '));
    ProgramResult printed = runProgram(binary("tissue-run") + " " + scenario + " --print-params");
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    writeFile(scratch.file("defaults.toml"), printed.out);
    // --threads 1, the default (every core), and the printed defaults.
    const std::vector<std::string> variants = {"--threads 1", "",
                                               "--threads 1 --params " + scratch.file("defaults.toml")};
    std::vector<std::map<std::string, std::string>> hashes(variants.size());
    std::vector<std::thread> runs;
    for (size_t k = 0; k < variants.size(); k++) {
        std::string folder = scratch.file("run" + std::to_string(k));
        std::filesystem::create_directories(folder);
        runs.emplace_back([&, k, folder] { hashes[k] = hashRun(run, variants[k], folder); });
    }
    for (std::thread& t : runs)
        t.join();
    for (size_t k = 0; k < variants.size(); k++)
        EXPECT_EQ(hashes[k], run.sha256) << run.arguments << " " << variants[k] << "; the run wrote:\n"
                                         << formatRow(hashes[k]);
}

INSTANTIATE_TEST_SUITE_P(DefaultRuns, Golden, testing::ValuesIn(goldenRuns),
                         [](const testing::TestParamInfo<GoldenRun>& info) { return std::string(info.param.name); });

}   // namespace
