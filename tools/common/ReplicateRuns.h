#pragma once
// An ensemble of seeds of one scenario command, each run as its own process
// (this program again, "COMMAND --seed S --out DIR/replicate-S --quiet" with
// the other options as given), at most `jobs` at once. The commands that
// take --replicates combine the replicates' result files afterwards.
#include <atomic>
#include <string>
#include <vector>

#include "tools/common/CommandLine.h"

struct ReplicateRuns {
    const char* program = "";            // "tissue-run": names the messages
    std::string programName;             // argv[0] of the replicates
    std::string command;                 // "crypt", "monolayer", "cylinder"
    std::vector<std::string> passedOn;   // the options every replicate gets
    std::string top;                     // the ensemble's folder
    long first = 1, count = 0;           // seeds first .. first + count - 1
    long jobs = 1;
    bool threadsChosen = false;   // --threads or OMP_NUM_THREADS given: left to the replicates
    bool quiet = false;           // no "replicate seed S done" lines
    // Set (a stop signal came): no further replicate starts, the running
    // ones get SIGTERM, which stops each between two steps.
    const std::atomic<bool>* stop = nullptr;
};

// argv[2..] without the options each replicate gets its own value of
// (--replicates, --jobs, --seed, --out, --quiet, --progress).
std::vector<std::string> passedOnArguments(int argc, char** argv, const std::vector<OptionSpec>& specs);

// "TOP/replicate-S".
std::string replicateFolder(const std::string& top, long seed);

// Runs the replicates; returns why some failed (none: all finished), and
// counts in `completed` those that finished. A replicate whose folder holds
// the record of a finished run of the same arguments by this version is
// not run again. Once one fails, or the stop is
// requested, no further one starts; a replicate that ends because the
// ensemble was stopped is not counted as failed.
std::vector<std::string> runReplicateProcesses(const ReplicateRuns& runs, long& completed);
