// tissue-run crypt --replicates K: an ensemble of seeds, each run as its own
// process (this program again, "crypt --seed S --out DIR/replicate-S" with
// the other options as given), at most --jobs at once; then the mean and
// standard deviation of their "profiles_avg.dat" in DIR.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "io/FolderLock.h"
#include "io/ProfileEnsemble.h"
#include "io/ResultCatalog.h"
#include "io/ResultFile.h"
#include "io/RunFiles.h"
#include "io/RunRecord.h"
#include "scenarios/crypt/CryptStep.h"
#include "tools/common/ChildProcess.h"
#include "tools/common/Interrupt.h"
#include "tools/tissue-run/Commands.h"
#include "tools/tissue-run/CryptExperiment.h"

namespace {

const char* const meanFileName = "profiles_avg_mean.dat";
const char* const deviationFileName = "profiles_avg_std.dat";
// The options a replicate gets its own value of.
const char* const replicateOwnOptions[] = {"replicates", "jobs", "seed", "out", "quiet", "progress"};

bool isReplicateOwn(const std::string& name)
{
    for (const char* own : replicateOwnOptions)
        if (name == own)
            return true;
    return false;
}

// argv[2..] without the options each replicate gets its own value of.
std::vector<std::string> passedOnArguments(int argc, char** argv, const std::vector<OptionSpec>& specs)
{
    std::vector<std::string> kept;
    for (int k = 2; k < argc; k++) {
        std::string word = argv[k];
        if (word.compare(0, 2, "--") != 0 || word == "--") {
            kept.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        bool inlineValue = name.find('=') != std::string::npos;
        name = name.substr(0, name.find('='));
        bool takesValue = false;
        for (const OptionSpec& option : specs)
            if (option.name == name)
                takesValue = option.takesValue;
        bool drop = isReplicateOwn(name);
        if (!drop)
            kept.push_back(word);
        if (takesValue && !inlineValue && k + 1 < argc) {
            k++;
            if (!drop)
                kept.push_back(argv[k]);
        }
    }
    return kept;
}

std::string replicateFolder(const std::string& top, long seed)
{
    return (std::filesystem::path(top) / ("replicate-" + std::to_string(seed))).string();
}

// This program's environment, with the worker threads of each replicate's
// parallel passes set to its share of the cores unless the user chose them:
// the replicates run side by side, so threads for every core in each of
// them would only wait for each other. The results do not depend on it.
std::vector<std::string> replicateEnvironment(const CommandLine& line, long cores, long jobs)
{
    std::vector<std::string> environment = currentEnvironment();
    if (!std::getenv("OMP_NUM_THREADS") && !line.has("threads"))
        environment.push_back("OMP_NUM_THREADS=" + std::to_string(cores / jobs > 1 ? cores / jobs : 1));
    return environment;
}

std::string describeStatus(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}


// The ensemble's files in its folder: the mean and the deviation, listed
// in its record after the crypt's members and the replicates' folders (each
// with a record of its own).
RunFiles planEnsembleFiles(const std::string& top, const RunRecord& record, long count)
{
    RunFiles files;
    files.folder = top;
    files.record = cryptRunRecord(record);
    nlohmann::ordered_json folders = nlohmann::ordered_json::array();
    for (long k = 0; k < count; k++)
        folders.push_back("replicate-" + std::to_string(record.seed + k));
    files.record["folders"] = folders;
    files.planned = {meanFileName, deviationFileName};
    noteFilesBefore(files);
    return files;
}

bool recordEnsembleEnd(RunFiles& files, const char* state, double reached)
{
    std::string error;
    if (finishRunFiles(files, state, reached, error))
        return true;
    std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
    return false;
}

}  // namespace

int runCryptReplicates(int argc, char** argv, const std::vector<OptionSpec>& specs, const CommandLine& line,
                       const char* usage, const double* parameters, double hours, double lastChange)
{
    std::string error;
    for (const char* alone : {"resume", "compare"})
        if (line.has(alone))
            return commandLineError(usage, std::string("option '--") + alone +
                                               "' cannot be combined with '--replicates'");
    long count = 0, first = 1;
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    long jobs = cores > 0 ? cores : 1;
    if (!integerOption(line, "replicates", 1, largestReplicateCount, count, error) ||
        !integerOption(line, "seed", 0, largestSeed, first, error) ||
        !integerOption(line, "jobs", 1, 1024, jobs, error))
        return commandLineError(usage, error);
    if (first + count - 1 > largestSeed)
        return commandLineError(usage, "option '--replicates' runs seeds beyond " + std::to_string(largestSeed));
    double every = 0;
    if (!numberOption(line, "checkpoint-every", shortestCheckpointInterval, CryptParameters().endTime, every, error))
        return commandLineError(usage, error);
    // Without a day mark a replicate writes no averaged profile.
    double firstDayMark = firstAveragedProfileTime();
    if (hours < firstDayMark)
        return commandLineError(usage, "option '--replicates' needs runs that reach the first day mark (--hours " +
                                           std::to_string((int)firstDayMark) + " or more)");
    RunRecord record;
    if (line.has("replay")) {
        std::vector<KnockoutChange> changes;
        if (!readKnockoutLog(line.value("replay"), (float)lastChange, changes, error)) {
            std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
            return 2;
        }
        record.replayFile = line.value("replay");
        record.replayChanges = (int32_t)changes.size();
    }
    bool quiet = line.has("quiet");
    std::string top = line.has("out") ? line.value("out") : ".";

    for (int k = 2; k < argc; k++)
        record.arguments.push_back(argv[k]);
    record.seed = first;
    record.replicates = (int32_t)count;
    for (int k = 0; k < 3; k++)
        record.thresholds[k] = (float)parameters[k];
    record.endTime = (float)hours;
    record.checkpointEvery = (float)every;
    std::error_code code;
    std::filesystem::create_directories(top, code);
    if (code) {
        std::fprintf(stderr, "tissue-run: cannot create output folder '%s': %s\n", top.c_str(),
                     code.message().c_str());
        return 1;
    }
    // A stop signal ends the ensemble as it ends a run, from before anything
    // of an earlier run is removed: the replicates are asked to stop
    // between two steps, and the ensemble is recorded as interrupted.
    const std::atomic<bool>* stop = stopOnInterrupt();
    // The ensemble's folder is this run's alone; each replicate locks its own.
    FolderLock lock;
    if (!lockFolder(top, lock, error)) {
        std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
        return 1;
    }
    // One run per folder: what an earlier run there listed and the
    // ensemble does not write goes before its record says "running".
    RunFiles files = planEnsembleFiles(top, record, count);
    if (!startRunFiles(files, error)) {
        std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
        return 1;
    }

    std::vector<std::string> passedOn = passedOnArguments(argc, argv, specs);
    std::vector<std::string> environment =
        replicateEnvironment(line, cores > 0 ? cores : 1, jobs < count ? jobs : count);
    std::map<pid_t, long> running;   // process -> seed
    std::vector<std::string> failures;
    long next = first, finished = 0, completed = 0;
    bool stopping = false;
    while (next < first + count || !running.empty()) {
        while (failures.empty() && !stop->load() && next < first + count && (long)running.size() < jobs) {
            // This program again; its standard output (the fit value, 0
            // without a reference) is dropped, its messages go to this
            // program's standard error. It ends with this program, so an
            // ensemble stopped early leaves no runs behind.
            ChildSpec replicate;
            replicate.program = "/proc/self/exe";
            replicate.name = argv[0];
            replicate.arguments = {"crypt"};
            replicate.arguments.insert(replicate.arguments.end(), passedOn.begin(), passedOn.end());
            for (const std::string& extra :
                 {std::string("--seed"), std::to_string(next), std::string("--out"), replicateFolder(top, next),
                  std::string("--quiet")})
                replicate.arguments.push_back(extra);
            replicate.environment = environment;
            replicate.outPath = "/dev/null";
            std::string startError;
            pid_t pid = startChild(replicate, startError);
            if (pid < 0) {
                failures.push_back("cannot start replicate seed " + std::to_string(next) + ": " + startError);
                break;
            }
            running[pid] = next++;
        }
        if (running.empty())
            break;
        if (stop->load() && !stopping) {
            stopping = true;
            for (const auto& child : running)
                kill(child.first, SIGTERM);
        }
        int status = 0;
        // Polled: a wait would be resumed after the stop signal's handler,
        // and the signal seen only when a replicate ends.
        pid_t done = waitpid(-1, &status, WNOHANG);
        if (done == 0) {
            struct timespec pause = {0, 50 * 1000 * 1000};
            nanosleep(&pause, nullptr);
            continue;
        }
        if (done < 0) {
            if (errno == EINTR)
                continue;
            failures.push_back(std::string("cannot wait for the replicates: ") + std::strerror(errno));
            break;
        }
        auto found = running.find(done);
        if (found == running.end())
            continue;
        long seed = found->second;
        running.erase(found);
        finished++;
        bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        completed += succeeded;
        if (!succeeded && stop->load())
            continue;   // stopped with the ensemble
        if (!succeeded)
            failures.push_back("replicate seed " + std::to_string(seed) + " failed (" + describeStatus(status) + ")");
        else if (!quiet)
            std::fprintf(stderr, "replicate seed %ld done (%ld of %ld)\n", seed, finished, count);
    }
    if (stop->load()) {
        for (const std::string& failure : failures)
            std::fprintf(stderr, "tissue-run: %s\n", failure.c_str());
        recordEnsembleEnd(files, "interrupted", 0);
        std::fprintf(stderr, "tissue-run: interrupted; %ld of %ld replicates finished, no mean and deviation written\n",
                     completed, count);
        return interruptedExitStatus();
    }
    if (!failures.empty()) {
        for (const std::string& failure : failures)
            std::fprintf(stderr, "tissue-run: %s\n", failure.c_str());
        std::fprintf(stderr, "tissue-run: no mean and deviation written\n");
        recordEnsembleEnd(files, "failed", 0);
        return 1;
    }

    std::vector<AveragedProfile> profiles;
    for (long seed = first; seed < first + count; seed++) {
        std::string path = (std::filesystem::path(replicateFolder(top, seed)) / "profiles_avg.dat").string();
        std::string text;
        AveragedProfile profile;
        bool exists = false;
        if (!readResultFile(path, text, exists, error) || !exists || !parseAveragedProfile(text, path, profile, error)) {
            if (!exists && error.empty())
                error = "replicate result \"" + path + "\" is missing";
            std::fprintf(stderr, "tissue-run: %s\ntissue-run: no mean and deviation written\n", error.c_str());
            recordEnsembleEnd(files, "failed", 0);
            return 1;
        }
        profiles.push_back(profile);
    }
    ProfileStatistics statistics = combineProfiles(profiles);
    if (!replaceFile((std::filesystem::path(top) / meanFileName).string(), formatEnsembleProfile(statistics.mean),
                     error) ||
        !replaceFile((std::filesystem::path(top) / deviationFileName).string(),
                     formatEnsembleProfile(statistics.deviation), error)) {
        std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
        recordEnsembleEnd(files, "failed", 0);
        return 1;
    }
    return recordEnsembleEnd(files, "finished", hours) ? 0 : 1;
}
