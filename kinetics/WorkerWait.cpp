// The workers' wait, chosen for the programs before libgomp loads. Linked
// into executables only: a shared library (the Python module) cannot carry
// a pre-initialisation entry, and there libgomp keeps its own default.
#include <cstdlib>

namespace {

// How long an idle worker spins before it sleeps, in libgomp's spins of
// about 50 ns: some 50 microseconds, which bridges the gaps between the
// passes of one step, instead of libgomp's 300,000 (some 15 ms), which
// keeps every worker busy between steps and, on a shared machine, takes
// cores from other programs (and from the workers' own next pass).
constexpr const char* workerSpins = "1000";

// libgomp reads its settings once, while it is loaded, before main runs;
// the loader runs the program's pre-initialisation array before any
// library's initialisers, so the setting is made there, unless the user
// chose a wait policy or spin count. (The C library sets up main's own
// environment afterwards from the original one, so it does not reach the
// program or its children.)
void chooseWorkerWait(int, char**, char**)
{
    if (!std::getenv("OMP_WAIT_POLICY") && !std::getenv("GOMP_SPINCOUNT"))
        setenv("GOMP_SPINCOUNT", workerSpins, 0);
}

__attribute__((section(".preinit_array"), used)) void (*const chooseWorkerWaitEntry)(int, char**,
                                                                                     char**) = chooseWorkerWait;

}   // namespace
