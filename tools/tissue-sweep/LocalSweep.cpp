/*
 * Keeps up to `jobs` child processes going until state.pending is used up. runLocalSweep starts
 * runs in that list's order, waits for a child to end and records its result before it fills the
 * free slot. The list `running` ties a process id to its combination. A run that cannot start is
 * recorded at once and takes no slot; a result that cannot be recorded ends the sweep through
 * abandonRuns.
 */
#include "tools/tissue-sweep/LocalSweep.h"

#include <cstdio>
#include <vector>

#include "tools/common/ChildProcess.h"

namespace {
struct RunningRun {
    pid_t id;
    Combination combination;
};
}

static void abandonRuns(std::vector<RunningRun>& running)
{
    stopChildren();
    int ignored;
    // One wait per entry, whichever child it returns: only the count matters here.
    for (; !running.empty(); running.pop_back())
        waitForChild(ignored);
}

int runLocalSweep(const RunSettings& settings, long jobs, SweepState& state)
{
    std::vector<RunningRun> running;
    std::string error;
    size_t next = 0;
    while (next < state.pending.size() || !running.empty()) {
        while ((long)running.size() < jobs && next < state.pending.size()) {
            const Combination& c = state.pending[next++];
            pid_t id = startSweepRun(settings, c, error);
            if (id > 0) {
                running.push_back({id, c});
                continue;
            }
            std::fprintf(stderr, "tissue-sweep: %s\n", error.c_str());
            if (!recordRun(state, getUnstartedRun(c), error)) {
                std::fprintf(stderr, "tissue-sweep: %s\n", error.c_str());
                abandonRuns(running);
                return 1;
            }
        }
        // With no run going, because the starts failed, there is no child to wait for.
        if (running.empty())
            continue;
        int exitCode;
        pid_t id = waitForChild(exitCode);
        if (id < 0) {
            std::fprintf(stderr, "tissue-sweep: lost track of the running runs\n");
            abandonRuns(running);
            return 1;
        }
        for (size_t k = 0; k < running.size(); k++) {
            if (running[k].id != id)
                continue;
            Combination c = running[k].combination;
            // Taken off before recording, so that abandonRuns waits only for children that have
            // not been waited for yet.
            running.erase(running.begin() + (long)k);
            if (!recordRun(state, finishSweepRun(settings, state.layout.numbers, c, exitCode), error)) {
                std::fprintf(stderr, "tissue-sweep: %s\n", error.c_str());
                abandonRuns(running);
                return 1;
            }
            break;
        }
    }
    return 0;
}
