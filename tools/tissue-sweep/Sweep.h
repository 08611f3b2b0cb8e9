#pragma once
// The bookkeeping of a sweep, shared by the local and the MPI schedulers:
// which combinations still need a run, and recording each finished run.
#include <string>
#include <vector>

#include "tools/tissue-sweep/ResultTable.h"
#include "tools/tissue-sweep/Combination.h"

struct SweepState {
    std::string tablePath;              // results.csv
    TableLayout layout;                 // the table's columns and the order of its rows
    std::vector<RunResult> table;       // every row of results.csv, this sweep's and earlier ones'
    std::vector<Combination> pending;   // combinations to run, in the order given
    size_t skipped = 0;                 // combinations found in the table already
    size_t finished = 0;                // runs recorded by this sweep
    size_t succeeded = 0;               // of those, the runs that gave their summary numbers
};

// The exit status of a sweep whose scheduler returned `status`: 1 when
// every run it started failed (a table of failures only must not pass for
// a result), else `status`.
int getSweepExitStatus(const SweepState& state, int status);

// Makes the state of a sweep over `combinations` (each with the keys of
// `layout`) whose table so far is `table`: a combination with a row is
// skipped, unless that row failed and `retryFailed` is set.
SweepState planSweep(const std::string& tablePath, const TableLayout& layout, const std::vector<RunResult>& table,
                     const std::vector<Combination>& combinations, bool retryFailed);

// Puts `result` in the table (in place of an earlier row of the same
// combination), rewrites results.csv and prints a progress line on
// standard error. Returns false with `error` set when the table cannot be
// written.
bool recordRun(SweepState& state, const RunResult& result, std::string& error);

// The one-line summary: the combination of the lowest ranked number (the
// crypt's best fit) and the counts.
std::string summarizeSweep(const SweepState& state);
