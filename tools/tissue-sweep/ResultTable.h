#pragma once
// results.csv: one row per finished run, best fit first, failed runs last.
//
//   tpwnt,tpnotch,tdwnt,fit,status,exit_code,folder
//   0.7,1,0.2,12.5,ok,0,run_0.7_1_0.2
//   0.9,1,0.2,,failed,139,run_0.9_1_0.2
//
// A sweep that varies other parameters too has a column for each between
// tdwnt and fit, named by its key:
//
//   tpwnt,tpnotch,tdwnt,cycle_time.stem,fit,status,exit_code,folder
//   0.7,1,0.2,18,12.5,ok,0,run_0.7_1_0.2_18
//
// The folder is relative to the table's own folder, so a sweep folder can be
// moved or compared with another as a whole.
#include <string>
#include <vector>

#include "tools/tissue-sweep/Combination.h"

struct RunResult {
    Combination combination;
    bool ok = false;    // the runner exited 0 and printed a fit value
    double fit = 0.0;   // meaningful when ok
    int exitCode = 0;   // exit status, 128 + signal, or -1 when it could not be started
    std::string folder;
};

// Successful runs by rising fit, then failed runs; ties by combination, so
// the order does not depend on which run finished first.
void sortResults(std::vector<RunResult>& results);

// "tpwnt,tpnotch,tdwnt", each of `extraKeys`, "fit,status,exit_code,folder".
std::string formatTableHeader(const std::vector<std::string>& extraKeys);

// The table of `results`, whose combinations have the keys `extraKeys`.
std::string formatResultTable(const std::vector<std::string>& extraKeys, const std::vector<RunResult>& results);

// Reads a table written by writeResultTable: the keys of its extra columns
// and its rows. A missing file is an empty table without extra columns.
// Returns false with `error` set ("FILE:LINE: ...") when the file cannot be
// read or is not such a table (an extra column must name a crypt parameter
// other than the thresholds, each once).
bool readResultTable(const std::string& path, std::vector<std::string>& extraKeys, std::vector<RunResult>& results,
                     std::string& error);

// Writes the sorted table to a temporary file beside `path` and renames it
// over `path`, so a reader or an interrupt never meets half a table.
bool writeResultTable(const std::string& path, const std::vector<std::string>& extraKeys,
                      std::vector<RunResult> results, std::string& error);

// The shortest text that reads back as the same double.
std::string formatFit(double fit);
