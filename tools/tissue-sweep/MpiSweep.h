#pragma once
// The sweep over the ranks of an MPI job, as a master-worker queue: rank 0
// hands out one combination at a time to whichever worker asks and records
// what comes back, so a slow run holds up only its own worker.
#include "tools/tissue-sweep/CryptRun.h"
#include "tools/tissue-sweep/Sweep.h"

// Rank 0 of a job of `ranks` ranks (at least 2). Returns 0 when every
// pending combination has been recorded; aborts the job when the table
// cannot be written.
int runSweepMaster(int ranks, SweepState& state);

// Every other rank: runs what rank 0 sends until told to stop.
void runSweepWorker(const RunSettings& settings);
