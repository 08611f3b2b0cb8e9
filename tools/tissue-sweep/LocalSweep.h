#pragma once
// Runs the pending combinations on this machine, up to `jobs` at once.
#include "tools/tissue-sweep/CryptRun.h"
#include "tools/tissue-sweep/Sweep.h"

// Returns 0 when every pending combination has been recorded, 1 when the
// result table could not be written (the runs still going are stopped).
int runLocalSweep(const RunSettings& settings, long jobs, SweepState& state);
