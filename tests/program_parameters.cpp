// Parameter files on the programs: a run records the set it used in
// params.toml, a run from that file repeats it, and a bad file or --set is
// one line naming where it went wrong, exit 2, with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "io/Crc32.h"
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
    const char* command;                 // tissue-run's scenario and the options that are no parameters
    const char* file;                    // the parameter file the first run reads
    const char* parameters;              // the parameter options of the first run, after --params
    const char* hours;                   // its --hours, for the run with the defaults
    std::vector<std::string> recorded;   // lines its params.toml must hold
    const char* changed;                 // a result file, or "stdout", that differs from the default run's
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
    std::thread defaults([&] { plain = runProgram(run + " --hours " + c.hours + " --out plain", scratch.path); });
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

INSTANTIATE_TEST_SUITE_P(Scenarios, RecordedParameters,
                         testing::Values(
                             // --tpwnt is short for --set TPwnt=..., which comes after the file.
                             RecordCase{"crypt",
                                        "crypt --quiet",
                                        "TPwnt = 0.5\n[cycle_time]\nstem = 18\n[adhesion.stem]\nsubstrate = 25.5\n",
                                        "--hours 220 --tpwnt 0.75 --set TDwnt=0.1",
                                        "220",
                                        {"TPwnt = 0.75 ", "TDwnt = 0.1 ", "end_time = 220.0 ", "stem = 18.0 ",
                                         "substrate = 25.5 "},
                                        "cells.dat"},
                             RecordCase{"monolayer",
                                        "monolayer",
                                        "[diffusion]\nstem = 20\n",
                                        "--hours 4",
                                        "4",
                                        {"end_time = 4.0 ", "stem = 20.0 "},
                                        "stdout"},
                             RecordCase{"cylinder",
                                        "cylinder",
                                        "division_radius = 6.5\n",
                                        "--hours 30 --set output_period=5",
                                        "30",
                                        {"division_radius = 6.5 ", "output_period = 5.0 ", "end_time = 30.0 "},
                                        "height.dat"}),
                         [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct BadParameters {
    const char* name;
    const char* file;        // written to p.toml when not null
    const char* arguments;   // tissue-run's
    const char* message;     // the one line on standard error, before the pointer to the usage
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
    std::string command = c.arguments;
    std::string scenario = command.substr(0, command.find(' '));
    EXPECT_EQ(r.err.substr(r.err.find('\n')), "\nsee 'tissue-run " + scenario + " --help'\n") << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folderEntries(scratch.path), std::vector<std::string>(c.file ? 1 : 0, "p.toml"));
}

// 50,000 parts in 100 kB: the TOML library's recursion overflowed its stack.
const std::string deepKeyFile = [] {
    std::string header = "[a";
    for (int k = 1; k < 50000; k++)
        header += ".a";
    return header + "]\n";
}();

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
    {"dayMarksWithoutEnd", "hours_per_day = 1e-20\n", "crypt --params p.toml",
     "p.toml: key 'hours_per_day': leaves 1e+22 day marks between day_marks_start and end_time, more than the 1000 a "
     "run may write"},
    {"dayMarksOfAMillionHours", nullptr, "crypt --set end_time=1e6",
     "the parameters: key 'hours_per_day': leaves 41658 day marks between day_marks_start and end_time, more than the "
     "1000 a run may write"},
    {"clockStopsBeforeTheEnd", "end_time = 1e9\nhours_per_day = 1e8\n", "crypt --params p.toml",
     "p.toml: key 'end_time': is so large that a step of longest_step, 0.1 h, no longer moves the clock there"},
    {"setTwiceAsQuotedKey", "\"cycle_time.stem\" = 18\n[cycle_time]\nstem = 19\n", "crypt --params p.toml",
     "p.toml:1:1: key 'cycle_time.stem' is set twice"},
    {"deepKey", deepKeyFile.c_str(), "crypt --params p.toml",
     "p.toml:1:1: a key of more than 3 parts: no parameter's key is that deep"},
    {"stateNotANumber", "initial_state = \"0 nan 3\"\n", "monolayer --params p.toml",
     "p.toml: key 'initial_state': 'nan' is not an amount: a decimal number >= 0"},
    {"stateInfinite", "initial_state = \"inf\"\n", "monolayer --params p.toml",
     "p.toml: key 'initial_state': 'inf' is not an amount: a decimal number >= 0"},
    {"stateBeyondFloat", "initial_state = \"0 1e400\"\n", "monolayer --params p.toml",
     "p.toml: key 'initial_state': '1e400' is too large for a single-precision number"},
    {"stateHex", "initial_state = \"0x10\"\n", "monolayer --params p.toml",
     "p.toml: key 'initial_state': '0x10' is not an amount: a decimal number >= 0"},
    {"stateNegative", "initial_state = \"116 -5\"\n", "monolayer --params p.toml",
     "p.toml: key 'initial_state': '-5' is not an amount: a decimal number >= 0"},
    {"setStateNotANumber", nullptr, "monolayer --set 'initial_state=1 nan'",
     "the parameters: key 'initial_state': 'nan' is not an amount: a decimal number >= 0"},
    {"tableForValue", "adhesion = 3\n", "crypt --params p.toml",
     "p.toml:1:1: key 'adhesion' is a table of values, not one; its keys: stem.*, niche_delta.*, delta_a.*, "
     "delta_b.*, differentiated.*, progenitor.*, delta_progenitor.*, substrate.* (as in 'adhesion.stem.stem')"},
    {"fractionAboveOne", "elastic.poisson_ratio = 1.5\n", "crypt --params p.toml",
     "p.toml:1:25: key 'elastic.poisson_ratio': must be 0 to 0.5, not 1.5"},
    {"thresholdBeyondFloat", "TPwnt = 1e39\n", "crypt --params p.toml",
     "p.toml:1:9: key 'TPwnt': too large for a single-precision number"},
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
    {"setOutOfRange", nullptr, "crypt --set cycle_time.stem=-2",
     "option '--set': key 'cycle_time.stem': must be >= 0, not -2.0"},
    {"setThresholdNotANumber", nullptr, "crypt --set TPnotch=nan",
     "option '--set': key 'TPnotch': 'nan' is not a number"},
    {"setWithoutValue", nullptr, "crypt --set TPwnt", "option '--set': 'TPwnt' is not KEY=VALUE"},
    {"setTable", nullptr, "crypt --set cycle_time=5",
     "option '--set': key 'cycle_time' is a table of values, not one; its keys: stem, niche_delta, delta_a, delta_b, "
     "differentiated, progenitor, delta_progenitor, substrate (as in 'cycle_time.stem')"},
    {"setUnknown", nullptr, "cylinder --set wall_cout=3",
     "option '--set': unknown key 'wall_cout' (did you mean 'wall_count'?)"},
};

INSTANTIATE_TEST_SUITE_P(Programs, RefusedParameters, testing::ValuesIn(badParameters),
                         [](const testing::TestParamInfo<BadParameters>& info) {
                             return std::string(info.param.name);
                         });

// The signal thresholds take any finite value, through the options, --set
// and a file alike; beyond the levels the signals reach they switch a rule
// off. Not-a-number and infinity stay refused.
TEST(ThresholdParameters, TakeAnyFiniteValue)
{
    struct Case {
        const char* arguments;
        const char* file;                    // p.toml, when not null
        std::vector<std::string> recorded;   // lines of params.toml
    } cases[] = {
        {"--tpwnt 1.5 --tdwnt -0.5 --tpnotch -3", nullptr, {"TPwnt = 1.5", "TPnotch = -3.0", "TDwnt = -0.5"}},
        {"--set TPwnt=-2 --set TDwnt=7", nullptr, {"TPwnt = -2.0", "TDwnt = 7.0"}},
        {"--params p.toml", "TPnotch = 1e30\nTDwnt = 1.25\n", {"TPnotch = 1e+30", "TDwnt = 1.25"}},
    };
    const std::string crypt = binary("tissue-run") + " crypt --hours 1 --quiet --out run ";
    for (const Case& c : cases) {
        ScratchDir scratch;
        if (c.file)
            writeFile(scratch.file("p.toml"), c.file);
        ProgramResult r = runProgram(crypt + c.arguments, scratch.path);
        ASSERT_EQ(r.exitCode, 0) << c.arguments << "\n" << r.err;
        std::vector<std::string> lines = splitLines(readFile(scratch.file("run/params.toml")));
        for (const std::string& line : c.recorded)
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.rfind(line + " ", 0) == 0; }))
                << c.arguments << ": " << line;
    }
    for (const char* refused : {"--tpwnt nan", "--tdwnt inf", "--tpnotch -1e39", "--set TPwnt=inf"}) {
        ScratchDir scratch;
        ProgramResult r = runProgram(crypt + refused, scratch.path);
        EXPECT_EQ(r.exitCode, 2) << refused;
        EXPECT_TRUE(folderEntries(scratch.path).empty()) << refused;
    }
}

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
        ProgramResult again = runProgram(
            binary("tissue-run") + " " + scenario + " --print-params --params printed.toml", scratch.path);
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(again.out, printed.out) << scenario;
        EXPECT_EQ(folderEntries(scratch.path), std::vector<std::string>{"printed.toml"}) << scenario;
    }
}

}   // namespace

namespace {

// The checkpoint as version 1 of the format wrote it: the crypt's sections
// one after the other without their names, and without the last one, the
// parameter file.
std::string asVersionOne(const std::string& bytes)
{
    auto uintAt = [&](size_t at, int n) {
        uint64_t v = 0;
        for (int k = 0; k < n; k++)
            v |= (uint64_t)(unsigned char)bytes[at + k] << (8 * k);
        return v;
    };
    size_t at = 24;
    at += 4 + uintAt(at, 4);   // the scenario
    uint32_t count = (uint32_t)uintAt(at, 4);
    at += 4;
    std::string payload;
    for (uint32_t k = 0; k < count; k++) {
        at += 4 + uintAt(at, 4);   // the name
        size_t size = (size_t)uintAt(at, 8);
        at += 8;
        if (k + 1 < count)
            payload += bytes.substr(at, size);
        at += size;
    }
    std::string header = bytes.substr(0, 24);
    auto put = [&](size_t where, uint64_t v, int n) {
        for (int k = 0; k < n; k++)
            header[where + k] = (char)(v >> (8 * k));
    };
    put(8, 1, 4);
    put(12, payload.size(), 8);
    put(20, crc32(payload.data(), payload.size()), 4);
    return header + payload;
}

}   // namespace

// A checkpoint holds the run's parameters: a resume takes them from it,
// refuses others with the key that differs, and reads the older format,
// which held only some of them, to the same results.
TEST(ResumedParameters, ComeFromTheCheckpointAndMustNotDiffer)
{
    ScratchDir scratch;
    const std::string run = binary("tissue-run") + " crypt --quiet ";
    ProgramResult made = runProgram(
        run + "--hours 3 --checkpoint-every 1 --set cycle_time.stem=6 --set pressure_threshold=900 --out a",
        scratch.path);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::filesystem::create_directories(scratch.file("v1"));
    writeFile(scratch.file("v1/checkpoint.bin"), asVersionOne(readFile(scratch.file("a/checkpoint.bin"))));

    // The record of the run goes with its checkpoint; --hours moves the end.
    ProgramResult same = runProgram(run + "--resume a/checkpoint.bin --params a/params.toml --hours 4 --out b",
                                    scratch.path);
    ASSERT_EQ(same.exitCode, 0) << same.err;
    EXPECT_NE(readFile(scratch.file("b/params.toml")).find("\n[cycle_time]\nstem = 6.0 "), std::string::npos);
    EXPECT_NE(readFile(scratch.file("b/params.toml")).find("\nend_time = 4.0 "), std::string::npos);

    const struct {
        const char* options;
        const char* message;
    } refused[] = {
        {"--params a/params.toml --set cycle_time.stem=7",
         "with these parameters: key 'cycle_time.stem' is 6.0 in the checkpoint, not 7.0\n"},
        // --set alone is checked against the checkpoint just the same.
        {"--set pressure_threshold=900 --set cycle_time.stem=7",
         "with these parameters: key 'cycle_time.stem' is 6.0 in the checkpoint, not 7.0\n"},
        {"--params a/params.toml --set end_time=5",
         "with these parameters: key 'end_time' is 3.0 in the checkpoint, not 5.0 (--hours moves the end of a "
         "resumed run)\n"},
        {"--params a/params.toml --set grid.box_length=15",
         "with these parameters: key 'grid.box_length' is 14.0 in the checkpoint, not "
         "15.0\n"},
    };
    for (const auto& r : refused) {
        ProgramResult result = runProgram(run + "--resume a/checkpoint.bin --out c " + r.options, scratch.path);
        EXPECT_EQ(result.exitCode, 2) << r.options;
        EXPECT_EQ(result.err, std::string("tissue-run: cannot resume from 'a/checkpoint.bin' ") + r.message);
        EXPECT_FALSE(fileExists(scratch.file("c"))) << r.options;
    }

    // The older format's run: the parameters it held (the ones set here
    // among them), the defaults for the rest, and the same continuation.
    ProgramResult old = runProgram(run + "--resume v1/checkpoint.bin --hours 4", scratch.path);
    ASSERT_EQ(old.exitCode, 0) << old.err;
    EXPECT_EQ(old.out, same.out);
    for (const char* name : {"profiles.dat", "params.toml"})
        EXPECT_EQ(readFile(scratch.file(std::string("v1/") + name)), readFile(scratch.file(std::string("b/") + name)))
            << name;
}
