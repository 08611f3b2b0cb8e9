#pragma once
// The worker threads of the parallel passes over one list of cells. A pass
// is cut into chunks; the calling thread and every worker that is awake take
// chunks one at a time from a shared counter, and the call returns as soon
// as every chunk is done. So a worker that the machine does not schedule
// delays a pass by the one chunk it holds at most, and one that has not
// woken yet delays nothing: the others, the caller among them, take its
// share. (A team that meets at a barrier waits for its slowest member at
// every pass, which on a busy machine made the default thread count many
// times slower than one thread.)
//
// A pass wakes at most one worker per chunk beyond the caller's first, and
// no more than its kind of pass has lately shown to pay (kinetics/
// WorkerPool.cpp); the chunk sizes are chosen so that a chunk is worth a
// wake-up. Results never depend on which thread does a chunk: each chunk
// writes only its own cells or its own entries.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <type_traits>

#include "model/Agent.h"

struct WorkerPool;

// The thread count the passes over `list` use now (workerThreads() of the
// calling thread); the worker numbers a pass hands out are below it, the
// caller being 0.
int passThreads(const AgentList<Agent>& list);

// The threads a pass of `chunks` chunks runs on: the calling thread alone
// for one chunk (forEachChunk), otherwise passThreads(list). What a pass
// keeps per thread, or leaves out on several, goes by this count.
int threadsOfPass(const AgentList<Agent>& list, int chunks);

// Runs run(context, chunk, worker) for every chunk in [0, chunks) on the
// calling thread and the list's workers (started with its first parallel
// pass, again when the thread count changes) and returns when all are done.
void runChunks(const AgentList<Agent>& list, int chunks, void (*run)(void*, int, int), void* context);

// work(chunk, worker) for every chunk in [0, chunks): on the calling thread
// alone for a single chunk or a single thread, otherwise shared with the
// list's workers.
template <class Work>
void forEachChunk(const AgentList<Agent>& list, int chunks, Work&& work)
{
    if (chunks <= 0)
        return;
    if (chunks == 1 || passThreads(list) == 1) {
        for (int c = 0; c < chunks; c++)
            work(c, 0);
        return;
    }
    // An exception cannot leave a worker thread (it would end the process):
    // memory that runs out in a chunk is noted and thrown after the pass.
    std::atomic<bool> outOfMemory{false};
    auto guarded = [&work, &outOfMemory](int chunk, int worker) {
        try {
            work(chunk, worker);
        } catch (const std::bad_alloc&) {
            outOfMemory.store(true, std::memory_order_relaxed);
        }
    };
    using W = decltype(guarded);
    runChunks(
        list, chunks, [](void* context, int chunk, int worker) { (*static_cast<W*>(context))(chunk, worker); },
        (void*)&guarded);
    if (outOfMemory.load())
        throw std::bad_alloc();
}

// Sets a flag that the chunks of a pass may set at once. Read first: the
// cache line of flags already set then stays shared by the cores that read
// it, where every store would take it from all of them.
inline void setSharedFlag(uint8_t* flag)
{
    if (!__atomic_load_n(flag, __ATOMIC_RELAXED))
        __atomic_store_n(flag, (uint8_t)1, __ATOMIC_RELAXED);
}

// The chunks of a pass over `items` items of about `grain` items each (at
// least one chunk of work per chunk: the last may be shorter).
inline int chunksOf(int items, int grain) { return items <= 0 ? 0 : (items + grain - 1) / grain; }

// A pass over `items` items cut into chunks of `size` items, or one chunk
// of them all below `minimum` items (where its parallel form does not pay).
struct PassChunks {
    int chunks, size;
};
inline PassChunks passChunks(int items, int grain, int minimum)
{
    if (items < minimum)
        return {items > 0 ? 1 : 0, items};
    return {chunksOf(items, grain), grain};
}

// Passes with two forms of one result: the serial one and a parallel one
// that does more work in all (it pays only when its helpers are running;
// the contact pass's serial form keeps the neighbour lists, which its
// parallel form on many threads does not).
enum PassWithTwoForms { randomForcePass, motionPass, contactForcePass, passesWithTwoForms };

// The time each form of such a pass takes on a list's workers: a running
// mean of its runs (a quarter the last run's time, three quarters those
// before), so that one run slowed by another program does not decide the
// form until the other is tried again.
struct FormTimes {
    double serial = 0.0, parallel = 0.0;   // seconds; 0 before a first timed run
    int runs = 0;
    // Each form's first run is not timed: it pays for what the later ones
    // find done (the workers' start, memory touched first, the neighbour
    // lists made anew), which made a form lose for hundreds of runs.
    bool serialRan = false, parallelRan = false;
};

// The mean of `mean` (0: none yet) with one more run of `seconds`.
inline double addedRun(double mean, double seconds) { return mean == 0.0 ? seconds : 0.75 * mean + 0.25 * seconds; }

// The list's record for `pass` (starting its workers if need be).
FormTimes& formTimesOf(const AgentList<Agent>& list, PassWithTwoForms pass);

// Runs serial(), or parallel() (which returns false, having changed
// nothing, when it cannot do the step; serial() then does it): on one
// thread the serial form; otherwise each form once, then whichever is
// faster on the mean of its runs, the other again now and then, so a
// change of the machine's load is seen. Other programs slow the parallel
// form far more than the serial one: when the parallel form leads, its own
// runs show a load that slows it, and the serial one is tried again only
// every 512 runs (trying it costs a serial run, many parallel ones on a
// large tissue); when the serial form leads, only a try of the parallel
// one shows cores that came free, every 32 runs.
template <class Serial, class Parallel>
void runFasterForm(const AgentList<Agent>& list, PassWithTwoForms pass, Serial&& serial, Parallel&& parallel)
{
    if (passThreads(list) == 1)
        return (void)serial();
    FormTimes& t = formTimesOf(list, pass);
    bool useParallel;
    if (t.parallel == 0.0)
        useParallel = true;
    else if (t.serial == 0.0)
        useParallel = false;
    else {
        const bool parallelLeads = t.parallel <= t.serial;
        useParallel = parallelLeads != (++t.runs % (parallelLeads ? 512 : 32) == 0);
    }
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    if (useParallel) {
        if (!parallel())
            return (void)serial();
        if (t.parallelRan)
            t.parallel = addedRun(t.parallel, seconds());
        t.parallelRan = true;
    } else {
        serial();
        if (t.serialRan)
            t.serial = addedRun(t.serial, seconds());
        t.serialRan = true;
    }
}
