/*
 * Decides which combinations still need a run, folds each result into the table and sums up at the
 * end. planSweep comes first and fills the SweepState that the other functions work on; recordRun
 * then updates its rows and counters and rewrites the file after each run, so a later sweep can
 * resume from what is on disk. Rows and combinations are matched by the text of getCombinationKey.
 */
#include "tools/tissue-sweep/Sweep.h"

#include <cstdio>
#include <map>

SweepState planSweep(const std::string& tablePath, const std::vector<std::string>& extraKeys,
                     const std::vector<RunResult>& table, const std::vector<Combination>& combinations,
                     bool retryFailed)
{
    SweepState state;
    state.tablePath = tablePath;
    state.extraKeys = extraKeys;
    state.table = table;
    std::map<std::string, bool> done;   // key -> ok
    // If the table has several rows for one combination, the last one decides.
    for (const RunResult& row : table)
        done[getCombinationKey(row.combination)] = row.ok;
    for (const Combination& c : combinations) {
        auto row = done.find(getCombinationKey(c));
        if (row != done.end() && (row->second || !retryFailed))
            state.skipped++;
        else
            state.pending.push_back(c);
    }
    return state;
}

bool recordRun(SweepState& state, const RunResult& result, std::string& error)
{
    std::string key = getCombinationKey(result.combination);
    bool replaced = false;
    for (RunResult& row : state.table)
        if (getCombinationKey(row.combination) == key) {
            row = result;
            replaced = true;
        }
    if (!replaced)
        state.table.push_back(result);
    // Rows and counters change before the write, so they include this run even when false is
    // returned.
    state.finished++;
    state.succeeded += result.ok;
    if (!writeResultTable(state.tablePath, state.extraKeys, state.table, error))
        return false;
    std::string outcome = result.ok ? "fit " + formatFit(result.fit)
                                    : "failed with exit code " + std::to_string(result.exitCode);
    std::fprintf(stderr, "tissue-sweep: [%zu/%zu] %s: %s\n", state.finished, state.pending.size(),
                 result.folder.c_str(), outcome.c_str());
    return true;
}

std::string summarizeSweep(const SweepState& state)
{
    size_t ok = 0;
    const RunResult* best = nullptr;
    for (const RunResult& row : state.table)
        if (row.ok) {
            ok++;
            // Ties break as in sortResults, so the best run is also the first row of the written
            // table.
            if (!best || row.fit < best->fit || (row.fit == best->fit && isBefore(row.combination, best->combination)))
                best = &row;
        }
    std::string counts = std::to_string(ok) + " ok, " + std::to_string(state.table.size() - ok) + " failed; " +
                         std::to_string(state.finished) + " run now, " + std::to_string(state.skipped) +
                         " already done";
    if (!best)
        return "best: none (" + counts + ")";
    return "best: " + describeCombination(best->combination) + ", fit " + formatFit(best->fit) + " in " + best->folder +
           " (" + counts + ")";
}

int getSweepExitStatus(const SweepState& state, int status)
{
    // Testing `finished` lets a resumed sweep with nothing left to run keep status 0. Both
    // counters cover this sweep only, so successful rows from earlier sweeps do not hide a sweep
    // whose runs all failed.
    if (status == 0 && state.finished > 0 && state.succeeded == 0) {
        std::fprintf(stderr, "tissue-sweep: every run failed (%zu of %zu); see stderr.txt in their folders\n",
                     state.finished, state.finished);
        return 1;
    }
    return status;
}
