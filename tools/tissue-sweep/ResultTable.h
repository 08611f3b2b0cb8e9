#pragma once
// results.csv: one row per finished run, best fit first, failed runs last.
//
//   tpwnt,tpnotch,tdwnt,fit,status,exit_code,folder
//   0.7,1,0.2,12.5,ok,0,run_0.7_1_0.2
//   0.9,1,0.2,,failed,139,run_0.9_1_0.2
//
// The folder is relative to the table's own folder, so a sweep folder can be
// moved or compared with another as a whole.
#include <string>
#include <vector>

#include "tools/tissue-sweep/Thresholds.h"

struct RunResult {
    Thresholds thresholds;
    bool ok = false;      // the runner exited 0 and printed a fit value
    double fit = 0.0;     // meaningful when ok
    int exitCode = 0;     // exit status, 128 + signal, or -1 when it could not be started
    std::string folder;
};

// Successful runs by rising fit, then failed runs; ties by thresholds, so
// the order does not depend on which run finished first.
void sortResults(std::vector<RunResult>& results);

std::string formatResultTable(const std::vector<RunResult>& results);

// Reads a table written by writeResultTable. A missing file is an empty
// table. Returns false with `error` set ("FILE:LINE: ...") when the file
// cannot be read or is not such a table.
bool readResultTable(const std::string& path, std::vector<RunResult>& results, std::string& error);

// Writes the sorted table to a temporary file beside `path` and renames it
// over `path`, so a reader or an interrupt never meets half a table.
bool writeResultTable(const std::string& path, std::vector<RunResult> results, std::string& error);

// The shortest text that reads back as the same double.
std::string formatFit(double fit);
