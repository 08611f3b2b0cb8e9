#pragma once
// The number of threads of the parallel passes: by default every processor
// the process may run on, or OMP_NUM_THREADS when it is set. The setting
// belongs to the thread that calls it, so a scenario thread sets it for
// itself. Results do not depend on it: parallel passes only compute what
// each cell's own inputs decide.
#include <cstddef>

// Makes the calling thread's parallel passes use n worker threads (n >= 1).
void setWorkerThreads(int n);

// The number of worker threads the calling thread's parallel passes use.
int workerThreads();

// The count a thread uses until it sets one.
int defaultWorkerThreads();

// The parallel passes share their chunks with the list's workers
// (kinetics/WorkerPool.h); a pass of one chunk runs on the calling thread
// alone. A chunk is sized to be worth a worker's wake-up (some tens of
// microseconds of work), so a pass wakes only as many workers as its work
// pays for. The result is the same whoever does a chunk.
constexpr int slotsPerChunk = 8192;       // passes with a little arithmetic per slot
constexpr size_t boxesPerChunk = 16384;   // passes over the grid's boxes

// Sizes below which passes stay on the calling thread: a pair search per
// moving cell, and the passes (the random force, the motion step) whose
// parallel form does more work in all than the serial one. (The crypt, a
// few hundred moving cells on some 7,600 substrate cells, stays below
// them.)
constexpr int parallelMinimumMovingCells = 1024;
constexpr int parallelMinimumSlots = 16384;
