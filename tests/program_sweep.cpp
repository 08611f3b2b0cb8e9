// tissue-sweep run for real, locally and under mpirun. A small shell script
// plays the crypt, so the sweep's own logic is tested in well under a
// second per sweep; one test at the end runs the real tissue-run.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "io/FolderLock.h"
#include "tests/support/TestSupport.h"

// Plays `tissue-run crypt --compare --quiet --out DIR [--params FILE] [--set
// KEY=VALUE ...] --tpwnt X --tpnotch Y --tdwnt Z [--hours H]`: rejects any
// other argument and a parameter file that is not an absolute path to a
// file, insists on the four reference snapshots in DIR, logs one line per
// call (and its parent process to a second log) and prints a line of
// chatter and then the fit 100 (tpwnt - 0.72)^2 + (tpnotch - 1)^2 + tdwnt,
// plus a hundredth of each --set value, as "%e". The line logged is
// "X Y Z hours=H", then " params=FILE" and " set=KEY=VALUE" for each of
// those given. FAKE_FAIL_TPWNT picks the combination that goes wrong
// instead, and FAKE_FAILURE how ("kill-parent" kills the process that
// started it, then becomes a long sleep whose id is in the log's ".orphan"
// file).
static const char* fakeCryptScript = R"(#!/bin/sh
export LC_ALL=C
ulimit -c 0
out= tpwnt= tpnotch= tdwnt= hours= logged= values=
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
    --params)
      case "$2" in /*) ;; *) echo "parameter file $2 is not absolute" >&2; exit 2 ;; esac
      [ -f "$2" ] || { echo "no parameter file $2" >&2; exit 2; }
      logged="$logged params=$2"; shift 2 ;;
    --set) logged="$logged set=$2"; values="$values ${2#*=}"; shift 2 ;;
    *) echo "unexpected argument $1" >&2; exit 2 ;;
  esac
done
for i in 0 1 2 3; do
  [ -f "$out/snapshot_t$i.dat" ] || { echo "no reference $i" >&2; exit 3; }
done
echo "$tpwnt $tpnotch $tdwnt hours=$hours$logged" >> "@LOG@"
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
awk -v a="$tpwnt" -v b="$tpnotch" -v c="$tdwnt" -v s="$values" 'BEGIN {
  fit = 100 * (a - 0.72)^2 + (b - 1)^2 + c
  n = split(s, v, " ")
  for (i = 1; i <= n; i++) fit += v[i] / 100
  printf "%e\n", fit
}'
)";

// A scratch folder with what one sweep test needs: the fake runner, the log it writes and the
// reference snapshots. Members are initialised in the order they are declared and the three paths
// are built with dir.file(), so dir must stay first. A test that needs an empty log and no output
// folder makes a new FakeCrypt; a test of resuming runs several sweeps on the same one.
struct FakeCrypt {
    ScratchDir dir;
    std::string runner = dir.file("fake-crypt");
    std::string log = dir.file("calls.log");
    std::string reference = dir.file("reference");

    // Makes an executable file of the script and writes the four reference snapshots. The log's
    // path is written into the script's text because the sweep passes the runner no such argument,
    // so the script has to know it by itself.
    FakeCrypt()
    {
        std::string script = fakeCryptScript;
        // The script uses this marker in several places, so it is replaced until none is left. The
        // search starts from the beginning on each pass, so the loop ends only if the log's path
        // does not itself contain the marker.
        for (size_t at; (at = script.find("@LOG@")) != std::string::npos;)
            script.replace(at, 5, log);
        // This marker occurs once in the script, so a single replacement is enough. If the script
        // lost it, find() would give npos and replace() would throw std::out_of_range.
        script.replace(script.find("@SWEEP@"), 7, binary("tissue-sweep"));
        writeFile(runner, script);
        // The sweep refuses a runner that is not executable with exit status 2, so without this no
        // test here would get as far as a run.
        chmod(runner.c_str(), 0755);
        runProgram("mkdir reference", dir.path);
        // The second row holds the snapshot's own number, so the four files differ and a snapshot
        // copied under the wrong number shows up when a run folder is compared with these files.
        for (int i = 0; i < 4; i++)
            writeFile(referenceFile(i), "0 0.25 0 0 0 0.75 0 0 0 \n1 " + std::to_string(i) + " \n");
    }
    std::string referenceFile(int i) const { return reference + "/snapshot_t" + std::to_string(i) + ".dat"; }
    // Reads the log afresh on every call, so a test can ask again after a further sweep. The lines
    // stand in the order the runs appended them. That is the order of the combinations with one
    // job; with more jobs or ranks it can vary, and such tests compare sorted lists.
    std::vector<std::string> calls() const { return readLines(log); }
    // The distinct processes that started runs. The script logs its parent's process id once per
    // call, and the set folds repeats together: three runs started by one sweep give one entry,
    // three runs shared by two MPI workers give two.
    std::set<std::string> parents() const
    {
        std::vector<std::string> lines = readLines(log + ".parents");
        return {lines.begin(), lines.end()};
    }
    // Splits a file into lines without their newlines; an empty text gives an empty list. It is
    // static so that the other logs of the script, such as the ".orphan" file, can be read with it
    // too.
    static std::vector<std::string> readLines(const std::string& path)
    {
        std::vector<std::string> lines;
        std::istringstream in(readFile(path));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// The command prefix that starts a program on the given number of ranks. Oversubscribing lets
// three ranks start on a machine with fewer cores, and Open MPI refuses to run as root unless it
// is told to, which matters in containers.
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
    // The two assignments stand before the launcher, so they reach the environment of mpirun or,
    // without a launcher, of the sweep itself. Both are set even when empty: the script then
    // compares a real tpwnt with an empty text, which does not match, so no run goes wrong. The
    // paths are in single quotes and so must not contain one.
    std::string command = "FAKE_FAILURE='" + failure + "' FAKE_FAIL_TPWNT='" + failingTpwnt + "' " + launcher + " " +
                          binary("tissue-sweep") + " --reference '" + fake.reference + "' --runner '" + fake.runner +
                          "' " + arguments;
    // The command runs inside the scratch folder, so relative names in the arguments, such as
    // "--out out" or "--params p.toml", refer to files there.
    return runProgram(command, fake.dir.path);
}

// The last line that is not empty, without its newline. Trailing newlines are cut first, so
// "a\nb\n" gives "b". The arithmetic relies on npos + 1 being 0: a text of one line has no newline
// left and is returned whole, and a text of newlines alone becomes empty.
static std::string lastLine(const std::string& text)
{
    std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
    return trimmed.substr(trimmed.find_last_of('\n') + 1);
}

// Takes its argument by value and returns the ordered copy. It makes lists of calls comparable
// when several jobs or ranks append to the log in an order that changes from one sweep to the
// next.
static std::vector<std::string> sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The columns of a sweep that varies nothing beside the thresholds. The constants below are built
// from this one during static initialisation, which follows the order of definition within a
// source file, so it has to stay above them.
static const std::string tableHeader = "tpwnt,tpnotch,tdwnt,fit,status,exit_code,folder\n";
// --tpwnt 0.6:0.8:3 with the fake: fits 1.64, 0.24 and 0.84.
static const std::string rowFor06 = "0.6,1,0.2,1.64,ok,0,run_0.6_1_0.2\n";
// The fake's formula gives 100 * (0.7 - 0.72)^2 + (1 - 1)^2 + 0.2 = 0.04 + 0.2 = 0.24, the
// smallest of the three fits. tpnotch and tdwnt are the model's defaults, 1 and 0.2.
static const std::string rowFor07 = "0.7,1,0.2,0.24,ok,0,run_0.7_1_0.2\n";
// 100 * (0.8 - 0.72)^2 + 0.2 = 0.64 + 0.2 = 0.84.
static const std::string rowFor08 = "0.8,1,0.2,0.84,ok,0,run_0.8_1_0.2\n";
// Rows stand by ascending fit: 0.24, 0.84, 1.64. This differs from the order in which the
// combinations are given (0.6, 0.7, 0.8), so a table written in the order of the runs would not
// match.
static const std::string fullTable = tableHeader + rowFor07 + rowFor08 + rowFor06;

// ---------------------------------------------------------------------------
// One sweep, every way of running it: the same table.

struct ModeCase {
    // Becomes the last part of the test's name through the lambda at the instantiation, so it must
    // be unique among the cases and made of letters, digits or underscores, as GoogleTest demands.
    const char* name;
    // The prefix made by mpirun(), or empty to start the sweep directly.
    std::string launcher;
    std::string jobs;
    size_t parents;   // processes that started the runs
};
// GoogleTest finds this function by argument-dependent lookup and prints the case with it. Without
// it, a struct that has no output operator is shown as a dump of its bytes.
static void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }


// Adds nothing to the fixture; it exists to tie the parameter type to the tests and instantiations
// that use its name. The other parameterised classes in these tests do the same.
class SweepModes : public testing::TestWithParam<ModeCase> {};

// Compares everything a sweep leaves behind with one expected result, whichever way it was
// started: the table, the closing line, the calls, the contents of the run folders and the number
// of processes that started runs.
TEST_P(SweepModes, ThreeCombinationsGiveTheSortedTable)
{
    FakeCrypt fake;
    ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs " + GetParam().jobs, GetParam().launcher);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), fullTable);
    EXPECT_EQ(lastLine(r.out),
              "best: tpwnt 0.7, tpnotch 1, tdwnt 0.2, fit 0.24 in run_0.7_1_0.2 "
              "(3 ok, 0 failed; 3 run now, 0 already done)");
    // No --hours is given, so the sweep passes none on and the script logs an empty value after
    // "hours=". The calls are sorted because two jobs or workers may log them in either order.
    EXPECT_EQ(sorted(fake.calls()),
              (std::vector<std::string>{"0.6 1 0.2 hours=", "0.7 1 0.2 hours=", "0.8 1 0.2 hours="}));
    for (const char* folder : {"run_0.6_1_0.2", "run_0.7_1_0.2", "run_0.8_1_0.2"}) {
        std::string run = fake.dir.file("out/") + folder;
        // The script checks that the four snapshots exist before it logs a call; this checks that
        // they are also the right ones, byte for byte, in each run's folder.
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(readFile(run + "/snapshot_t" + std::to_string(i) + ".dat"), readFile(fake.referenceFile(i)))
                << folder;
        // The runner's standard output is kept in the run's folder in full, with the chatter that
        // comes before the fit.
        EXPECT_NE(readFile(run + "/stdout.txt").find("seed cell at"), std::string::npos) << folder;
    }
    // Each worker asks for work before any run ends, so with two workers
    // both get a run; rank 0 only hands them out.
    EXPECT_EQ(fake.parents().size(), GetParam().parents);
}

// Local sweeps start their runs from the one sweep process, whatever the number of jobs, so they
// count one parent. With two ranks a single worker is left beside rank 0, again one parent; with
// three ranks there are two workers and two parents. One rank alone has to start the runs itself.
INSTANTIATE_TEST_SUITE_P(Sweep, SweepModes,
                         testing::Values(ModeCase{"LocalOneJob", "", "1", 1}, ModeCase{"LocalTwoJobs", "", "2", 1},
                                         ModeCase{"MpiOneRank", mpirun(1), "2", 1},
                                         ModeCase{"MpiTwoRanks", mpirun(2), "1", 1},
                                         ModeCase{"MpiThreeRanks", mpirun(3), "1", 2}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// One command line for the sweep and the command line the runner must receive for it. The expected
// options are complete and in order, so a new option passed to the runner, or a changed order, has
// to be entered in these cases.
struct RunnerCase {
    const char* name;
    std::string arguments;
    std::string parameterFile;   // written as p.toml when not empty
    std::string folder;          // under out/
    std::string options;         // after --out FOLDER; @ stands for the scratch folder
};
static void PrintTo(const RunnerCase& c, std::ostream* out) { *out << c.name; }

class SweepRunner : public testing::TestWithParam<RunnerCase> {};

// Checks the exact argument list and the working folder of a single run. The script is replaced by
// one that writes its physical working folder and its arguments to the log and prints 1 as the
// fit, so the sweep counts the run as successful.
TEST_P(SweepRunner, PassesTheCombinationToTheRunnerInItsOwnFolder)
{
    FakeCrypt fake;
    const RunnerCase& c = GetParam();
    if (!c.parameterFile.empty())
        writeFile(fake.dir.file("p.toml"), c.parameterFile);
    // Logs the whole command line of the one run instead of playing the crypt.
    writeFile(fake.runner, "#!/bin/sh\necho \"$(pwd -P) $*\" > '" + fake.log + "'\necho 1\n");
    // The cases give one combination each. The replacement script overwrites the log instead of
    // appending to it, so a second run would wipe out the line of the first.
    ProgramResult r = runSweep(fake, c.arguments + " --out out --jobs 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The physical path, with symbolic links resolved, because the runner prints its own folder
    // with "pwd -P" as well. If the scratch folder lay behind a link, the plain path would differ
    // from the logged one.
    std::string here = runProgram("pwd -P", fake.dir.path).out;
    // Drops the newline that pwd prints, which would otherwise end up in the middle of the
    // expected paths.
    here = here.substr(0, here.size() - 1);
    // The run folder is expected as an absolute path, once as the working folder of the run and
    // once as its --out argument.
    std::string folder = here + "/out/" + c.folder, options = c.options;
    for (size_t at; (at = options.find('@')) != std::string::npos;)
        options.replace(at, 1, here);
    EXPECT_EQ(readFile(fake.log), folder + " crypt --compare --quiet --out " + folder + " " + options + "\n");
}

// Folder names hold the three thresholds first, then the other varied values in the order given:
// "run_0.75_1_0.25_25_18" is tpwnt 0.75 from the file, the default tpnotch 1, tdwnt 0.25 from its
// option, then 25 and 18. A threshold varied by its key takes its usual place and is passed as its
// own option, not with --set, so TPnotch=2 gives "run_0.8_2_0.2".
INSTANTIATE_TEST_SUITE_P(
    Sweep, SweepRunner,
    testing::Values(
        RunnerCase{"Thresholds", "--tpwnt 0.7 --tpnotch 1.5 --tdwnt 0.25 --hours 216.5", "", "run_0.7_1.5_0.25",
                   "--tpwnt 0.7 --tpnotch 1.5 --tdwnt 0.25 --hours 216.5"},
        // The file's thresholds where none is given; the extra keys set in
        // the order given, after the file and before the thresholds.
        RunnerCase{
            "ParametersAndExtraKeys",
            "--params p.toml --vary adhesion.stem.substrate=25 --vary cycle_time.stem=18 --tdwnt 0.25 --hours 220",
            "TPwnt = 0.75\n[cycle_time]\nstem = 30\n", "run_0.75_1_0.25_25_18",
            "--params @/p.toml --set adhesion.stem.substrate=25 --set cycle_time.stem=18 --tpwnt 0.75 "
            "--tpnotch 1 --tdwnt 0.25 --hours 220"},
        RunnerCase{"IntegerAndDoubleKeys", "--vary grid.x=30 --vary elastic.cell_young_modulus=0.1", "",
                   "run_0.8_1_0.2_30_0.1",
                   "--set grid.x=30 --set elastic.cell_young_modulus=0.1 --tpwnt 0.8 --tpnotch 1 --tdwnt 0.2"},
        RunnerCase{"ThresholdByKey", "--vary TPnotch=2", "", "run_0.8_2_0.2", "--tpwnt 0.8 --tpnotch 2 --tdwnt 0.2"}),
    [](const testing::TestParamInfo<RunnerCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The combinations a sweep runs.

struct CombinationCase {
    const char* name;
    std::string arguments;
    std::string combinationsFile;   // written as combos.csv when not empty
    // The log lines expected, in any order, since both sides are sorted before they are compared.
    // Their number also fixes the length of the table.
    std::vector<std::string> calls;
};
static void PrintTo(const CombinationCase& c, std::ostream* out) { *out << c.name; }


class SweepCombinations : public testing::TestWithParam<CombinationCase> {};

// Checks which combinations a command line or a file expands to. The calls show that nothing is
// run twice or left out, and the table must have one row for each of them.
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
    // One line per combination and one for the header, so a repeated combination cannot slip in as
    // an extra row. For six calls the table has seven lines.
    EXPECT_EQ((size_t)std::count(table.begin(), table.end(), '\n'), c.calls.size() + 1) << table;
}

// A range A:B:N stands for N evenly spaced values with both ends included: 18:30:3 gives 18, 24
// and 30, and 2:1:3 gives 2, 1.5 and 1. Several lists are multiplied, so 0.6:0.7:2 with 0.1:0.3:3
// gives 2 * 3 = 6 runs. Equal combinations collapse into one, as in 0.6:0.6:3. In a file, blank
// lines, comment lines, spaces around fields and CRLF line ends are accepted, and columns not
// named take their defaults.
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
        CombinationCase{
            "FallingRange", "--tpnotch 2:1:3", "", {"0.8 2 0.2 hours=", "0.8 1.5 0.2 hours=", "0.8 1 0.2 hours="}},
        CombinationCase{
            "RangeThroughZero",
            "--vary wntmax=-0.1:0.1:3",
            "",
            {"0.8 1 0.2 hours= set=wntmax=-0.1", "0.8 1 0.2 hours= set=wntmax=0", "0.8 1 0.2 hours= set=wntmax=0.1"}},
        CombinationCase{"RepeatedValuesRunOnce", "--tpwnt 0.6:0.6:3", "", {"0.6 1 0.2 hours="}},
        CombinationCase{"HoursPassedOn", "--tpwnt 0.7 --hours 240", "", {"0.7 1 0.2 hours=240"}},
        CombinationCase{"FileWithDefaultColumn",
                        "--combinations combos.csv",
                        "tpwnt,tdwnt\n0.5,0.1\n\n# a comment\n0.6 , 0.3\n0.5,0.1\n",
                        {"0.5 1 0.1 hours=", "0.6 1 0.3 hours="}},
        CombinationCase{"FileWithColumnsReorderedAndCrLf",
                        "--combinations combos.csv",
                        "tdwnt,tpnotch,tpwnt\r\n0.1,2,0.9\r\n",
                        {"0.9 2 0.1 hours="}},
        CombinationCase{"PerTypeKey",
                        "--tpwnt 0.7 --vary cycle_time.stem=18:30:3",
                        "",
                        {"0.7 1 0.2 hours= set=cycle_time.stem=18", "0.7 1 0.2 hours= set=cycle_time.stem=24",
                         "0.7 1 0.2 hours= set=cycle_time.stem=30"}},
        CombinationCase{"ThresholdByKeyLikeItsOption",
                        "--vary TPwnt=0.6:0.7:2 --vary TDwnt=0.3",
                        "",
                        {"0.6 1 0.3 hours=", "0.7 1 0.3 hours="}},
        CombinationCase{"WholeValuesWithoutExponent",
                        "--tpnotch 10:30:3 --vary cycle_time.stem=100",
                        "",
                        {"0.8 10 0.2 hours= set=cycle_time.stem=100", "0.8 20 0.2 hours= set=cycle_time.stem=100",
                         "0.8 30 0.2 hours= set=cycle_time.stem=100"}},
        CombinationCase{
            "IntegerKey",
            "--vary grid.z=29:31:3",
            "",
            {"0.8 1 0.2 hours= set=grid.z=29", "0.8 1 0.2 hours= set=grid.z=30", "0.8 1 0.2 hours= set=grid.z=31"}},
        CombinationCase{"RepeatedExtraValuesRunOnce",
                        "--vary diffusion.stem=500:500:2 --vary grid.x=29",
                        "",
                        {"0.8 1 0.2 hours= set=diffusion.stem=500 set=grid.x=29"}},
        CombinationCase{"FileWithParameterKeys",
                        "--combinations combos.csv",
                        "cycle_time.stem, TPwnt ,grid.x\n18,0.7,29\n20,0.7,30\n",
                        {"0.7 1 0.2 hours= set=cycle_time.stem=18 set=grid.x=29",
                         "0.7 1 0.2 hours= set=cycle_time.stem=20 set=grid.x=30"}}),
    [](const testing::TestParamInfo<CombinationCase>& info) { return info.param.name; });

// One job makes the log show the order in which the combinations are taken. Three lists of two
// values give 2 * 2 * 2 = 8 runs. The threshold changes slowest although its option stands between
// the two --vary options; the other keys follow in the order given, so cycle_time.stem changes
// from run to run.
TEST(Sweep, ListsCombineInTheOrderGivenTheLastFastest)
{
    FakeCrypt fake;
    ProgramResult r = runSweep(fake,
                               "--vary grid.x=29:30:2 --tpwnt 0.6:0.7:2 --vary cycle_time.stem=18:24:2 --out out "
                               "--jobs 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Compared without sorting, because the order itself is what is tested here.
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{
                                "0.6 1 0.2 hours= set=grid.x=29 set=cycle_time.stem=18",
                                "0.6 1 0.2 hours= set=grid.x=29 set=cycle_time.stem=24",
                                "0.6 1 0.2 hours= set=grid.x=30 set=cycle_time.stem=18",
                                "0.6 1 0.2 hours= set=grid.x=30 set=cycle_time.stem=24",
                                "0.7 1 0.2 hours= set=grid.x=29 set=cycle_time.stem=18",
                                "0.7 1 0.2 hours= set=grid.x=29 set=cycle_time.stem=24",
                                "0.7 1 0.2 hours= set=grid.x=30 set=cycle_time.stem=18",
                                "0.7 1 0.2 hours= set=grid.x=30 set=cycle_time.stem=24",
                            }));
}

// ---------------------------------------------------------------------------
// Other keys than the thresholds: their columns, folders and summary.

// --tpwnt 0.7 --vary cycle_time.stem=30:18:3 with the fake: fits 0.54, 0.48
// and 0.42.
static const std::string extraHeader = "tpwnt,tpnotch,tdwnt,cycle_time.stem,fit,status,exit_code,folder\n";
// The fit grows by a hundredth of the extra value: 0.04 + 0.2 + 0.18 = 0.42 for 18, then 0.48 and
// 0.54. The range is given falling, 30 to 18, so the ascending rows come from sorting and not from
// the order of the runs.
static const std::string extraTable = extraHeader + "0.7,1,0.2,18,0.42,ok,0,run_0.7_1_0.2_18\n" +
                                      "0.7,1,0.2,24,0.48,ok,0,run_0.7_1_0.2_24\n" +
                                      "0.7,1,0.2,30,0.54,ok,0,run_0.7_1_0.2_30\n";

// Two separate folders are used, so the MPI sweep cannot resume from the table of the local one
// and has to produce its own rows. Both tables are then compared with each other and with the
// expected text.
TEST(Sweep, LocalAndMpiSweepsOfAnotherKeyWriteTheSameTable)
{
    const std::string arguments = "--tpwnt 0.7 --vary cycle_time.stem=30:18:3 --hours 216 --out out";
    FakeCrypt local, mpi;
    ProgramResult a = runSweep(local, arguments + " --jobs 2");
    // Without --jobs: the three ranks supply the two workers.
    ProgramResult b = runSweep(mpi, arguments, mpirun(3));
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    std::string table = readFile(local.dir.file("out/results.csv"));
    EXPECT_EQ(table, readFile(mpi.dir.file("out/results.csv")));
    EXPECT_EQ(table, std::string(extraTable));
    for (const ProgramResult* r : {&a, &b})
        EXPECT_EQ(lastLine(r->out),
                  "best: tpwnt 0.7, tpnotch 1, tdwnt 0.2, cycle_time.stem 18, fit 0.42 in "
                  "run_0.7_1_0.2_18 (3 ok, 0 failed; 3 run now, 0 already done)");
    for (const FakeCrypt* fake : {&local, &mpi}) {
        // The extra key reaches the runner with --set and a whole number stays without a decimal
        // point. --hours is passed on as given; 216 is the smallest value the sweep accepts for
        // the crypt.
        EXPECT_EQ(sorted(fake->calls()), (std::vector<std::string>{"0.7 1 0.2 hours=216 set=cycle_time.stem=18",
                                                                   "0.7 1 0.2 hours=216 set=cycle_time.stem=24",
                                                                   "0.7 1 0.2 hours=216 set=cycle_time.stem=30"}));
        EXPECT_TRUE(fileExists(fake->dir.file("out/run_0.7_1_0.2_24/snapshot_t3.dat")));
    }
}

// Failed rows tie; they follow the values as numbers, not as text.
TEST(Sweep, FailedRowsAreOrderedByTheirValues)
{
    FakeCrypt fake;
    // The range falls from 30 to 28 and two jobs may finish in any order, yet both the successful
    // and the failed rows are expected from 28 upwards. The runs of tpwnt 0.6 exit with 5 and have
    // an empty fit, so they have nothing but their values to be ordered by.
    ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.7:2 --vary grid.y=30:28:3 --out out --jobs 2", "", "exit", "0.6");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Fits 0.24 + the hundredth of grid.y, for tpwnt 0.7.
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")),
              "tpwnt,tpnotch,tdwnt,grid.y,fit,status,exit_code,folder\n"
              "0.7,1,0.2,28,0.52,ok,0,run_0.7_1_0.2_28\n0.7,1,0.2,29,0.53,ok,0,run_0.7_1_0.2_29\n"
              "0.7,1,0.2,30,0.54,ok,0,run_0.7_1_0.2_30\n0.6,1,0.2,28,,failed,5,run_0.6_1_0.2_28\n"
              "0.6,1,0.2,29,,failed,5,run_0.6_1_0.2_29\n0.6,1,0.2,30,,failed,5,run_0.6_1_0.2_30\n");
}

// The file's TPnotch and TDwnt replace the model's defaults where no option sets them, in the
// combination as well as in the folder's name. The file is also handed to the runner, by absolute
// path although it was given as a relative one, because the run works in a folder of its own.
TEST(Sweep, ParameterFileGivesTheBaseAndIsPassedOn)
{
    FakeCrypt fake;
    writeFile(fake.dir.file("p.toml"), "TPnotch = 2\nTDwnt = 0.1\n");
    ProgramResult r = runSweep(fake, "--params p.toml --tpwnt 0.7 --out out --jobs 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string here = runProgram("pwd -P", fake.dir.path).out;
    EXPECT_EQ(fake.calls(),
              (std::vector<std::string>{"0.7 2 0.1 hours= params=" + here.substr(0, here.size() - 1) + "/p.toml"}));
    // 100 * (0.7 - 0.72)^2 + (2 - 1)^2 + 0.1 = 0.04 + 1 + 0.1 = 1.14.
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), tableHeader + "0.7,2,0.1,1.14,ok,0,run_0.7_2_0.1\n");
}

// ---------------------------------------------------------------------------
// A run that goes wrong is a failed row, and the sweep goes on.

struct FailureCase {
    const char* name;
    // The value of FAKE_FAILURE, which selects the branch of the script that goes wrong.
    std::string failure;
    // What the table's exit_code column must show. It is 0 for a run that ended normally but
    // printed no usable fit, so the status column and not this number tells whether a run
    // succeeded.
    int exitCode;
};
static void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }


class SweepFailures : public testing::TestWithParam<FailureCase> {};

// Lets tpwnt 0.7 go wrong, the combination that would have had the best fit, so a failed run that
// was still ranked by some number would show at once. The other two runs must come out as usual,
// both locally and under MPI.
TEST_P(SweepFailures, FailedRunIsRecordedLastWithItsExitStatus)
{
    const FailureCase& c = GetParam();
    for (const std::string& launcher : {std::string(), mpirun(3)}) {
        FakeCrypt fake;
        ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2", launcher, c.failure, "0.7");
        ASSERT_EQ(r.exitCode, 0) << launcher << "\n" << r.err;
        // A failed row has an empty fit field, even in the case where the run printed a fit before
        // it exited with 3, and it stands after the successful rows.
        EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), tableHeader + rowFor08 + rowFor06 + "0.7,1,0.2,,failed," +
                                                                  std::to_string(c.exitCode) + ",run_0.7_1_0.2\n")
            << launcher;
        // Three calls for three combinations: a run that goes wrong is not tried a second time
        // within the same sweep.
        EXPECT_EQ(fake.calls().size(), 3u) << launcher;
        EXPECT_NE(lastLine(r.out).find("(2 ok, 1 failed;"), std::string::npos) << r.out;
    }
}

// A run ended by a signal is recorded as 128 plus the signal's number, as a shell reports it:
// SIGSEGV is 11, hence 139. The two cases with exit code 0 differ in what was printed: a text
// without a number, and "nan", which is not accepted as a fit.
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
        // Of the two runs, 0.7 fails and 0.8 succeeds, which is enough for exit status 0. The next
        // sweep uses the same folder and adds one new combination, which fails as well.
        ProgramResult r = runSweep(fake, "--tpwnt 0.7:0.8:2 --out out --jobs 1", launcher, "exit", "0.7");
        ASSERT_EQ(r.exitCode, 0) << launcher << "\n" << r.err;
        // The exit status is judged by the runs of this sweep alone: one run, one failure, status
        // 1. The closing line speaks of the whole table instead, so it still names the 0.8 of the
        // earlier sweep as best and counts 1 ok and 2 failed.
        ProgramResult all = runSweep(fake, "--tpwnt 0.7 --tdwnt 0.3 --out out --jobs 1", launcher, "exit", "0.7");
        EXPECT_EQ(all.exitCode, 1) << launcher << "\n" << all.err;
        EXPECT_EQ(lastLine(all.out),
                  "best: tpwnt 0.8, tpnotch 1, tdwnt 0.2, fit 0.84 in run_0.8_1_0.2 "
                  "(1 ok, 2 failed; 1 run now, 0 already done)")
            << launcher;
        EXPECT_NE(all.err.find("tissue-sweep: every run failed (1 of 1)"), std::string::npos) << all.err;
        // Nothing left to run is not a failure.
        EXPECT_EQ(runSweep(fake, "--tpwnt 0.7 --tdwnt 0.3 --out out --jobs 1", launcher).exitCode, 0) << launcher;
    }
    FakeCrypt fake;
    ProgramResult r = runSweep(fake, "--tpwnt 0.7 --out out --jobs 1", "", "exit", "0.7");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // In a fresh folder there is no earlier good row to fall back on, so the closing line has no
    // combination to name.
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
        // A fit of 99 cannot come from the fake, which gives 0.84 for this combination, so finding
        // 99 afterwards shows that the row was kept and not computed again. It also moves the row
        // from second place to last.
        writeFile(fake.dir.file("out/results.csv"), tableHeader + "0.8,1,0.2,99,ok,0,run_0.8_1_0.2\n");
        ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2", launcher);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(sorted(fake.calls()), (std::vector<std::string>{"0.6 1 0.2 hours=", "0.7 1 0.2 hours="})) << launcher;
        // The new rows are merged with the old one and the whole table is sorted again: 0.24,
        // 1.64, 99.
        std::string table = tableHeader + rowFor07 + rowFor06 + "0.8,1,0.2,99,ok,0,run_0.8_1_0.2\n";
        EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), table) << launcher;
        EXPECT_NE(lastLine(r.out).find("2 run now, 1 already done"), std::string::npos) << r.out;

        // Once complete, starting it again runs nothing and changes nothing.
        ProgramResult again = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2", launcher);
        ASSERT_EQ(again.exitCode, 0) << again.err;
        // Still the two calls of the sweep before; the log would have grown if the second start
        // had run anything.
        EXPECT_EQ(fake.calls().size(), 2u) << launcher;
        EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), table) << launcher;
    }
}

// The identity of a row includes the values of the extra keys, compared as numbers. Of 30, 24 and
// 18 the table already holds 24, so two runs remain.
TEST(Sweep, ResumeSkipsRowsOfTheSameExtraValues)
{
    for (const std::string& launcher : {std::string(), mpirun(3)}) {
        FakeCrypt fake;
        runProgram("mkdir out", fake.dir.path);
        // Written as a person might: the table's values are read as the
        // parameter holds them, so 24.0 is the combination of 24.
        writeFile(fake.dir.file("out/results.csv"), extraHeader + "0.7,1,0.2,24.0,99,ok,0,run_0.7_1_0.2_24\n");
        ProgramResult r = runSweep(fake, "--tpwnt 0.7 --vary cycle_time.stem=30:18:3 --out out --jobs 2", launcher);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(sorted(fake.calls()), (std::vector<std::string>{"0.7 1 0.2 hours= set=cycle_time.stem=18",
                                                                  "0.7 1 0.2 hours= set=cycle_time.stem=30"}))
            << launcher;
        // The row comes back with 24 where the table had 24.0, since the table is written anew
        // from the values it was read into. Its planted fit of 99 puts it last.
        EXPECT_EQ(readFile(fake.dir.file("out/results.csv")),
                  extraHeader + "0.7,1,0.2,18,0.42,ok,0,run_0.7_1_0.2_18\n0.7,1,0.2,30,0.54,ok,0,run_0.7_1_0.2_30\n" +
                      "0.7,1,0.2,24,99,ok,0,run_0.7_1_0.2_24\n")
            << launcher;
        EXPECT_NE(lastLine(r.out).find("2 run now, 1 already done"), std::string::npos) << r.out;
    }
}

// A table of a sweep with other keys beside the thresholds is left as it is.
TEST(Sweep, ResumeWithOtherKeysIsRefused)
{
    // The table that is already in the folder, the options of the sweep started on it, and the
    // part of the refusal that names both sets of keys. The cases cover a table with no extra key,
    // a sweep with none, a sweep with one key more, and a different key; in the last case the
    // table has a header and no rows, which is enough to tie it to its keys.
    struct Case {
        std::string table, arguments, message;
    } cases[] = {
        {tableHeader + rowFor07, "--vary cycle_time.stem=18",
         "is of a sweep that varies none beside the thresholds, and this one varies cycle_time.stem"},
        {extraTable, "--tpwnt 0.7",
         "is of a sweep that varies cycle_time.stem beside the thresholds, and this one varies none"},
        {extraTable, "--vary grid.x=29 --vary cycle_time.stem=18",
         "is of a sweep that varies cycle_time.stem beside the thresholds, and this one varies grid.x, "
         "cycle_time.stem"},
        {extraHeader, "--vary cycle_time.progenitor=12",
         "is of a sweep that varies cycle_time.stem beside the thresholds, and this one varies cycle_time.progenitor"},
    };
    for (const Case& c : cases) {
        FakeCrypt fake;
        runProgram("mkdir out", fake.dir.path);
        writeFile(fake.dir.file("out/results.csv"), c.table);
        // Refused with status 2 before any effect: the table keeps its bytes, the runner is not
        // called and no settings file is written. A settings file left by a refused sweep would
        // otherwise describe runs that did not take place.
        ProgramResult r = runSweep(fake, c.arguments + " --out out --jobs 1");
        EXPECT_EQ(r.exitCode, 2) << c.arguments;
        EXPECT_NE(r.err.find("out/results.csv' " + c.message + "; use another --out"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), c.table) << c.arguments;
        EXPECT_FALSE(fileExists(fake.log)) << c.arguments;
        EXPECT_FALSE(fileExists(fake.dir.file("out/sweep-settings.txt"))) << c.arguments;
    }
}

// The two files have the same contents, so the refusal rests on the file's path and not on the
// values in it. Leaving the option out is refused as well, because the finished rows were made
// with a file.
TEST(Sweep, ResumeWithAnotherParameterFileIsRefused)
{
    FakeCrypt fake;
    writeFile(fake.dir.file("a.toml"), "TPnotch = 2\n");
    writeFile(fake.dir.file("b.toml"), "TPnotch = 2\n");
    ASSERT_EQ(runSweep(fake, "--params a.toml --tpwnt 0.7 --out out --jobs 1").exitCode, 0);
    std::string table = readFile(fake.dir.file("out/results.csv"));
    // The empty text stands for a sweep without --params.
    for (const std::string& params : {std::string("--params b.toml"), std::string()}) {
        ProgramResult r = runSweep(fake, params + " --tpwnt 0.6:0.8:3 --out out --jobs 1");
        EXPECT_EQ(r.exitCode, 2) << params;
        EXPECT_NE(r.err.find("come from runs with hours default, params "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("/a.toml; use the same --hours and --params"), std::string::npos) << r.err;
    }
    // Both refusals left the log and the table as the first sweep made them.
    EXPECT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), table);
    // The same file with a wider range is accepted and continues the table: one call from the
    // first sweep and two new ones make three.
    ProgramResult same = runSweep(fake, "--params a.toml --tpwnt 0.6:0.8:3 --out out --jobs 1");
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(fake.calls().size(), 3u);
}

// Follows one failed row through three sweeps. The failure is switched on for the first sweep
// alone, so in the later ones the run would succeed if it were started.
TEST(Sweep, FailedRowIsSkippedUnlessRetried)
{
    FakeCrypt fake;
    ProgramResult first = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2", "", "exit", "0.7");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ProgramResult resumed = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2");
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    // A failed row counts as done, so the plain resume leaves it alone even though the run would
    // now succeed.
    EXPECT_EQ(fake.calls().size(), 3u);
    ProgramResult retried = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2 --retry-failed");
    ASSERT_EQ(retried.exitCode, 0) << retried.err;
    // --retry-failed starts the failed combination again and nothing else; the two finished ones
    // are not repeated.
    EXPECT_EQ(fake.calls().size(), 4u);
    EXPECT_EQ(fake.calls().back(), "0.7 1 0.2 hours=");
    // The new result takes the place of the failed row. If it were added beside it, the table
    // would have four rows and not match.
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), fullTable);
}

TEST(Sweep, InterruptedSweepKeepsFinishedRunsAndResumes)
{
    FakeCrypt fake;
    // One run at a time, in the order given: 0.6 finishes, then the run of
    // 0.7 sends SIGTERM to the sweep, which stops that run before it dies.
    ProgramResult cut = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1", "", "stop-sweep", "0.7");
    // 128 plus 15, the number of SIGTERM: the status of a process ended by that signal, not one of
    // the sweep's own exit codes.
    EXPECT_EQ(cut.exitCode, 128 + 15) << cut.err;
    // The run of 0.7 has no row at all, not even a failed one, since it was stopped and did not
    // fail by itself. This is what lets the next sweep run it without --retry-failed.
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), tableHeader + rowFor06);
    // "stopped" is written by the script's trap, so it shows that the sweep passed the signal on
    // to its run. The script sleeps in the background and uses wait, because a shell puts off its
    // traps until a foreground command has ended but leaves wait at once.
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"0.6 1 0.2 hours=", "0.7 1 0.2 hours=", "stopped"}));

    ProgramResult resumed = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1");
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    // The log goes on from the interrupted sweep: 0.7 appears a second time and 0.8 for the first
    // time, while 0.6 is not run again.
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"0.6 1 0.2 hours=", "0.7 1 0.2 hours=", "stopped",
                                                      "0.7 1 0.2 hours=", "0.8 1 0.2 hours="}));
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), fullTable);
}

// The nested sweep is given "$out/.." as its folder, which is the parent of the run folder and so
// the folder the outer sweep is using. It is therefore started at a moment when the outer one is
// certain to be working.
TEST(Sweep, SecondSweepOnTheSameFolderIsRefused)
{
    FakeCrypt fake;
    // The run of 0.7 starts a sweep of its own on the same output folder.
    ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1", "", "nested-sweep", "0.7");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string log = readFile(fake.log);
    // The script appends the nested sweep's standard error and its exit status to the call log,
    // which is why both are looked for there and not in the result of the outer sweep.
    EXPECT_NE(log.find("tissue-sweep: another sweep is working in"), std::string::npos) << log;
    EXPECT_NE(log.find("nested sweep exit 2\n"), std::string::npos) << log;
    // After the nested attempt the script goes on to print its usual fit, so the outer sweep
    // completes with three good rows and nothing from the refused one, whose combination was tpwnt
    // 0.5.
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), fullTable);
    // The folder is free again once its sweep has ended.
    ProgramResult again = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1");
    EXPECT_EQ(again.exitCode, 0) << again.err;
}

// Fits from runs of different lengths cannot be compared, so the length belongs to the folder.
// Both another number and no --hours at all are refused, and the message names the length the
// existing rows were made with.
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
    // The one call of the first sweep: the refused ones started nothing, though their range holds
    // two combinations the table lacks.
    EXPECT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), table);
}

// ---------------------------------------------------------------------------
// Bad input: one line, exit status 2, nothing run and nothing written.

struct BadInputCase {
    // A name that begins with "Mpi" makes the test run the case on three ranks, so the prefix has
    // an effect and is not just a label.
    const char* name;
    std::string arguments;   // @ stands for the scratch folder
    std::string message;     // part of the one line
};
static void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }


class SweepBadInputs : public testing::TestWithParam<BadInputCase> {};

// Two dozen keys, each with a value of 14 characters: a run folder's name
// of some 360.
static std::string varyManyLongValues()
{
    // The three by eight pairs of cell types give 24 keys. Each value adds its 14 characters and a
    // separator to the folder's name, 24 * 15 = 360, which is beyond the 255 characters a file
    // name may have.
    std::string arguments;
    for (const char* from : {"stem", "progenitor", "delta_a"})
        for (const char* to : {"stem", "niche_delta", "delta_a", "delta_b", "differentiated", "progenitor",
                               "delta_progenitor", "substrate"})
            arguments += std::string(" --vary adhesion.") + from + "." + to + "=1.23456789e-20";
    return arguments;
}

// Creates the input files of all the cases, whichever case runs, then starts the sweep once and
// checks the refusal and that it left no trace.
TEST_P(SweepBadInputs, ExitTwoBeforeAnyRun)
{
    FakeCrypt fake;
    // A reference folder that lacks the last of its four snapshots.
    runProgram(
        "mkdir partial badtable && cp reference/snapshot_t0.dat reference/snapshot_t1.dat "
        "reference/snapshot_t2.dat partial/",
        fake.dir.path);
    // A table whose header is not one a sweep writes. It is read again at the end to make sure
    // that the refused sweep did not overwrite it.
    writeFile(fake.dir.file("badtable/results.csv"), "fit,tpwnt\n");
    writeFile(fake.dir.file("badheader.csv"), "tpwnt,tpnoch\n0.7,1\n");
    writeFile(fake.dir.file("badnumber.csv"), "tpwnt\n0.7\nseven\n");
    writeFile(fake.dir.file("badcount.csv"), "tpwnt,tdwnt\n0.7,0.2\n0.8\n");
    writeFile(fake.dir.file("headeronly.csv"), "tpwnt,tpnotch,tdwnt\n");
    writeFile(fake.dir.file("hex.csv"), "tpwnt\n0x1p-1\n");
    // The length is given because the text contains a NUL byte, at which a plain literal would
    // end. It counts 6 + 4 + 9 + 4 = 23 bytes for the four lines; a change to the text needs a new
    // count.
    writeFile(fake.dir.file("nul.csv"), std::string("tpwnt\n0.7\n0.8\0junk\n0.9\n", 23));
    writeFile(fake.dir.file("notexecutable"), "#!/bin/sh\necho 1\n");
    writeFile(fake.dir.file("unknownkey.csv"), "tpwnt,cycle_time.stam\n0.7,18\n");
    writeFile(fake.dir.file("twice.csv"), "tpwnt,grid.x,TPwnt\n0.7,29,0.7\n");
    writeFile(fake.dir.file("notwhole.csv"), "grid.x\n29\n29.5\n");
    writeFile(fake.dir.file("outofrange.csv"), "tpwnt,elastic.poisson_ratio\n0.7,1.5\n");
    // Each value is valid on its own. The second row is refused because the radius of 7 does not
    // go together with the division_radius in force, so the error is expected at the file's third
    // line.
    writeFile(fake.dir.file("unfit.csv"), "newborn_radius\n5\n7\n");
    writeFile(fake.dir.file("unknownkey.toml"), "cycletime = 3\n");
    writeFile(fake.dir.file("unfit.toml"), "[grid]\nx = 2\n");
    // Together with "--vary division_radius=7:6:2" this makes the second combination invalid: 6 is
    // not larger than 6. The check has to see the parameter file and the varied values at once.
    writeFile(fake.dir.file("radius.toml"), "newborn_radius = 6\n");
    runProgram("mkdir badcolumn", fake.dir.path);
    writeFile(fake.dir.file("badcolumn/results.csv"), "tpwnt,tpnotch,tdwnt,bogus,fit,status,exit_code,folder\n");
    // Sparse files beyond the readers' caps.
    runProgram("mkdir hugetable && truncate -s 300M hugetable/results.csv && truncate -s 70M huge.csv", fake.dir.path);

    std::string arguments = GetParam().arguments;
    for (size_t at; (at = arguments.find('@')) != std::string::npos;)
        arguments.replace(at, 1, fake.dir.path);
    // rfind() with position 0 can match only at the start, so this asks whether the name begins
    // with "Mpi".
    std::string launcher = std::string(GetParam().name).rfind("Mpi", 0) == 0 ? mpirun(3) : "";
    ProgramResult r = runSweep(fake, arguments, launcher);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    std::string line = "tissue-sweep: ";
    // The message is searched for instead of being expected at the very start, since mpirun may
    // write to the same standard error. From there the text up to the end of the line is compared.
    size_t at = r.err.find(line);
    ASSERT_NE(at, std::string::npos) << r.err;
    line = r.err.substr(at, r.err.find('\n', at) - at);
    EXPECT_NE(line.find(GetParam().message), std::string::npos) << line;
    // mpirun adds its own report of the ranks' exit status.
    if (launcher.empty()) {
        // A direct start must print exactly this one line and the hint after it, so an additional
        // warning makes the case fail.
        EXPECT_EQ(r.err, line + "\nsee 'tissue-sweep --help'\n");
    }
    EXPECT_FALSE(fileExists(fake.log));
    // Not even an empty output folder is made: the input is checked in full before the sweep
    // creates anything.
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
        BadInputCase{"ThresholdBeyondFloat", "--tdwnt -1e39:0.1:3 --out out",
                     "option '--tdwnt': TDwnt=-1e+39 is refused: too large for a single-precision number"},
        BadInputCase{"VaryUnknownKey", "--vary cycle_time.stam=18 --out out",
                     "option '--vary': unknown key 'cycle_time.stam' (did you mean 'cycle_time.stem'?)"},
        BadInputCase{"VaryTextOfNoKey", "--vary 18 --out out", "option '--vary' needs KEY=A:B:N or KEY=X, not '18'"},
        BadInputCase{"VaryBadRange", "--vary grid.x=29:30 --out out", "option '--vary': '29:30' is not a range"},
        BadInputCase{"VaryValueOutOfRange", "--vary cycle_time.stem=-6:6:3 --out out",
                     "option '--vary': cycle_time.stem=-6 is refused: must be >= 0, not -6.0"},
        BadInputCase{"VaryValueNotWhole", "--vary grid.x=2.5 --out out",
                     "option '--vary': grid.x=2.5 is refused: must be a whole number"},
        BadInputCase{"VaryRangeNotWhole", "--vary grid.x=29:30:3 --out out",
                     "option '--vary': grid.x=29.5 is refused: must be a whole number"},
        BadInputCase{"VaryBeyondSinglePrecision", "--vary wntmax=1e39 --out out",
                     "option '--vary': wntmax=1e+39 is refused: too large for a single-precision number"},
        BadInputCase{"VaryThresholdAndItsOption", "--tpwnt 0.7 --vary TPwnt=0.6 --out out",
                     "option '--vary': TPwnt already has values from '--tpwnt'"},
        BadInputCase{"VaryTable", "--vary cycle_time=18:30:2 --out out",
                     "option '--vary': key 'cycle_time' is a table of values, not one; its keys: stem, "},
        BadInputCase{"VaryKeyTwice", "--vary grid.x=29 --vary grid.x=30 --out out",
                     "option '--vary': grid.x already has values from '--vary'"},
        BadInputCase{"VaryTooManyCombinations", "--tpwnt 0:1:1000 --vary grid.x=1:1001:1001 --out out",
                     "the values give more than 1000000 combinations"},
        BadInputCase{"CombinationDoesNotFit", "--vary newborn_radius=5:7:3 --out out",
                     "the combination tpwnt 0.8, tpnotch 1, tdwnt 0.2, newborn_radius 7: key 'division_radius': "
                     "must be larger than newborn_radius"},
        BadInputCase{"CombinationDoesNotFitTheParameterFile",
                     "--params @/radius.toml --vary division_radius=7:6:2 --out out",
                     "the combination tpwnt 0.8, tpnotch 1, tdwnt 0.2, division_radius 6: key 'division_radius': "
                     "must be larger than newborn_radius"},
        BadInputCase{"ParameterFileMissing", "--params absent.toml --out out",
                     "cannot read parameter file 'absent.toml': No such file or directory"},
        BadInputCase{"ParameterFileUnknownKey", "--params unknownkey.toml --out out",
                     "unknownkey.toml:1:1: unknown key 'cycletime' (did you mean 'cycle_time'?)"},
        BadInputCase{"ParameterFileDoesNotFit", "--params unfit.toml --out out",
                     "unfit.toml: key 'grid.x': the grid's width, 28, does not hold the crypt's wall"},
        BadInputCase{"CombinationsUnknownKey", "--combinations @/unknownkey.csv --out out",
                     "unknownkey.csv:1: unknown key 'cycle_time.stam' (did you mean 'cycle_time.stem'?)"},
        BadInputCase{"CombinationsKeyTwice", "--combinations @/twice.csv --out out",
                     "twice.csv:1: the header names 'TPwnt' twice"},
        BadInputCase{"CombinationsValueNotWhole", "--combinations @/notwhole.csv --out out",
                     "notwhole.csv:3: grid.x=29.5 is refused: must be a whole number"},
        BadInputCase{"CombinationsValueOutOfRange", "--combinations @/outofrange.csv --out out",
                     "outofrange.csv:2: elastic.poisson_ratio=1.5 is refused: must be 0 to 0.5, not 1.5"},
        BadInputCase{"CombinationsRowDoesNotFit", "--combinations @/unfit.csv --out out",
                     "unfit.csv:3: key 'division_radius': must be larger than newborn_radius"},
        BadInputCase{"CombinationsMixedWithVary", "--combinations @/twice.csv --vary grid.x=29 --out out",
                     "option '--combinations' cannot be mixed with '--vary'"},
        BadInputCase{"RunFolderNameTooLong", varyManyLongValues() + " --out out",
                     "would have a name longer than 255 characters"},
        BadInputCase{"TableColumnUnknown", "--out badcolumn", "badcolumn/results.csv:1: column 'bogus': unknown key"},
        BadInputCase{"MpiReferenceIncomplete", "--reference @/partial --out out", "partial/snapshot_t3.dat"},
        BadInputCase{"MpiVaryUnknownKey", "--vary cycle_time.stam=18 --out out", "did you mean 'cycle_time.stem'?"},
        BadInputCase{"MpiCombinationDoesNotFit", "--vary newborn_radius=5:7:3 --out out", "newborn_radius 7: key"},
        BadInputCase{"MpiRangeWithoutCount", "--tpwnt 0.6:0.9 --out out", "'0.6:0.9'"}),
    [](const testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

// The two ways of starting the sweep without what it needs: with some options but no reference it
// gives one line and the hint, and with no options it prints the usage. Both go to standard error
// and end with status 2, so standard output stays empty for scripts that read it.
TEST(Sweep, MissingReferenceOptionIsRefusedAndNoOptionsShowTheUsage)
{
    ProgramResult r = runProgram(binary("tissue-sweep") + " --tpwnt 0.7");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tissue-sweep: option '--reference' is required\nsee 'tissue-sweep --help'\n");
    ProgramResult none = runProgram(binary("tissue-sweep"));
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.err.rfind("tissue-sweep: no options given\nusage: tissue-sweep --reference DIR", 0), 0u) << none.err;
    EXPECT_EQ(none.out, "");
}

// ---------------------------------------------------------------------------
// The real crypt, cut short.

// Four snapshots of 29 rows that differ only in row 3, type 0 (0, 0, 1, 1:
// mean 0.5, deviation 0.5) and row 10, type 4 (the same). A run cut off
// before the first day mark (216 h) has an empty averaged profile, so each
// of the two entries adds (0 - 0.5)^2 / 0.5^2 = 1 to the fit: 2.
static void writeTwoEntryReference(const ScratchDir& dir)
{
    runProgram("mkdir reference", dir.path);
    for (int i = 0; i < 4; i++) {
        std::string snapshot;
        for (int row = 0; row < 29; row++) {
            // Each line starts with its row number, followed by the eight columns of the types,
            // the layout that the averaged profile is read with further below.
            snapshot += std::to_string(row) + " ";
            for (int type = 0; type < 8; type++) {
                // Just these two entries change between snapshots. The others are 0 in all four,
                // so the expected fit can be worked out from two numbers.
                bool varies = (row == 3 && type == 0) || (row == 10 && type == 4);
                snapshot += (varies ? (i < 2 ? "0.000000e+00" : "1.000000e+00") : "0.000000e+00") + std::string(" ");
            }
            snapshot += "\n";
        }
        writeFile(dir.file("reference/snapshot_t" + std::to_string(i) + ".dat"), snapshot);
    }
}

// Recomputes the fit of two real runs from the averaged profiles they wrote and compares it with
// the number they printed and with the rows of the table.
TEST(Sweep, RealCryptRunsGiveTheirFitValues)
{
    if (runProgram(binary("tissue-run") + " crypt --help").out.find("--hours") == std::string::npos)
        GTEST_SKIP() << "tissue-run crypt has no --hours yet, and full 300-hour runs are too long for a test";
    ScratchDir dir;
    writeTwoEntryReference(dir);
    // The default runner: the tissue-run beside tissue-sweep, to the first
    // day mark (a run that reaches none is refused).
    ProgramResult r = runProgram(
        binary("tissue-sweep") + " --reference reference --tpwnt 0.7:0.8:2 --hours 216 --jobs 2 --out out", dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> rows = splitLines(readFile(dir.file("out/results.csv")));
    ASSERT_EQ(rows.size(), 3u);
    for (const char* folder : {"run_0.7_1_0.2", "run_0.8_1_0.2"}) {
        // Each of the two entries adds (a - 0.5)^2 / 0.5^2, with a the run's
        // averaged fraction there.
        std::string run = dir.file("out/") + folder;
        // Both stay 0 if the profile has no such rows, and the expected fit is then 1 + 1 = 2.
        double a = 0, b = 0;
        for (const std::string& line : splitLines(readFile(run + "/profiles_avg.dat"))) {
            std::istringstream in(line);
            int row;
            std::vector<double> f(8);
            in >> row;
            for (double& v : f)
                in >> v;
            // The same two places that vary in the reference: row 3 with type 0, and row 10 with
            // type 4.
            if (row == 3)
                a = f[0];
            if (row == 10)
                b = f[4];
        }
        // 0.25 is the squared deviation, 0.5^2, and 0.5 the mean of the values 0, 0, 1, 1. An
        // averaged fraction of 0.25, for example, would add 0.0625 / 0.25 = 0.25.
        double expected = (a - 0.5) * (a - 0.5) / 0.25 + (b - 0.5) * (b - 0.5) / 0.25;
        double fit = std::stod(lastLine(readFile(run + "/stdout.txt")));
        // The profile and the fit are both read back from text with a limited number of digits, so
        // they are compared with a tolerance relative to the size of the fit.
        EXPECT_NEAR(fit, expected, 1e-5 * expected) << folder;
        bool listed = false;
        // The match includes the comma, the status and the exit code before the folder's name, so
        // a failed row of the same folder does not count.
        for (const std::string& row : rows)
            listed = listed || (row.find(std::string(",ok,0,") + folder) != std::string::npos);
        EXPECT_TRUE(listed) << folder;
    }
}

// The real crypt takes the sweep's parameter file and --set options: the
// set each run records (params.toml) holds the file's value and its own.
TEST(Sweep, RealCryptRunsTakeTheParameterFileAndTheExtraKeys)
{
    ScratchDir dir;
    writeTwoEntryReference(dir);
    writeFile(dir.file("p.toml"), "TPnotch = 1.5\n");
    ProgramResult r = runProgram(binary("tissue-sweep") +
                                     " --reference reference --params p.toml --tpwnt 0.8 "
                                     "--vary cycle_time.stem=30:18:2 --hours 216 --jobs 2 --out out",
                                 dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> rows = splitLines(readFile(dir.file("out/results.csv")));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "tpwnt,tpnotch,tdwnt,cycle_time.stem,fit,status,exit_code,folder");
    for (const char* stem : {"18", "30"}) {
        std::string start = std::string("0.8,1.5,0.2,") + stem + ",",
                    end = std::string(",ok,0,run_0.8_1.5_0.2_") + stem;
        // Which of the two rows comes first depends on the fits of the real runs, which the test
        // does not predict, so either may match. A row has to begin with the values and end with
        // status and folder; the fit in between is left open. The size is checked first because
        // the position handed to compare() would wrap around for a shorter row.
        EXPECT_TRUE((rows[1].rfind(start, 0) == 0 && rows[1].size() > end.size() &&
                     rows[1].compare(rows[1].size() - end.size(), end.size(), end) == 0) ||
                    (rows[2].rfind(start, 0) == 0 && rows[2].size() > end.size() &&
                     rows[2].compare(rows[2].size() - end.size(), end.size(), end) == 0))
            << stem;
    }
    for (const char* stem : {"18", "30"}) {
        std::string set = readFile(dir.file("out/run_0.8_1.5_0.2_") + stem + "/params.toml");
        // The newline in front ties the match to the start of a line, so a longer key that ends in
        // the same letters is not taken for this one.
        EXPECT_NE(set.find("\nTPnotch = 1.5 "), std::string::npos) << set;
        // The key "stem" could also occur in other tables of the file, so the search for it is
        // limited to the text between this heading and the next. If no heading follows, the
        // difference with npos is still large enough for substr() to run to the end of the text.
        size_t table = set.find("\n[cycle_time]\n");
        ASSERT_NE(table, std::string::npos) << set;
        std::string cycleTimes = set.substr(table, set.find("\n[", table + 1) - table);
        // The recorded set writes the number with a decimal point, so the 18 on the sweep's
        // command line is looked for as 18.0.
        EXPECT_NE(cycleTimes.find("\nstem = " + std::string(stem) + ".0 "), std::string::npos) << cycleTimes;
    }
}

// Ends the chain from writing a reference to finding it again: the range 0.7, 0.8, 0.9 contains
// the default tpwnt of 0.8 with which the reference was made, and that combination must have the
// smallest fit.
TEST(Sweep, RealCryptFitsBestAtTheThresholdsThatMadeTheReference)
{
    ScratchDir dir;
    // The reference: a full run of the model's own thresholds, in writing mode.
    ProgramResult made = runProgram(binary("tissue-run") + " crypt --quiet --out reference", dir.path);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // No --hours here, so the runs have their full length, like the one that wrote the reference.
    ProgramResult r = runProgram(binary("tissue-sweep") + " --reference reference --tpwnt 0.7:0.9:3 --jobs 3 --out out",
                                 dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream table(readFile(dir.file("out/results.csv")));
    std::vector<std::string> folders;
    for (std::string line; std::getline(table, line);)
        folders.push_back(line.substr(line.find_last_of(',') + 1));
    // Header, then the rows by fit: the reference's own thresholds first.
    ASSERT_EQ(folders.size(), 4u) << readFile(dir.file("out/results.csv"));
    // Index 0 is the text after the last comma of the header, so index 1 is the folder of the best
    // row.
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
    // The links are set before the sweep starts, each pointing to a file of its own outside the
    // output folder. Four different targets let the test name the link that was followed.
    FakeCrypt fake;
    // The position in this list is the number of the victim file, in the loop that sets the links
    // as in the loop that checks them.
    const char* planted[] = {"out/results.csv.tmp", "out/sweep-settings.txt", "out/run_0.6_1_0.2/stdout.txt",
                             "out/run_0.7_1_0.2/stderr.txt"};
    // A link can only be made in a folder that exists, so two of the three run folders are created
    // ahead of the sweep.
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
    // A run whose output files could not be opened has the exit code -1, which no ended process
    // can have, so it can be told from a run that was started and failed. The two rows have no fit
    // and follow each other by tpwnt. One good run is enough for the sweep's exit status 0.
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")),
              tableHeader + rowFor08 + "0.6,1,0.2,,failed,-1,run_0.6_1_0.2\n0.7,1,0.2,,failed,-1,run_0.7_1_0.2\n");
    EXPECT_NE(r.err.find("stdout.txt"), std::string::npos) << r.err;
    // The settings were written although a link stood at their name. As the link's target is
    // unchanged, the name now leads to a file of the sweep's own.
    EXPECT_EQ(readFile(fake.dir.file("out/sweep-settings.txt")), "hours default\n");
}

// A run folder still held (by a run an earlier sweep left behind, say) is
// not touched: its references are not copied over, the run is not started
// and its row says it failed; the other runs go on.
TEST(Sweep, HeldRunFolderFailsThatRunAlone)
{
    // The test process itself holds the lock on the folder of 0.7 while the sweep runs, so the
    // lock is certain to be in force for as long as the sweep might try to take it.
    FakeCrypt fake;
    runProgram("mkdir -p out/run_0.7_1_0.2", fake.dir.path);
    FolderLock lock;
    std::string error;
    ASSERT_TRUE(lockFolder(fake.dir.file("out/run_0.7_1_0.2"), lock, error)) << error;
    ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 2");
    // Released before the checks, which need no lock.
    unlockFolder(lock);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")),
              tableHeader + rowFor08 + rowFor06 + "0.7,1,0.2,,failed,-1,run_0.7_1_0.2\n");
    // The message names the process that holds the folder, here the test's own id, so a user can
    // find the run that is in the way.
    EXPECT_NE(r.err.find("is in use by another run (process " + std::to_string(getpid()) + ")"), std::string::npos)
        << r.err;
    // The lock is tried before the references are copied; in the other order the snapshots would
    // already lie in a folder that another run is using.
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
    // Up to 1000 looks with 10 milliseconds between them make the ten seconds. Waiting is needed
    // because the end of the process follows the death of its parent with a short delay.
    for (int k = 0; k < 1000; k++) {
        std::string stat = readFile("/proc/" + std::to_string(id) + "/stat");
        // In /proc/ID/stat the process name stands in parentheses and may itself contain spaces or
        // parentheses, so the state letter is found after the last closing one. An empty text
        // means that the process is gone, and a Z that it has ended and waits to be reaped.
        size_t state = stat.rfind(')');
        if (stat.empty() || (state != std::string::npos && stat.compare(state, 3, ") Z") == 0))
            return true;
        usleep(10000);
    }
    kill(id, SIGKILL);   // not to leave it to the rest of the suite
    return false;
}

// The id that the script wrote before it killed its parent, or -1 if it wrote none. Callers must
// check that it is above 0 before they hand it to hasEnded(), which may call kill(): there -1
// addresses every process the user may signal, and 0 the caller's own group.
static pid_t orphanOf(const FakeCrypt& fake)
{
    std::vector<std::string> lines = FakeCrypt::readLines(fake.log + ".orphan");
    return lines.empty() ? -1 : (pid_t)std::atol(lines[0].c_str());
}

// The script kills the sweep and then replaces itself with a sleep of 30 seconds, so its process
// id stays the same and it would easily outlive the ten seconds of waiting if nothing ended it.
TEST(Sweep, KilledSweepTakesItsRunWithIt)
{
    FakeCrypt fake;
    ProgramResult killed = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1", "", "kill-parent", "0.7");
    EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
    pid_t run = orphanOf(fake);
    ASSERT_GT(run, 0);
    EXPECT_TRUE(hasEnded(run)) << "the run of 0.7 outlived its sweep";
    // The finished run of 0.6 was in the table before the sweep was killed, so rows are saved as
    // the runs end and not at the end of the sweep. The killed run has no row and is run again
    // below.
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), tableHeader + rowFor06);

    ProgramResult resumed = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out --jobs 1");
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), fullTable);
}

// Here the killed process is the MPI worker that started the run. The exit status is mpirun's, so
// the test asks for no particular value.
TEST(Sweep, KilledRankTakesItsRunWithIt)
{
    FakeCrypt fake;
    ProgramResult killed = runSweep(fake, "--tpwnt 0.6:0.8:3 --out out", mpirun(3), "kill-parent", "0.7");
    EXPECT_NE(killed.exitCode, 0) << killed.err;
    pid_t run = orphanOf(fake);
    ASSERT_GT(run, 0);
    EXPECT_TRUE(hasEnded(run)) << "the run of 0.7 outlived its rank";
    std::string table = readFile(fake.dir.file("out/results.csv"));
    // Holds in two situations: the table has no row of 0.7, and both searches give npos, or its
    // first such row is a failed one, and both give the same place. A row with a fit would be
    // found by the first search and not by the second at that place.
    EXPECT_EQ(table.find("0.7,1,0.2,"), table.find("0.7,1,0.2,,failed,")) << table;
}

// ---------------------------------------------------------------------------
// Sweeps of the other scenarios: the real tissue-run (the one beside the
// sweep), runs of a few hours.

// Runs `tissue-sweep <arguments>` through `launcher` (empty: directly) in `dir`.
static ProgramResult runScenarioSweep(const ScratchDir& dir, const std::string& arguments,
                                      const std::string& launcher = "")
{
    // The fake's switches, which mpirun passes on, are set and empty.
    return runProgram("FAKE_FAILURE= FAKE_FAIL_TPWNT= " + launcher + " " + binary("tissue-sweep") + " " + arguments,
                      dir.path);
}

// Splits the table into fields, with the header as row 0. Fields are cut at every comma, which
// suits these tables because their values and folder names contain none.
static std::vector<std::vector<std::string>> readTableRows(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : splitLines(readFile(path))) {
        rows.emplace_back();
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            rows.back().push_back(field);
        // getline() does not report an empty field after a final comma: "a,b," gives two fields.
        // The third is added here, so the number of fields stays equal to that of the header.
        if (!line.empty() && line.back() == ',')
            rows.back().push_back("");
    }
    return rows;
}

// The reverse of the split, used for expected headers and messages. A comma is written once the
// text has something in it, so the first field must not be empty; in these tables it is a key's
// name or its value.
static std::string joinFields(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields)
        text += (text.empty() ? "" : ",") + field;
    return text;
}

// The names of the monolayer's summary numbers, "cells" and 18 means, 19 in all. Their order
// matters: it is the order of the table's columns and of the list in the refusal of an unknown
// --rank-by.
static std::string monolayerNumbers()
{
    std::string names = "cells";
    for (const char* species :
         {"inert", "receptor", "adaptor", "procaspase8", "target1", "target2", "target3", "complex",
          "complexProcaspase8", "complexIntermediate", "complexActive", "caspase8", "caspase8Degraded",
          "target1Cleaved", "target2FragmentA", "target2FragmentB", "target3FragmentA", "target3FragmentB"})
        names += std::string(",mean.") + species;
    return names;
}

// Each summary column of every row is the number its run's run.json holds
// (an empty field a null), and the run finished.
static void expectRowsFromRunRecords(const std::string& out, const std::vector<std::vector<std::string>>& rows,
                                     size_t keys)
{
    // The columns are the varied keys, then the summary numbers, then status, exit code and
    // folder. With one key and the cylinder's six numbers that makes ten columns, and the loop
    // below visits indices 1 to 6.
    const std::vector<std::string>& header = rows.front();
    for (size_t r = 1; r < rows.size(); r++) {
        const std::vector<std::string>& row = rows[r];
        ASSERT_EQ(row.size(), header.size()) << joinFields(row);
        // Third from the end is the status column, whatever the number of keys and summary numbers
        // before it.
        EXPECT_EQ(row[row.size() - 3], "ok") << joinFields(row);
        nlohmann::json record = readRunJson(out + "/" + row.back() + "/run.json");
        EXPECT_EQ(record["state"], "finished") << row.back();
        // The header's own names are used to look up the values in the record, so a column under
        // the wrong name fails too. The numbers are compared for equality: the table's text must
        // hold enough digits to give back the very same double.
        for (size_t k = keys; k < header.size() - 3; k++) {
            const nlohmann::json& value = record["summary"][header[k]];
            if (row[k].empty())
                EXPECT_TRUE(value.is_null()) << row.back() << " " << header[k];
            else
                EXPECT_EQ(std::strtod(row[k].c_str(), nullptr), value.get<double>()) << row.back() << " " << header[k];
        }
    }
}

struct ScenarioSweepCase {
    const char* name;
    std::string arguments;
    std::string header;
    // Tells expectRowsFromRunRecords() where the summary numbers begin.
    size_t keys;                        // the varied keys' columns
    std::vector<std::string> folders;   // the rows', in the table's order
};
static void PrintTo(const ScenarioSweepCase& c, std::ostream* out) { *out << c.name; }

class ScenarioSweeps : public testing::TestWithParam<ScenarioSweepCase> {};

// Runs the same sweep with two local jobs and with three ranks, in separate scratch folders, and
// expects identical tables. The rows are then checked against the run.json files of the local
// sweep alone, which covers both.
TEST_P(ScenarioSweeps, LocalAndMpiWriteTheSameTableOfTheRunsSummaries)
{
    const ScenarioSweepCase& c = GetParam();
    ScratchDir local, mpi;
    ProgramResult a = runScenarioSweep(local, c.arguments + " --out out --jobs 2");
    ProgramResult b = runScenarioSweep(mpi, c.arguments + " --out out", mpirun(3));
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const std::string table = readFile(local.file("out/results.csv"));
    EXPECT_EQ(table, readFile(mpi.file("out/results.csv")));
    std::vector<std::vector<std::string>> rows = readTableRows(local.file("out/results.csv"));
    ASSERT_EQ(rows.size(), c.folders.size() + 1) << table;
    EXPECT_EQ(joinFields(rows[0]), c.header);
    for (size_t r = 0; r < c.folders.size(); r++)
        EXPECT_EQ(rows[r + 1].back(), c.folders[r]) << table;
    expectRowsFromRunRecords(local.file("out"), rows, c.keys);
    // Without --rank-by these scenarios have no best run, so the closing line consists of the
    // counts and the whole line can be compared.
    const std::string counts = std::to_string(c.folders.size()) + " ok, 0 failed; " + std::to_string(c.folders.size()) +
                               " run now, 0 already done";
    EXPECT_EQ(lastLine(a.out), counts);
    EXPECT_EQ(lastLine(b.out), counts);
}

// The ranges 15:5:2, 400:200:3 and 6:5:2 are given falling while the folders are expected rising,
// so the table's order cannot be the order of the runs. Folder names hold the varied values alone,
// as in "run_4_5" for four walls and a spacing of 5. The number of height columns follows the
// walls: one channel fewer than wall_count.
INSTANTIATE_TEST_SUITE_P(
    Sweep, ScenarioSweeps,
    testing::Values(
        // Rows in the order of the values, whatever order they were given in.
        ScenarioSweepCase{"Monolayer",
                          "monolayer --vary diffusion.stem=15:5:2 --hours 3",
                          "diffusion.stem," + monolayerNumbers() + ",status,exit_code,folder",
                          1,
                          {"run_5", "run_15"}},
        ScenarioSweepCase{"Cylinder",
                          "cylinder --vary pressure_threshold=400:200:3 --hours 20",
                          "pressure_threshold,cells,height.channel1,height.channel2,height.channel3,height.channel4,"
                          "height.channel5,status,exit_code,folder",
                          1,
                          {"run_200", "run_300", "run_400"}},
        // Four walls, three channels; two keys, the last fastest.
        ScenarioSweepCase{"CylinderOfOtherWalls",
                          "cylinder --vary wall_count=4 --vary floor_spacing=6:5:2 --hours 10",
                          "wall_count,floor_spacing,cells,height.channel1,height.channel2,height.channel3,status,"
                          "exit_code,folder",
                          2,
                          {"run_4_5", "run_4_6"}}),
    [](const testing::TestParamInfo<ScenarioSweepCase>& info) { return info.param.name; });

// --rank-by orders the successful rows by one summary number, ascending.
TEST(Sweep, RankByOrdersTheRowsByTheNumberAscending)
{
    // One sweep for each kind of number: a channel's height, the number of cells and a mean.
    struct Case {
        std::string arguments;
        std::string name;
    } cases[] = {
        {"cylinder --vary pressure_threshold=200:400:3 --hours 20", "height.channel4"},
        {"cylinder --vary cycle_time.stem=12:24:2 --hours 30", "cells"},
        {"monolayer --vary diffusion.stem=5:15:3 --hours 3", "mean.complex"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        ProgramResult r = runScenarioSweep(dir, c.arguments + " --rank-by " + c.name + " --out out --jobs 3");
        ASSERT_EQ(r.exitCode, 0) << c.arguments << "\n" << r.err;
        std::vector<std::vector<std::string>> rows = readTableRows(dir.file("out/results.csv"));
        // The column is looked up by name in the header. If the name is absent, find() returns the
        // end and the index equals the number of columns, which the next check stops before the
        // index is used.
        size_t column = std::find(rows[0].begin(), rows[0].end(), c.name) - rows[0].begin();
        ASSERT_LT(column, rows[0].size()) << joinFields(rows[0]);
        std::vector<double> values;
        for (size_t k = 1; k < rows.size(); k++)
            values.push_back(std::strtod(rows[k][column].c_str(), nullptr));
        // Equal numbers next to each other are accepted, since is_sorted() asks only that no value
        // is smaller than the one before it.
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << readFile(dir.file("out/results.csv"));
        // The closing line says "lowest" and the number's name where the crypt's says "best",
        // because a small height or cell count is not a better result in itself.
        EXPECT_EQ(lastLine(r.out).rfind("lowest " + c.name + ": ", 0), 0u) << r.out;
        // The line must repeat the number of the first row as the table writes it, together with
        // that row's folder.
        EXPECT_NE(lastLine(r.out).find(", " + c.name + " " + rows[1][column] + " in " + rows[1].back() + " ("),
                  std::string::npos)
            << r.out;
    }
    // The crypt's order is its fit's, with or without the option, and named
    // the crypt gives today's table.
    FakeCrypt fake;
    ProgramResult r = runSweep(fake, "--tpwnt 0.6:0.8:3 --rank-by fit --out out --jobs 2");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(fake.dir.file("out/results.csv")), fullTable);
    FakeCrypt named;
    // The same sweep with the scenario named. It is started without runSweep(), which has no place
    // for a word before the options.
    ProgramResult n = runProgram(binary("tissue-sweep") + " crypt --reference '" + named.reference + "' --runner '" +
                                     named.runner + "' --tpwnt 0.6:0.8:3 --out out --jobs 2",
                                 named.dir.path);
    ASSERT_EQ(n.exitCode, 0) << n.err;
    EXPECT_EQ(readFile(named.dir.file("out/results.csv")), fullTable);
    EXPECT_EQ(lastLine(n.out), lastLine(r.out));
}

// A sweep resumed with another --rank-by runs nothing and reorders its table.
TEST(Sweep, ScenarioSweepResumesWhatIsMissingAndReordersItsTable)
{
    ScratchDir dir;
    // Ends in an equals sign so that the sweeps below can append their ranges, followed by further
    // options if they need them.
    const std::string sweep = "cylinder --hours 20 --out out --jobs 2 --vary pressure_threshold=";
    ASSERT_EQ(runScenarioSweep(dir, sweep + "200:300:2").exitCode, 0);
    // 200:400:3 contains the 200 and 300 of the first sweep and adds 400, so one run is left.
    ProgramResult more = runScenarioSweep(dir, sweep + "200:400:3 --rank-by height.channel4");
    ASSERT_EQ(more.exitCode, 0) << more.err;
    // The progress lines on standard error count the runs of this sweep, one of one, and not the
    // rows of the table.
    EXPECT_NE(more.err.find("[1/1] run_400:"), std::string::npos) << more.err;
    EXPECT_NE(lastLine(more.out).find("(3 ok, 0 failed; 1 run now, 2 already done)"), std::string::npos) << more.out;
    // No combination is left to run, yet the table must be written again in the order of the newly
    // chosen number.
    ProgramResult none = runScenarioSweep(dir, sweep + "200:400:3 --rank-by cells");
    ASSERT_EQ(none.exitCode, 0) << none.err;
    std::vector<std::vector<std::string>> rows = readTableRows(dir.file("out/results.csv"));
    ASSERT_EQ(rows.size(), 4u);
    // Equal cells: by the values.
    EXPECT_EQ(rows[1].back() + " " + rows[2].back() + " " + rows[3].back(), "run_200 run_300 run_400");
    // The table is the cylinder's: a monolayer sweep on it is refused.
    ProgramResult other = runScenarioSweep(dir, "monolayer --hours 3 --out out --vary diffusion.stem=5");
    // The header has the cylinder's columns, so the table cannot take rows with the monolayer's
    // numbers.
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_NE(other.err.find("not a result table of this sweep"), std::string::npos) << other.err;
}

TEST(Sweep, ScenarioSweepOnAHeldFolderIsRefused)
{
    ScratchDir dir;
    runProgram("mkdir out", dir.path);
    // The test plays the other sweep by holding an flock() on the lock file. Such a lock belongs
    // to this opening of the file, so the sweep, which opens it for itself, meets a conflict.
    int descriptor = open(dir.file("out/sweep.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(flock(descriptor, LOCK_EX | LOCK_NB), 0);
    ProgramResult r = runScenarioSweep(dir, "monolayer --hours 3 --vary diffusion.stem=5 --out out");
    // Closing the descriptor releases the lock. It has to stay open until the sweep has returned,
    // or there would be nothing to be refused for.
    close(descriptor);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("another sweep is working in"), std::string::npos) << r.err;
    EXPECT_FALSE(fileExists(dir.file("out/run_5")));
}

// What a sweep of another scenario refuses, in one line, before any run.
TEST(Sweep, ScenarioSweepBadInputsAreRefusedInOneLine)
{
    // The refusal is compared from its first character. In the wall_count case the two values give
    // different numbers of channels, so no single header would suit both rows, and the sweep is
    // refused although each value is allowed by itself.
    struct Case {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"cylinder --vary pressure_threshold=300 --rank-by height.channel6",
         "tissue-sweep: option '--rank-by': the cylinder has no summary number 'height.channel6'; it has cells, "
         "height.channel1, height.channel2, height.channel3, height.channel4, height.channel5"},
        {"monolayer --rank-by mean.caspase9",
         "tissue-sweep: option '--rank-by': the monolayer has no summary number 'mean.caspase9'; it has " +
             [] {
                 // Puts a space after each comma, as the message lists the names. Stepping on by
                 // two passes the comma just written and its space; otherwise the loop would find
                 // the same comma for ever. "a,b" becomes "a, b" and the search goes on at the b.
                 std::string names = monolayerNumbers();
                 for (size_t at = 0; (at = names.find(',', at)) != std::string::npos; at += 2)
                     names.replace(at, 1, ", ");
                 return names;
             }()},
        {"crypt --reference reference --rank-by cells",
         "tissue-sweep: option '--rank-by': the crypt has no summary number 'cells'; it has fit"},
        {"cylinder --vary wall_count=5:6:2",
         "tissue-sweep: the combination wall_count 6 has other summary numbers than wall_count 5"},
        {"monolayer --tpwnt 0.7", "tissue-sweep: option '--tpwnt' is the crypt's; the monolayer takes --vary KEY=R"},
        {"cylinder --reference reference",
         "tissue-sweep: option '--reference' is the crypt's; the cylinder takes --vary KEY=R"},
        {"monolayer --vary TPwnt=0.7", "tissue-sweep: option '--vary': unknown key 'TPwnt'"},
        {"monolayer --hours 1501", "tissue-sweep: option '--hours' needs a number from 0 to 1500, not '1501'"},
        {"tissue --vary x=1", "tissue-sweep: unknown scenario 'tissue' (crypt, monolayer or cylinder)"},
    };
    for (const Case& c : cases) {
        // Used for its reference folder, which the crypt case names by a relative path; the fake
        // runner is not passed on.
        FakeCrypt fake;
        ProgramResult r = runScenarioSweep(fake.dir, c.arguments + " --out out");
        EXPECT_EQ(r.exitCode, 2) << c.arguments;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.arguments << "\n" << r.err;
        // Two newlines: the refusal itself and the hint to --help.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        EXPECT_FALSE(fileExists(fake.dir.file("out"))) << c.arguments;
    }
}

// A run of another scenario that exits 0 without a finished record of its
// summary numbers is a failed row; a record of any shape stops nothing.
TEST(Sweep, ScenarioRunWithoutItsSummaryFails)
{
    // The records go wrong in turn by being absent, not finished, of a wrong type in the state, a
    // list instead of an object, a text instead of a number, without the cells, and a list at the
    // top level. The sweep has to go through all of them without stopping.
    const std::string records[] = {
        "",   // none
        "{\"state\": \"running\"}",
        "{\"state\": 5, \"summary\": {\"cells\": 1}}",
        "{\"state\": \"finished\", \"summary\": [1]}",
        "{\"state\": \"finished\", \"summary\": {\"cells\": \"1\"}}",
        "{\"state\": \"finished\", \"summary\": {\"height.channel1\": 2}}",
        "[\"state\", \"finished\"]",
    };
    for (const std::string& record : records) {
        ScratchDir dir;
        // Plays tissue-run: writes the record into its --out folder.
        writeFile(
            dir.file("runner"),
            "#!/bin/sh\n" + std::string(record.empty() ? "" : "printf '%s' '" + record + "' > \"$4/run.json\"\n"));
        // The script finds the run's folder as its fourth argument, so it depends on the order in
        // which the sweep passes its options. It exits with 0 in every case, which leaves the
        // record as the sole reason for the failure.
        chmod(dir.file("runner").c_str(), 0755);
        ProgramResult r = runScenarioSweep(dir,
                                           "cylinder --vary pressure_threshold=200:300:2 --runner runner --out out");
        // Both runs fail, and a sweep without one successful run ends with status 1, as for the
        // crypt.
        EXPECT_EQ(r.exitCode, 1) << record << "\n" << r.err;
        std::vector<std::vector<std::string>> rows = readTableRows(dir.file("out/results.csv"));
        ASSERT_EQ(rows.size(), 3u) << record;
        // After the key's value come six empty fields, one for each of the cylinder's summary
        // numbers, then the status and the exit code 0 of the runner. A record with some usable
        // numbers still gives none to the row.
        for (size_t k = 1; k < rows.size(); k++)
            EXPECT_EQ(joinFields(rows[k]), rows[k][0] + ",,,,,,,failed,0,run_" + rows[k][0]) << record;
    }
}
