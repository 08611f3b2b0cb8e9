// tissue-run crypt for real: full 300-hour runs, their result files, the
// comparison mode, the command line and the failure paths; and the windowed
// application writing the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// The results that tests compare byte for byte. A run also writes params.toml and run.json, which
// are checked by name only.
const char* resultFiles[] = {"snapshot_t0.dat", "snapshot_t1.dat",  "snapshot_t2.dat", "snapshot_t3.dat",
                             "profiles.dat",    "profiles_avg.dat", "cells.dat"};

// The arguments reach the shell as they stand, so a caller must quote any path that may hold a
// blank.
std::string tissueRun(const std::string& arguments) { return binary("tissue-run") + " crypt " + arguments; }

std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

// Reading stops at the first token that is not a number and drops the rest of the line without a
// word, so callers check how many values came back. An empty line gives an empty vector.
std::vector<double> numbers(const std::string& line)
{
    std::vector<double> out;
    std::istringstream in(line);
    for (double v; in >> v;)
        out.push_back(v);
    return out;
}

// Eight fractions that are all 0 (an empty row) or add up to 1.
void expectFractions(const std::vector<double>& values, size_t first, const std::string& where)
{
    // `first` counts the columns before the fractions: 1 (the row) makes 9 numbers, 2 (time and
    // row) makes 10. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(values.size(), first + 8) << where;
    double sum = 0;
    for (size_t k = first; k < values.size(); k++) {
        EXPECT_GE(values[k], 0.0) << where;
        sum += values[k];
    }
    // Exact comparison is enough here, since eight zeros add up to exactly 0. The tolerance below
    // is for fractions rounded when printed.
    if (sum != 0) {
        EXPECT_NEAR(sum, 1.0, 1e-5) << where;
    }
}

// A snapshot lists all 29 rows, 0 to 28, with the empty ones written as zeros, so line j must
// carry row j.
void expectSnapshot(const std::string& path)
{
    std::string text = readFile(path);
    std::vector<std::string> lines = splitLines(text);
    ASSERT_EQ(lines.size(), 29u) << path;
    bool anyCells = false;
    for (size_t j = 0; j < lines.size(); j++) {
        std::vector<double> values = numbers(lines[j]);
        // Must come before values[0] and back() are used: an empty line has neither.
        ASSERT_FALSE(values.empty()) << path;
        EXPECT_EQ(values[0], (double)j) << path;
        EXPECT_EQ(lines[j].back(), ' ') << path << ": every number is followed by a blank";
        expectFractions(values, 1, path + " row " + std::to_string(j));
        for (size_t k = 1; k < values.size(); k++)
            anyCells = anyCells || values[k] != 0;
    }
    // Rows of zeros pass expectFractions, so without this check a snapshot with no cells at all
    // would pass too.
    EXPECT_TRUE(anyCells) << path;
}

// Walks through the text block by block. A block ends with the newline of its last row and two
// empty lines, hence the search for three newlines in a row.
void expectProfileBlocks(const std::string& text)
{
    const double marks[] = {216, 240, 264, 288};
    size_t start = 0;
    for (int block = 0; block < 4; block++) {
        size_t end = text.find("\n\n\n", start);
        ASSERT_NE(end, std::string::npos) << "block " << block;
        int previousRow = -1;
        // The + 1 keeps the last row's own newline in the block; start = end + 3 then skips that
        // newline and both empty ones.
        for (const std::string& line : splitLines(text.substr(start, end + 1 - start))) {
            std::vector<double> values = numbers(line);
            ASSERT_EQ(values.size(), 10u) << line;
            EXPECT_EQ(values[0], marks[block]) << line;
            // Rows must rise strictly, so none appears twice, but gaps are allowed. Starting from
            // -1 lets row 0 come first.
            EXPECT_GT(values[1], previousRow) << line;
            previousRow = (int)values[1];
            expectFractions(values, 2, line);
        }
        EXPECT_GE(previousRow, 0) << "block " << block << " has rows";
        start = end + 3;
    }
    // Holds only if the fourth separator is also the end of the file.
    EXPECT_EQ(start, text.size()) << "exactly four blocks";
    // numbers() would read a plain 216 just as well, so the printed form is checked on the text
    // itself.
    EXPECT_EQ(text.compare(0, 13, "2.160000e+02 "), 0);
}

void expectCellGroups(const std::string& text)
{
    std::vector<std::string> lines = splitLines(text);
    // The group is the number of empty lines seen so far, and the fourth column must agree with
    // it. A type without cells still needs its empty line, or later groups would be numbered too
    // low.
    int group = 0;
    std::vector<int> sizes(8, 0);
    for (const std::string& line : lines) {
        if (line.empty()) {
            group++;
            continue;
        }
        // Guards sizes[group] below, which has room for groups 0 to 7 only.
        ASSERT_LT(group, 8);
        std::vector<double> values = numbers(line);
        ASSERT_EQ(values.size(), 4u) << line;
        EXPECT_EQ(values[3], group) << line;
        sizes[group]++;
    }
    // Eight empty lines, so the last group is closed as well.
    EXPECT_EQ(group, 8);
    EXPECT_EQ(sizes[7], 1318 + 6269);   // the substrate never leaves
    EXPECT_GT(sizes[0] + sizes[5], 0);
}

// `folder` is quoted when the command is built, but `options` is not, so that the shell splits it
// into separate arguments. `result` is filled in by runConcurrently.
struct WritingRun {
    std::string folder;
    std::string options;
    ProgramResult result;
};

// Runs the writing runs side by side to save time; each is its own process.
void runConcurrently(std::vector<WritingRun>& runs)
{
    // Each thread writes only the result of its own element, and the vector does not change size
    // meanwhile, so no lock is needed. The results may be read only after the joins.
    std::vector<std::thread> threads;
    for (WritingRun& run : runs)
        threads.emplace_back(
            [&run] { run.result = runProgram(tissueRun("--out " + shellQuoted(run.folder) + " " + run.options)); });
    for (std::thread& thread : threads)
        thread.join();
}

}   // namespace

TEST(CryptProgram, FullRunWritesFourDayMarksRepeatsItselfAndCompares)
{
    ScratchDir scratch;
    // The second run is the suite's shared default run.
    const DefaultRun second = defaultCryptRun();
    // Between them the runs use both spellings, "--name value" and "--name=value". Only the first
    // asks for step lines, which the checks of standard error below depend on.
    std::vector<WritingRun> runs = {
        {scratch.file("first"), "--progress=steps", {}},
        {scratch.file("explicit defaults"), "--tpwnt 0.8 --tpnotch=1 --tdwnt 0.2", {}},
        {scratch.file("higher tdwnt"), "--tdwnt=0.3", {}},
    };
    runConcurrently(runs);
    for (const WritingRun& run : runs)
        ASSERT_EQ(run.result.exitCode, 0) << run.options << "\n" << run.result.err.substr(0, 2000);
    const WritingRun& first = runs[0];

    // Standard output: the seed position, then the fit value.
    std::vector<std::string> out = splitLines(first.result.out);
    ASSERT_EQ(out.size(), 2u) << first.result.out;
    EXPECT_EQ(out[0].compare(0, 5, "x=2.0"), 0) << out[0];
    EXPECT_EQ(out[1], "0.000000e+00");

    // Standard error (--progress=steps): the start line, then one progress line per step, no
    // step longer than 0.1 h, the last one ending at 300 h.
    const std::string& err = first.result.err;
    EXPECT_EQ(err.compare(0, 10, "SIMULATE ("), 0) << err.substr(0, 100);
    size_t steps = 0, at = 0;
    double lastDt = 0;
    std::string lastLine;
    while ((at = err.find("\r time = ", at)) != std::string::npos) {
        size_t end = err.find(" \b", at);
        ASSERT_NE(end, std::string::npos);
        lastLine = err.substr(at, end + 2 - at);
        // The 6 skips "dt =  " with its two blanks; atof then stops at the first character after
        // the number.
        lastDt = std::atof(lastLine.c_str() + lastLine.find("dt =  ") + 6);
        ASSERT_LE(lastDt, 0.1) << lastLine;
        ASSERT_GT(lastDt, 0.0) << lastLine;
        steps++;
        at = end;
    }
    // 300 h in steps of at most 0.1 h takes at least 300 / 0.1 = 3000 steps.
    EXPECT_GE(steps, 3000u);
    EXPECT_EQ(lastLine.compare(0, 30, "\r time = 300.00 hours, clock ("), 0) << lastLine;

    for (int i = 0; i < 4; i++)
        expectSnapshot(first.folder + "/snapshot_t" + std::to_string(i) + ".dat");
    expectProfileBlocks(readFile(first.folder + "/profiles.dat"));
    expectCellGroups(readFile(first.folder + "/cells.dat"));
    for (const std::string& line : splitLines(readFile(first.folder + "/profiles_avg.dat")))
        expectFractions(numbers(line), 1, "profiles_avg.dat: " + line);
    // The whole listing is compared, so a leftover temporary file fails the test as much as a
    // missing result.
    EXPECT_EQ(folderEntries(first.folder),
              (std::vector<std::string>{"cells.dat", "params.toml", "profiles.dat", "profiles_avg.dat", "run.json",
                                        "snapshot_t0.dat", "snapshot_t1.dat", "snapshot_t2.dat", "snapshot_t3.dat"}));

    // The same run repeats itself byte for byte, also with the default
    // thresholds given explicitly; a different threshold changes the run.
    for (const char* name : resultFiles) {
        std::string mine = readFile(first.folder + "/" + name);
        EXPECT_EQ(mine, readFile(second.folder + "/" + name)) << name;
        EXPECT_EQ(mine, readFile(runs[1].folder + "/" + name)) << name;
    }
    EXPECT_EQ(second.out, first.result.out);
    // Shows that the option reaches the model: a threshold that was parsed and then ignored would
    // give equal files.
    EXPECT_NE(readFile(runs[2].folder + "/cells.dat"), readFile(first.folder + "/cells.dat"));

    // Comparison against the run's own snapshots: a finite fit value, the
    // snapshots untouched, and the same simulation otherwise.
    ProgramResult compare = runProgram(tissueRun("--compare --quiet --out " + shellQuoted(first.folder)));
    ASSERT_EQ(compare.exitCode, 0) << compare.err;
    EXPECT_EQ(compare.err, "");
    std::vector<std::string> fit = splitLines(compare.out);
    ASSERT_EQ(fit.size(), 1u) << compare.out;
    double value = std::atof(fit[0].c_str());
    EXPECT_TRUE(std::isfinite(value)) << fit[0];
    EXPECT_GE(value, 0.0);
    for (const char* name : resultFiles)
        EXPECT_EQ(readFile(first.folder + "/" + name), readFile(second.folder + "/" + name)) << name;
}

TEST(CryptProgram, WindowedApplicationWritesTheSameFiles)
{
    ScratchDir windowed;
    const DefaultRun headless = defaultCryptRun();
    // The window stays open after the run: stop it (the process this test
    // started, by its id) once it reports the end of the simulation.
    std::string script = "LIBGL_ALWAYS_SOFTWARE=1 timeout 900 " + onVirtualDisplay() + "sh -c '" +
                         binary("tissue-gui") +
                         " >gui.out 2>gui.err & pid=$!; "
                         "while ! grep -q \"STOPPED SIM\" gui.err; do sleep 1; kill -0 $pid || break; done; "
                         "kill $pid; wait $pid; exit 0'";
    ProgramResult gui = runProgram(script, windowed.path);
    ASSERT_EQ(gui.exitCode, 0) << gui.err;
    std::string guiErr = readFile(windowed.file("gui.err"));
    // The script succeeds even if the program died early, so this is what proves that the
    // simulation finished before its files are compared.
    ASSERT_NE(guiErr.find("STOPPED SIM\n"), std::string::npos) << guiErr.substr(0, 2000);
    EXPECT_NE(guiErr.find("time = 300.00 hours"), std::string::npos);
    for (const char* name : resultFiles)
        EXPECT_EQ(readFile(windowed.file(name)), readFile(headless.folder + "/" + name)) << name;
    EXPECT_EQ(splitLines(readFile(windowed.file("gui.out"))).back(), "0.000000e+00");
}

TEST(CryptProgram, BadCommandLinesWriteNothing)
{
    struct Case {
        std::string arguments;
        std::string message;
    };
    // Messages are compared as beginnings, so some stop before the part that varies. 1e999 is too
    // large for a double and counts as no number, while 1e39 is a valid double and fails the range
    // check instead.
    const Case cases[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"-q", "unknown option '-q'"},
        {"--tpwnt", "option '--tpwnt' needs a value"},
        {"--tpwnt abc", "option '--tpwnt' needs a number, not 'abc'"},
        {"--tdwnt=0.2x", "option '--tdwnt' needs a number, not '0.2x'"},
        {"--tpnotch 1e999", "option '--tpnotch' needs a number"},
        {"--tpwnt 1e39", "option '--tpwnt' must lie between"},
        {"--quiet=yes", "option '--quiet' takes no value"},
        {"--compare extra", "unexpected argument 'extra'"},
        {"--hours 0", "option '--hours' must lie between"},
        {"--hours 301", "option '--hours' must lie between"},
        // A fit needs the day marks: the first is at 216 h.
        {"--compare --hours 215.5",
         "the comparison mode needs a run that reaches the first day mark (--hours 216 "
         "or more)"},
        {"--compare --hours 2", "the comparison mode needs a run that reaches the first day mark"},
    };
    for (const Case& c : cases) {
        ScratchDir folder;
        // "--out results" comes before the bad argument, so a program that created its folder
        // while still reading options would be caught by the empty listing below.
        ProgramResult r = runProgram(tissueRun("--out results " + c.arguments), folder.path);
        // A mistake on the command line gives 2; a run that fails later gives 1, as in the tests
        // further down.
        EXPECT_EQ(r.exitCode, 2) << c.arguments;
        EXPECT_EQ(r.out, "") << c.arguments;
        // 12 is the length of "tissue-run: ".
        EXPECT_EQ(r.err.compare(0, 12 + c.message.size(), "tissue-run: " + c.message), 0) << r.err;
        EXPECT_EQ(r.err.substr(r.err.find('\n')), "\nsee 'tissue-run crypt --help'\n") << r.err;
        EXPECT_TRUE(folderEntries(folder.path).empty()) << c.arguments;
    }
}

TEST(CryptProgram, HoursEndsTheRunEarlyAtExactlyThatTime)
{
    ScratchDir folder;
    ProgramResult r = runProgram(tissueRun("--out run --hours 2.5 --progress steps"), folder.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    size_t last = r.err.rfind("\r time = ");
    ASSERT_NE(last, std::string::npos);
    const std::string lastLine = "\r time = 2.50 hours,";
    EXPECT_EQ(r.err.compare(last, lastLine.size(), lastLine), 0) << r.err.substr(last);
    // The first line, the seed position, is skipped. Without --compare the fit is printed as zero.
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "0.000000e+00\n");
    // No day mark before 200 h: only the emptied profile file and the run's record.
    EXPECT_EQ(folderEntries(folder.file("run")), (std::vector<std::string>{"params.toml", "profiles.dat", "run.json"}));
    EXPECT_EQ(readFile(folder.file("run/profiles.dat")), "");
}

TEST(CryptProgram, HelpAndVersion)
{
    ProgramResult help = runProgram(tissueRun("--help"));
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.compare(0, 22, "usage: tissue-run cryp"), 0) << help.out;
    for (const char* option : {"--out", "--tpwnt", "--tpnotch", "--tdwnt", "--compare", "--quiet", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    ProgramResult version = runProgram(tissueRun("--version"));
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("tissue-run ") + TISSUE_VERSION + "\n");
}

namespace {

// A well-formed snapshot with no cells: 29 rows of an index and eight zeros, each number followed
// by a blank.
std::string zeroSnapshot()
{
    std::string out;
    for (int row = 0; row < 29; row++)
        out += std::to_string(row) + " 0 0 0 0 0 0 0 0 \n";
    return out;
}

}   // namespace

TEST(CryptProgram, DamagedReferenceTouchesNoResultFile)
{
    // `file` is the number of the snapshot to damage, or -1 to leave the folder empty. `content`
    // replaces that snapshot unless `missing` is set.
    struct Case {
        const char* name;
        int file;
        bool missing;
        std::string content;
        std::string message;
    };
    std::string badRow = zeroSnapshot();
    badRow.replace(badRow.find("\n4 ") + 1, 1, "40");
    const Case cases[] = {
        {"no reference at all", -1, false, "", "\"snapshot_t0.dat\""},
        {"one snapshot missing", 3, true, "", "\"snapshot_t3.dat\": No such file or directory"},
        {"row outside the grid", 2, false, badRow, "\"snapshot_t2.dat\", line 5: row index outside 0..28"},
        {"too few numbers", 1, false, "0 0 0 0\n", "\"snapshot_t1.dat\", line 1: expected a row index"},
    };
    for (const Case& c : cases) {
        ScratchDir folder;
        if (c.file >= 0) {
            for (int i = 0; i < 4; i++)
                writeFile(folder.file("snapshot_t" + std::to_string(i) + ".dat"), zeroSnapshot());
            std::string damaged = folder.file("snapshot_t" + std::to_string(c.file) + ".dat");
            if (c.missing)
                std::filesystem::remove(damaged);
            else
                writeFile(damaged, c.content);
            // Recognisable leftovers of an earlier run: if the program emptied or rewrote one
            // before checking its reference, the contents would differ afterwards.
            for (const char* name : {"profiles.dat", "cells.dat", "profiles_avg.dat"})
                writeFile(folder.file(name), std::string("from an earlier run: ") + name);
        }
        // Taken after the set-up and before the run; contents[k] belongs to before[k]. For the
        // empty folder both stay empty, so the run may create nothing there.
        std::vector<std::string> before = folderEntries(folder.path);
        std::vector<std::string> contents;
        for (const std::string& name : before)
            contents.push_back(readFile(folder.file(name)));

        ProgramResult r = runProgram(tissueRun("--compare --out " + shellQuoted(folder.path)));
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(folderEntries(folder.path), before) << c.name;
        for (size_t k = 0; k < before.size(); k++)
            EXPECT_EQ(readFile(folder.file(before[k])), contents[k]) << c.name << ": " << before[k];
    }
}

TEST(CryptProgram, UnwritableOutputFails)
{
    ScratchDir folder;
    // A folder cannot be created below a plain file, whatever the user's rights, so this fails for
    // root too, where a write-protected folder might not.
    writeFile(folder.file("plain file"), "not a folder");
    ProgramResult underFile = runProgram(tissueRun("--quiet --out " + shellQuoted(folder.file("plain file/results"))));
    EXPECT_EQ(underFile.exitCode, 1);
    EXPECT_NE(underFile.err.find("cannot create output folder"), std::string::npos) << underFile.err;
    EXPECT_NE(underFile.err.find("plain file/results"), std::string::npos) << underFile.err;

    // A result file that cannot be created stops the run at once.
    std::filesystem::create_directories(folder.file("taken/profiles.dat"));
    ProgramResult taken = runProgram(tissueRun("--quiet --out " + shellQuoted(folder.file("taken"))));
    EXPECT_NE(taken.exitCode, 0);
    EXPECT_NE(taken.err.find("\"profiles.dat\""), std::string::npos) << taken.err;
    EXPECT_EQ(taken.out, "");
    // The folder made above is all that remains: neither params.toml nor run.json was left behind
    // by the failed run.
    EXPECT_EQ(folderEntries(folder.file("taken")), std::vector<std::string>{"profiles.dat"});
}
