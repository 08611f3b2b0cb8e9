#include "tools/tissue-sweep/MpiSweep.h"

#include <cstdio>
#include <mpi.h>

#include "tools/common/ChildProcess.h"

// A work message is {index, tpwnt, tpnotch, tdwnt}; a report is {index,
// ok, fit, exit code}, with index -1 in a worker's first request. A float
// and an int both travel exactly in a double.
enum MessageTag { workTag = 1, stopTag = 2, reportTag = 3 };

static void sendNextOrStop(SweepState& state, size_t& next, int worker, int& working)
{
    double work[4] = {-1, 0, 0, 0};
    if (next < state.pending.size()) {
        const Thresholds& t = state.pending[next];
        work[0] = (double)next++;
        work[1] = t.tpwnt;
        work[2] = t.tpnotch;
        work[3] = t.tdwnt;
        MPI_Send(work, 4, MPI_DOUBLE, worker, workTag, MPI_COMM_WORLD);
    } else {
        MPI_Send(work, 4, MPI_DOUBLE, worker, stopTag, MPI_COMM_WORLD);
        working--;
    }
}

int runSweepMaster(int ranks, SweepState& state)
{
    size_t next = 0;
    int working = ranks - 1;
    std::string error;
    while (working > 0) {
        double report[4];
        MPI_Status status;
        MPI_Recv(report, 4, MPI_DOUBLE, MPI_ANY_SOURCE, reportTag, MPI_COMM_WORLD, &status);
        if (report[0] >= 0) {
            RunResult result;
            result.thresholds = state.pending[(size_t)report[0]];
            result.ok = report[1] != 0;
            result.fit = report[2];
            result.exitCode = (int)report[3];
            result.folder = getRunFolderName(result.thresholds);
            if (!recordRun(state, result, error)) {
                std::fprintf(stderr, "tissue-sweep: %s\n", error.c_str());
                // The workers' handlers stop their runs when the job is torn down.
                MPI_Abort(MPI_COMM_WORLD, 1);
            }
        }
        sendNextOrStop(state, next, status.MPI_SOURCE, working);
    }
    return 0;
}

void runSweepWorker(const RunSettings& settings)
{
    double report[4] = {-1, 0, 0, 0};
    while (true) {
        MPI_Send(report, 4, MPI_DOUBLE, 0, reportTag, MPI_COMM_WORLD);
        double work[4];
        MPI_Status status;
        MPI_Recv(work, 4, MPI_DOUBLE, 0, MPI_ANY_TAG, MPI_COMM_WORLD, &status);
        if (status.MPI_TAG == stopTag)
            return;
        Thresholds t{(float)work[1], (float)work[2], (float)work[3]};
        std::string error;
        RunResult result = getUnstartedRun(t);
        if (startCryptRun(settings, t, error) > 0) {
            int exitCode = -1;
            waitForChild(exitCode);
            result = finishCryptRun(settings, t, exitCode);
        } else {
            std::fprintf(stderr, "tissue-sweep: %s\n", error.c_str());
        }
        report[0] = work[0];
        report[1] = result.ok ? 1 : 0;
        report[2] = result.ok ? result.fit : 0;
        report[3] = result.exitCode;
    }
}
