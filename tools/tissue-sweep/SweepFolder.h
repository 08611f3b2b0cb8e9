#pragma once
// A sweep's output folder: results.csv, the scenario (other than the
// crypt), run length and parameter file its rows belong to
// (sweep-settings.txt), the lock that keeps a second sweep out (sweep.lock)
// and one folder per run.
#include <string>
#include <vector>

#include "tools/tissue-sweep/ResultTable.h"
#include "tools/tissue-sweep/SweepSettings.h"

// Creates the output folder, takes it for this sweep (another sweep on the
// same folder would overwrite its table), reads the result table to resume
// from, rewrites it in this sweep's order and records the run length
// beside it. `lock` receives the descriptor that holds the folder until
// the process ends. Returns 0; 2 with `error`
// set when another sweep holds the folder, the table is malformed, is not
// one of `layout` (its columns: the keys this sweep varies beside the
// thresholds, the summary numbers of the scenario of `base`) or was made
// with other --hours or --params; 1 when the folder cannot be made or
// written.
int openOutputFolder(const SweepSettings& settings, const SweptParameters& base, const TableLayout& layout,
                     std::vector<RunResult>& table, int& lock, std::string& error);

// results.csv in the output folder.
std::string getTablePath(const SweepSettings& settings);
