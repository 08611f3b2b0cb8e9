#pragma once
// One crypt run: the population it drives, its generator, the per-type
// parameters, the profile counts, the loop's clock and counters, and what
// it writes. A checkpoint saves the state of it (io/CryptCheckpoint.h).
//
//     CryptSimulation crypt;               // the default parameters; its own list, grid and time
//     std::string error;
//     if (!setUpSimulation(crypt, error)) ...
//     StepResult result = runToEnd(crypt); // or stepSimulation(crypt) in a loop
//     double fit = computeFitValue(crypt.profiles);
#include <cstdint>
#include <functional>
#include <string>

#include "scenarios/crypt/CryptCheckpoint.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/RandomEngine.h"
#include "model/Snapshot.h"
#include "scenarios/Progress.h"
#include "scenarios/Simulation.h"
#include "scenarios/StepHooks.h"
#include "model/Knockouts.h"
#include "scenarios/crypt/CryptParameters.h"
#include "scenarios/crypt/CryptProfiles.h"

// Processor time spent in the phases of the step, for the progress line.
struct StepClock {
    int64_t mark = 0;   // end of the last timed phase
    int64_t removalAndBrownian = 0;
    int64_t contactForces = 0;   // from the last mark of the previous step: also fates and output
    int64_t motion = 0;
    int64_t division = 0;
    int64_t timeStep = 0;
};

struct CryptSimulation {
    // A crypt of these parameters on its own list and grid (the grid the
    // parameters give), or on a caller's, which must be empty (the
    // parameters then give the caller's grid).
    explicit CryptSimulation(const CryptParameters& parameters = CryptParameters());
    CryptSimulation(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                    const CryptParameters& parameters = CryptParameters());

    SimulatedPopulation population;
    AgentList<Agent>* list;
    Boxes<Agent*>* boxes;
    float* time;   // published after every step

    CryptParameters parameters;   // the model; fixed once the run is set up
    Knockouts knockouts;          // the signal switches, changed by keys and replayed logs

    // How the run goes; set before setUpSimulation.
    bool verbose = false;   // the seed position and "SIMULATE (%i)"
    // For a person at a terminal: the seed position's line starts with
    // "seed cell: " (the line itself stays as it is, for what reads it).
    bool labelSeedLine = false;
    bool writeSnapshots = true;   // false: the comparison mode (reads the snapshots)
    float endTime;                // hours; the parameters' end time unless the run ends early
    uint32_t seed = 1;            // of the generator; 1 (and 0) give the windowed application's run
    std::string folder;           // the result files' folder; "" is the working directory
    StepHooks hooks;              // at the start and end of every step, under the mutex
    // Before each step (given the time it starts at), on the simulation
    // thread and without the mutex: a watched run's pace and pause wait
    // here while the views go on drawing. Waiting changes no result.
    std::function<void(float t)> waitToStep;
    CryptCheckpointing checkpointing;                 // a checkpoint at the end of each interval
    ProgressCallback progress;                        // after every step; empty: no progress is reported
    const std::atomic<bool>* stopRequest = nullptr;   // set: the next step stops the run

    // The run's state from step to step.
    RandomEngine random;   // every draw of the run
    CryptProfiles profiles;
    StepClock clock;
    float t = 0;             // time at the start of the step, hours
    float dt = 1e-10f;       // length of the last step; the first Brownian force gets this
    long step = 0;           // steps taken
    bool finished = false;   // ended before its end time: never, a crypt runs to it
};

// What the views and the VTK frames read of the crypt besides its cells: its
// switches and the values the colours are made from.
ViewedModel viewedModel(CryptSimulation& crypt);

// A new run on the empty population: the reference snapshots (comparison
// mode, read whole before anything is built), the crypt and an emptied
// "profiles.dat". False with `error` naming the file when a reference
// cannot be read (then nothing is built or written) or the result file
// cannot be written.
bool setUpSimulation(CryptSimulation& crypt, std::string& error);

// The run `checkpoint` saved, on the empty population, with the result
// files put back as they were then; its next step is the one after the
// checkpoint. The model values it holds, the switches, the mode and the
// generator come from the checkpoint; crypt.endTime and the checkpoint
// interval stay as set.
bool resumeSimulation(CryptSimulation& crypt, const CryptCheckpoint& checkpoint, std::string& error);

// One time step (scenarios/StepDriver.h): the crypt's passes under the
// population's mutex with its hooks, its day-mark files, its checkpoint and
// its progress; finished once the end time is reached.
StepResult stepSimulation(CryptSimulation& crypt);
