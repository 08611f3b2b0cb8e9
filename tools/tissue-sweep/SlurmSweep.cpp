#include "tools/tissue-sweep/SlurmSweep.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "tools/common/SlurmJob.h"

// A default of one rank per run, up to a node of 64 cores, plus rank 0.
static const size_t defaultWorkers = 64;

int submitSweepJob(const SweepSettings& settings, const SweepState& state, int& lock)
{
    if (state.pending.empty()) {
        std::printf("%s\n", summarizeSweep(state).c_str());
        std::fprintf(stderr, "tissue-sweep: every combination has its row in results.csv; no job submitted\n");
        return 0;
    }
    std::error_code code;
    BatchJob job;
    job.name = "tissue-sweep";
    job.folder = settings.run.out;
    job.start = std::filesystem::current_path(code).string();
    if (code) {
        std::fprintf(stderr, "tissue-sweep: cannot find the working folder: %s\n", code.message().c_str());
        return 1;
    }
    // mpirun starts a rank on each task of the job's allocation.
    job.launcher = {"mpirun"};
    job.command = {getThisProgram()};
    job.command.insert(job.command.end(), settings.arguments.begin(), settings.arguments.end());
    job.tasks = settings.slurm.ntasks > 0 ? settings.slurm.ntasks
                                          : (long)std::min(state.pending.size(), defaultWorkers) + 1;
    job.request = settings.slurm;
    // The job takes the folder when it starts; until then nothing holds it.
    close(lock);
    lock = -1;
    return submitBatchJob("tissue-sweep", job);
}
