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
#include <type_traits>

#include "model/Agent.h"

struct WorkerPool;

// The thread count the passes over `list` use now (workerThreads() of the
// calling thread); the worker numbers a pass hands out are below it, the
// caller being 0.
int passThreads(const AgentList<Agent>& list);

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
    using W = std::remove_reference_t<Work>;
    runChunks(
        list, chunks, [](void* context, int chunk, int worker) { (*static_cast<W*>(context))(chunk, worker); },
        (void*)&work);
}

// The chunks of a pass over `items` items of about `grain` items each (at
// least one chunk of work per chunk: the last may be shorter).
inline int chunksOf(int items, int grain)
{
    return items <= 0 ? 0 : (items + grain - 1) / grain;
}
