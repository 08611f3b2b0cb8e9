#pragma once
// One crypt run of a sweep: its folder, its command line and how its result
// is read.
//
// The run folder (named after the combination, under the sweep's output
// folder) gets copies of the four reference snapshots, because the crypt's
// comparison mode reads them from its own output folder. The runner is
// called as
//   <runner> crypt --compare --quiet --out <folder> --tpwnt X --tpnotch Y --tdwnt Z [--hours H]
// in that folder, with its standard output and error kept there as
// stdout.txt and stderr.txt. The last line of its standard output is the
// fit value.
#include <string>
#include <sys/types.h>
#include <vector>

#include "tools/tissue-sweep/ResultTable.h"
#include "tools/tissue-sweep/Combination.h"

struct RunSettings {
    std::string runner;      // absolute path of the crypt program
    std::string reference;   // folder holding snapshot_t0.dat .. snapshot_t3.dat
    std::string out;         // absolute path of the sweep's output folder
    std::string hours;       // passed on as --hours when not empty
    std::string params;      // absolute path passed on as --params when not empty
};

// "snapshot_t0.dat" .. "snapshot_t3.dat".
std::vector<std::string> getReferenceFileNames();

std::vector<std::string> getRunnerArguments(const RunSettings& settings, const Combination& combination,
                                            const std::string& folder);

// Makes the run folder, copies the references into it and starts the
// runner. Returns its process id, or -1 with `error` set when any of that
// failed (the run then counts as failed with exit code -1).
pid_t startCryptRun(const RunSettings& settings, const Combination& combination, std::string& error);

// The result of a run whose runner has ended with `exitCode`.
RunResult finishCryptRun(const RunSettings& settings, const Combination& combination, int exitCode);

// A run that could not be started.
RunResult getUnstartedRun(const Combination& combination);

// The last non-blank line of `output`, when it is exactly one finite number.
bool parseFitValue(const std::string& output, double& fit);
