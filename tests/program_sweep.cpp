// tissue-sweep run for real, locally and under mpirun. A small shell script
// plays the crypt, so the sweep's own logic is tested in well under a
// second per sweep; one test at the end runs the real tissue-run.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "io/FolderLock.h"
#include "tests/support/TestSupport.h"

// Plays `tissue-run crypt --compare --quiet --out DIR --tpwnt X --tpnotch Y
// --tdwnt Z [--hours H]`: rejects any other argument, insists on the four
// reference snapshots in DIR, logs one line per call (and its parent process
// to a second log) and prints a line of
// chatter and then the fit 100 (tpwnt - 0.72)^2 + (tpnotch - 1)^2 + tdwnt as
// "%e". FAKE_FAIL_TPWNT picks the combination that goes wrong instead, and
// FAKE_FAILURE how ("kill-parent" kills the process that started it, then
// becomes a long sleep whose id is in the log's ".orphan" file).
static const char* fakeCryptScript = R"(#!/bin/sh
export LC_ALL=C
ulimit -c 0
out= tpwnt= tpnotch= tdwnt= hours=
[ "$1" = crypt ] || { echo "expected the crypt command" >&2; exit 2; }
shift
while [ $# -gt 0 ]; do
  case "$1" in
    --compare|--quiet) shift ;;
    --out) out=$2; shift 2 ;;
    --tpwnt) tpwnt=$2; shift 2 ;;
    --tpnotch) tpnotch=$2; shift 2 ;;
    --tdwnt) tdwnt=$2; shift 2 ;;
    --hours) hours=$2; shift 2 ;;
    *) echo "unexpected argument $1" >&2; exit 2 ;;
  esac
done
for i in 0 1 2 3; do
  [ -f "$out/snapshot_t$i.dat" ] || { echo "no reference $i" >&2; exit 3; }
done
echo "$tpwnt $tpnotch $tdwnt hours=$hours" >> "@LOG@"
echo "$PPID" >> "@LOG@.parents"
if [ "$tpwnt" = "$FAKE_FAIL_TPWNT" ]; then
  case "$FAKE_FAILURE" in
    exit) exit 5 ;;
    signal) kill -SEGV $$ ;;
    no-fit) echo "finished"; exit 0 ;;
    not-a-number) echo "nan"; exit 0 ;;
    fit-then-exit) echo "1.000000e+00"; exit 3 ;;
    nested-sweep)
      "@SWEEP@" --reference "$out" --runner "$0" --tpwnt 0.5 --out "$out/.." --jobs 1 2>> "@LOG@"
      echo "nested sweep exit $?" >> "@LOG@" ;;
    kill-parent)
      echo $$ > "@LOG@.orphan"
      kill -KILL $PPID
      exec sleep 30 ;;
    stop-sweep)
      trap 'echo stopped >> "@LOG@"; exit 1' TERM
      kill -TERM $PPID
      sleep 30 &
      wait ;;
  esac
fi
echo "seed cell at 203 30 203"
awk -v a="$tpwnt" -v b="$tpnotch" -v c="$tdwnt" 'BEGIN { printf "%e\n", 100 * (a - 0.72)^2 + (b - 1)^2 + c }'
)";

struct FakeCrypt {
    ScratchDir dir;
    std::string runner = dir.file("fake-crypt");
    std::string log = dir.file("calls.log");
    std::string reference = dir.file("reference");

    FakeCrypt()
    {
        std::string script = fakeCryptScript;
        for (size_t at; (at = script.find("@LOG@")) != std::string::npos;)
            script.replace(at, 5, log);
        script.replace(script.find("@SWEEP@"), 7, binary("tissue-sweep"));
        writeFile(runner, script);
        chmod(runner.c_str(), 0755);
        runProgram("mkdir reference", dir.path);
        for (int i = 0; i < 4; i++)
            writeFile(referenceFile(i), "0 0.25 0 0 0 0.75 0 0 0 \n1 " + std::to_string(i) + " \n");
    }
    std::string referenceFile(int i) const { return reference + "/snapshot_t" + std::to_string(i) + ".dat"; }
    std::vector<std::string> calls() const { return readLines(log); }
    std::set<std::string> parents() const
    {
        std::vector<std::string> lines = readLines(log + ".parents");
        return {lines.begin(), lines.end()};
    }
    static std::vector<std::string> readLines(const std::string& path)
    {
        std::vector<std::string> lines;
        std::istringstream in(readFile(path));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

static std::string mpirun(int ranks)
{
    std::string launcher = "mpirun --oversubscribe -np " + std::to_string(ranks);
    if (geteuid() == 0)
        launcher += " --allow-run-as-root";
    // The fake's switches reach every rank, wherever it runs.
    return launcher + " -x FAKE_FAILURE -x FAKE_FAIL_TPWNT";
}

// Runs tissue-sweep through `launcher` (empty: directly) in the fake's
// folder, with the fake as runner, its references and `arguments`.
static ProgramResult runSweep(const FakeCrypt& fake, const std::string& arguments, const std::string& launcher = "",
                              const std::string& failure = "", const std::string& failingTpwnt = "")
{
    std::string command = "FAKE_FAILURE='" + failure + "' FAKE_FAIL_TPWNT='" + failingTpwnt + "' " + launcher + " " +
                          binary("tissue-sweep") + " --reference '" + fake.reference + "' --runner '" + fake.runner +
                          "' " + arguments;
    return runProgram(command, fake.dir.path);
}

static std::string lastLine(const std::string& text)
{
    std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
    return trimmed.substr(trimmed.find_last_of('\n') + 1);
}

static std::vector<std::string> sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

static const std::string tableHeader = "tpwnt,tpnotch,tdwnt,fit,status,exit_code,folder\n";
// --tpwnt 0.6:0.8:3 with the fake: fits 1.64, 0.24 and 0.84.
static const std::string rowFor06 = "0.6,1,0.2,1.64,ok,0,run_0.6_1_0.2\n";
static const std::string rowFor07 = "0.7,1,0.2,0.24,ok,0,run_0.7_1_0.2\n";
static const std::string rowFor08 = "0.8,1,0.2,0.84,ok,0,run_0.8_1_0.2\n";
static const std::string fullTable = tableHeader + rowFor07 + rowFor08 + rowFor06;

// ---------------------------------------------------------------------------
// One sweep, every way of running it: the same table.

struct ModeCase {
    const char* name;
    std::string launcher;
    std::string jobs;
    size_t parents;   // processes that started the runs
};
static void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }


class SweepModes : public testing::TestWithParam<ModeCase> {};

TEST_P(SweepModes, ThreeCombinationsGiveTheSortedTable)
{
    FakeCrypt fake;
    ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs " + GetParam().jobs, GetParam().launcher);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), fullTable);
    EXPECT_EQ(lastLine(r.out), "best: tpwnt 0.7, tpnotch 1, tdwnt 0.2, fit 0.24 in run_0.7_1_0.2 "
                               "(3 ok, 0 failed; 3 run now, 0 already done)");
    EXPECT_EQ(sorted(fake.calls()), (std::vector<std::string>{"0.6 1 0.2 hours=", "0.7 1 0.2 hours=",
                                                               "0.8 1 0.2 hours="}));
    for (const char* folder : {"run_0.6_1_0.2", "run_0.7_1_0.2", "run_0.8_1_0.2"}) {
        std::string run = fake.dir.file("out/") + folder;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(readFile(run + "/snapshot_t" + std::to_string(i) + ".dat"), readFile(fake.referenceFile(i)))
                << folder;
        EXPECT_NE(readFile(run + "/stdout.txt").find("seed cell at"), std::string::npos) << folder;
    }
    // Each worker asks for work before any run ends, so with two workers
    // both get a run; rank 0 only hands them out.
    EXPECT_EQ(fake.parents().size(), GetParam().parents);
}

INSTANTIATE_TEST_SUITE_P(Sweep, SweepModes,
                         testing::Values(ModeCase{"LocalOneJob", "", "1", 1}, ModeCase{"LocalTwoJobs", "", "2", 1},
                                         ModeCase{"MpiOneRank", mpirun(1), "2", 1},
                                         ModeCase{"MpiTwoRanks", mpirun(2), "1", 1},
                                         ModeCase{"MpiThreeRanks", mpirun(3), "1", 2}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST(Sweep, PassesTheCombinationToTheRunnerInItsOwnFolder)
{
    FakeCrypt fake;
    // Logs the whole command line of the one run instead of playing the crypt.
    writeFile(fake.runner, "#!/bin/sh\necho \"$(pwd -P) $*\" > '" + fake.log + "'\necho 1\n");
    ProgramResult r = runSweep(fake, "--tpwnt 0.7 --tpnotch 1.5 --tdwnt 0.25 --hours 216.5 --out out --jobs 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string folder = runProgram("pwd -P", fake.dir.path).out;
    folder = folder.substr(0, folder.size() - 1) + "/out/run_0.7_1.5_0.25";
    EXPECT_EQ(readFile(fake.log), folder + " crypt --compare --quiet --out " + folder +
                                      " --tpwnt 0.7 --tpnotch 1.5 --tdwnt 0.25 --hours 216.5\n");
}

// ---------------------------------------------------------------------------
// The combinations a sweep runs.

struct CombinationCase {
    const char* name;
    std::string arguments;
    std::string combinationsFile;   // written as combos.csv when not empty
    std::vector<std::string> calls;
};
static void PrintTo(const CombinationCase& c, std::ostream* out) { *out << c.name; }


class SweepCombinations : public testing::TestWithParam<CombinationCase> {};

TEST_P(SweepCombinations, RunsEachCombinationOnce)
{
    FakeCrypt fake;
    const CombinationCase& c = GetParam();
    if (!c.combinationsFile.empty())
        writeFile(fake.dir.file("combos.csv"), c.combinationsFile);
    ProgramResult r = runSweep(fake, c.arguments + " --out out --jobs 3");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(sorted(fake.calls()), sorted(c.calls));
    std::string table = readFile(fake.dir.file("out/results.csv"));
    EXPECT_EQ((size_t)std::count(table.begin(), table.end(), '\n'), c.calls.size() + 1) << table;
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, SweepCombinations,
    testing::Values(
        CombinationCase{"ModelDefaults", "", "", {"0.8 1 0.2 hours="}},
        CombinationCase{"SingleValue", "--tpwnt 0.7", "", {"0.7 1 0.2 hours="}},
        CombinationCase{"CartesianProduct",
                        "--tpwnt 0.6:0.7:2 --tdwnt 0.1:0.3:3",
                        "",
                        {"0.6 1 0.1 hours=", "0.6 1 0.2 hours=", "0.6 1 0.3 hours=", "0.7 1 0.1 hours=",
                         "0.7 1 0.2 hours=", "0.7 1 0.3 hours="}},
        CombinationCase{"FallingRange", "--tpnotch 2:1:3", "",
                        {"0.8 2 0.2 hours=", "0.8 1.5 0.2 hours=", "0.8 1 0.2 hours="}},
        CombinationCase{"RangeThroughZero", "--tdwnt -0.1:0.1:3", "",
                        {"0.8 1 -0.1 hours=", "0.8 1 0 hours=", "0.8 1 0.1 hours="}},
        CombinationCase{"RepeatedValuesRunOnce", "--tpwnt 0.6:0.6:3", "", {"0.6 1 0.2 hours="}},
        CombinationCase{"HoursPassedOn", "--tpwnt 0.7 --hours 240", "", {"0.7 1 0.2 hours=240"}},
        CombinationCase{"FileWithDefaultColumn", "--combinations combos.csv",
                        "tpwnt,tdwnt\n0.5,0.1\n\n# a comment\n0.6 , 0.3\n0.5,0.1\n",
                        {"0.5 1 0.1 hours=", "0.6 1 0.3 hours="}},
        CombinationCase{"FileWithColumnsReorderedAndCrLf", "--combinations combos.csv",
                        "tdwnt,tpnotch,tpwnt\r\n0.1,2,0.9\r\n", {"0.9 2 0.1 hours="}}),
    [](const testing::TestParamInfo<CombinationCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A run that goes wrong is a failed row, and the sweep goes on.

struct FailureCase {
    const char* name;
    std::string failure;
    int exitCode;
};
static void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }


class SweepFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(SweepFailures, FailedRunIsRecordedLastWithItsExitStatus)
{
    const FailureCase& c = GetParam();
    for (const std::string& launcher : {std::string(), mpirun(3)}) {
        FakeCrypt fake;
        ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2", launcher, c.failure, "0.7");
        ASSERT_EQ(r.exitCode, 0) << launcher << "\n" << r.err;
        EXPECT_EQ(readFile(fake.dir.file("out/results.csv")),
                  tableHeader + rowFor08 + rowFor06 + "0.7,1,0.2,,failed," + std::to_string(c.exitCode) +
                      ",run_0.7_1_0.2\n")
            << launcher;
        EXPECT_EQ(fake.calls().size(), 3u) << launcher;
        EXPECT_NE(lastLine(r.out).find("(2 ok, 1 failed;"), std::string::npos) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Sweep, SweepFailures,
                         testing::Values(FailureCase{"NonZeroExit", "exit", 5},
                                         FailureCase{"KilledBySignal", "signal", 128 + 11},
                                         FailureCase{"NoFitValue", "no-fit", 0},
                                         FailureCase{"FitNotANumber", "not-a-number", 0},
                                         FailureCase{"FitThenNonZeroExit", "fit-then-exit", 3}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A sweep whose runs all failed has no result: it says so and exits 1, also
// under MPI; one good run among failed ones is a result.
TEST(Sweep, NoSuccessfulRunHasNoBestAndFails)
{
    for (const std::string& launcher : {std::string(), mpirun(3)}) {
        FakeCrypt fake;
        ProgramResult r = runSweep(fake, "--tpwnt 0.7:0.8:2 --out out --jobs 1", launcher, "exit", "0.7");
        ASSERT_EQ(r.exitCode, 0) << launcher << "\n" << r.err;
        ProgramResult all = runSweep(fake, "--tpwnt 0.7 --tdwnt 0.3 --out out --jobs 1", launcher, "exit", "0.7");
        EXPECT_EQ(all.exitCode, 1) << launcher << "\n" << all.err;
        EXPECT_EQ(lastLine(all.out), "best: tpwnt 0.8, tpnotch 1, tdwnt 0.2, fit 0.84 in run_0.8_1_0.2 "
                                     "(1 ok, 2 failed; 1 run now, 0 already done)")
            << launcher;
        EXPECT_NE(all.err.find("tissue-sweep: every run failed (1 of 1)"), std::string::npos) << all.err;
        // Nothing left to run is not a failure.
        EXPECT_EQ(runSweep(fake, "--tpwnt 0.7 --tdwnt 0.3 --out out --jobs 1", launcher).exitCode, 0) << launcher;
    }
    FakeCrypt fake;
    ProgramResult r = runSweep(fake, "--tpwnt 0.7 --out out --jobs 1", "", "exit", "0.7");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(lastLine(r.out), "best: none (0 ok, 1 failed; 1 run now, 0 already done)");
}

// ---------------------------------------------------------------------------
// Resuming: a combination already in the table is not run again.

TEST(Sweep, ResumeRunsOnlyTheCombinationsMissingFromTheTable)
{
    for (const std::string& launcher : {std::string(), mpirun(3)}) {
        FakeCrypt fake;
        // A finished row with a fit the fake would never give: kept, not redone.
        runProgram("mkdir out", fake.dir.path);
        writeFile(fake.dir.file("out/results.csv"), tableHeader + "0.8,1,0.2,99,ok,0,run_0.8_1_0.2\n");
        ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2", launcher);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(sorted(fake.calls()), (std::vector<std::string>{"0.6 1 0.2 hours=", "0.7 1 0.2 hours="}))
            << launcher;
        std::string table = tableHeader + rowFor07 + rowFor06 + "0.8,1,0.2,99,ok,0,run_0.8_1_0.2\n";
        EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), table) << launcher;
        EXPECT_NE(lastLine(r.out).find("2 run now, 1 already done"), std::string::npos) << r.out;

        // Once complete, starting it again runs nothing and changes nothing.
        ProgramResult again = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2", launcher);
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(fake.calls().size(), 2u) << launcher;
        EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), table) << launcher;
    }
}

TEST(Sweep, FailedRowIsSkippedUnlessRetried)
{
    FakeCrypt fake;
    ProgramResult first = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2", "", "exit", "0.7");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ProgramResult resumed = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2");
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(fake.calls().size(), 3u);
    ProgramResult retried = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2 --retry-failed");
    ASSERT_EQ(retried.exitCode, 0) << retried.err;
    EXPECT_EQ(fake.calls().size(), 4u);
    EXPECT_EQ(fake.calls().back(), "0.7 1 0.2 hours=");
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), fullTable);
}

TEST(Sweep, InterruptedSweepKeepsFinishedRunsAndResumes)
{
    FakeCrypt fake;
    // One run at a time, in the order given: 0.6 finishes, then the run of
    // 0.7 sends SIGTERM to the sweep, which stops that run before it dies.
    ProgramResult cut = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1", "", "stop-sweep", "0.7");
    EXPECT_EQ(cut.exitCode, 128 + 15) << cut.err;
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), tableHeader + rowFor06);
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"0.6 1 0.2 hours=", "0.7 1 0.2 hours=", "stopped"}));

    ProgramResult resumed = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1");
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"0.6 1 0.2 hours=", "0.7 1 0.2 hours=", "stopped",
                                                      "0.7 1 0.2 hours=", "0.8 1 0.2 hours="}));
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), fullTable);
}

TEST(Sweep, SecondSweepOnTheSameFolderIsRefused)
{
    FakeCrypt fake;
    // The run of 0.7 starts a sweep of its own on the same output folder.
    ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1", "", "nested-sweep", "0.7");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string log = readFile(fake.log);
    EXPECT_NE(log.find("tissue-sweep: another sweep is working in"), std::string::npos) << log;
    EXPECT_NE(log.find("nested sweep exit 2\n"), std::string::npos) << log;
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), fullTable);
    // The folder is free again once its sweep has ended.
    ProgramResult again = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1");
    EXPECT_EQ(again.exitCode, 0) << again.err;
}

TEST(Sweep, ResumeWithAnotherRunLengthIsRefused)
{
    FakeCrypt fake;
    ASSERT_EQ(runSweep(fake, "--tpwnt 0.7 --out out --jobs 1 --hours 250").exitCode, 0);
    std::string table = readFile(fake.dir.file("out/results.csv"));
    for (const std::string& hours : {std::string("--hours 260"), std::string()}) {
        ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1 " + hours);
        EXPECT_EQ(r.exitCode, 2) << hours;
        EXPECT_NE(r.err.find("hours 250"), std::string::npos) << r.err;
    }
    EXPECT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), table);
}

// ---------------------------------------------------------------------------
// Bad input: one line, exit status 2, nothing run and nothing written.

struct BadInputCase {
    const char* name;
    std::string arguments;   // @ stands for the scratch folder
    std::string message;     // part of the one line
};
static void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }


class SweepBadInputs : public testing::TestWithParam<BadInputCase> {};

TEST_P(SweepBadInputs, ExitTwoBeforeAnyRun)
{
    FakeCrypt fake;
    runProgram("mkdir partial badtable && cp reference/snapshot_t0.dat reference/snapshot_t1.dat "
               "reference/snapshot_t2.dat partial/",
               fake.dir.path);
    writeFile(fake.dir.file("badtable/results.csv"), "fit,tpwnt\n");
    writeFile(fake.dir.file("badheader.csv"), "tpwnt,tpnoch\n0.7,1\n");
    writeFile(fake.dir.file("badnumber.csv"), "tpwnt\n0.7\nseven\n");
    writeFile(fake.dir.file("badcount.csv"), "tpwnt,tdwnt\n0.7,0.2\n0.8\n");
    writeFile(fake.dir.file("headeronly.csv"), "tpwnt,tpnotch,tdwnt\n");
    writeFile(fake.dir.file("hex.csv"), "tpwnt\n0x1p-1\n");
    writeFile(fake.dir.file("nul.csv"), std::string("tpwnt\n0.7\n0.8\0junk\n0.9\n", 23));
    writeFile(fake.dir.file("notexecutable"), "#!/bin/sh\necho 1\n");
    // Sparse files beyond the readers' caps.
    runProgram("mkdir hugetable && truncate -s 300M hugetable/results.csv && truncate -s 70M huge.csv", fake.dir.path);

    std::string arguments = GetParam().arguments;
    for (size_t at; (at = arguments.find('@')) != std::string::npos;)
        arguments.replace(at, 1, fake.dir.path);
    std::string launcher = std::string(GetParam().name).rfind("Mpi", 0) == 0 ? mpirun(3) : "";
    ProgramResult r = runSweep(fake, arguments, launcher);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    std::string line = "tissue-sweep: ";
    size_t at = r.err.find(line);
    ASSERT_NE(at, std::string::npos) << r.err;
    line = r.err.substr(at, r.err.find('\n', at) - at);
    EXPECT_NE(line.find(GetParam().message), std::string::npos) << line;
    // mpirun adds its own report of the ranks' exit status.
    if (launcher.empty()) {
        EXPECT_EQ(r.err, line + "\n");
    }
    EXPECT_FALSE(fileExists(fake.log));
    EXPECT_FALSE(fileExists(fake.dir.file("out")));
    EXPECT_EQ(readFile(fake.dir.file("badtable/results.csv")), "fit,tpwnt\n");
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, SweepBadInputs,
    testing::Values(
        BadInputCase{"RangeWithoutCount", "--tpwnt 0.6:0.9 --out out", "'0.6:0.9'"},
        BadInputCase{"RangeWithWord", "--tpwnt 0.6:x:3 --out out", "'0.6:x:3'"},
        BadInputCase{"RangeOfNoValue", "--tpnotch 0.6:0.9:0 --out out", "count"},
        BadInputCase{"RangeCountNotWhole", "--tpnotch 0.6:0.9:2.5 --out out", "'0.6:0.9:2.5'"},
        BadInputCase{"OneValueTwoEnds", "--tdwnt 0.6:0.9:1 --out out", "two different ends"},
        BadInputCase{"ValueNotANumber", "--tdwnt abc --out out", "--tdwnt"},
        BadInputCase{"ValueBeyondSinglePrecision", "--tpwnt 1e39 --out out", "--tpwnt"},
        BadInputCase{"ReferenceMissing", "--reference @/nowhere --out out", "nowhere/snapshot_t0.dat"},
        BadInputCase{"ReferenceIncomplete", "--reference @/partial --out out", "partial/snapshot_t3.dat"},
        BadInputCase{"CombinationsFileMissing", "--combinations @/none.csv --out out", "none.csv"},
        BadInputCase{"CombinationsFileIsFolder", "--combinations @/reference --out out",
                     "cannot read combinations file"},
        BadInputCase{"CombinationsHeaderWrong", "--combinations @/badheader.csv --out out", "badheader.csv:1:"},
        BadInputCase{"CombinationsFieldNotNumber", "--combinations @/badnumber.csv --out out", "badnumber.csv:3:"},
        BadInputCase{"CombinationsFieldMissing", "--combinations @/badcount.csv --out out", "badcount.csv:3:"},
        BadInputCase{"CombinationsEmpty", "--combinations @/headeronly.csv --out out", "no combination"},
        BadInputCase{"CombinationsNulByte", "--combinations @/nul.csv --out out", "nul.csv:3: holds a NUL byte"},
        BadInputCase{"CombinationsHexadecimal", "--combinations @/hex.csv --out out", "hex.csv:2: '0x1p-1' is not"},
        BadInputCase{"RangeHexadecimal", "--tpwnt 0x1p-1:0.9:3 --out out", "'0x1p-1:0.9:3'"},
        BadInputCase{"ValueHexadecimal", "--tdwnt 0x1p-2 --out out", "--tdwnt"},
        BadInputCase{"CombinationsTooLarge", "--combinations @/huge.csv --out out",
                     "huge.csv': it is larger than 64 MiB, the most it may hold"},
        BadInputCase{"TableTooLarge", "--out hugetable",
                     "hugetable/results.csv': it is larger than 256 MiB, the most it may hold"},
        BadInputCase{"CombinationsMixedWithRange", "--combinations @/badnumber.csv --tpwnt 0.7 --out out",
                     "--combinations"},
        BadInputCase{"JobsZero", "--jobs 0 --out out", "--jobs"},
        BadInputCase{"JobsWord", "--jobs many --out out", "--jobs"},
        BadInputCase{"HoursZero", "--hours 0 --out out", "--hours"},
        BadInputCase{"HoursNegative", "--hours -3 --out out", "--hours"},
        // The runs would refuse these; the sweep does before it starts any.
        BadInputCase{"HoursBeforeTheFirstDayMark", "--hours 215.9 --out out",
                     "option '--hours' must lie between 216 and 300: a fit compares the profiles of the day marks"},
        BadInputCase{"HoursBeyondTheRun", "--hours 300.5 --out out", "option '--hours' must lie between 216 and 300"},
        BadInputCase{"HoursNotANumber", "--hours 2x --out out", "option '--hours' needs a number, not '2x'"},
        BadInputCase{"MpiHoursBeforeTheFirstDayMark", "--hours 2 --out out", "option '--hours' must lie between"},
        BadInputCase{"RunnerNotExecutable", "--runner @/notexecutable --out out", "notexecutable"},
        BadInputCase{"RunnerMissing", "--runner @/none --out out", "/none' is not an executable"},
        BadInputCase{"TableMalformed", "--out badtable", "badtable/results.csv:1:"},
        BadInputCase{"UnknownOption", "--bogus --out out", "--bogus"},
        BadInputCase{"StrayArgument", "0.7 --out out", "'0.7'"},
        BadInputCase{"MpiReferenceIncomplete", "--reference @/partial --out out", "partial/snapshot_t3.dat"},
        BadInputCase{"MpiRangeWithoutCount", "--tpwnt 0.6:0.9 --out out", "'0.6:0.9'"}),
    [](const testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

TEST(Sweep, MissingReferenceOptionIsRefused)
{
    ProgramResult r = runProgram(binary("tissue-sweep") + " --tpwnt 0.7");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tissue-sweep: option '--reference' is required (see tissue-sweep --help)\n");
}

// ---------------------------------------------------------------------------
// The real crypt, cut short.

TEST(Sweep, RealCryptRunsGiveTheirFitValues)
{
    if (runProgram(binary("tissue-run") + " crypt --help").out.find("--hours") == std::string::npos)
        GTEST_SKIP() << "tissue-run crypt has no --hours yet, and full 300-hour runs are too long for a test";
    ScratchDir dir;
    runProgram("mkdir reference", dir.path);
    // Four snapshots of 29 rows that differ only in row 3, type 0 (0, 0, 1,
    // 1: mean 0.5, deviation 0.5) and row 10, type 4 (the same). A run cut
    // off before the first day mark (216 h) has an empty averaged profile,
    // so each of the two entries adds (0 - 0.5)^2 / 0.5^2 = 1 to the fit.
    for (int i = 0; i < 4; i++) {
        std::string snapshot;
        for (int row = 0; row < 29; row++) {
            snapshot += std::to_string(row) + " ";
            for (int type = 0; type < 8; type++) {
                bool varies = (row == 3 && type == 0) || (row == 10 && type == 4);
                snapshot += (varies ? (i < 2 ? "0.000000e+00" : "1.000000e+00") : "0.000000e+00") + std::string(" ");
            }
            snapshot += "\n";
        }
        writeFile(dir.file("reference/snapshot_t" + std::to_string(i) + ".dat"), snapshot);
    }
    // The default runner: the tissue-run beside tissue-sweep, to the first
    // day mark (a run that reaches none is refused).
    ProgramResult r = runProgram(binary("tissue-sweep") +
                                     " --reference reference --tpwnt 0.7:0.8:2 --hours 216 --jobs 2 --out out",
                                 dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> rows = splitLines(readFile(dir.file("out/results.csv")));
    ASSERT_EQ(rows.size(), 3u);
    for (const char* folder : {"run_0.7_1_0.2", "run_0.8_1_0.2"}) {
        // Each of the two entries adds (a - 0.5)^2 / 0.5^2, with a the run's
        // averaged fraction there.
        std::string run = dir.file("out/") + folder;
        double a = 0, b = 0;
        for (const std::string& line : splitLines(readFile(run + "/profiles_avg.dat"))) {
            std::istringstream in(line);
            int row;
            std::vector<double> f(8);
            in >> row;
            for (double& v : f)
                in >> v;
            if (row == 3)
                a = f[0];
            if (row == 10)
                b = f[4];
        }
        double expected = (a - 0.5) * (a - 0.5) / 0.25 + (b - 0.5) * (b - 0.5) / 0.25;
        double fit = std::stod(lastLine(readFile(run + "/stdout.txt")));
        EXPECT_NEAR(fit, expected, 1e-5 * expected) << folder;
        bool listed = false;
        for (const std::string& row : rows)
            listed = listed || (row.find(std::string(",ok,0,") + folder) != std::string::npos);
        EXPECT_TRUE(listed) << folder;
    }
}

TEST(Sweep, RealCryptFitsBestAtTheThresholdsThatMadeTheReference)
{
    ScratchDir dir;
    // The reference: a full run of the model's own thresholds, in writing mode.
    ProgramResult made = runProgram(binary("tissue-run") + " crypt --quiet --out reference", dir.path);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ProgramResult r = runProgram(binary("tissue-sweep") + " --reference reference --tpwnt 0.7:0.9:3 --jobs 3 --out out",
                                 dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream table(readFile(dir.file("out/results.csv")));
    std::vector<std::string> folders;
    for (std::string line; std::getline(table, line);)
        folders.push_back(line.substr(line.find_last_of(',') + 1));
    // Header, then the rows by fit: the reference's own thresholds first.
    ASSERT_EQ(folders.size(), 4u) << readFile(dir.file("out/results.csv"));
    EXPECT_EQ(folders[1], "run_0.8_1_0.2");
    EXPECT_EQ(readFile(dir.file("out/results.csv")).find(",failed,"), std::string::npos);
    EXPECT_NE(lastLine(r.out).find("best: tpwnt 0.8, tpnotch 1, tdwnt 0.2"), std::string::npos) << r.out;
}

// Links planted in the sweep's folder, at the fixed name its table used to be
// written through and at a run's own standard output and error files: the
// sweep writes through none of them. The runs whose files are links fail
// (their rows say so); the table is a regular file.
TEST(Sweep, PlantedLinksAreNeverWrittenThrough)
{
    FakeCrypt fake;
    const char* planted[] = {"out/results.csv.tmp", "out/sweep-settings.txt", "out/run_0.6_1_0.2/stdout.txt",
                             "out/run_0.7_1_0.2/stderr.txt"};
    runProgram("mkdir -p out/run_0.6_1_0.2 out/run_0.7_1_0.2", fake.dir.path);
    for (int k = 0; k < 4; k++) {
        std::string victim = fake.dir.file("victim" + std::to_string(k));
        writeFile(victim, "not the sweep's\n");
        ASSERT_EQ(symlink(victim.c_str(), fake.dir.file(planted[k]).c_str()), 0) << planted[k];
    }
    ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(readFile(fake.dir.file("victim" + std::to_string(k))), "not the sweep's\n") << planted[k];
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")),
              tableHeader + rowFor08 + "0.6,1,0.2,,failed,-1,run_0.6_1_0.2\n0.7,1,0.2,,failed,-1,run_0.7_1_0.2\n");
    EXPECT_NE(r.err.find("stdout.txt"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(fake.dir.file("out/sweep-settings.txt")), "hours default\n");
}

// A run folder still held (by a run an earlier sweep left behind, say) is
// not touched: its references are not copied over, the run is not started
// and its row says it failed; the other runs go on.
TEST(Sweep, HeldRunFolderFailsThatRunAlone)
{
    FakeCrypt fake;
    runProgram("mkdir -p out/run_0.7_1_0.2", fake.dir.path);
    FolderLock lock;
    std::string error;
    ASSERT_TRUE(lockFolder(fake.dir.file("out/run_0.7_1_0.2"), lock, error)) << error;
    ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2");
    unlockFolder(lock);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")),
              tableHeader + rowFor08 + rowFor06 + "0.7,1,0.2,,failed,-1,run_0.7_1_0.2\n");
    EXPECT_NE(r.err.find("is in use by another run (process " + std::to_string(getpid()) + ")"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fileExists(fake.dir.file("out/run_0.7_1_0.2/snapshot_t0.dat")));
    EXPECT_EQ(sorted(fake.calls()), (std::vector<std::string>{"0.6 1 0.2 hours=", "0.8 1 0.2 hours="}));
}

// ---------------------------------------------------------------------------
// A sweep, or a rank of one, killed outright (SIGKILL, no handler runs):
// the run it had started dies with it instead of going on beside the next
// sweep, and no killed run is ever recorded as a finished one.

// Whether process `id` has ended (gone, or a zombie no one has reaped yet),
// waiting up to ten seconds for it.
static bool hasEnded(pid_t id)
{
    for (int k = 0; k < 1000; k++) {
        std::string stat = readFile("/proc/" + std::to_string(id) + "/stat");
        size_t state = stat.rfind(')');
        if (stat.empty() || (state != std::string::npos && stat.compare(state, 3, ") Z") == 0))
            return true;
        usleep(10000);
    }
    kill(id, SIGKILL);   // not to leave it to the rest of the suite
    return false;
}

static pid_t orphanOf(const FakeCrypt& fake)
{
    std::vector<std::string> lines = FakeCrypt::readLines(fake.log + ".orphan");
    return lines.empty() ? -1 : (pid_t)std::atol(lines[0].c_str());
}

TEST(Sweep, KilledSweepTakesItsRunWithIt)
{
    FakeCrypt fake;
    ProgramResult killed = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1", "", "kill-parent", "0.7");
    EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
    pid_t run = orphanOf(fake);
    ASSERT_GT(run, 0);
    EXPECT_TRUE(hasEnded(run)) << "the run of 0.7 outlived its sweep";
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), tableHeader + rowFor06);

    ProgramResult resumed = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1");
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), fullTable);
}

TEST(Sweep, KilledRankTakesItsRunWithIt)
{
    FakeCrypt fake;
    ProgramResult killed = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out", mpirun(3), "kill-parent", "0.7");
    EXPECT_NE(killed.exitCode, 0) << killed.err;
    pid_t run = orphanOf(fake);
    ASSERT_GT(run, 0);
    EXPECT_TRUE(hasEnded(run)) << "the run of 0.7 outlived its rank";
    std::string table = readFile(fake.dir.file("out/results.csv"));
    EXPECT_EQ(table.find("0.7,1,0.2,"), table.find("0.7,1,0.2,,failed,")) << table;
}
