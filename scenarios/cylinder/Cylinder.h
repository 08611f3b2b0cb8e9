#pragma once
// The cylinder scenario: in the x-y plane, cells grow up from a floor of
// substrate cells into channels between six vertical substrate walls, the
// channels 200, 100, 50, 25 and 12.5 wide. Every 10 hours the height profile
// of the tissue along the floor goes to "height.dat" in the working
// directory (replaced whole with one block more each time): one block per output, lines "time bin height pressure sumX
// sumY" for every 7-wide bin along x that an ordinary cell covered since the
// last block, blocks separated by two empty lines.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "io/RunRecord.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/RandomEngine.h"
#include "scenarios/Simulation.h"
#include "scenarios/Progress.h"
#include "scenarios/StepHooks.h"
#include "scenarios/cylinder/CylinderParameters.h"

// A bin that no ordinary cell covered since the last output.
constexpr float noProfileValue = -1e10f;

// Per bin along x (7 wide by default), since the last output: the highest
// y and the highest pressure of the ordinary cells covering it, and their
// summed displacement a*dt.
struct HeightProfile {
    std::vector<float> height, pressure, shiftX, shiftY;
    HeightProfile();
};

// Processor time spent in the phases of the step, for the progress line.
struct CylinderClock {
    int64_t mark = 0;       // end of the last timed phase
    int64_t brownian = 0;   // from the last mark of the previous step: also hooks
    int64_t contactForces = 0;
    int64_t motion = 0;
    int64_t division = 0;
    int64_t timeStep = 0;
    int64_t profile = 0;   // the height profile and its blocks
};

struct CylinderCheckpoint;   // scenarios/cylinder/CylinderCheckpoint.h

// One cylinder run: the population it drives and the loop's state.
struct CylinderSimulation {
    // The cylinder of these parameters on its own list and grid (the grid
    // the parameters give), or on a caller's.
    explicit CylinderSimulation(const CylinderParameters& parameters = CylinderParameters());
    CylinderSimulation(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                       const CylinderParameters& parameters = CylinderParameters());
    CylinderSimulation(const CylinderSimulation&) = delete;
    CylinderSimulation& operator=(const CylinderSimulation&) = delete;

    SimulatedPopulation population;
    AgentList<Agent>* list;
    Boxes<Agent*>* boxes;
    float* time;   // published after every step

    CylinderParameters parameters;   // the model; fixed once the run is set up

    // How the run goes; set before setUpSimulation.
    float endTime;         // hours; the parameters' end time unless the run ends early
    uint32_t seed = 1;     // of the generator; 1 (and 0) give the program's run without --seed
    std::string folder;    // where "height.dat" goes; "" is the working directory
    StepHooks hooks;       // at the start and end of every step, under the mutex
    bool verbose = true;   // "ADD BOUNDARY", "ADD CELLS" and "SIMULATE (%i)" on standard error
    // Before each step (given the time it starts at), on the simulation
    // thread and without the mutex: a watched run's pace and pause.
    std::function<void(float t)> waitToStep;
    ProgressCallback progress;                        // after every step; empty: none
    const std::atomic<bool>* stopRequest = nullptr;   // set: the next step stops the run
    // A checkpoint into the folder at the end of each step that completes a
    // multiple of this many hours (0: none), holding `runRecord` (the
    // members of the run's run.json at its start, as JSON).
    float checkpointEvery = 0;
    std::string runRecord = "{}";
    // Set: runCylinder continues the run this checkpoint saved instead of
    // setting up a new one.
    const CylinderCheckpoint* resumeFrom = nullptr;

    RandomEngine random;   // every draw of the run
    HeightProfile profile;
    std::string block;                // the next block of "height.dat"
    std::string heights;              // what this run has written into "height.dat" so far
    std::vector<float> lastHeights;   // the heights of its last block (noProfileValue: a bin it leaves out)
    CylinderClock clock;
    float t = 0.0f;          // hours
    float dt = 0.0f;         // the next step
    long step = 0;           // steps taken
    bool finished = false;   // a cell has left the plane: the run ended before its end time
    // The summary numbers at the end of a finished runCylinder
    // (scenarios/cylinder/CylinderSummary.h).
    std::vector<SummaryNumber> summary;
};

// Builds the walls, the floor and the first cells into the population
// (appended to what it holds). "height.dat" is replaced whole at every
// block, like every result file, so an earlier run's stays as it is until
// this run writes its first block. False with `error` when the file could
// not be written in the folder.
bool setUpSimulation(CylinderSimulation& cylinder, std::string& error);

// The run `checkpoint` saved, on the empty population, with "height.dat" put
// back as it was then (when the run had written it); its next step is the
// one after the checkpoint. The simulation must have been made with the
// checkpoint's parameters (its end time aside). False with `error`
// otherwise, or when "height.dat" cannot be written.
bool resumeSimulation(CylinderSimulation& cylinder, const CylinderCheckpoint& checkpoint, std::string& error);

// One time step (scenarios/StepDriver.h) under the population's mutex with
// its hooks and progress; at a 10-hour mark or at the end, the height block;
// at the end of an interval, "checkpoint.bin". Finished at
// the end time or once a cell has left the plane z = 0; failed when a cell
// has no direction to divide in, the next step would not advance the run,
// or "height.dat" cannot be written.
StepResult stepSimulation(CylinderSimulation& cylinder);

// Sets `cylinder` up (or resumes its resumeFrom) and runs it to its end; a
// finished run keeps its summary numbers in cylinder.summary. False, after a message on
// standard error, when the run fails; false without one when its
// stopRequest stopped it.
bool runCylinder(CylinderSimulation& cylinder);

// Builds the walls, the floor and the first cells into `list` and `boxes`
// (appended to what they hold), then runs until the simulated time reaches
// `endTime` hours or a cell leaves the plane z = 0. The grid must hold the
// walls: x up to 393.75 and y up to 1000. Holds list->mutex for the set-up
// and for every step and publishes the time after every step. Returns
// false, with a message on standard error, when the run fails. `hooks` are
// called at the start and at the end of every step, under the mutex.
bool simCylinder(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                 float endTime = CylinderParameters().endTime, const StepHooks& hooks = StepHooks());
