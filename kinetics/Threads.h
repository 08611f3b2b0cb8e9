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
// alone. A chunk is some microseconds of work: small enough that eleven or
// fifteen threads share a pass over 3*10^4 cells evenly, large enough that
// claiming it costs little beside it. The result is the same whoever does
// a chunk.
constexpr int slotsPerChunk = 2048;      // passes with a little arithmetic per slot
constexpr size_t boxesPerChunk = 4096;   // passes over the grid's boxes

// Sizes below which passes stay on the calling thread, where their parallel
// form was measured not to pay: a pair search per moving cell (the contact
// pass, its packing and the Notch search), and the passes with a little
// arithmetic per slot (the random force and the motion step, whose parallel
// forms also do more work in all than their serial ones, the reset and the
// time step). (The crypt, a few hundred moving cells on some 7,600 substrate
// cells, stays below them.)
constexpr int parallelMinimumMovingCells = 1024;
constexpr int parallelMinimumSlots = 16384;
