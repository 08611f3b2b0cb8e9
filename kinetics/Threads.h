#pragma once
// The worker threads of the parallel passes (OpenMP). By default every
// core, or OMP_NUM_THREADS when it is set. The setting belongs to the
// thread that calls it, so a scenario thread sets it for itself. Results do
// not depend on it: parallel passes only compute what each cell's own
// inputs decide.

// Makes the calling thread's parallel passes use n worker threads (n >= 1).
void setWorkerThreads(int n);

// The number of worker threads the calling thread's parallel passes use.
int workerThreads();

// A pass starts worker threads only when it has enough work: below these
// sizes, waking the workers costs more than they save, and on a busy
// machine one worker that is not scheduled stalls the whole pass. (The
// crypt, a few hundred moving cells on some 7,600 substrate cells, stays
// below them.) The result is the same either way.
constexpr int parallelMinimumMovingCells = 1024;   // passes with a pair search per moving cell
constexpr int parallelMinimumSlots = 32768;        // passes with a little arithmetic per slot
