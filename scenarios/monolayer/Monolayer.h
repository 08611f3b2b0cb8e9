#pragma once
// The monolayer: a flat colony growing from two cells in the middle of the
// grid, every cell carrying the caspase-8 network, the grid carrying the
// medium that feeds it. The mechanics run with the adaptive step; once per
// simulated hour the ODE system of all cells and boxes is advanced by one
// hour and the first cell's state is printed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "io/RunRecord.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/RandomEngine.h"
#include "intracellular/Caspase8Model.h"
#include "intracellular/ModelContext.h"
#include "intracellular/StateBlock.h"
#include "scenarios/Progress.h"
#include "scenarios/StepHooks.h"
#include "intracellular/rungekutta.h"
#include "scenarios/Simulation.h"
#include "scenarios/monolayer/MonolayerParameters.h"

// Doubles in the state block at the start: with the 29^3 grid the box field
// takes 24389 of them, which leaves rows for 4200 cells. The block grows
// when the colony needs more.
constexpr size_t monolayerStateBlockLength = 100000;

// The hourly state lines of standard output, also kept as a result file.
constexpr const char* monolayerStateFileName = "state.dat";

// Processor time spent in the phases of the step, for the progress line.
struct MonolayerClock {
    int64_t mark = 0;       // end of the last timed phase
    int64_t timeStep = 0;   // from the last mark of the previous step: also output and hooks
    int64_t brownian = 0;
    int64_t contactForces = 0;
    int64_t motion = 0;
    int64_t division = 0;
    int64_t caspase8 = 0;   // the hours' integrations and their lines
};

struct MonolayerCheckpoint;   // scenarios/monolayer/MonolayerCheckpoint.h

// One monolayer run: the population it drives, the per-type parameters,
// the ODE state of the cells and the medium, and the loop's state.
struct MonolayerSimulation {
    // A monolayer of these parameters on its own list and grid (the grid
    // the parameters give), or on a caller's, which must be empty.
    explicit MonolayerSimulation(const MonolayerParameters& parameters = MonolayerParameters());
    MonolayerSimulation(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                        const MonolayerParameters& parameters = MonolayerParameters());
    ~MonolayerSimulation();
    MonolayerSimulation(const MonolayerSimulation&) = delete;
    MonolayerSimulation& operator=(const MonolayerSimulation&) = delete;

    SimulatedPopulation population;
    AgentList<Agent>* list;
    Boxes<Agent*>* boxes;
    float* time;   // published after every step

    MonolayerParameters parameters;   // the model; fixed once the run is set up

    // How the run goes; set before setUpSimulation.
    float endTime;       // hours; the parameters' end time unless the run ends early
    uint32_t seed = 1;   // of the generator; 1 (and 0) give the program's run without --seed
    size_t blockLength = monolayerStateBlockLength;
    std::string folder;        // where "state.dat" goes and "countApt.dat" is opened; "" is the working directory
    StepHooks hooks;           // at the start and end of every step, under the mutex
    bool verbose = true;       // "ADD CELLS", "SIMULATE (%i)" and "INITIALIZE" on standard error
    bool printStates = true;   // each hour's line of "state.dat" also on standard output
    // Before each step (given the time it starts at), on the simulation
    // thread and without the mutex: a watched run's pace and pause.
    std::function<void(float t)> waitToStep;
    ProgressCallback progress;   // after every step; empty: none
    // Before each hourly state line on standard output: a progress bar drawn
    // in place on the same terminal clears its line first. Empty: nothing.
    std::function<void()> beforeStateLine;
    const std::atomic<bool>* stopRequest = nullptr;   // set: the next step stops the run
    // A checkpoint into the folder at the end of each step that completes a
    // multiple of this many hours (0: none), holding `runRecord` (the
    // members of the run's run.json at its start, as JSON).
    float checkpointEvery = 0;
    std::string runRecord = "{}";
    // Set: runMonolayer continues the run this checkpoint saved instead of
    // setting up a new one.
    const MonolayerCheckpoint* resumeFrom = nullptr;

    StateBlock block;
    RungeKuttaWork work;
    MediumWeights weights;   // the medium's, during an hour's integration
    ModelContext context = {nullptr, nullptr};
    RandomEngine random;   // every draw of the run
    FILE* countApt = nullptr;
    std::string states;   // what this run has written into "state.dat" so far
    MonolayerClock clock;
    float t = 0.0f;              // hours
    float dt = 0.0f;             // mechanics step: the first one, then the last one taken
    float proposedStep = 0.0f;   // getTimeStep's choice for the last step, before bounding
    double h = 0.0;              // ODE step size, carried from hour to hour
    long step = 0;               // steps taken
    bool finished = false;       // ended before its end time: never, a monolayer runs to it
    // The summary numbers at the end of a finished runMonolayer, kept before
    // the state block is given back (scenarios/monolayer/MonolayerSummary.h).
    std::vector<SummaryNumber> summary;
};

// The two cells, the parameters, the state block (blockLength doubles, more
// if the grid needs it), and "countApt.dat" opened in the folder. Prints
// "ADD CELLS", "SIMULATE (%i)" and "INITIALIZE" (when verbose). False with
// `error` when "state.dat" could not be written in the folder.
bool setUpSimulation(MonolayerSimulation& monolayer, std::string& error);

// The run `checkpoint` saved, on the empty population, with "state.dat" put
// back as it was then (when the run had written it) and "countApt.dat"
// opened; its next step is the one after the checkpoint. The simulation
// must have been made with the checkpoint's parameters (its end time
// aside). False with `error` otherwise, or when "state.dat" cannot be
// written.
bool resumeSimulation(MonolayerSimulation& monolayer, const MonolayerCheckpoint& checkpoint, std::string& error);

// One time step (scenarios/StepDriver.h) under the population's mutex with
// its hooks and progress: the first moves and divides the cells with the
// first time step, each later one with the adaptive step; a step across an
// hour mark integrates the caspase-8 system, prints the first cell's state
// and adds the same line to "state.dat" (replaced whole); a step that
// completes a checkpoint interval replaces "checkpoint.bin". Finished once
// the end time is reached; a step whose line or checkpoint cannot be
// written fails.
StepResult stepSimulation(MonolayerSimulation& monolayer);

// Sets `monolayer` up (or resumes its resumeFrom) and runs it to its end, then gives back its state
// block under the population's mutex (a view then draws the cells without
// their state). False, after a message on standard error, when the run
// cannot start or fails; false without one when its stopRequest stopped it.
// A finished run keeps its summary numbers in monolayer.summary.
bool runMonolayer(MonolayerSimulation& monolayer);

// Runs the scenario from its set-up to `endTime` hours on the calling
// thread, holding list->mutex for every step and publishing the time.
// `hooks` are called at the start and at the end of every step, under the
// mutex.
void simMonolayer(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                  float endTime = MonolayerParameters().endTime, const StepHooks& hooks = StepHooks());

// Closes "countApt.dat" and gives back the state block (the list's state
// and the grid's values are then null).
void tearDownMonolayer(MonolayerSimulation& monolayer);
