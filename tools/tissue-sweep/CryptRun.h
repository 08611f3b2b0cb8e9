#pragma once
// One run of a sweep, the crypt's or another scenario's: its folder, its
// command line and how its result is read.
//
// A crypt run's folder (named after the combination, under the sweep's
// output folder) gets copies of the four reference snapshots, because the
// crypt's comparison mode reads them from its own output folder. The
// runner is called as
//   <runner> crypt --compare --quiet --out <folder> --tpwnt X --tpnotch Y --tdwnt Z [--hours H]
// in that folder, with its standard output and error kept there as
// stdout.txt and stderr.txt. The last line of its standard output is the
// fit value. Another scenario's run is
//   <runner> monolayer|cylinder --quiet --out <folder> [--hours H]
// (with --params and --set as the crypt's), and its summary numbers are
// those of the run.json it leaves in its folder, "finished".
#include <string>
#include <sys/types.h>
#include <vector>

#include "tools/tissue-sweep/ResultTable.h"
#include "tools/tissue-sweep/Combination.h"

struct RunSettings {
    std::string scenario = "crypt";   // the runner's command: crypt, monolayer or cylinder
    std::string runner;               // absolute path of the tissue-run program
    std::string reference;            // the crypt's: folder holding snapshot_t0.dat .. snapshot_t3.dat
    std::string out;                  // absolute path of the sweep's output folder
    std::string hours;                // passed on as --hours when not empty
    std::string params;               // absolute path passed on as --params when not empty
};

// "snapshot_t0.dat" .. "snapshot_t3.dat".
std::vector<std::string> getReferenceFileNames();

std::vector<std::string> getRunnerArguments(const RunSettings& settings, const Combination& combination,
                                            const std::string& folder);

// Makes the run folder, copies the references into it (the crypt's) and
// starts the runner. Returns its process id, or -1 with `error` set when
// any of that failed (the run then counts as failed with exit code -1).
pid_t startSweepRun(const RunSettings& settings, const Combination& combination, std::string& error);

// The result of a run whose runner has ended with `exitCode`: the values of
// the summary numbers `numbers` (the crypt's fit).
RunResult finishSweepRun(const RunSettings& settings, const std::vector<std::string>& numbers,
                         const Combination& combination, int exitCode);

// A run that could not be started.
RunResult getUnstartedRun(const Combination& combination);

// The last non-blank line of `output`, when it is exactly one finite number.
bool parseFitValue(const std::string& output, double& fit);
