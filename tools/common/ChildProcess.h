#pragma once
// Starting child processes: the one launcher of the sweep's runs and of
// tissue-run's replicates (fork and execve).
//
// A child dies with the process that started it: it asks the kernel for
// SIGTERM when its parent ends (PR_SET_PDEATHSIG, checked against the
// parent's id, so a parent that ended before the request took effect is
// seen too). A killed sweep or ensemble therefore leaves no run behind to
// write into a folder that a restarted one works in. The kernel sends it
// when the thread that started the child ends, so children are started
// from the main thread (or one that lives as long as they do).
//
// A child can also get a process group of its own, so a run and everything
// it starts can be signalled as one. When this process is interrupted
// (SIGINT, SIGTERM, SIGHUP, once installInterruptForwarding is called) it
// sends SIGTERM to every such group, waits for the runs to end and then
// dies of the same signal: since only finished runs are in the sweep's
// result table, a restarted sweep redoes exactly the runs that were cut off.
#include <string>
#include <sys/types.h>
#include <vector>

// Most children in groups of their own one process may have going at once.
constexpr int maximumChildren = 1024;

struct ChildSpec {
    std::string program;                    // the file executed
    std::string name;                       // argv[0]; empty: `program`
    std::vector<std::string> arguments;     // argv[1..]
    std::vector<std::string> environment;   // the whole environment, "NAME=value" each
    std::string folder;                     // working folder; empty: this process's
    // Files that standard output and error go to, created (0644 less the
    // umask) or emptied, never through a symbolic link; empty: this
    // process's own. Standard input is always /dev/null.
    std::string outPath, errPath;
    int outDescriptor = -1;         // an open file standard output goes to instead of outPath
    bool newProcessGroup = false;   // a group of its own, stopped on an interrupt
};

// This process's environment.
std::vector<std::string> currentEnvironment();
// The same less the variables of an MPI launch, so a child is never taken
// for part of this process's MPI job.
std::vector<std::string> environmentWithoutMpi();

// Installs the interrupt handler for each of SIGINT, SIGTERM and SIGHUP
// that is not ignored (a sweep started in the background or under nohup
// keeps ignoring what its shell made it ignore).
void installInterruptForwarding();

// Starts the child. Returns its process id once it runs `program`, or -1
// with `error` saying what failed (a file that cannot be opened, a folder
// that cannot be entered, a program that cannot be executed); nothing is
// left running then.
pid_t startChild(const ChildSpec& spec, std::string& error);

// Waits for any child. Returns its id and its exit status (the exit code,
// or 128 + signal), or -1 when there is none.
pid_t waitForChild(int& exitCode);

// Sends SIGTERM to the groups of all children in groups of their own that
// are still running.
void stopChildren();
