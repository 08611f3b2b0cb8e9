#include "kinetics/Threads.h"

#include <cstdlib>
#include <thread>

#include <sched.h>

namespace {

constexpr int mostThreads = 1024;

// The default: OMP_NUM_THREADS when it starts with a whole number from 1
// (the usual setting of parallel programs, also a list's first value),
// otherwise the processors this process may run on (fewer than the
// machine's under taskset or a container's limit).
int chooseDefaultThreads()
{
    if (const char* setting = std::getenv("OMP_NUM_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(setting, &end, 10);
        if (end != setting && n >= 1 && (*end == '\0' || *end == ','))
            return n > mostThreads ? mostThreads : (int)n;
    }
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? (int)cores : 1;
}

// Read once as the program loads, as the environment is then.
const int defaultThreads = chooseDefaultThreads();

// The calling thread's choice; 0 until it makes one.
thread_local int chosenThreads = 0;

}   // namespace

void setWorkerThreads(int n) { chosenThreads = n < 1 ? 1 : n > mostThreads ? mostThreads : n; }

int workerThreads() { return chosenThreads > 0 ? chosenThreads : defaultThreads; }

int defaultWorkerThreads() { return defaultThreads; }
