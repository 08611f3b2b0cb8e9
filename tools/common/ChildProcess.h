#pragma once
// Starting the runs as child processes, and taking them down with the sweep.
//
// Each run gets its own process group, so a run and everything it starts
// can be signalled as one. When the sweep itself is interrupted (SIGINT,
// SIGTERM, SIGHUP) it sends SIGTERM to every run's group, waits for the
// runs to end and then dies of the same signal: no run outlives its sweep,
// and since only finished runs are in the result table, a restarted sweep
// redoes exactly the runs that were cut off.
#include <string>
#include <sys/types.h>
#include <vector>

// Most runs one process may have going at once.
constexpr int maximumChildren = 1024;

// Installs the interrupt handler for each of SIGINT, SIGTERM and SIGHUP
// that is not ignored (a sweep started in the background or under nohup
// keeps ignoring what its shell made it ignore).
void installInterruptForwarding();

// Starts `program` with `arguments` (argv[1..]) in `folder`, standard input
// from /dev/null and standard output and error into the files `outPath`
// and `errPath`, in a new process group that is signalled when the sweep is
// interrupted. The environment is this process's, less the variables of an
// MPI launch, so the run is never taken for part of the sweep's MPI job.
// Returns the process id, or -1 with `error` set.
pid_t startChild(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                 const std::string& outPath, const std::string& errPath, std::string& error);

// Waits for any child started by startChild. Returns its id and its exit
// status (the exit code, or 128 + signal), or -1 when there is none.
pid_t waitForChild(int& exitCode);

// Sends SIGTERM to the groups of all children still running.
void stopChildren();
