/*
 * Keeps the account of one sweep in a SweepState, from the plan to the closing summary. planSweep
 * splits the combinations into those the table already answers and those still pending. recordRun
 * then takes in each finished run and rewrites the whole file at once, so a sweep that is stopped
 * can resume from it. summarizeSweep and getSweepExitStatus only read the state, so they belong
 * after the last recordRun. Nothing here locks the state, so calls to recordRun must not overlap.
 */
#include "tools/tissue-sweep/Sweep.h"

#include <cmath>
#include <cstdio>
#include <map>

SweepState planSweep(const std::string& tablePath, const TableLayout& layout, const std::vector<RunResult>& table,
                     const std::vector<Combination>& combinations, bool retryFailed)
{
    SweepState state;
    state.tablePath = tablePath;
    state.layout = layout;
    state.table = table;
    std::map<std::string, bool> done;   // key -> ok
    for (const RunResult& row : table)
        done[getCombinationKey(row.combination)] = row.ok;
    for (const Combination& c : combinations) {
        auto row = done.find(getCombinationKey(c));
        // A failed row that is to be retried stays in the table until recordRun replaces it.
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
    // Counted before the write, so a run whose table could not be written still counts as
    // finished.
    state.finished++;
    state.succeeded += result.ok;
    if (!writeResultTable(state.tablePath, state.layout, state.table, error))
        return false;
    const int rank = state.layout.rankBy;
    // values is read only for a successful run in a ranked table; a rank of -1 is no index.
    std::string outcome = !result.ok ? "failed with exit code " + std::to_string(result.exitCode)
                          : rank < 0
                              ? std::string("ok")
                              : state.layout.numbers[(size_t)rank] + " " + formatFit(result.values[(size_t)rank]);
    // The total is the size of pending, so pending must keep its entries while runs finish.
    std::fprintf(stderr, "tissue-sweep: [%zu/%zu] %s: %s\n", state.finished, state.pending.size(),
                 result.folder.c_str(), outcome.c_str());
    return true;
}

std::string summarizeSweep(const SweepState& state)
{
    size_t ok = 0;
    const int rank = state.layout.rankBy;
    const RunResult* best = nullptr;
    for (const RunResult& row : state.table)
        if (row.ok) {
            ok++;
            if (rank < 0 || std::isnan(row.values[(size_t)rank]))
                continue;
            double value = row.values[(size_t)rank], least = best ? best->values[(size_t)rank] : 0;
            // Equal values go to the combination isBefore puts first, so the order in which runs
            // finished does not matter.
            if (!best || value < least || (value == least && isBefore(row.combination, best->combination)))
                best = &row;
        }
    std::string counts = std::to_string(ok) + " ok, " + std::to_string(state.table.size() - ok) + " failed; " +
                         std::to_string(state.finished) + " run now, " + std::to_string(state.skipped) +
                         " already done";
    if (rank < 0)
        return counts;
    // The crypt's lowest fit is its best.
    const std::string& name = state.layout.numbers[(size_t)rank];
    std::string label = state.layout.thresholds ? "best" : "lowest " + name;
    if (!best)
        return label + ": none (" + counts + ")";
    return label + ": " + describeCombination(best->combination) + ", " + name + " " +
           formatFit(best->values[(size_t)rank]) + " in " + best->folder + " (" + counts + ")";
}

int getSweepExitStatus(const SweepState& state, int status)
{
    // When every combination was skipped, finished is 0 and the scheduler's status stands.
    if (status == 0 && state.finished > 0 && state.succeeded == 0) {
        std::fprintf(stderr, "tissue-sweep: every run failed (%zu of %zu); see stderr.txt in their folders\n",
                     state.finished, state.finished);
        return 1;
    }
    return status;
}
