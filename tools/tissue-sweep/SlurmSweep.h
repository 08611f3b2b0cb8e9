#pragma once
// A sweep handed to Slurm (--slurm): one MPI job whose rank 0 hands out the
// runs and whose other ranks run them, as under mpirun, with the sweep's
// own command line less the Slurm options.
//
// One job rather than a job array of blocks of combinations: the queue
// gives each free rank the next run, so runs of very different lengths
// (a crypt that dies early, one that grows large) keep every core busy to
// the end, where fixed blocks wait for their slowest member; and one
// process writes results.csv and holds the folder's lock, as a local sweep
// does, where the tasks of an array would each need a table of their own
// and a step to merge them.
#include "tools/tissue-sweep/Sweep.h"
#include "tools/tissue-sweep/SweepSettings.h"

// Writes the batch script into the output folder and submits it (or not,
// with --dry-run). `state` is the sweep as planned now, `lock` the folder's
// lock taken for it, given up here so that the job can take it. Returns the
// exit status.
int submitSweepJob(const SweepSettings& settings, const SweepState& state, int& lock);
