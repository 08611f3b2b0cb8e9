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
    std::vector<std::string> call(const std::string& name) const
    {
        return splitLines(readFile(bin.file(name + ".args")));
    }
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
                   {"tissue-sweep", "--reference", "ref", "--slurm", "--tpwnt", "0.6:0.8:3", "--ntasks", "3", "--out",
                    "@OUT@", "--time=1-2:00", "--partition", "short", "--dry-run", "--hours", "216"},
                   "tissue-sweep.sbatch",
                   {"#SBATCH --job-name=tissue-sweep", "#SBATCH --ntasks=3", "#SBATCH --partition=short",
                    "#SBATCH --time=1-2:00"},
                   {"mpirun"},
                   {"--reference", "ref", "--tpwnt", "0.6:0.8:3", "--out", "@OUT@", "--hours", "216"}},
        // One rank per combination and rank 0 by default.
        ScriptCase{
            "SweepOfDefaultTasks",
            {"tissue-sweep", "--reference", "ref", "--tpwnt", "0.6:0.8:5", "--out", "@OUT@", "--slurm", "--dry-run"},
            "tissue-sweep.sbatch",
            {"#SBATCH --job-name=tissue-sweep", "#SBATCH --ntasks=6"},
            {"mpirun"},
            {"--reference", "ref", "--tpwnt", "0.6:0.8:5", "--out", "@OUT@"}},
        // The replicates at once are the job's cores.
        ScriptCase{
            "CryptEnsemble",
            {"tissue-run", "crypt", "--replicates", "3", "--hours", "216", "--out", "@OUT@", "--slurm", "--dry-run"},
            "tissue-run.sbatch",
            {"#SBATCH --job-name=tissue-run", "#SBATCH --ntasks=1", "#SBATCH --cpus-per-task=3", "#SBATCH --nodes=1"},
            {"srun", "--ntasks=1", "--cpus-per-task=3"},
            {"crypt", "--jobs", "3", "--replicates", "3", "--hours", "216", "--out", "@OUT@"}},
        ScriptCase{"CylinderEnsembleOfItsOwnJobs",
                   {"tissue-run", "cylinder", "--replicates", "4", "--jobs", "2", "--slurm", "--ntasks", "4", "--out",
                    "@OUT@", "--dry-run", "--time", "30"},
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
    const std::string sweep = binary("tissue-sweep") +
                              " --reference ref --tpwnt 0.6:0.8:3 --out 'the sweep' --slurm --ntasks 2";
    ProgramResult taken = runProgram("SBATCH_REPLY='4242;cluster7\n' " + standIns.path() + sweep, dir.path);
    EXPECT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_EQ(taken.out, "batch script: " + dir.file("the sweep/tissue-sweep.sbatch") + "\nsubmitted batch job 4242\n");
    EXPECT_EQ(standIns.call("sbatch"),
              (std::vector<std::string>{dir.file("the sweep"), "--parsable", "tissue-sweep.sbatch"}));

    ProgramResult refused = runProgram("SBATCH_STATUS=1 " + standIns.path() + sweep, dir.path);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "tissue-sweep: sbatch did not take the job (exit status 1); the script is " +
                               dir.file("the sweep/tissue-sweep.sbatch") + "\n");
    ProgramResult noId = runProgram("SBATCH_REPLY='Submitted' " + standIns.path() + sweep, dir.path);
    EXPECT_EQ(noId.exitCode, 1);

    ProgramResult missing = runProgram(
        "PATH=/nonexistent " + binary("tissue-run") + " cylinder --replicates 2 --out ensemble --slurm", dir.path);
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
        {"tissue-sweep --reference ref --tpwnt 0.6 --out o --slurm --time 1:00:00:00",
         "tissue-sweep: option '--time' needs a time limit as Slurm takes it (minutes, H:M:S, D-H:M:S), not "
         "'1:00:00:00'"},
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
    // The job runs under mpirun itself.
    ScratchDir dir;
    writeReference(dir.file("ref"));
    ProgramResult underMpi = runProgram(std::string("mpirun --oversubscribe -np 2 ") +
                                            (geteuid() == 0 ? "--allow-run-as-root " : "") + binary("tissue-sweep") +
                                            " --reference ref --tpwnt 0.6 --out o --slurm",
                                        dir.path);
    EXPECT_NE(underMpi.exitCode, 0);
    EXPECT_NE(underMpi.err.find("tissue-sweep: option '--slurm' submits the sweep as a job: give it without mpirun\n"),
              std::string::npos)
        << underMpi.err;
    EXPECT_FALSE(fileExists(dir.file("o")));
}

// ---------------------------------------------------------------------------
// A running Slurm: munged, slurmctld and one slurmd of this machine, each
// with its state, spool and logs in a scratch folder.

namespace {

using Clock = std::chrono::steady_clock;

// Calls `done` every 0.1 s until it says yes or `seconds` have passed.
template <class Check>
bool waitFor(Check done, double seconds)
{
    const Clock::time_point end = Clock::now() +
                                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

std::string findProgram(const std::string& name)
{
    for (const char* folder : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin", "/usr/local/bin"}) {
        std::string path = std::string(folder) + "/" + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return "";
}

// A TCP port no one listens on now.
int findFreePort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (s >= 0 && bind(s, (sockaddr*)&address, sizeof address) == 0 &&
        getsockname(s, (sockaddr*)&address, &length) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0)
        close(s);
    return port;
}

long countUsableCores()
{
    cpu_set_t cores;
    return sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
}

std::string tail(const std::string& path)
{
    std::vector<std::string> lines = splitLines(readFile(path));
    std::string text;
    for (size_t k = lines.size() > 5 ? lines.size() - 5 : 0; k < lines.size(); k++)
        text += "  " + lines[k] + "\n";
    return text;
}

struct SlurmCluster {
    ScratchDir dir;
    std::string skipReason;              // empty: the cluster is up
    std::vector<std::string> pidFiles;   // of the daemons started, in order

    SlurmCluster()
    {
        for (const char* program : {"munged", "mungekey", "slurmctld", "slurmd", "sbatch", "sinfo", "squeue", "scancel",
                                    "scontrol", "srun", "mpirun"})
            if (findProgram(program).empty()) {
                skipReason = std::string("no ") + program +
                             ": slurm-wlm, munge and Open MPI are not installed (scripts/install-deps installs them)";
                return;
            }
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        std::string d = dir.path;
        for (const char* folder : {"munge", "state", "spool", "log"})
            fs::create_directories(dir.file(folder));
        chmod(dir.file("munge").c_str(), 0700);
        int ctldPort = findFreePort(), slurmdPort = findFreePort();
        // Slurm counts the cores it hands out; the cores this test may use
        // (nproc), at least 8, so that the test's jobs of a few tasks each
        // run side by side on any machine (no task is bound to a core).
        long cpus = std::max(countUsableCores(), 8L);
        std::string user = runProgram("id -un").out;
        user = user.substr(0, user.find('\n'));
        writeFile(dir.file("slurm.conf"),
                  "ClusterName=tissuetest\n"
                  "SlurmctldHost=" +
                      std::string(host) +
                      "\n"
                      "SlurmctldPort=" +
                      std::to_string(ctldPort) +
                      "\n"
                      "SlurmdPort=" +
                      std::to_string(slurmdPort) +
                      "\n"
                      "AuthType=auth/munge\nCredType=cred/munge\n"
                      "AuthInfo=socket=" +
                      d +
                      "/munge/socket\n"
                      "SlurmUser=" +
                      user + "\nSlurmdUser=" + user +
                      "\n"
                      "StateSaveLocation=" +
                      d + "/state\nSlurmdSpoolDir=" + d +
                      "/spool\n"
                      "SlurmctldPidFile=" +
                      d + "/slurmctld.pid\nSlurmdPidFile=" + d +
                      "/slurmd.pid\n"
                      "SlurmctldLogFile=" +
                      d + "/log/slurmctld.log\nSlurmdLogFile=" + d +
                      "/log/slurmd.log\n"
                      "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
                      "JobAcctGatherType=jobacct_gather/none\nAccountingStorageType=accounting_storage/none\n"
                      "JobCompType=jobcomp/none\nSwitchType=switch/none\nMpiDefault=none\n"
                      "SchedulerType=sched/backfill\nSelectType=select/cons_tres\nSelectTypeParameters=CR_CPU\n"
                      "SlurmdParameters=config_overrides\nReturnToService=2\nKillWait=30\nMinJobAge=600\n"
                      "NodeName=" +
                      std::string(host) + " CPUs=" + std::to_string(cpus) +
                      " State=UNKNOWN\n"
                      "PartitionName=test Nodes=" +
                      std::string(host) + " Default=YES MaxTime=INFINITE State=UP\n");
        setenv("SLURM_CONF", dir.file("slurm.conf").c_str(), 1);
        // The jobs get this environment from sbatch; Open MPI refuses root
        // unless asked.
        if (geteuid() == 0) {
            setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
            setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
        }

        ProgramResult key = runProgram("mungekey --create --keyfile='" + d + "/munge/key'");
        if (key.exitCode != 0) {
            skipReason = "mungekey cannot make a key: " + key.err;
            return;
        }
        struct Daemon {
            std::string command, pidFile, log;
        } daemons[] = {
            {"munged --force --socket='" + d + "/munge/socket' --key-file='" + d + "/munge/key' --log-file='" + d +
                 "/log/munged.log' --pid-file='" + d + "/munge/munged.pid' --seed-file='" + d + "/munge/seed'",
             d + "/munge/munged.pid", d + "/log/munged.log"},
            {"slurmctld -i", d + "/slurmctld.pid", d + "/log/slurmctld.log"},
            {"slurmd", d + "/slurmd.pid", d + "/log/slurmd.log"},
        };
        for (const Daemon& daemon : daemons) {
            // Each forks into the background once it is up.
            ProgramResult started = runProgram("timeout 30 " + daemon.command, dir.path);
            if (started.exitCode == 0 && waitFor([&] { return fileExists(daemon.pidFile); }, 10))
                pidFiles.push_back(daemon.pidFile);
            else {
                skipReason = "'" + daemon.command.substr(0, daemon.command.find(' ')) +
                             "' did not start (exit status " + std::to_string(started.exitCode) + "): " + started.err +
                             tail(daemon.log);
                return;
            }
        }
        if (!waitFor([] { return runProgram("timeout 30 sinfo -h -N -o %t").out == "idle\n"; }, 60))
            skipReason = "the node did not come up: sinfo says '" + runProgram("timeout 30 sinfo -h -N -o %t").out +
                         "'\n" + tail(d + "/log/slurmd.log") + tail(d + "/log/slurmctld.log");
    }

    ~SlurmCluster()
    {
        // The jobs first (their steps belong to slurmd), then the daemons in
        // the reverse order.
        if (pidFiles.size() == 3) {
            runProgram("timeout 30 scancel --user=\"$(id -un)\"");
            waitFor([] { return runProgram("timeout 30 squeue -h").out.empty(); }, 60);
        }
        for (auto file = pidFiles.rbegin(); file != pidFiles.rend(); ++file) {
            pid_t id = (pid_t)std::atol(readFile(*file).c_str());
            if (id <= 0 || kill(id, SIGTERM) != 0)
                continue;
            if (!waitFor([id] { return kill(id, 0) != 0; }, 20))
                kill(id, SIGKILL);
        }
        unsetenv("SLURM_CONF");
    }
};

// "submitted batch job N" on standard output: N.
std::string submittedJob(const ProgramResult& r)
{
    const std::string said = "submitted batch job ";
    size_t at = r.out.find(said);
    return at == std::string::npos ? "" : r.out.substr(at + said.size(), r.out.find('\n', at) - at - said.size());
}

// A field of `scontrol show job` ("JobState", "ExitCode").
std::string jobField(const std::string& id, const std::string& field)
{
    std::string text = " " + runProgram("timeout 30 scontrol -o show job " + id).out;
    size_t at = text.find(" " + field + "=");
    if (at == std::string::npos)
        return "";
    at += field.size() + 2;
    return text.substr(at, text.find_first_of(" \n", at) - at);
}

// Waits for the job to leave the queue, every process of it ended; its
// final state, or "" when it has not ended.
std::string waitForJob(const std::string& id, double seconds)
{
    auto ended = [&] { return runProgram("timeout 30 squeue -h -o %T -j " + id).out.empty(); };
    return waitFor(ended, seconds) ? jobField(id, "JobState") : "";
}

std::string stateOf(const std::string& runJson) { return readRunJson(runJson).value("state", ""); }

// A reference for the sweeps: the snapshots of a default crypt run.
void makeReference(const ScratchDir& dir)
{
    ProgramResult r = runProgram(binary("tissue-run") + " crypt --quiet --out reference", dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Every file of a folder and those below it, by path within it.
std::map<std::string, std::string> treeContents(const std::string& folder, const std::vector<std::string>& names)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && std::find(names.begin(), names.end(), entry.path().filename()) != names.end())
            contents[fs::relative(entry.path(), folder).string()] = readFile(entry.path().string());
    return contents;
}

}   // namespace

#define START_SLURM(cluster)         \
    SlurmCluster cluster;            \
    if (!cluster.skipReason.empty()) \
    GTEST_SKIP() << "no Slurm to test with: " << cluster.skipReason

// A sweep (one run failing with status 5), a crypt ensemble and a cylinder
// ensemble, each as a job, write what they write when run here.
TEST(Slurm, JobsWriteTheLocalResultsByteForByte)
{
    START_SLURM(cluster);
    ScratchDir dir;
    makeReference(dir);
    writeFile(dir.file("runner"),
              "#!/bin/sh\n"
              "case \" $* \" in *\" --tpwnt 0.7 \"*) echo 'refused' >&2; exit 5 ;; esac\n"
              "exec '" +
                  binary("tissue-run") + "' \"$@\"\n");
    chmod(dir.file("runner").c_str(), 0755);
    const std::string sweep =
        binary("tissue-sweep") +
        " --reference reference --runner ./runner --tpwnt 0.6:0.8:3 --tdwnt 0.1:0.2:2 --hours 216";
    const std::string crypt = binary("tissue-run") + " crypt --replicates 3 --hours 216";
    const std::string cylinder = binary("tissue-run") + " cylinder --replicates 2 --hours 60 --seed 5";

    std::string jobs[3];
    const std::string submissions[3] = {sweep + " --out 'slurm sweep' --slurm --ntasks 3",
                                        crypt + " --out 'slurm crypt' --slurm --ntasks 2",
                                        cylinder + " --out 'slurm cylinder' --slurm --ntasks 2"};
    for (int k = 0; k < 3; k++) {
        ProgramResult r = runProgram("timeout 60 " + submissions[k], dir.path);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        jobs[k] = submittedJob(r);
        ASSERT_FALSE(jobs[k].empty()) << r.out;
    }
    // Meanwhile, here.
    ASSERT_EQ(runProgram(sweep + " --out local-sweep --jobs 2", dir.path).exitCode, 0);
    ASSERT_EQ(runProgram(crypt + " --out local-crypt --jobs 2", dir.path).exitCode, 0);
    ASSERT_EQ(runProgram(cylinder + " --out local-cylinder --jobs 2", dir.path).exitCode, 0);
    const char* folders[3] = {"slurm sweep", "slurm crypt", "slurm cylinder"};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(waitForJob(jobs[k], 240), "COMPLETED")
            << folders[k] << "\n"
            << readFile(dir.file(folders[k]) + "/slurm-" + jobs[k] + ".out");
        EXPECT_EQ(jobField(jobs[k], "ExitCode"), "0:0") << folders[k];
    }

    std::string table = readFile(dir.file("slurm sweep/results.csv"));
    EXPECT_EQ(table, readFile(dir.file("local-sweep/results.csv")));
    EXPECT_NE(table.find("0.7,1,0.1,,failed,5,run_0.7_1_0.1\n"), std::string::npos) << table;
    EXPECT_EQ(splitLines(table).size(), 7u) << table;
    EXPECT_EQ(treeContents(dir.file("slurm sweep"), {"profiles_avg.dat", "profiles.dat", "stdout.txt"}),
              treeContents(dir.file("local-sweep"), {"profiles_avg.dat", "profiles.dat", "stdout.txt"}));
    for (const char* name : {"profiles_avg_mean.dat", "profiles_avg_std.dat"})
        EXPECT_EQ(readFile(dir.file("slurm crypt/") + name), readFile(dir.file("local-crypt/") + name)) << name;
    for (const char* name : {"height_mean.dat", "height_std.dat"})
        EXPECT_EQ(readFile(dir.file("slurm cylinder/") + name), readFile(dir.file("local-cylinder/") + name)) << name;
    EXPECT_FALSE(readFile(dir.file("slurm crypt/profiles_avg_mean.dat")).empty());
    EXPECT_FALSE(readFile(dir.file("slurm cylinder/height_mean.dat")).empty());
}

// scancel sends SIGTERM to every process of a job: the runs cut off stop
// between two steps and say so in their records, the table keeps the runs
// that finished, the same job again does only what is missing (the
// sweep's rows, the ensemble's replicates); a second sweep on the folder is
// refused while the first one's job holds it.
TEST(Slurm, CancelledJobsLeaveWholeRunsAndTheSameJobFinishesThem)
{
    START_SLURM(cluster);
    ScratchDir dir;
    makeReference(dir);
    // Whole runs, a few seconds each: long enough to be cut off. The last
    // combination handed out waits for the file "release" (two minutes at
    // most), so the first job cannot end before it is cancelled.
    writeFile(dir.file("gated"),
              "#!/bin/sh\n"
              "case \" $* \" in *\" --tpwnt 0.8 --tpnotch 1 --tdwnt 0.2 \"*)\n"
              "  i=0\n"
              "  while [ ! -f '" +
                  dir.file("release") +
                  "' ] && [ $i -lt 1200 ]; do\n"
                  "    sleep 0.1; i=$((i + 1))\n"
                  "  done ;;\n"
                  "esac\n"
                  "exec '" +
                  binary("tissue-run") + "' \"$@\"\n");
    chmod(dir.file("gated").c_str(), 0755);
    const std::string sweep =
        binary("tissue-sweep") +
        " --reference reference --runner ./gated --tpwnt 0.6:0.8:3 --tdwnt 0.1:0.2:2 --out 'the sweep'";
    const std::string ensemble = binary("tissue-run") + " crypt --replicates 4 --out 'the ensemble'";
    ProgramResult submitted = runProgram("timeout 60 " + sweep + " --slurm --ntasks 3", dir.path);
    ASSERT_EQ(submitted.exitCode, 0) << submitted.err;
    std::string job = submittedJob(submitted);
    const std::string folder = dir.file("the sweep");

    // Once a run has finished and another has begun, the job is cancelled.
    auto rows = [&] { return splitLines(readFile(folder + "/results.csv")); };
    auto runsWithState = [&](const std::string& state) {
        size_t count = 0;
        if (fs::is_directory(folder))
            for (const auto& run : fs::directory_iterator(folder))
                count += run.is_directory() && stateOf(run.path().string() + "/run.json") == state;
        return count;
    };
    ASSERT_TRUE(waitFor([&] { return rows().size() >= 2 && runsWithState("running") > 0; }, 120))
        << readFile(folder + "/slurm-" + job + ".out");

    // The folder is the running job's: a sweep submitted on it now is refused.
    ProgramResult again = runProgram("timeout 60 " + sweep + " --slurm --ntasks 3", dir.path);
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_NE(again.err.find("tissue-sweep: another sweep is working in '" + folder + "'"), std::string::npos)
        << again.err;

    ASSERT_EQ(runProgram("timeout 30 scancel " + job).exitCode, 0);
    EXPECT_EQ(waitForJob(job, 120), "CANCELLED");
    std::vector<std::string> kept = rows();
    EXPECT_LT(kept.size(), 7u) << "the job was cancelled before its end";
    EXPECT_EQ(runsWithState("running"), 0u) << "every run ended with a record of how";
    EXPECT_GE(runsWithState("interrupted"), 1u);
    for (const std::string& row : kept) {
        if (row.find(",ok,") != std::string::npos) {
            EXPECT_EQ(stateOf(folder + "/" + row.substr(row.rfind(',') + 1) + "/run.json"), "finished") << row;
        }
    }

    // Meanwhile the ensemble: cut off as well.
    submitted = runProgram("timeout 60 " + ensemble + " --slurm --ntasks 2", dir.path);
    ASSERT_EQ(submitted.exitCode, 0) << submitted.err;
    job = submittedJob(submitted);
    const std::string top = dir.file("the ensemble");
    auto replicate = [&](int seed) { return stateOf(top + "/replicate-" + std::to_string(seed) + "/run.json"); };
    ASSERT_TRUE(waitFor(
        [&] {
            return (replicate(1) == "finished" || replicate(2) == "finished") &&
                   (replicate(3) == "running" || replicate(4) == "running");
        },
        120));
    ProgramResult held = runProgram("timeout 60 " + ensemble + " --slurm --ntasks 2", dir.path);
    EXPECT_EQ(held.exitCode, 1);
    EXPECT_NE(held.err.find("' is in use by another run"), std::string::npos) << held.err;
    ASSERT_EQ(runProgram("timeout 30 scancel " + job).exitCode, 0);
    EXPECT_EQ(waitForJob(job, 120), "CANCELLED");
    EXPECT_EQ(stateOf(top + "/run.json"), "interrupted");
    for (int seed = 1; seed <= 4; seed++) {
        std::string record = top + "/replicate-" + std::to_string(seed) + "/run.json";
        if (fileExists(record)) {
            EXPECT_NE(stateOf(record), "running") << record;
        }
    }
    EXPECT_FALSE(fileExists(top + "/profiles_avg_mean.dat"));

    // The same jobs again finish what is missing: the local results.
    std::string resumed = submittedJob(runProgram("timeout 60 " + sweep + " --slurm --ntasks 3", dir.path));
    // Once that job holds the folder (it cannot end while the gate is
    // shut), the script submitted again by hand starts and is refused.
    // (Seen in the kernel's table of locks: taking the lock to try it
    // could refuse the job itself.)
    auto sweepHeld = [&] {
        struct stat file;
        if (stat((folder + "/sweep.lock").c_str(), &file) != 0)
            return false;
        for (const std::string& line : splitLines(readFile("/proc/locks")))
            if (line.find(" FLOCK ") != std::string::npos &&
                line.find(":" + std::to_string(file.st_ino) + " ") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor(sweepHeld, 120));
    ProgramResult byHand = runProgram("timeout 60 sbatch --parsable tissue-sweep.sbatch", folder);
    std::string second = byHand.out.substr(0, byHand.out.find('\n'));
    ASSERT_EQ(byHand.exitCode, 0) << byHand.err;
    EXPECT_EQ(waitForJob(second, 120), "FAILED");
    EXPECT_EQ(jobField(second, "ExitCode"), "2:0");
    EXPECT_NE(readFile(folder + "/slurm-" + second + ".out").find("another sweep is working"), std::string::npos);
    writeFile(dir.file("release"), "");
    std::string rerun = submittedJob(runProgram("timeout 60 " + ensemble + " --slurm --ntasks 2", dir.path));
    ASSERT_EQ(runProgram(sweep + " --out local-sweep --jobs 2", dir.path).exitCode, 0);
    ASSERT_EQ(runProgram(ensemble + " --out local-ensemble --jobs 2", dir.path).exitCode, 0);
    EXPECT_EQ(waitForJob(resumed, 240), "COMPLETED");
    EXPECT_EQ(waitForJob(rerun, 240), "COMPLETED");
    std::string log = readFile(folder + "/slurm-" + resumed + ".out");
    EXPECT_NE(log.find(std::to_string(kept.size() - 1) + " already done"), std::string::npos) << log;
    EXPECT_EQ(readFile(folder + "/results.csv"), readFile(dir.file("local-sweep/results.csv")));
    EXPECT_EQ(runsWithState("finished"), 6u);
    for (const char* name : {"profiles_avg_mean.dat", "profiles_avg_std.dat"})
        EXPECT_EQ(readFile(top + "/" + name), readFile(dir.file("local-ensemble/") + name)) << name;
    EXPECT_EQ(stateOf(top + "/run.json"), "finished");
    log = readFile(top + "/slurm-" + rerun + ".out");
    EXPECT_NE(log.find("finished before"), std::string::npos) << log;
}
