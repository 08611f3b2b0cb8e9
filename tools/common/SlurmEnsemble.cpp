#include "tools/common/SlurmEnsemble.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "io/FolderLock.h"
#include "tools/common/SlurmJob.h"

namespace fs = std::filesystem;

// The cores of one node an ensemble asks for by default, one per replicate.
static const long defaultCores = 64;

bool checkEnsembleSlurmOptions(const CommandLine& line, std::string& error)
{
    SlurmRequest request;
    if (!readSlurmRequest(line, 1, 1024, request, error))
        return false;
    if (request.submit && !line.has("replicates")) {
        error = "option '--slurm' needs '--replicates'";
        return false;
    }
    return true;
}

int submitEnsembleJob(const char* program, int argc, char** argv, const std::vector<OptionSpec>& specs,
                      const CommandLine& line, const std::string& top, long count)
{
    SlurmRequest request;
    std::string error;
    if (!readSlurmRequest(line, 1, 1024, request, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 2;
    }
    std::error_code code;
    BatchJob job;
    job.name = "tissue-run";
    job.folder = fs::absolute(top, code).lexically_normal().string();
    job.start = fs::current_path(code).string();
    if (code) {
        std::fprintf(stderr, "%s: cannot find the working folder: %s\n", program, code.message().c_str());
        return 1;
    }
    fs::create_directories(job.folder, code);
    if (code) {
        std::fprintf(stderr, "%s: cannot create output folder '%s': %s\n", program, top.c_str(),
                     code.message().c_str());
        return 1;
    }
    // An ensemble at work in the folder refuses the job now rather than
    // when it starts; the job takes the folder for itself when it starts.
    FolderLock lock;
    if (!lockFolder(job.folder, lock, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    unlockFolder(lock);

    long jobs = 0;
    integerOption(line, "jobs", 1, 1024, jobs, error);
    long cores = request.ntasks > 0 ? request.ntasks : jobs > 0 ? jobs : std::min(count, defaultCores);
    job.tasks = 1;
    job.cpusPerTask = cores;
    job.oneNode = true;
    job.request = request;
    job.launcher = {"srun", "--ntasks=1", "--cpus-per-task=" + std::to_string(cores)};
    job.command = {getThisProgram(), argv[1]};
    // The replicates at once are the job's cores, each with its share of
    // them for its threads (the results do not depend on either): the
    // node's core count, which the ensemble would go by, is not the job's.
    // Put first, before a "--" the command line may hold.
    if (jobs == 0) {
        job.command.push_back("--jobs");
        job.command.push_back(std::to_string(cores));
        jobs = cores;
    }
    for (const std::string& word : withoutSlurmOptions(argc, argv, 2, specs))
        job.command.push_back(word);
    if (!line.has("threads"))
        job.threads = std::max(1L, cores / jobs);
    return submitBatchJob(program, job);
}
