// Sweeps and ensembles handed to Slurm (--slurm). The batch scripts are run
// by the shell with stand-ins for the launchers and for sbatch, which check
// what the job would run; then a Slurm of this machine alone (munged,
// slurmctld, one slurmd, started by the test) runs real jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Folder names a user may give: blanks, quotes, command substitutions,
// separators, globs and a line feed; the script must run them as names.
const std::string hostileName = "my run's \"$(touch pwned)\" `touch pwned` ; touch pwned & *\nx";

// Stand-ins for mpirun, srun and sbatch: each writes its working folder
// and its arguments, one per line, to FILE.args in the folder it is kept
// in, and sbatch then prints what SBATCH_REPLY holds and exits with
// SBATCH_STATUS.
const char* const standInScript = R"(#!/bin/sh
log="$(dirname "$0")/$(basename "$0").args"
pwd > "$log"
for word in "$@"; do printf '%s\n' "$word" >> "$log"; done
printf '%s' "${SBATCH_REPLY:-}"
exit "${SBATCH_STATUS:-0}"
)";

struct StandIns {
    ScratchDir bin;
    StandIns()
    {
        for (const char* name : {"mpirun", "srun", "sbatch"}) {
            writeFile(bin.file(name), standInScript);
            chmod(bin.file(name).c_str(), 0755);
        }
    }
    // The working folder and the words a stand-in was called with.
    std::vector<std::string> call(const std::string& name) const { return splitLines(readFile(bin.file(name + ".args"))); }
    std::string path() const { return "PATH='" + bin.path + "':\"$PATH\" "; }
};

// The command as a shell line, each word in single quotes.
std::string shellLine(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words) {
        std::string quoted = "'";
        for (char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += quoted + "' ";
    }
    return line;
}

void writeReference(const std::string& folder)
{
    fs::create_directories(folder);
    for (int i = 0; i < 4; i++)
        writeFile(folder + "/snapshot_t" + std::to_string(i) + ".dat", "0 0.25 0 0 0 0.75 0 0 0 \n");
}

}   // namespace

// ---------------------------------------------------------------------------
// The batch script: the command as given, less the Slurm options.

struct ScriptCase {
    const char* name;
    std::vector<std::string> command;    // after the program; "@OUT@" is the hostile folder
    std::string script;                  // the script's name in the folder
    std::vector<std::string> sbatch;     // its #SBATCH lines
    std::vector<std::string> launcher;   // the stand-in called, then its options
    std::vector<std::string> runs;       // what the launcher is to run after the program
};
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

class BatchScripts : public testing::TestWithParam<ScriptCase> {};

TEST_P(BatchScripts, RunTheCommandAsGivenWhateverItsWords)
{
    const ScriptCase& c = GetParam();
    StandIns standIns;
    ScratchDir dir;
    writeReference(dir.file("ref"));
    std::vector<std::string> words = {binary(c.command[0])};
    for (size_t k = 1; k < c.command.size(); k++)
        words.push_back(c.command[k] == "@OUT@" ? hostileName : c.command[k]);
    ProgramResult r = runProgram(standIns.path() + shellLine(words), dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string script = dir.file(hostileName + "/" + c.script);
    EXPECT_EQ(r.out, "batch script: " + script + "\n");
    EXPECT_FALSE(fileExists(standIns.bin.file("sbatch.args"))) << "a dry run submits nothing";
    std::vector<std::string> directives;
    for (const std::string& line : splitLines(readFile(script)))
        if (line.rfind("#SBATCH ", 0) == 0)
            directives.push_back(line);
    EXPECT_EQ(directives, c.sbatch);

    // Run by the shell, from elsewhere, as a job would be.
    ProgramResult job = runProgram(standIns.path() + shellLine({"sh", script}), standIns.bin.path);
    ASSERT_EQ(job.exitCode, 0) << job.err;
    std::vector<std::string> expected = {dir.path};
    expected.insert(expected.end(), c.launcher.begin() + 1, c.launcher.end());
    expected.push_back(binary(c.command[0]));
    for (const std::string& word : c.runs)
        expected.push_back(word == "@OUT@" ? hostileName : word);
    // A line feed in a word splits it in the log, as it splits the expected.
    std::vector<std::string> expectedLines;
    for (const std::string& word : expected)
        for (const std::string& line : splitLines(word + "\n"))
            expectedLines.push_back(line);
    EXPECT_EQ(standIns.call(c.launcher[0]), expectedLines);
    for (const std::string& folder : {dir.path, standIns.bin.path, dir.file(hostileName)})
        EXPECT_FALSE(fileExists(folder + "/pwned")) << "the script ran a word of a name";
}

INSTANTIATE_TEST_SUITE_P(
    Slurm, BatchScripts,
    testing::Values(
        ScriptCase{"Sweep",
                   {"tissue-sweep", "--reference", "ref", "--slurm", "--tpwnt", "0.6:0.8:3", "--ntasks", "3",
                    "--out", "@OUT@", "--time=1-2:00", "--partition", "short", "--dry-run", "--hours", "216"},
                   "tissue-sweep.sbatch",
                   {"#SBATCH --job-name=tissue-sweep", "#SBATCH --ntasks=3", "#SBATCH --partition=short",
                    "#SBATCH --time=1-2:00"},
                   {"mpirun"},
                   {"--reference", "ref", "--tpwnt", "0.6:0.8:3", "--out", "@OUT@", "--hours", "216"}},
        // One rank per combination and rank 0 by default.
        ScriptCase{"SweepOfDefaultTasks",
                   {"tissue-sweep", "--reference", "ref", "--tpwnt", "0.6:0.8:5", "--out", "@OUT@", "--slurm",
                    "--dry-run"},
                   "tissue-sweep.sbatch",
                   {"#SBATCH --job-name=tissue-sweep", "#SBATCH --ntasks=6"},
                   {"mpirun"},
                   {"--reference", "ref", "--tpwnt", "0.6:0.8:5", "--out", "@OUT@"}},
        // The replicates at once are the job's cores.
        ScriptCase{"CryptEnsemble",
                   {"tissue-run", "crypt", "--replicates", "3", "--hours", "216", "--out", "@OUT@", "--slurm",
                    "--dry-run"},
                   "tissue-run.sbatch",
                   {"#SBATCH --job-name=tissue-run", "#SBATCH --ntasks=1", "#SBATCH --cpus-per-task=3",
                    "#SBATCH --nodes=1"},
                   {"srun", "--ntasks=1", "--cpus-per-task=3"},
                   {"crypt", "--jobs", "3", "--replicates", "3", "--hours", "216", "--out", "@OUT@"}},
        ScriptCase{"CylinderEnsembleOfItsOwnJobs",
                   {"tissue-run", "cylinder", "--replicates", "4", "--jobs", "2", "--slurm", "--ntasks", "4",
                    "--out", "@OUT@", "--dry-run", "--time", "30"},
                   "tissue-run.sbatch",
                   {"#SBATCH --job-name=tissue-run", "#SBATCH --ntasks=1", "#SBATCH --cpus-per-task=4",
                    "#SBATCH --nodes=1", "#SBATCH --time=30"},
                   {"srun", "--ntasks=1", "--cpus-per-task=4"},
                   {"cylinder", "--replicates", "4", "--jobs", "2", "--out", "@OUT@"}}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// sbatch is called from the folder with the script's name; its job id is
// printed, and a refusal is one line and exit status 1.
TEST(Slurm, SubmissionPrintsTheJobIdOrWhySbatchRefused)
{
    StandIns standIns;
    ScratchDir dir;
    writeReference(dir.file("ref"));
    const std::string sweep =
        binary("tissue-sweep") + " --reference ref --tpwnt 0.6:0.8:3 --out 'the sweep' --slurm --ntasks 2";
    ProgramResult taken = runProgram("SBATCH_REPLY='4242;cluster7\n' " + standIns.path() + sweep, dir.path);
    EXPECT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_EQ(taken.out,
              "batch script: " + dir.file("the sweep/tissue-sweep.sbatch") + "\nsubmitted batch job 4242\n");
    EXPECT_EQ(standIns.call("sbatch"),
              (std::vector<std::string>{dir.file("the sweep"), "--parsable", "tissue-sweep.sbatch"}));

    ProgramResult refused = runProgram("SBATCH_STATUS=1 " + standIns.path() + sweep, dir.path);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "tissue-sweep: sbatch did not take the job (exit status 1); the script is " +
                               dir.file("the sweep/tissue-sweep.sbatch") + "\n");
    ProgramResult noId = runProgram("SBATCH_REPLY='Submitted' " + standIns.path() + sweep, dir.path);
    EXPECT_EQ(noId.exitCode, 1);

    ProgramResult missing = runProgram("PATH=/nonexistent " + binary("tissue-run") +
                                           " cylinder --replicates 2 --out ensemble --slurm",
                                       dir.path);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "tissue-run: cannot submit the job: no sbatch on the PATH (is Slurm installed here?)\n");
}

// Refused before anything is written.
TEST(Slurm, BadOptionsAreRefusedWithOneLine)
{
    struct Case {
        std::string arguments;
        std::string error;
    } cases[] = {
        {"tissue-sweep --reference ref --tpwnt 0.6 --out o --slurm --time 'a;b'",
         "tissue-sweep: option '--time' needs a time limit as Slurm takes it (minutes, H:M:S, D-H:M:S), not 'a;b'"},
        {"tissue-sweep --reference ref --tpwnt 0.6 --out o --slurm --partition 'a b'",
         "tissue-sweep: option '--partition' needs a partition name (letters, digits, '-', '_', '.', ','), not 'a b'"},
        {"tissue-sweep --reference ref --tpwnt 0.6 --out o --slurm --ntasks 1",
         "tissue-sweep: option '--ntasks' must lie between 2 and 1000000"},
        {"tissue-sweep --reference ref --tpwnt 0.6 --out o --dry-run",
         "tissue-sweep: option '--dry-run' needs '--slurm'"},
        {"tissue-run crypt --out o --slurm", "tissue-run: option '--slurm' needs '--replicates'"},
        {"tissue-run monolayer --replicates 2 --out o --ntasks 3", "tissue-run: option '--ntasks' needs '--slurm'"},
        {"tissue-run cylinder --replicates 2 --out o --slurm --ntasks 0",
         "tissue-run: option '--ntasks' must lie between 1 and 1024"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        writeReference(dir.file("ref"));
        ProgramResult r = runProgram(binary("") + c.arguments, dir.path);
        EXPECT_EQ(r.exitCode, 2) << c.arguments;
        EXPECT_EQ(splitLines(r.err).at(0), c.error) << c.arguments;
        EXPECT_FALSE(fileExists(dir.file("o"))) << c.arguments;
    }
}
