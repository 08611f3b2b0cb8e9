#include "tools/common/ReplicateRuns.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <csignal>
#include <ctime>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "io/RunRecord.h"
#include "tools/common/ChildProcess.h"

namespace {

// The options a replicate gets its own value of.
const char* const replicateOwnOptions[] = {"replicates", "jobs", "seed", "out", "quiet", "progress"};

bool isReplicateOwn(const std::string& name)
{
    for (const char* own : replicateOwnOptions)
        if (name == own)
            return true;
    return false;
}

// This program's environment, with the worker threads of each replicate's
// parallel passes set to its share of the cores unless the user chose them:
// the replicates run side by side, so threads for every core in each of
// them would only wait for each other. The results do not depend on it.
std::vector<std::string> replicateEnvironment(bool threadsChosen, long cores, long jobs)
{
    std::vector<std::string> environment = currentEnvironment();
    if (!std::getenv("OMP_NUM_THREADS") && !threadsChosen)
        environment.push_back("OMP_NUM_THREADS=" + std::to_string(cores / jobs > 1 ? cores / jobs : 1));
    return environment;
}

// Whether the replicate in `folder` has finished before, of this version
// and with the same `arguments` (its command line after the command): a
// replicate repeats itself exactly, so an ensemble cut off (Ctrl-C, a
// cancelled batch job) and started again runs only the ones it lacks.
bool finishedBefore(const std::string& folder, const std::vector<std::string>& arguments)
{
    nlohmann::ordered_json record;
    bool exists = false;
    std::string error;
    if (!readRunRecord((std::filesystem::path(folder) / runRecordFileName).string(), record, exists, error) || !exists)
        return false;
    return record.value("state", "") == "finished" && record.value("version", "") == TISSUE_VERSION &&
           record.contains("arguments") && record["arguments"] == nlohmann::ordered_json(arguments);
}

std::string describeStatus(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}   // namespace

std::vector<std::string> passedOnArguments(int argc, char** argv, const std::vector<OptionSpec>& specs)
{
    return argumentsWithout(argc, argv, 2, specs, isReplicateOwn);
}

std::string replicateFolder(const std::string& top, long seed)
{
    return (std::filesystem::path(top) / ("replicate-" + std::to_string(seed))).string();
}

std::vector<std::string> runReplicateProcesses(const ReplicateRuns& runs, long& completed)
{
    auto stopped = [&runs] { return runs.stop && runs.stop->load(); };
    completed = 0;
    bool stopping = false;
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    const long jobs = runs.jobs < runs.count ? runs.jobs : runs.count;
    std::vector<std::string> environment = replicateEnvironment(runs.threadsChosen, cores > 0 ? cores : 1, jobs);
    const long first = runs.first, count = runs.count;
    std::map<pid_t, long> running;   // process -> seed
    std::vector<std::string> failures;
    long next = first, finished = 0;
    while (next < first + count || !running.empty()) {
        while (failures.empty() && !stopped() && next < first + count && (long)running.size() < runs.jobs) {
            // This program again; its standard output (the fit value, the
            // state lines) is dropped, its messages go to this program's
            // standard error. It ends with this program, so an ensemble
            // stopped early leaves no runs behind.
            ChildSpec replicate;
            replicate.program = "/proc/self/exe";
            replicate.name = runs.programName;
            replicate.arguments = {runs.command};
            replicate.arguments.insert(replicate.arguments.end(), runs.passedOn.begin(), runs.passedOn.end());
            for (const std::string& extra : {std::string("--seed"), std::to_string(next), std::string("--out"),
                                             replicateFolder(runs.top, next), std::string("--quiet")})
                replicate.arguments.push_back(extra);
            if (finishedBefore(replicateFolder(runs.top, next),
                               std::vector<std::string>(replicate.arguments.begin() + 1, replicate.arguments.end()))) {
                finished++;
                completed++;
                if (!runs.quiet)
                    std::fprintf(stderr, "replicate seed %ld finished before (%ld of %ld)\n", next, finished, count);
                next++;
                continue;
            }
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
        if (stopped() && !stopping) {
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
        if (!succeeded && stopped())
            continue;   // stopped with the ensemble
        if (!succeeded)
            failures.push_back("replicate seed " + std::to_string(seed) + " failed (" + describeStatus(status) + ")");
        else if (!runs.quiet)
            std::fprintf(stderr, "replicate seed %ld done (%ld of %ld)\n", seed, finished, count);
    }
    return failures;
}
