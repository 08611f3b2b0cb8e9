// tissue-run under bad input and faults, as a user meets them: malformed
// command lines, an output folder it may not write, a full device, a crypt
// run killed at random moments (many of them while it writes its day-mark
// files) and a comparison run without its reference. After each, the test
// looks at what is left in the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

const char* cryptResultFiles[] = {"snapshot_t0.dat", "snapshot_t1.dat",  "snapshot_t2.dat", "snapshot_t3.dat",
                                  "profiles.dat",    "profiles_avg.dat", "cells.dat"};

std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

// The numbers of a line, and whether the whole line is numbers.
bool readNumbers(const std::string& line, std::vector<double>& numbers)
{
    numbers.clear();
    std::istringstream in(line);
    double value;
    while (in >> value)
        numbers.push_back(value);
    return in.eof();
}

// The first line of standard error, where a one-line message stands.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// ---------------------------------------------------------------------------
// Whole-file checks of the crypt's result files. Each returns what is wrong,
// or "" for a file that is complete.

std::string checkFractions(const std::vector<double>& values, size_t first)
{
    if (values.size() != first + 8)
        return "expected " + std::to_string(first + 8) + " numbers";
    double sum = 0;
    for (size_t k = first; k < values.size(); k++)
        sum += values[k];
    if (sum != 0 && std::abs(sum - 1.0) > 1e-5)
        return "fractions add up to " + std::to_string(sum);
    return "";
}

std::string checkSnapshot(const std::string& text)
{
    if (text.empty() || text.back() != '\n')
        return "does not end with a whole line";
    std::vector<std::string> lines = splitLines(text);
    if (lines.size() != 29)
        return std::to_string(lines.size()) + " rows, not 29";
    std::vector<double> values;
    for (size_t row = 0; row < lines.size(); row++) {
        if (!readNumbers(lines[row], values) || values.empty() || values[0] != (double)row)
            return "row " + std::to_string(row) + " is not numbers starting with its index";
        std::string wrong = checkFractions(values, 1);
        if (!wrong.empty())
            return "row " + std::to_string(row) + ": " + wrong;
    }
    return "";
}

std::string checkAveragedProfile(const std::string& text)
{
    if (text.empty() || text.back() != '\n')
        return "does not end with a whole line";
    std::vector<double> values;
    int previous = -1;
    for (const std::string& line : splitLines(text)) {
        if (!readNumbers(line, values) || values.empty() || values[0] <= previous)
            return "a row is not numbers after a rising index: " + line;
        previous = (int)values[0];
        std::string wrong = checkFractions(values, 1);
        if (!wrong.empty())
            return wrong + ": " + line;
    }
    return "";
}

// Eight groups of "x y z type" lines, one per type, each closed by an empty
// line; the substrate (type 7) is always there whole.
std::string checkCellList(const std::string& text)
{
    if (text.empty() || text.back() != '\n')
        return "does not end with a whole line";
    int group = 0, substrate = 0;
    std::vector<double> values;
    for (const std::string& line : splitLines(text)) {
        if (line.empty()) {
            group++;
            continue;
        }
        if (group >= 8 || !readNumbers(line, values) || values.size() != 4 || values[3] != group)
            return "line in group " + std::to_string(group) + " is not 'x y z type': " + line;
        substrate += group == 7;
    }
    if (group != 8)
        return std::to_string(group) + " groups, not 8";
    if (substrate != 1318 + 6269)
        return std::to_string(substrate) + " substrate cells";
    return "";
}

// "profiles.dat" of a run is emptied at its start and grows by one block per
// day mark, so it must be the first `blocks` whole blocks of a complete run's.
std::string checkProfilePrefix(const std::string& text, const std::string& complete, int& blocks)
{
    blocks = 0;
    size_t end = 0;
    while (end < text.size()) {
        size_t next = complete.find("\n\n\n", end);
        if (next == std::string::npos)
            return "longer than a complete run's";
        end = next + 3;
        blocks++;
    }
    if (end != text.size() || complete.compare(0, text.size(), text) != 0)
        return "not whole blocks of a complete run's profile file";
    return "";
}

// ---------------------------------------------------------------------------
// A run that can be killed: its standard error comes through a pipe, so the
// killer sees the progress line.

struct RunningProgram {
    pid_t pid = -1;
    int errors = -1;   // read end of standard error
};

RunningProgram startProgram(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    std::vector<char*> argv;
    std::vector<std::string> words = arguments;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    return {pid, pipeEnds[0]};
}

// Reads standard error until the progress line has passed `hours` (or the
// program has ended); true when it has passed.
bool waitForProgress(const RunningProgram& program, double hours)
{
    std::string tail;
    char buffer[4096];
    while (true) {
        ssize_t got = read(program.errors, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        tail.append(buffer, (size_t)got);
        // The latest "time = X hours" wins; keep only what a split line needs.
        size_t at = tail.rfind("time = ");
        while (at != std::string::npos) {
            size_t end = tail.find(" hours", at);
            if (end != std::string::npos) {
                if (std::atof(tail.c_str() + at + 7) >= hours)
                    return true;
                break;
            }
            at = at == 0 ? std::string::npos : tail.rfind("time = ", at - 1);
        }
        if (tail.size() > 512)
            tail.erase(0, tail.size() - 256);
    }
}

// Drains standard error (the program must not block on it) and waits.
int finishProgram(const RunningProgram& program)
{
    char buffer[4096];
    while (read(program.errors, buffer, sizeof buffer) > 0) {
    }
    close(program.errors);
    int status = 0;
    waitpid(program.pid, &status, 0);
    return status;
}

std::string tissueRun() { return binary("tissue-run"); }

// As root, permissions do not stop a write; the run then goes as the
// unprivileged user "nobody" (setpriv, util-linux). Empty when that is not
// possible here.
std::string unprivilegedPrefix()
{
    if (geteuid() != 0)
        return " ";
    if (runProgram("command -v setpriv").exitCode != 0)
        return "";
    return "setpriv --reuid=65534 --regid=65534 --clear-groups ";
}

}   // namespace

// ---------------------------------------------------------------------------
// Malformed command lines: one line naming the fault, then a line pointing
// to the usage, exit status 2, and nothing written (not even the --out
// folder).

struct BadLine {
    const char* command;   // with the --out folder before the bad part
    const char* arguments;
    const char* message;   // the start of the first line after "tissue-run: "
    const char* next;      // the line that follows it: the usage's first words, or where to find it
};

void PrintTo(const BadLine& c, std::ostream* out) { *out << c.command << " " << c.arguments; }

class BadCommandLines : public testing::TestWithParam<BadLine> {};

TEST_P(BadCommandLines, OneLineExitTwoNothingWritten)
{
    const BadLine& c = GetParam();
    ScratchDir folder;
    std::string command = tissueRun() + " " + c.command;
    if (std::string(c.command) != "")
        command += " --out results";
    ProgramResult r = runProgram(command + " " + c.arguments, folder.path);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(firstLine(r.err).rfind(std::string("tissue-run: ") + c.message, 0), 0u) << r.err;
    // One line and a pointer to the usage; the usage itself only when no
    // command is given.
    std::vector<std::string> lines = splitLines(r.err);
    ASSERT_GE(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[1].rfind(c.next, 0), 0u) << r.err;
    if (std::string(c.next).rfind("see ", 0) == 0) {
        EXPECT_EQ(lines.size(), 2u) << r.err;
    }
    EXPECT_TRUE(folderEntries(folder.path).empty()) << "something was written for: " << c.arguments;
}

static const BadLine badLines[] = {
    {"", "", "no command given", "usage: tissue-run COMMAND"},
    {"", "simulate", "unknown command 'simulate'", "see 'tissue-run --help'"},
    {"", "--crypt", "unknown command '--crypt'", "see 'tissue-run --help'"},
    {"crypt", "--out", "option '--out' needs a value", "see 'tissue-run crypt --help'"},
    {"crypt", "--tpwnt ''", "option '--tpwnt' needs a number, not ''", "see 'tissue-run crypt --help'"},
    {"crypt", "--tpwnt nan", "option '--tpwnt' needs a number, not 'nan'", "see 'tissue-run crypt --help'"},
    {"crypt", "--tpnotch inf", "option '--tpnotch' needs a number, not 'inf'", "see 'tissue-run crypt --help'"},
    {"crypt", "--tdwnt ' 0.2'", "option '--tdwnt' needs a number, not ' 0.2'", "see 'tissue-run crypt --help'"},
    {"crypt", "--tdwnt -1e39", "option '--tdwnt' must lie between", "see 'tissue-run crypt --help'"},
    {"crypt", "--tpwnt 0.7 --tpwnt 0,7", "option '--tpwnt' needs a number, not '0,7'", "see 'tissue-run crypt --help'"},
    {"crypt", "--hours=", "option '--hours' needs a number, not ''", "see 'tissue-run crypt --help'"},
    {"crypt", "--hours -24", "option '--hours' must lie between", "see 'tissue-run crypt --help'"},
    {"crypt", "--hours 300.5", "option '--hours' must lie between", "see 'tissue-run crypt --help'"},
    {"crypt", "--compare=yes", "option '--compare' takes no value", "see 'tissue-run crypt --help'"},
    {"crypt", "--Quiet", "unknown option '--Quiet'", "see 'tissue-run crypt --help'"},
    {"crypt", "-q", "unknown option '-q'", "see 'tissue-run crypt --help'"},
    {"crypt", "-", "unexpected argument '-'", "see 'tissue-run crypt --help'"},
    {"crypt", "-- --quiet", "unexpected argument '--quiet'", "see 'tissue-run crypt --help'"},
    {"monolayer", "--hours", "option '--hours' needs a value", "see 'tissue-run monolayer --help'"},
    {"monolayer", "--hours -1", "option '--hours' must lie between", "see 'tissue-run monolayer --help'"},
    {"monolayer", "--hours 1500.01", "option '--hours' must lie between", "see 'tissue-run monolayer --help'"},
    {"monolayer", "--window=yes", "option '--window' takes no value", "see 'tissue-run monolayer --help'"},
    {"monolayer", "--tpwnt 0.5", "unknown option '--tpwnt'", "see 'tissue-run monolayer --help'"},
    {"monolayer", "later", "unexpected argument 'later'", "see 'tissue-run monolayer --help'"},
    {"cylinder", "--hours abc", "option '--hours' needs a number, not 'abc'", "see 'tissue-run cylinder --help'"},
    {"cylinder", "--hours 1e999", "option '--hours' needs a number", "see 'tissue-run cylinder --help'"},
    {"cylinder", "--hours 2000", "option '--hours' must lie between", "see 'tissue-run cylinder --help'"},
    {"cylinder", "--compare", "unknown option '--compare'", "see 'tissue-run cylinder --help'"},
    {"cylinder", "--help=1", "option '--help' takes no value", "see 'tissue-run cylinder --help'"},
    {"cylinder", "extra", "unexpected argument 'extra'", "see 'tissue-run cylinder --help'"},
    {"monolayer", "--checkpoint-every 0", "option '--checkpoint-every' must lie between",
     "see 'tissue-run monolayer --help'"},
    {"cylinder", "--checkpoint-every", "option '--checkpoint-every' needs a value", "see 'tissue-run cylinder --help'"},
    {"monolayer", "--resume x.bin --seed 2", "option '--seed' cannot be combined with '--resume'",
     "see 'tissue-run monolayer --help'"},
    {"cylinder", "--resume x.bin --replicates 2", "option '--replicates' cannot be combined with '--resume'",
     "see 'tissue-run cylinder --help'"},
    {"crypt", "--tpwnt 0x1p-1", "option '--tpwnt' needs a number, not '0x1p-1'", "see 'tissue-run crypt --help'"},
    {"crypt", "--hours 0X1P3", "option '--hours' needs a number, not '0X1P3'", "see 'tissue-run crypt --help'"},
    {"crypt", "--checkpoint-every -0x1p1", "option '--checkpoint-every' needs a number, not '-0x1p1'",
     "see 'tissue-run crypt --help'"},
    {"monolayer", "--hours 0x10", "option '--hours' needs a number, not '0x10'", "see 'tissue-run monolayer --help'"},
    {"cylinder", "--hours +0x1.8p1", "option '--hours' needs a number, not '+0x1.8p1'",
     "see 'tissue-run cylinder --help'"},
};

INSTANTIATE_TEST_SUITE_P(Faults, BadCommandLines, testing::ValuesIn(badLines),
                         [](const testing::TestParamInfo<BadLine>& info) {
                             return std::string(info.param.command[0] ? info.param.command : "top") + "_" +
                                    std::to_string(info.index);
                         });

// ---------------------------------------------------------------------------
// An output folder the run may not write into: a clear error naming the
// file, a non-zero exit, and the earlier run's files as they were.

struct UnwritableCase {
    const char* name;
    const char* arguments;
    std::vector<std::string> previousFiles;
    int exitCode;
    const char* message;   // in standard error; empty when none is due
};

void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }

class UnwritableFolder : public testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableFolder, FailsClearlyAndKeepsThePreviousFiles)
{
    const UnwritableCase& c = GetParam();
    std::string prefix = unprivilegedPrefix();
    if (prefix.empty())
        GTEST_SKIP() << "running as root without setpriv: no way to make a folder unwritable";
    ScratchDir scratch;
    std::string folder = scratch.file("results");
    fs::create_directory(folder);
    for (const std::string& name : c.previousFiles)
        writeFile(folder + "/" + name, "from an earlier run: " + name + "\n");
    std::map<std::string, std::string> before = folderContents(folder);
    // Readable and enterable by anyone, writable by no one but root.
    fs::permissions(scratch.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    ProgramResult r = runProgram(prefix + tissueRun() + " " + c.arguments + " --out " + shellQuoted(folder));
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.substr(0, 2000);
    if (*c.message) {
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err.substr(0, 2000);
    }
    EXPECT_EQ(folderContents(folder), before) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnwritableFolder,
    testing::Values(
        UnwritableCase{"crypt",
                       "crypt --quiet --hours 1",
                       {"profiles.dat", "cells.dat", "profiles_avg.dat", "snapshot_t0.dat"},
                       1,
                       "cannot write result file \"profiles.dat\": Permission denied"},
        UnwritableCase{
            "cryptCompare", "crypt --quiet --hours 216 --compare", {"profiles.dat"}, 1, "\"snapshot_t0.dat\""},
        UnwritableCase{"cylinder",
                       "cylinder --hours 1",
                       {"height.dat"},
                       1,
                       "cannot write result file \"params.toml\": Permission denied"},
        // The record of the parameters comes first, before the first step.
        UnwritableCase{"monolayer",
                       "monolayer --hours 1",
                       {"countApt.dat", "state.dat"},
                       1,
                       "cannot write result file \"params.toml\": Permission denied"}),
    [](const testing::TestParamInfo<UnwritableCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A full device. Results that go to standard output (the crypt's fit value,
// the monolayer's state lines) must not vanish with exit status 0.

struct FullOutputCase {
    const char* name;
    const char* arguments;
};

void PrintTo(const FullOutputCase& c, std::ostream* out) { *out << c.name; }

class FullStandardOutput : public testing::TestWithParam<FullOutputCase> {};

TEST_P(FullStandardOutput, IsAFailedRun)
{
    ScratchDir folder;
    ProgramResult r = runProgram(
        "sh -c " + shellQuoted("exec " + tissueRun() + " " + GetParam().arguments + " >/dev/full"), folder.path);
    EXPECT_EQ(r.exitCode, 1) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find("tissue-run: cannot write standard output: "), std::string::npos)
        << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FullStandardOutput,
                         testing::Values(FullOutputCase{"cryptFitValue", "crypt --quiet --hours 1 --out run"},
                                         FullOutputCase{"monolayerStates", "monolayer --hours 2 --out run"},
                                         FullOutputCase{"help", "crypt --help"}),
                         [](const testing::TestParamInfo<FullOutputCase>& info) { return info.param.name; });

// Every command's standard output, --help and --version included: a full
// device is a failure of the program that printed, whichever it is.
TEST(Faults, EveryCommandFailsOnAFullStandardOutput)
{
    struct Case {
        const char* program;
        const char* arguments;
    };
    const Case cases[] = {
        {"tissue-run", "--help"},           {"tissue-run", "-h"},
        {"tissue-run", "--version"},        {"tissue-run", "crypt --version"},
        {"tissue-run", "monolayer --help"}, {"tissue-run", "cylinder --help"},
        {"tissue-run", "plot --help"},      {"tissue-sweep", "--help"},
        {"tissue-sweep", "--version"},
    };
    for (const Case& c : cases) {
        ScratchDir folder;
        ProgramResult r = runProgram(
            "sh -c " + shellQuoted("exec " + binary(c.program) + " " + c.arguments + " >/dev/full"), folder.path);
        EXPECT_EQ(r.exitCode, 1) << c.program << " " << c.arguments << ": " << r.err;
        EXPECT_EQ(r.err.rfind(std::string(c.program) + ": cannot write standard output: No space left on device", 0),
                  0u)
            << c.program << " " << c.arguments << ": " << r.err;
    }
}

// Standard descriptors closed by the caller: the program opens them on
// /dev/null before anything else, so no result file takes over the number
// of standard output (or error) and gets the state lines or the progress
// written into it.
TEST(Faults, ClosedStandardDescriptorsTakeNoResultFile)
{
    struct Case {
        const char* name;
        const char* command;
    };
    const Case cases[] = {
        {"monolayerOutput", "monolayer --hours 2 --out run >&-"},
        {"monolayerAll", "monolayer --hours 2 --out run <&- >&- 2>&-"},
        {"cryptOutput", "crypt --hours 217 --out run >&-"},
        {"cryptAll", "crypt --hours 217 --out run <&- >&- 2>&-"},
    };
    for (const Case& c : cases) {
        ScratchDir folder;
        ProgramResult r = runProgram("sh -c " + shellQuoted("exec " + tissueRun() + " " + c.command), folder.path);
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        if (fileExists(folder.file("run/countApt.dat"))) {
            EXPECT_EQ(readFile(folder.file("run/countApt.dat")), "") << c.name << ": it is opened and never written";
        }
        if (std::string(c.command).rfind("crypt", 0) == 0) {
            EXPECT_EQ(checkSnapshot(readFile(folder.file("run/snapshot_t0.dat"))), "") << c.name;
            EXPECT_EQ(checkAveragedProfile(readFile(folder.file("run/profiles_avg.dat"))), "") << c.name;
            EXPECT_EQ(checkCellList(readFile(folder.file("run/cells.dat"))), "") << c.name;
            EXPECT_EQ(readFile(folder.file("run/run.json")).rfind("{\n", 0), 0u) << c.name;
        } else {
            EXPECT_TRUE(fileExists(folder.file("run/countApt.dat"))) << c.name;
        }
    }
}

// The result folder on a small file system of its own (tmpfs in a private
// mount namespace, so no privilege is needed): the first day mark fills it
// while writing cells.dat. That file and those not yet written stay the
// previous run's; those written before it are whole new ones; no temporary
// file is left.
TEST(Faults, FullResultFolderKeepsEveryFileWhole)
{
    ScratchDir scratch;
    std::string full = scratch.file("full"), after = scratch.file("after"), previous = scratch.file("previous");
    fs::create_directories(full);
    fs::create_directories(after);
    fs::create_directories(previous);
    ProgramResult probe = runProgram("unshare -rm sh -c " +
                                     shellQuoted("mount -t tmpfs -o size=64k tissue-probe " + shellQuoted(full)));
    if (probe.exitCode != 0)
        GTEST_SKIP() << "no private mount namespace here: " << probe.err;
    for (const char* name : cryptResultFiles)
        writeFile(previous + "/" + name, std::string("from an earlier run: ") + name + "\n");
    // Room for the small files of a day mark (a snapshot and a profile
    // block, some kilobytes) but not for the cell list (about 300 kB).
    std::string script =
        "set -e\n"
        "mount -t tmpfs -o size=96k tissue-full " +
        shellQuoted(full) + "\n" + "cp " + shellQuoted(previous) + "/* " + shellQuoted(full) + "/\n" + "status=0\n" +
        tissueRun() + " crypt --quiet --hours 217 --out " + shellQuoted(full) + " || status=$?\n" + "cp -a " +
        shellQuoted(full) + "/. " + shellQuoted(after) + "/\n" + "exit $status\n";
    writeFile(scratch.file("run.sh"), script);
    ProgramResult r = runProgram("unshare -rm sh " + shellQuoted(scratch.file("run.sh")));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write result file \"cells.dat\": No space left on device"), std::string::npos)
        << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    EXPECT_EQ(r.out, "") << "no fit value after a failed run";

    for (const std::string& name : folderEntries(after))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << "a temporary file is left: " << name;
    for (const char* name : {"cells.dat", "profiles_avg.dat", "snapshot_t1.dat", "snapshot_t2.dat", "snapshot_t3.dat"})
        EXPECT_EQ(readFile(after + "/" + name), readFile(previous + "/" + name)) << name;
    EXPECT_EQ(checkSnapshot(readFile(after + "/snapshot_t0.dat")), "");
    std::string profiles = readFile(after + "/profiles.dat");
    EXPECT_EQ(profiles.rfind("2.160000e+02 ", 0), 0u) << profiles.substr(0, 200);
    EXPECT_EQ(profiles.size() - profiles.rfind("\n\n\n"), 3u) << "one whole block";
}

// Under a file size limit (ulimit -f: 200 blocks, some 100 or 200 kB) the
// cell list of the first day mark does not fit: the run says so naming the
// file, exits 1 and leaves no temporary file; the files written before it
// are whole. Standard output into a file beyond the limit is a failure too.
TEST(Faults, FileSizeLimitIsAMessage)
{
    ScratchDir folder;
    ProgramResult r = runProgram(
        "sh -c " + shellQuoted("ulimit -f 200 && exec " + tissueRun() + " crypt --quiet --hours 217 --out run"),
        folder.path);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write result file \"cells.dat\": File too large"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folderEntries(folder.file("run")),
              (std::vector<std::string>{"params.toml", "profiles.dat", "run.json", "snapshot_t0.dat"}));
    EXPECT_EQ(checkSnapshot(readFile(folder.file("run/snapshot_t0.dat"))), "");

    ProgramResult help = runProgram(
        "sh -c " + shellQuoted("ulimit -f 1 && exec " + tissueRun() + " crypt --help >help.txt"), folder.path);
    EXPECT_EQ(help.exitCode, 1) << help.err;
    EXPECT_EQ(help.err, "tissue-run: cannot write standard output: File too large\n");
}

// ---------------------------------------------------------------------------
// Runs killed by SIGKILL, SIGINT or SIGTERM at random moments after 200 h in
// a folder holding a complete earlier run: every result file is afterwards
// either the earlier run's or a whole new one, and a temporary file left by
// the killed run carries its process id and a random part, so no other run
// ever opens or renames it.

namespace {

struct KillTrial {
    double hours = 0;    // --hours of the run
    double killAt = 0;   // progress at which the signal is sent
    int delayMicroseconds = 0;
    int signal = SIGKILL;
    std::string folder;
    pid_t pid = -1;
    int status = 0;
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int killTrialCount = 8;   // each run is several times slower there
#else
const int killTrialCount = 24;
#endif

void runKillTrial(KillTrial& trial)
{
    RunningProgram program = startProgram(
        {tissueRun(), "crypt", "--out", trial.folder, "--hours", std::to_string(trial.hours), "--progress", "steps"});
    trial.pid = program.pid;
    if (program.pid < 0)
        return;
    if (waitForProgress(program, trial.killAt)) {
        std::this_thread::sleep_for(std::chrono::microseconds(trial.delayMicroseconds));
        kill(program.pid, trial.signal);
    }
    trial.status = finishProgram(program);
}

}   // namespace

TEST(Faults, KilledRunsLeaveEveryResultFileWhole)
{
    // The earlier run: complete, 300 h (the suite's shared default run).
    ScratchDir scratch;
    const std::string complete = defaultCryptRun().folder;
    std::map<std::string, std::string> earlier = folderContents(complete);
    for (const char* name : cryptResultFiles)
        ASSERT_TRUE(earlier.count(name)) << name;

    // Half the trials stop just after a day mark's progress line, when the
    // files of that mark are being written; the others anywhere after 200 h.
    std::mt19937 random(20240613);
    const double dayMarks[] = {216, 240, 264, 288};
    const int signals[] = {SIGKILL, SIGINT, SIGTERM};
    std::vector<KillTrial> trials(killTrialCount);
    for (int k = 0; k < killTrialCount; k++) {
        KillTrial& trial = trials[k];
        trial.hours = std::uniform_real_distribution<double>(217, 300)(random);
        if (k % 2 == 0) {
            int marks = 1;
            while (marks < 4 && dayMarks[marks] < trial.hours)
                marks++;
            trial.killAt = dayMarks[std::uniform_int_distribution<int>(0, marks - 1)(random)];
            trial.delayMicroseconds = std::uniform_int_distribution<int>(0, 3000)(random);
        } else {
            trial.killAt = std::uniform_real_distribution<double>(200, trial.hours)(random);
            trial.delayMicroseconds = std::uniform_int_distribution<int>(0, 20000)(random);
        }
        trial.signal = signals[k % 3];
        trial.folder = scratch.file("trial" + std::to_string(k));
        fs::copy(complete, trial.folder);
    }

    // Side by side: each trial is its own process.
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    unsigned workerCount = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned w = 0; w < workerCount && w < trials.size(); w++)
        workers.emplace_back([&] {
            for (int k; (k = next++) < (int)trials.size();)
                runKillTrial(trials[k]);
        });
    for (std::thread& worker : workers)
        worker.join();

    int killed = 0, leftovers = 0;
    for (const KillTrial& trial : trials) {
        std::ostringstream what;
        what << trial.folder << " (--hours " << trial.hours << ", signal " << trial.signal << " at " << trial.killAt
             << " h + " << trial.delayMicroseconds << " us)";
        ASSERT_GT(trial.pid, 0) << what.str();
        bool wasKilled = WIFSIGNALED(trial.status) && WTERMSIG(trial.status) == trial.signal;
        bool finished = WIFEXITED(trial.status) && WEXITSTATUS(trial.status) == 0;
        // Ctrl-C and SIGTERM stop the run between two steps, with status
        // 128 + the signal.
        bool stopped = trial.signal != SIGKILL && WIFEXITED(trial.status) &&
                       WEXITSTATUS(trial.status) == 128 + trial.signal;
        EXPECT_TRUE(wasKilled || finished || stopped) << what.str() << ": status " << trial.status;
        killed += wasKilled;

        std::string process = "." + std::to_string(trial.pid) + ".";
        for (const std::string& name : folderEntries(trial.folder)) {
            if (earlier.count(name))
                continue;
            // A temporary file of the killed run: "<result file>.<pid>.<16
            // hex digits>.tmp".
            size_t at = name.find(process);
            size_t random = at + process.size();
            bool temporary = wasKilled && at != std::string::npos && earlier.count(name.substr(0, at)) &&
                             name.size() == random + 16 + 4 && name.compare(random + 16, 4, ".tmp") == 0 &&
                             name.find_first_not_of("0123456789abcdef", random) == random + 16;
            EXPECT_TRUE(temporary) << what.str() << ": unexpected file " << name;
            leftovers += temporary;
        }
        std::map<std::string, std::string> now = folderContents(trial.folder);
        for (const auto& [name, old] : earlier) {
            // The earlier run's snapshots of day marks this run does not
            // reach are removed at its start: its folder holds one run.
            int index = -1;
            if (std::sscanf(name.c_str(), "snapshot_t%d.dat", &index) == 1 && 216 + 24 * index > trial.hours) {
                EXPECT_FALSE(now.count(name)) << what.str() << ": " << name << " of the earlier run is left";
                continue;
            }
            ASSERT_TRUE(now.count(name)) << what.str() << ": " << name << " is gone";
            const std::string& text = now[name];
            if (name == "profiles.dat") {
                int blocks = 0;
                EXPECT_EQ(checkProfilePrefix(text, old, blocks), "") << what.str();
                continue;
            }
            // The run repeats itself bit for bit, so a new snapshot equals
            // the earlier one; the other files change from mark to mark.
            if (name.rfind("snapshot_t", 0) == 0) {
                EXPECT_EQ(text, old) << what.str() << ": " << name;
            } else if (text != old && name == "cells.dat") {
                EXPECT_EQ(checkCellList(text), "") << what.str() << ": " << name;
            } else if (text != old && name == "profiles_avg.dat") {
                EXPECT_EQ(checkAveragedProfile(text), "") << what.str() << ": " << name;
            } else if (text != old) {
                // Another file of the run's folder (its record, say): whole lines.
                EXPECT_TRUE(!text.empty() && text.back() == '\n') << what.str() << ": " << name;
            }
        }
    }
    // Not a check of the files: proof that the trials did kill runs.
    EXPECT_GT(killed, 0) << "no trial was killed before its end";
    std::printf("%d of %d runs killed; %d temporary files left behind\n", killed, (int)trials.size(), leftovers);
}

// ---------------------------------------------------------------------------
// A comparison run whose reference is incomplete stops before it writes
// anything: the earlier run's result files, its VTK series and its record
// stay byte for byte.

struct ReferenceCase {
    const char* name;
    int damaged;          // index of the snapshot taken away
    bool folderInstead;   // a folder stands where the file should be
    const char* message;
};

void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

class IncompleteReference : public testing::TestWithParam<ReferenceCase> {};

TEST_P(IncompleteReference, TouchesNoResultFile)
{
    const ReferenceCase& c = GetParam();
    ScratchDir folder;
    std::string zeroSnapshot;
    for (int row = 0; row < 29; row++)
        zeroSnapshot += std::to_string(row) + " 0 0 0 0 0 0 0 0 \n";
    for (int i = 0; i < 4; i++)
        writeFile(folder.file("snapshot_t" + std::to_string(i) + ".dat"), zeroSnapshot);
    for (const char* name : {"profiles.dat", "cells.dat", "profiles_avg.dat", "vtk/cells.pvd", "vtk/cells_000000.vtp",
                             "vtk/substrate.vtp"}) {
        fs::create_directories(fs::path(folder.file(name)).parent_path());
        writeFile(folder.file(name), std::string("from an earlier run: ") + name + "\n");
    }
    const std::string record = "{\"state\": \"finished\", \"files\": [{\"name\": \"vtk/cells.pvd\"}]}\n";
    writeFile(folder.file("run.json"), record);
    const auto frames = folderContents(folder.file("vtk"));
    std::string damaged = folder.file("snapshot_t" + std::to_string(c.damaged) + ".dat");
    fs::remove(damaged);
    if (c.folderInstead)
        fs::create_directory(damaged);
    std::vector<std::string> entries = folderEntries(folder.path);
    std::map<std::string, std::string> before;
    for (const std::string& name : entries)
        if (name != fs::path(damaged).filename().string() || !c.folderInstead)
            before[name] = readFile(folder.file(name));

    ProgramResult r = runProgram(tissueRun() + " crypt --compare --vtk --quiet --out " + shellQuoted(folder.path));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(folderEntries(folder.path), entries);
    for (const auto& [name, content] : before)
        if (name != "vtk") {
            EXPECT_EQ(readFile(folder.file(name)), content) << name;
        }
    EXPECT_EQ(folderContents(folder.file("vtk")), frames);
    EXPECT_EQ(readFile(folder.file("run.json")), record);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, IncompleteReference,
    testing::Values(
        ReferenceCase{"first", 0, false, "cannot read reference snapshot \"snapshot_t0.dat\": No such file"},
        ReferenceCase{"second", 1, false, "cannot read reference snapshot \"snapshot_t1.dat\": No such file"},
        ReferenceCase{"third", 2, false, "cannot read reference snapshot \"snapshot_t2.dat\": No such file"},
        ReferenceCase{"last", 3, false, "cannot read reference snapshot \"snapshot_t3.dat\": No such file"},
        ReferenceCase{"folderInstead", 2, true, "reference snapshot \"snapshot_t2.dat\""}),
    [](const testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Symbolic links planted in the output folder: at the temporary name a run
// would once have used ("<name>.<pid>.tmp", which the shell knows as $$
// before it becomes the run), and at the result's own name. The run writes
// through neither: every target keeps its content, and every result ends
// up a regular file of its own.

TEST(Faults, PlantedLinksAreNeverWrittenThrough)
{
    ScratchDir scratch;
    std::string folder = scratch.file("run");
    fs::create_directory(folder);
    const std::vector<std::string> results = {"run.json", "profiles.dat", "snapshot_t0.dat", "cells.dat",
                                              "profiles_avg.dat"};
    std::string plant;
    for (const std::string& name : results) {
        writeFile(scratch.file("victim-" + name), "not a result: " + name + "\n");
        plant += "ln -s ../victim-" + name + " " + name + ".$$.tmp\n";
    }
    // And one at a result's own name.
    writeFile(scratch.file("victim-final"), "not a result either\n");
    fs::create_symlink("../victim-final", folder + "/profiles_avg.dat");
    writeFile(scratch.file("plant.sh"), plant + "exec " + tissueRun() + " crypt --quiet --hours 217\n");

    ProgramResult r = runProgram("sh " + shellQuoted(scratch.file("plant.sh")), folder);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
    for (const std::string& name : results) {
        EXPECT_EQ(readFile(scratch.file("victim-" + name)), "not a result: " + name + "\n") << name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder + "/" + name))) << name;
    }
    EXPECT_EQ(readFile(scratch.file("victim-final")), "not a result either\n");
    EXPECT_EQ(checkAveragedProfile(readFile(folder + "/profiles_avg.dat")), "");
    EXPECT_EQ(checkSnapshot(readFile(folder + "/snapshot_t0.dat")), "");
}

// Result files are made with the permissions of any new file: 0666 less
// the umask, not the 0600 of a private temporary file.
TEST(Faults, ResultFilesTakeTheUmask)
{
    struct Case {
        const char* umask;
        fs::perms expected;
    };
    const fs::perms r = fs::perms::owner_read | fs::perms::owner_write;
    const Case cases[] = {
        {"022", r | fs::perms::group_read | fs::perms::others_read},
        {"027", r | fs::perms::group_read},
        {"002", r | fs::perms::group_read | fs::perms::group_write | fs::perms::others_read},
    };
    for (const Case& c : cases) {
        ScratchDir folder;
        ProgramResult run = runProgram(
            std::string("umask ") + c.umask + " && " + tissueRun() + " crypt --quiet --hours 1 --out run", folder.path);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const char* name : {"run.json", "profiles.dat"})
            EXPECT_EQ(fs::status(folder.file("run/") + name).permissions(), c.expected)
                << name << " under umask " << c.umask;
    }
}

// ---------------------------------------------------------------------------
// Inputs without an end, or far too large: each reader stops at its cap (or
// at a checkpoint's header) and says so in one line, instead of reading
// until memory runs out. Outside the sanitizers each run gets 4 GB of
// address space, so a reader without a cap fails the test rather than the
// machine.

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const char* const boundedMemory = "";   // the sanitizers reserve more than that
#else
const char* const boundedMemory = "ulimit -v 4000000; ";
#endif

// A checkpoint header: magic, version 1, the payload size it declares and a
// checksum, with no payload after it.
std::string checkpointHeader(uint64_t payload)
{
    std::string header = "TISSUECP";
    for (int k = 0; k < 4; k++)
        header += (char)(k == 0 ? 1 : 0);
    for (int k = 0; k < 8; k++)
        header += (char)((payload >> (8 * k)) & 0xFF);
    header += std::string(4, '\0');
    return header;
}

struct EndlessCase {
    const char* name;
    const char* arguments;   // run in a folder prepared as below
    int exitCode;
    const char* message;   // the line on standard error
};

void PrintTo(const EndlessCase& c, std::ostream* out) { *out << c.name; }

class EndlessInput : public testing::TestWithParam<EndlessCase> {};

}   // namespace

TEST_P(EndlessInput, IsRefusedInOneLine)
{
    const EndlessCase& c = GetParam();
    ScratchDir folder;
    fs::create_directory(folder.file("zero"));
    for (int i = 0; i < 4; i++)
        fs::create_symlink("/dev/zero", folder.file("zero/snapshot_t" + std::to_string(i) + ".dat"));
    writeFile(folder.file("huge.bin"), checkpointHeader(uint64_t(1) << 40));
    writeFile(folder.file("cut.bin"), checkpointHeader(1000));
    // Sparse: large without taking the disk.
    for (const char* big : {"big.log", "big.dat"}) {
        writeFile(folder.file(big), "");
        fs::resize_file(folder.file(big), uint64_t(20) << 20);
    }
    ProgramResult r = runProgram(std::string(boundedMemory) + tissueRun() + " " + c.arguments, folder.path);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.substr(0, 2000);
    EXPECT_EQ(firstLine(r.err), c.message) << r.err.substr(0, 2000);
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EndlessInput,
    testing::Values(
        EndlessCase{"resumeZero", "crypt --resume /dev/zero", 1,
                    "tissue-run: cannot resume from '/dev/zero': not a checkpoint file"},
        EndlessCase{"resumeHugePayload", "crypt --resume huge.bin", 1,
                    "tissue-run: cannot resume from 'huge.bin': the file is damaged (its header gives a payload of "
                    "1099511627776 bytes, more than the 1 GiB a checkpoint may hold)"},
        EndlessCase{"resumeCutPayload", "crypt --resume cut.bin", 1,
                    "tissue-run: cannot resume from 'cut.bin': the file is truncated (24 of 1024 bytes)"},
        EndlessCase{"replayZero", "crypt --replay /dev/zero", 2,
                    "tissue-run: cannot read knock-out log '/dev/zero': it is larger than 4 MiB, the most it may hold"},
        EndlessCase{"replayBig", "crypt --replay big.log", 2,
                    "tissue-run: cannot read knock-out log 'big.log': it is larger than 4 MiB, the most it may hold"},
        EndlessCase{"referenceZero", "crypt --compare --quiet --out zero", 1,
                    "crypt: cannot read reference snapshot \"snapshot_t0.dat\": it is larger than 1 MiB, the most it "
                    "may hold"},
        EndlessCase{"plotZero", "plot /dev/zero -o zero.png", 1,
                    "tissue-run: cannot read profile file \"/dev/zero\": it is larger than 16 MiB, the most it may "
                    "hold"},
        EndlessCase{
            "plotBig", "plot big.dat", 1,
            "tissue-run: cannot read profile file \"big.dat\": it is larger than 16 MiB, the most it may hold"}),
    [](const testing::TestParamInfo<EndlessCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Parameters in their ranges that once made a run grow without bound or
// overshoot its end: each run ends at its end time, under a memory cap.

namespace {

struct BoundedRunCase {
    const char* name;
    const char* arguments;   // a run into the folder "out"
    double reached;          // run.json's time at the end
};

void PrintTo(const BoundedRunCase& c, std::ostream* out) { *out << c.name; }

class BoundedRun : public testing::TestWithParam<BoundedRunCase> {};

}   // namespace

TEST_P(BoundedRun, EndsAtItsEndTime)
{
    const BoundedRunCase& c = GetParam();
    ScratchDir folder;
    ProgramResult r = runProgram(
        std::string(boundedMemory) + "timeout 120 " + tissueRun() + " " + c.arguments + " --quiet --out out",
        folder.path);
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
    nlohmann::json record = readRunJson(folder.file("out/run.json"));
    EXPECT_EQ(record["state"], "finished");
    EXPECT_EQ(record["reached"], c.reached);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BoundedRun,
    testing::Values(
        // A cycle time below the step: daughters divide in the next pass, not
        // again and again in the one that made them.
        BoundedRunCase{"cryptCycleBelowTheStep", "crypt --set cycle_time.stem=1e-3 --hours 3", 3},
        BoundedRunCase{"monolayerCycleBelowTheStep", "monolayer --set cycle_time.stem=1e-3 --hours 2", 2},
        // The first step is clipped to the end like every later one.
        BoundedRunCase{"cylinderFirstStepBeyondTheEnd", "cylinder --set first_time_step=100 --hours 5", 5},
        BoundedRunCase{"cylinderEndlessFirstStep", "cylinder --set first_time_step=1e30 --hours 5", 5}),
    [](const testing::TestParamInfo<BoundedRunCase>& info) { return info.param.name; });

// Memory that runs out is a message and exit status 1, not a crash.
TEST(Faults, OutOfMemoryIsAMessage)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
    // How much address space the run needs depends on the machine (its
    // libraries, its worker threads): the limit rises from below what the
    // libraries need until the run finishes. At every limit the run either
    // cannot start, says "out of memory", or finishes; at some it says so.
    ScratchDir folder;
    bool sawOutOfMemory = false, finished = false;
    for (int kilobytes = 2000; kilobytes <= 400000 && !finished; kilobytes += 2000) {
        std::string out = "run" + std::to_string(kilobytes);
        ProgramResult r = runProgram("ulimit -v " + std::to_string(kilobytes) + "; " + tissueRun() +
                                         " crypt --quiet --threads 1 --hours 20 --out " + out,
                                     folder.path);
        // Below what the loader needs the program never reaches main: the
        // loader or the C library says so in words of its own, exit 127.
        if (r.exitCode == 127 && r.err.rfind("tissue-run:", 0) != 0)
            continue;
        if (r.exitCode == 0) {
            finished = true;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << kilobytes << " kB: " << r.err;
        EXPECT_EQ(r.err, "tissue-run: out of memory\n") << kilobytes << " kB";
        EXPECT_EQ(r.out, "") << kilobytes << " kB";
        sawOutOfMemory = true;
    }
    EXPECT_TRUE(finished) << "the run needs more than 400 MB";
    EXPECT_TRUE(sawOutOfMemory) << "no limit between the libraries' and the run's needs";
}
