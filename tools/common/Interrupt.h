#pragma once
// Ending a headless run from outside: Ctrl-C (SIGINT), a `kill` or a batch
// scheduler's end of the job (SIGTERM) and a closed terminal (SIGHUP). The
// first such signal says at once that the run stops after the current step
// and asks the simulation to stop between two steps (its
// stopRequest), so that the command can say how far the run came and which
// result files are complete, record the run as interrupted and exit with
// status 128 + the signal's number (130 after Ctrl-C), as a shell expects
// of a program a signal ended. A second SIGINT or SIGHUP ends the process
// at once; a second SIGTERM changes nothing (a scheduler sends it to every
// process of a job, and ends the job with SIGKILL after its grace time).
#include <atomic>

// Installs the handler for each of SIGINT, SIGTERM and SIGHUP that is not
// ignored (a run started in the background or under nohup keeps ignoring
// what its shell made it ignore), and returns the flag it sets.
const std::atomic<bool>* stopOnInterrupt();

// Whether one of those signals has come since stopOnInterrupt (or
// requestInterrupt).
bool wasInterrupted();

// 128 + the number of the first signal that came (130 before any, and after
// requestInterrupt).
int interruptedExitStatus();

// What a SIGINT does, asked for by the program itself: a window closed
// while its run goes on stops the run as Ctrl-C does.
void requestInterrupt();
