#pragma once
// Ctrl-C during a headless run: the first SIGINT asks the simulation to
// stop between two steps (its stopRequest), so that the command can say
// how far the run came and which result files are complete, and exit with
// status 130 (128 + SIGINT), as a shell expects of an interrupted program.
// A second SIGINT ends the process at once.
#include <atomic>

// Installs the handler (unless SIGINT is ignored, as for a run started in
// the background) and returns the flag it sets.
const std::atomic<bool>* stopOnInterrupt();

// Whether a SIGINT has come since stopOnInterrupt (or requestInterrupt).
bool wasInterrupted();

// What a SIGINT does, asked for by the program itself: a window closed
// while its run goes on stops the run as Ctrl-C does.
void requestInterrupt();

constexpr int interruptedExitStatus = 130;
