// Parameter files on the programs: a run records the set it used in
// params.toml, a run from that file repeats it, and a bad file or --set is
// one line naming where it went wrong, exit 2, with nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// Every file of a run folder but run.json, which records the command line.
std::map<std::string, std::string> results(const std::string& folder)
{
    std::map<std::string, std::string> files = folderContents(folder);
    files.erase("run.json");
    return files;
}

struct RecordCase {
    const char* name;
    const char* command;      // tissue-run's scenario and the options that are no parameters
    const char* file;         // the parameter file the first run reads
    const char* parameters;   // the parameter options of the first run, after --params
    const char* hours;        // its --hours, for the run with the defaults
    std::vector<std::string> recorded;   // lines its params.toml must hold
    const char* changed;      // a result file, or "stdout", that differs from the default run's
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class RecordedParameters : public testing::TestWithParam<RecordCase> {};

// The effective set is the file, then --set, then the options; the record of
// it repeats the run byte for byte, and the values took effect.
TEST_P(RecordedParameters, RepeatTheRunAndTookEffect)
{
    const RecordCase& c = GetParam();
    ScratchDir scratch;
    writeFile(scratch.file("mine.toml"), c.file);
    const std::string run = binary("tissue-run") + " " + c.command;
    ProgramResult first, plain;
    std::thread defaults(
        [&] { plain = runProgram(run + " --hours " + c.hours + " --out plain", scratch.path); });
    first = runProgram(run + " --params mine.toml " + c.parameters + " --out first", scratch.path);
    defaults.join();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(plain.exitCode, 0) << plain.err;

    std::string record = readFile(scratch.file("first/params.toml"));
    for (const std::string& line : c.recorded)
        EXPECT_NE(record.find("\n" + line), std::string::npos) << line << "\n" << record;
    if (std::string(c.changed) == "stdout")
        EXPECT_NE(first.out, plain.out);
    else
        EXPECT_NE(readFile(scratch.file("first/") + c.changed), readFile(scratch.file("plain/") + c.changed));

    // The record alone repeats the run.
    ProgramResult again = runProgram(run + " --params first/params.toml --out again", scratch.path);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(results(scratch.file("again")), results(scratch.file("first")));
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, RecordedParameters,
    testing::Values(
        // --tpwnt is short for --set TPwnt=..., which comes after the file.
        RecordCase{"crypt", "crypt --quiet", "TPwnt = 0.5\n[cycle_time]\nstem = 18\n[adhesion.stem]\nsubstrate = 25.5\n",
                   "--hours 220 --tpwnt 0.75 --set TDwnt=0.1", "220",
                   {"TPwnt = 0.75 ", "TDwnt = 0.1 ", "end_time = 220.0 ", "stem = 18.0 ", "substrate = 25.5 "},
                   "cells.dat"},
        RecordCase{"monolayer", "monolayer", "[diffusion]\nstem = 20\n", "--hours 4", "4",
                   {"end_time = 4.0 ", "stem = 20.0 "}, "stdout"},
        RecordCase{"cylinder", "cylinder", "division_radius = 6.5\n", "--hours 30 --set output_period=5", "30",
                   {"division_radius = 6.5 ", "output_period = 5.0 ", "end_time = 30.0 "}, "height.dat"}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct BadParameters {
    const char* name;
    const char* file;        // written to p.toml when not null
    const char* arguments;   // tissue-run's
    const char* message;     // the one line on standard error, before the usage
};

void PrintTo(const BadParameters& c, std::ostream* out) { *out << c.name; }

class RefusedParameters : public testing::TestWithParam<BadParameters> {};

TEST_P(RefusedParameters, NameTheFileLineColumnAndKeyAndWriteNothing)
{
    const BadParameters& c = GetParam();
    ScratchDir scratch;
    if (c.file)
        writeFile(scratch.file("p.toml"), c.file);
    ProgramResult r = runProgram(binary("tissue-run") + " " + c.arguments + " --out run", scratch.path);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), std::string("tissue-run: ") + c.message + "\n") << r.err;
    EXPECT_NE(r.err.find("\nusage: tissue-run "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folderEntries(scratch.path), std::vector<std::string>(c.file ? 1 : 0, "p.toml"));
}

const BadParameters badParameters[] = {
    {"unknownKey", "cycletime = 3\n", "crypt --params p.toml",
     "p.toml:1:1: unknown key 'cycletime' (did you mean 'cycle_time'?)"},
    {"unknownType", "[cycle_time]\nstam = 3\n", "crypt --params p.toml",
     "p.toml:2:1: unknown key 'cycle_time.stam' (did you mean 'cycle_time.stem'?)"},
    {"unknownPair", "[adhesion.stem]\nsubstrat = 1\n", "monolayer --params p.toml",
     "p.toml:2:1: unknown key 'adhesion.stem.substrat' (did you mean 'adhesion.stem.substrate'?)"},
    {"wrongType", "[cycle_time]\nstem = \"long\"\n", "crypt --params p.toml",
     "p.toml:2:8: key 'cycle_time.stem': must be a number"},
    {"notWhole", "[grid]\nx = 2.5\n", "cylinder --params p.toml", "p.toml:2:5: key 'grid.x': must be a whole number"},
    {"tableForValue", "adhesion = 3\n", "crypt --params p.toml",
     "p.toml:1:1: key 'adhesion' is a table of values, not one"},
    {"fractionAboveOne", "TPwnt = 1.5\n", "crypt --params p.toml", "p.toml:1:9: key 'TPwnt': must be 0 to 1, not 1.5"},
    {"negativeRadius", "newborn_radius = -1\n", "crypt --params p.toml",
     "p.toml:1:18: key 'newborn_radius': must be > 0, not -1.0"},
    {"negativeTime", "[cycle_time]\nprogenitor = -12\n", "crypt --params p.toml",
     "p.toml:2:14: key 'cycle_time.progenitor': must be >= 0, not -12.0"},
    {"notANumber", "TDwnt = nan\n", "crypt --params p.toml", "p.toml:1:9: key 'TDwnt': not a finite number"},
    {"infinite", "end_time = inf\n", "monolayer --params p.toml", "p.toml:1:12: key 'end_time': not a finite number"},
    {"beyondFloat", "seed_radius = 1e39\n", "crypt --params p.toml",
     "p.toml:1:15: key 'seed_radius': too large for a single-precision number"},
    {"duplicate", "TPwnt = 0.5\nTPwnt = 0.6\n", "crypt --params p.toml",
     "p.toml:2:9: Error while parsing key-value pair: cannot redefine existing floating-point 'TPwnt'"},
    {"notToml", "this is not toml", "crypt --params p.toml",
     "p.toml:1:6: Error while parsing key-value pair: expected '=', saw 'i'"},
    {"gridTooSmall", "[grid]\nx = 2\n", "crypt --params p.toml",
     "p.toml: key 'grid.x': the grid's width, 28, does not hold the crypt's wall"},
    {"radiiInconsistent", "division_radius = 4\n", "cylinder --params p.toml",
     "p.toml: key 'division_radius': must be larger than initial_radius"},
    {"missingFile", nullptr, "crypt --params absent.toml",
     "cannot read parameter file 'absent.toml': No such file or directory"},
    {"setOutOfRange", nullptr, "crypt --set TPwnt=2", "option '--set': key 'TPwnt': must be 0 to 1, not 2.0"},
    {"setWithoutValue", nullptr, "crypt --set TPwnt", "option '--set': 'TPwnt' is not KEY=VALUE"},
    {"setUnknown", nullptr, "cylinder --set wall_cout=3",
     "option '--set': unknown key 'wall_cout' (did you mean 'wall_count'?)"},
};

INSTANTIATE_TEST_SUITE_P(Programs, RefusedParameters, testing::ValuesIn(badParameters),
                         [](const testing::TestParamInfo<BadParameters>& info) { return std::string(info.param.name); });

// The printed set reads back to itself: every value survives the trip
// through its decimal text.
TEST(PrintedParameters, ReadBackToTheSameFile)
{
    ScratchDir scratch;
    for (const char* scenario : {"crypt", "monolayer", "cylinder"}) {
        ProgramResult printed = runProgram(binary("tissue-run") + " " + scenario + " --print-params --set " +
                                           (std::string(scenario) == "crypt" ? "TPwnt=0.1" : "end_time=0.3"));
        ASSERT_EQ(printed.exitCode, 0) << printed.err;
        writeFile(scratch.file("printed.toml"), printed.out);
        ProgramResult again =
            runProgram(binary("tissue-run") + " " + scenario + " --print-params --params printed.toml", scratch.path);
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(again.out, printed.out) << scenario;
        EXPECT_EQ(folderEntries(scratch.path), std::vector<std::string>{"printed.toml"}) << scenario;
    }
}

}  // namespace
