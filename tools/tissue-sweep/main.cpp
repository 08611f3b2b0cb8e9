// tissue-sweep: runs a scenario once per combination of parameter values
// and tables each run's summary numbers: the crypt's fate thresholds, and
// any other of its parameters, fitted to reference snapshots by its
// comparison mode, or any parameters of the monolayer and the cylinder.
// Each run is its own process (which keeps a run that fails or is killed
// from the others), on this machine or over the ranks of an MPI job.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <mpi.h>
#include <string>

#include "io/ProgramGuard.h"
#include "tools/common/ChildProcess.h"
#include "tools/tissue-sweep/LocalSweep.h"
#include "tools/tissue-sweep/MpiSweep.h"
#include "tools/tissue-sweep/SlurmSweep.h"
#include "tools/tissue-sweep/Sweep.h"
#include "tools/tissue-sweep/SweepFolder.h"
#include "tools/tissue-sweep/SweepSettings.h"

static const char* const helpHint = "see 'tissue-sweep --help'";

// Reads the inputs and opens the output folder. Returns 0, or prints one
// line and returns the exit status. The folder stays held through `lock`.
static int prepareSweep(const SweepSettings& settings, SweepState& state, int& lock)
{
    SweptParameters base;
    std::vector<Combination> combinations;
    TableLayout layout;
    std::vector<RunResult> table;
    std::string error;
    int status = loadSweepInputs(settings, base, combinations, layout, error) ? 0 : 2;
    if (status == 0)
        status = openOutputFolder(settings, base, layout, table, lock, error);
    if (status != 0) {
        // A refused input points to the usage; a folder that cannot be
        // made or written does not.
        std::fprintf(stderr, "tissue-sweep: %s\n", error.c_str());
        if (status == 2)
            std::fprintf(stderr, "%s\n", helpHint);
        return status;
    }
    state = planSweep(getTablePath(settings), layout, table, combinations, settings.retryFailed);
    return 0;
}

// Returns 0 to go on, or the exit status (after printing what is asked).
static int readCommandLine(int argc, char** argv, SweepSettings& settings, bool speak)
{
    std::string error;
    if (argc < 2) {
        if (speak)
            std::fprintf(stderr, "tissue-sweep: no options given\n%s", sweepUsage);
        return 2;
    }
    if (!parseSweepCommandLine(argc, argv, settings, error)) {
        if (speak)
            std::fprintf(stderr, "tissue-sweep: %s\n%s\n", error.c_str(), helpHint);
        return 2;
    }
    if (settings.help && speak)
        writeStandardOutput(sweepUsage);
    if (settings.version && speak)
        std::printf("tissue-sweep %s\n", TISSUE_VERSION);
    return 0;
}

static int sweepLocally(int argc, char** argv)
{
    SweepSettings settings;
    int status = readCommandLine(argc, argv, settings, true);
    if (status != 0 || settings.help || settings.version)
        return status;
    SweepState state;
    int lock = -1;   // held to the end: the folder is this sweep's (or, with --slurm, given up for its job)
    if ((status = prepareSweep(settings, state, lock)) != 0)
        return status;
    if (settings.slurm.submit)
        return submitSweepJob(settings, state, lock);
    installInterruptForwarding();
    status = runLocalSweep(settings.run, settings.jobs, state);
    std::printf("%s\n", summarizeSweep(state).c_str());
    return getSweepExitStatus(state, status);
}

static int sweepOverRanks(int argc, char** argv)
{
    MPI_Init(&argc, &argv);
    int rank = 0, ranks = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    // Every rank reads the same command line; only rank 0 speaks, reads the
    // inputs and tells the others whether to go on.
    SweepSettings settings;
    SweepState state;
    int lock = -1;   // rank 0 holds the folder until it ends
    int status = readCommandLine(argc, argv, settings, rank == 0);
    if (status == 0 && settings.slurm.submit) {
        // The job it would submit runs under mpirun itself.
        if (rank == 0)
            std::fprintf(stderr, "tissue-sweep: option '--slurm' submits the sweep as a job: give it without mpirun\n");
        status = 2;
    }
    if (status == 0 && !settings.help && !settings.version && rank == 0)
        status = prepareSweep(settings, state, lock);
    MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (status != 0 || settings.help || settings.version) {
        MPI_Finalize();
        return status;
    }
    if (rank == 0) {
        status = runSweepMaster(ranks, state);
        std::printf("%s\n", summarizeSweep(state).c_str());
        std::fflush(stdout);
        status = getSweepExitStatus(state, status);
    } else {
        installInterruptForwarding();
        runSweepWorker(settings.run);
    }
    std::fflush(stdout);
    MPI_Finalize();
    return status;
}

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    return runGuarded("tissue-sweep", [&] {
        // mpirun sets this before the program starts; a job of one rank, or
        // no job, runs locally without starting MPI at all.
        const char* worldSize = std::getenv("OMPI_COMM_WORLD_SIZE");
        if (worldSize && std::atoi(worldSize) > 1)
            return sweepOverRanks(argc, argv);
        return sweepLocally(argc, argv);
    });
}
