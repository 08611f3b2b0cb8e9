#pragma once
// results.csv: one row per finished run, ranked by one of the scenario's
// summary numbers (the crypt's by its fit, best first), failed runs last.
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
// A sweep of another scenario has no threshold columns, and a column for
// each of its summary numbers in place of fit:
//
//   cycle_time.stem,cells,mean.inert,...,status,exit_code,folder
//   18,1234,0,...,ok,0,run_18
//
// The folder is relative to the table's own folder, so a sweep folder can be
// moved or compared with another as a whole.
#include <string>
#include <vector>

#include "tools/tissue-sweep/Combination.h"
#include "tools/tissue-sweep/SweepParameters.h"

// The columns of a table and the order of its rows.
struct TableLayout {
    bool thresholds = true;             // the crypt's three columns first
    std::vector<std::string> keys;      // the other keys the sweep varies, in order
    std::vector<std::string> numbers;   // the scenario's summary numbers ("fit")
    int rankBy = 0;                     // the number the rows rise by; -1: the combinations' order
};

struct RunResult {
    Combination combination;
    bool ok = false;              // the runner exited 0 and gave its summary numbers
    std::vector<double> values;   // of the layout's numbers, when ok; NaN: the run has none
    int exitCode = 0;             // exit status, 128 + signal, or -1 when it could not be started
    std::string folder;
};

// Successful runs by the rising number `layout.rankBy` (a run without it
// after those with it) or, unranked, by combination; then failed runs;
// ties by combination, so the order does not depend on which run finished
// first.
void sortResults(const TableLayout& layout, std::vector<RunResult>& results);

// "tpwnt,tpnotch,tdwnt" (with thresholds), each key, each number,
// "status,exit_code,folder".
std::string formatTableHeader(const TableLayout& layout);

// The table of `results` in their order.
std::string formatResultTable(const TableLayout& layout, const std::vector<RunResult>& results);

// Reads a table written by writeResultTable for a sweep of `layout`'s
// scenario over `base`: the keys of its columns (into layout.keys) and its
// rows. A missing file is an empty table without keys. Returns false with
// `error` set ("FILE:LINE: ...") when the file cannot be read or is not
// such a table (a key column must name a parameter of the scenario other
// than the thresholds, each once; the numbers must be the layout's).
bool readResultTable(const std::string& path, const SweptParameters& base, TableLayout& layout,
                     std::vector<RunResult>& results, std::string& error);

// Writes the sorted table to a temporary file beside `path` and renames it
// over `path`, so a reader or an interrupt never meets half a table.
bool writeResultTable(const std::string& path, const TableLayout& layout, std::vector<RunResult> results,
                      std::string& error);

// The shortest text that reads back as the same double.
std::string formatFit(double fit);
