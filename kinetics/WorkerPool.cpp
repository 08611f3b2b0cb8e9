#include "kinetics/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "kinetics/Threads.h"

namespace {

// The ticket of the pass on offer: its number (24 bits), its task count and
// the next task (20 bits each). A thread claims a task by advancing the
// ticket it read; a claim on a pass that has ended fails, since the ticket
// has moved on, so a late thread can never take part in the wrong pass.
constexpr int taskBits = 20;
constexpr uint64_t taskMask = (uint64_t(1) << taskBits) - 1;
constexpr int maxTasks = (int)taskMask;

// How long an idle worker watches for the next pass before it sleeps:
// enough to bridge the serial bits between the passes of one step, short
// enough that workers do not take cores from other programs (or from each
// other) between steps.
constexpr std::chrono::microseconds idleSpin(50);

inline void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

long futex(std::atomic<uint32_t>* word, int op, uint32_t value)
{
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex is a plain 32-bit word");
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, nullptr, nullptr, 0);
}

}   // namespace

struct WorkerPool {
    std::atomic<uint64_t> ticket{0};
    std::atomic<int> done{0};   // tasks of the pass on offer finished
    // The pass on offer, set before its ticket is published and read only
    // by a thread that has claimed one of its tasks (so while it runs).
    std::atomic<void (*)(void*, int, int)> run{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<int> chunks{0};
    std::atomic<int> chunksPerTask{1};
    std::atomic<int> helpers{0};   // workers 1 .. helpers may take its tasks
    std::atomic<int> woken{0};     // workers 1 .. woken are rung for it
    // Each worker sleeps on its own word (a futex), so a pass wakes just the
    // workers that may help it.
    struct alignas(64) Bell {
        std::atomic<uint32_t> wake{0};
        std::atomic<bool> sleeping{false};
    };
    std::unique_ptr<Bell[]> bells;   // by worker number (0, the caller, unused)
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;

    explicit WorkerPool(int workers) : bells(new Bell[(size_t)workers + 1])
    {
        threads.reserve((size_t)workers);
        for (int w = 1; w <= workers; w++)
            threads.emplace_back([this, w] { work(w); });
    }
    ~WorkerPool()
    {
        stop.store(true);
        for (int w = 1; w <= (int)threads.size(); w++)
            ring(w);
        for (std::thread& t : threads)
            t.join();
    }

    void ring(int worker)
    {
        Bell& bell = bells[(size_t)worker];
        bell.wake.fetch_add(1);
        if (bell.sleeping.load())
            futex(&bell.wake, FUTEX_WAKE_PRIVATE, 1);
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int size() const { return (int)threads.size() + 1; }

    static bool hasTasks(uint64_t t) { return (t & taskMask) < ((t >> taskBits) & taskMask); }

    // Claims and runs tasks of the pass on offer, if this worker may help
    // with it, until none is left; returns the number it ran.
    int takeTasks(int worker)
    {
        int took = 0;
        uint64_t t = ticket.load(std::memory_order_acquire);
        for (;;) {
            if (!hasTasks(t) || worker > helpers.load(std::memory_order_relaxed))
                return took;
            const uint64_t next = t & taskMask;
            if (!ticket.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            took++;
            void (*const f)(void*, int, int) = run.load(std::memory_order_relaxed);
            void* const c = context.load(std::memory_order_relaxed);
            const int per = chunksPerTask.load(std::memory_order_relaxed), all = chunks.load(std::memory_order_relaxed);
            for (int chunk = (int)next * per, end = std::min(all, chunk + per); chunk < end; chunk++)
                f(c, chunk, worker);
            done.fetch_add(1, std::memory_order_release);
            t = ticket.load(std::memory_order_acquire);
        }
    }

    // The workers a pass wakes form a binary tree under the caller (0):
    // each rings its two children 2w + 1 and 2w + 2 when it joins a pass, so
    // the caller makes two wake-up calls, not one per worker, and the rest
    // are made by workers that would otherwise wait for a task.
    void ringChildren(int parent)
    {
        const int last = woken.load(std::memory_order_relaxed);
        for (int w = 2 * parent + 1; w <= 2 * parent + 2 && w <= last; w++)
            ring(w);
    }

    void work(int worker)
    {
        Bell& bell = bells[(size_t)worker];
        uint32_t seen = bell.wake.load();
        uint64_t joined = 0;   // the number of the last pass this worker joined
        while (!stop.load(std::memory_order_relaxed)) {
            const uint64_t t = ticket.load(std::memory_order_acquire);
            if (hasTasks(t) && (t >> (2 * taskBits)) != joined && worker <= helpers.load(std::memory_order_relaxed)) {
                joined = t >> (2 * taskBits);
                ringChildren(worker);
            }
            // Watch for a while, then sleep until the next pass wakes us; a
            // worker that came to a pass and found its tasks taken was not
            // needed there and watches a fifth as long (enough for the gap
            // to the next pass of a step), so that passes too small for all
            // the workers do not keep them all burning cores.
            const bool needed = takeTasks(worker) > 0;
            const auto until = std::chrono::steady_clock::now() + (needed ? idleSpin : idleSpin / 5);
            bool offered = false;
            for (int spin = 1; !offered; spin++) {
                offered = (hasTasks(ticket.load(std::memory_order_relaxed)) &&
                           worker <= helpers.load(std::memory_order_relaxed)) ||
                          stop.load(std::memory_order_relaxed);
                if (!offered && spin % 64 == 0 && std::chrono::steady_clock::now() > until)
                    break;
                spinPause();
            }
            if (offered)
                continue;
            bell.sleeping.store(true);
            if (bell.wake.load() == seen && !stop.load())
                futex(&bell.wake, FUTEX_WAIT_PRIVATE, seen);
            bell.sleeping.store(false);
            seen = bell.wake.load();
        }
    }

    // How many workers help with the passes of one kind (one function):
    // what the last passes showed to pay. A pass whose wall time (waking
    // included) came out above 0.9 of the time the caller alone would have
    // taken (its own time per task, times the tasks) halves the number, one
    // below 0.6 of it doubles it: the margins keep what the pass does not
    // see (the workers' idle watch, the caches they share) from making a
    // run slower than one thread. When none helps, one is tried again every
    // `probeEvery` passes, so a machine that frees its cores is used again.
    struct Helpers {
        void (*run)(void*, int, int);
        int count;
        int sinceProbe;
    };
    std::vector<Helpers> helpersByPass;
    FormTimes forms[passesWithTwoForms];
    static constexpr int probeEvery = 64;

    Helpers& helpersFor(void (*f)(void*, int, int))
    {
        for (Helpers& h : helpersByPass)
            if (h.run == f)
                return h;
        helpersByPass.push_back({f, (int)threads.size(), 0});
        return helpersByPass.back();
    }

    void runPass(int n, void (*f)(void*, int, int), void* c)
    {
        Helpers& kind = helpersFor(f);
        if (kind.count == 0 && ++kind.sinceProbe < probeEvery) {
            for (int chunk = 0; chunk < n; chunk++)
                f(c, chunk, 0);
            return;
        }
        if (kind.count == 0) {
            kind.count = 1;
            kind.sinceProbe = 0;
        }
        const int per = (n + maxTasks - 1) / maxTasks;
        const int tasks = (n + per - 1) / per;
        const auto start = std::chrono::steady_clock::now();
        run.store(f, std::memory_order_relaxed);
        context.store(c, std::memory_order_relaxed);
        chunks.store(n, std::memory_order_relaxed);
        chunksPerTask.store(per, std::memory_order_relaxed);
        helpers.store(kind.count, std::memory_order_relaxed);
        woken.store(std::min(tasks - 1, kind.count), std::memory_order_relaxed);
        done.store(0, std::memory_order_relaxed);
        const uint64_t number = (ticket.load(std::memory_order_relaxed) >> (2 * taskBits)) + 1;
        ticket.store(number << (2 * taskBits) | (uint64_t)tasks << taskBits, std::memory_order_release);
        // The workers that may help, one per task beyond the caller's first
        // at most, woken if they sleep: the caller's two, which wake theirs.
        ringChildren(0);
        // The caller's own time per task, without the waking.
        const auto ownStart = std::chrono::steady_clock::now();
        const int own = takeTasks(0);
        const auto ownEnd = std::chrono::steady_clock::now();
        // The tasks others hold are running: wait for them, giving the core
        // away now and then in case their thread waits for it.
        for (int spin = 1; done.load(std::memory_order_acquire) < tasks; spin++) {
            if (spin % 1024 == 0)
                sched_yield();
            else
                spinPause();
        }
        const auto end = std::chrono::steady_clock::now();
        if (own == 0)
            return;
        const double wall = std::chrono::duration<double>(end - start).count();
        const double alone = std::chrono::duration<double>(ownEnd - ownStart).count() / own * tasks;
        if (wall > 0.9 * alone)
            kind.count /= 2;
        else if (wall < 0.6 * alone)
            kind.count = std::min((int)threads.size(), 2 * kind.count);
    }
};

int passThreads(const AgentList<Agent>& list)
{
    (void)list;
    return workerThreads();
}

int threadsOfPass(const AgentList<Agent>& list, int chunks) { return chunks <= 1 ? 1 : passThreads(list); }

namespace {

WorkerPool& workersOf(const AgentList<Agent>& list, int threads)
{
    if (!list.workers || list.workers->size() != threads)
        list.workers = std::make_shared<WorkerPool>(threads - 1);
    return *list.workers;
}

}   // namespace

FormTimes& formTimesOf(const AgentList<Agent>& list, PassWithTwoForms pass)
{
    return workersOf(list, std::max(2, passThreads(list))).forms[pass];
}

void runChunks(const AgentList<Agent>& list, int chunks, void (*run)(void*, int, int), void* context)
{
    const int threads = passThreads(list);
    if (chunks <= 1 || threads <= 1) {
        for (int c = 0; c < chunks; c++)
            run(context, c, 0);
        return;
    }
    workersOf(list, threads).runPass(chunks, run, context);
}
