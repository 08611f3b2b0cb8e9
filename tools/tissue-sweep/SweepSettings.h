#pragma once
// tissue-sweep's command line, and the checks of its inputs that come
// before any run is started.
#include <string>
#include <vector>

#include "tools/common/SlurmJob.h"
#include "tools/tissue-sweep/CryptRun.h"
#include "tools/tissue-sweep/Combinations.h"
#include "tools/tissue-sweep/ResultTable.h"
#include "tools/tissue-sweep/SweepParameters.h"

extern const char* sweepUsage;

struct SweepSettings {
    RunSettings run;                    // run.scenario: the first argument, crypt without one
    std::string combinationsFile;       // --combinations, or empty
    std::string paramsFile;             // --params as given (run.params is its absolute path), or empty
    std::vector<float> thresholds[3];   // tpwnt, tpnotch, tdwnt values; empty: the base's value
    std::vector<SweepAxis> axes;        // the other keys' values (--vary), in order
    std::string rankBy;                 // --rank-by NAME; empty: the scenario's order (the crypt's by fit)
    long jobs = 1;                      // runs at once without MPI
    bool retryFailed = false;
    SlurmRequest slurm;                   // --slurm and its options
    std::vector<std::string> arguments;   // argv[1..] less the Slurm options: the job's command line
    bool help = false;
    bool version = false;
};

// Reads the command line argv[1..argc): the scenario (crypt, monolayer or
// cylinder; the crypt when the first argument is an option), then the
// options. Fills in the defaults (output folder ./sweep, every usable
// core, the tissue-run beside this program) and makes the paths absolute.
// Each value given is checked against its parameter of the scenario
// (range, whole numbers for integer keys). Touches no file.
// Returns false with a one-line `error` on a bad command line.
bool parseSweepCommandLine(int argc, char** argv, SweepSettings& settings, std::string& error);

// The files a sweep reads before it starts: the four references (the
// crypt's), the runner, the parameter file and the combinations file.
// Fills `base` (the scenario's parameters the runs start from),
// `combinations` (without duplicates, each checked against the parameters
// as a whole) and the table's `layout`: the keys they vary beside the
// thresholds, the scenario's summary numbers and the one --rank-by names.
// Returns false with a one-line `error` when any is missing, malformed or
// refused, or --rank-by names no summary number of the scenario.
bool loadSweepInputs(const SweepSettings& settings, SweptParameters& base, std::vector<Combination>& combinations,
                     TableLayout& layout, std::string& error);
