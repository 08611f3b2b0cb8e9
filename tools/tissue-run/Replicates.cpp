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
#include "tools/common/Interrupt.h"
#include "tools/common/ReplicateRuns.h"
#include "tools/common/SlurmEnsemble.h"
#include "tools/tissue-run/Commands.h"
#include "tools/tissue-run/CryptExperiment.h"

namespace {

const char* const meanFileName = "profiles_avg_mean.dat";
const char* const deviationFileName = "profiles_avg_std.dat";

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

}   // namespace

int runCryptReplicates(int argc, char** argv, const std::vector<OptionSpec>& specs, const CommandLine& line,
                       const char* usage, const double* parameters, double hours, double lastChange)
{
    std::string error;
    for (const char* alone : {"resume", "compare"})
        if (line.has(alone))
            return commandLineError(usage,
                                    std::string("option '--") + alone + "' cannot be combined with '--replicates'");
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
    if (line.has("slurm"))
        return submitEnsembleJob("tissue-run", argc, argv, specs, line, top, count);
    std::error_code code;
    std::filesystem::create_directories(top, code);
    if (code) {
        std::fprintf(stderr, "tissue-run: cannot create output folder '%s': %s\n", top.c_str(), code.message().c_str());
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

    ReplicateRuns runs;
    runs.program = "tissue-run";
    runs.programName = argv[0];
    runs.command = "crypt";
    runs.passedOn = passedOnArguments(argc, argv, specs);
    runs.top = top;
    runs.first = first;
    runs.count = count;
    runs.jobs = jobs;
    runs.threadsChosen = line.has("threads");
    runs.quiet = quiet;
    runs.stop = stop;
    long completed = 0;
    std::vector<std::string> failures = runReplicateProcesses(runs, completed);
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
        if (!readResultFile(path, text, exists, error) || !exists ||
            !parseAveragedProfile(text, path, profile, error)) {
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
