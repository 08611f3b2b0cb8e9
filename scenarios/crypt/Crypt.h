#pragma once
// The intestinal crypt: a tube of substrate cells seeded with one stem cell,
// grown and driven for 300 simulated hours.
#include <cstdint>

#include "model/Agent.h"
#include "model/Boxes.h"
#include "scenarios/StepHooks.h"
#include "scenarios/crypt/CryptParameters.h"

struct CryptCheckpoint;   // scenarios/crypt/CryptCheckpoint.h
struct CryptCheckpointing;
struct CryptSimulation;   // scenarios/crypt/CryptSimulation.h

// Sets `crypt` up (or resumes it from `resumeFrom`), runs it to its end and
// prints the fit value on standard output. False, after a message on
// standard error, when the run cannot start (a reference that cannot be
// read, a result file that cannot be written) or fails on the way; false
// without a message when its stopRequest stopped it.
bool runCrypt(CryptSimulation& crypt, const CryptCheckpoint* resumeFrom = nullptr);
// The same in two parts, for a caller that shows something between the
// run's end and its fit value (a progress bar to close): the run, then the
// fit value of its profiles, "%e\n" after `label`.
bool runCryptToEnd(CryptSimulation& crypt, const CryptCheckpoint* resumeFrom = nullptr);
void printFitValue(const CryptSimulation& crypt, const char* label = "");

// Runs the crypt of the default parameters from set-up to 300 h on an empty
// list and grid, on the calling thread (a CryptSimulation driven to its end,
// scenarios/crypt/CryptSimulation.h). It holds list->mutex for the set-up and for every step,
// and publishes the simulated time after each step. The result files go to
// the working directory at the day marks (the snapshots in the writing mode
// only, `writeSnapshots` true); the comparison mode first loads the four
// snapshots as its reference. The fit value is printed on standard output
// at the end. `verbose` prints the seed position and "SIMULATE (%i)"; no
// progress is reported. `parameters` overrides TPwnt, TPnotch, TDwnt in that
// order, the first parameterCount of them.
//
// Returns false, after a message on standard error naming the file, when a
// reference snapshot cannot be loaded (then nothing has been written and
// the list is untouched) or a result file cannot be written (the run stops
// there).
//
// `endTime` ends the run early (for tests and quick looks; at most 300 h),
// and `hooks` are called at the start and end of every step.
//
// `checkpointing` (optional) writes a checkpoint at the end of every step
// that completes an interval, after the hooks; with its `resumeFrom` the
// run continues that checkpoint's run instead of setting up a new one (the
// thresholds, the mode and the generator come from the checkpoint;
// `writeSnapshots` and `parameters` are not used), from the step after it,
// with the result files put back as they were then.
//
// `seed` starts the run's random engine (1, the default, and 0 give the
// stream of the windowed application's run).
bool simCrypt(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, bool verbose, bool writeSnapshots,
              const double* parameters, int parameterCount, float endTime = CryptParameters().endTime,
              const StepHooks& hooks = StepHooks(), const CryptCheckpointing* checkpointing = nullptr,
              uint32_t seed = 1);
