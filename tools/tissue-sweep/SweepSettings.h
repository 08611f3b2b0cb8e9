#pragma once
// tissue-sweep's command line, and the checks of its inputs that come
// before any run is started.
#include <string>
#include <vector>

#include "tools/tissue-sweep/CryptRun.h"
#include "tools/tissue-sweep/Thresholds.h"

extern const char* sweepUsage;

struct SweepSettings {
    RunSettings run;
    std::string combinationsFile;            // --combinations, or empty
    std::vector<float> ranges[3];            // tpwnt, tpnotch, tdwnt values, when no file
    long jobs = 1;                           // runs at once without MPI
    bool retryFailed = false;
    bool help = false;
    bool version = false;
};

// Reads the command line argv[1..argc). Fills in the defaults (output
// folder ./sweep, every usable core, the tissue-run beside this program,
// the model's thresholds) and makes the paths absolute. Touches no file.
// Returns false with a one-line `error` on a bad command line.
bool parseSweepCommandLine(int argc, char** argv, SweepSettings& settings, std::string& error);

// The files a sweep reads before it starts: the four references, the
// runner and the combinations file. Fills `combinations` (without
// duplicates). Returns false with a one-line `error` when any is missing or
// malformed.
bool loadSweepInputs(const SweepSettings& settings, std::vector<Thresholds>& combinations, std::string& error);
