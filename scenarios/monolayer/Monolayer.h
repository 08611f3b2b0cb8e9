#pragma once
// The monolayer: a flat colony growing from two cells in the middle of the
// grid, every cell carrying the caspase-8 network, the grid carrying the
// medium that feeds it. The mechanics run with the adaptive step; once per
// simulated hour the ODE system of all cells and boxes is advanced by one
// hour and the first cell's state is printed.
#include <cstddef>
#include <cstdio>
#include <string>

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
    float* time;   // published at the start of every step

    MonolayerParameters parameters;   // the model; fixed once the run is set up

    // How the run goes; set before setUpSimulation.
    float endTime;   // hours; the parameters' end time unless the run ends early
    size_t blockLength = monolayerStateBlockLength;
    std::string folder;   // where "state.dat" goes and "countApt.dat" is opened; "" is the working directory
    StepHooks hooks;      // at the start and end of every step, under the mutex
    bool verbose = true;  // "ADD CELLS", "SIMULATE (%i)" and "INITIALIZE" on standard error
    bool printStates = true;   // each hour's line of "state.dat" also on standard output
    ProgressCallback progress;   // before every adaptive step and at the end; empty: none
    // Before each hourly state line on standard output: a progress bar drawn
    // in place on the same terminal clears its line first. Empty: nothing.
    std::function<void()> beforeStateLine;
    const std::atomic<bool>* stopRequest = nullptr;   // set: runToEnd stops before the next step

    StateBlock block;
    RungeKuttaWork work;
    MediumWeights weights;   // the medium's, during an hour's integration
    ModelContext context = {nullptr, nullptr};
    RandomEngine random;   // every draw of the run
    FILE* countApt = nullptr;
    std::string states;    // what this run has written into "state.dat" so far
    std::string failure;   // why the run cannot go on ("state.dat" cannot be written); empty: it can
    float t = 0.0f;     // hours
    float dt = 0.0f;    // mechanics step
    double h = 0.0;     // ODE step size, carried from hour to hour
    long step = 0;      // steps taken
    bool finished = false;
};

// The two cells, the parameters, the state block (blockLength doubles, more
// if the grid needs it), and "countApt.dat" opened in the folder. Prints
// "ADD CELLS", "SIMULATE (%i)" and "INITIALIZE" (when verbose). False with
// `error` when "state.dat" could not be written in the folder.
bool setUpSimulation(MonolayerSimulation& monolayer, std::string& error);

// One step under the population's mutex with its hooks: the first moves
// and divides the cells with the first time step; each later one takes the
// adaptive step, reports its progress and, across an hour mark,
// integrates the caspase-8 system, prints the first cell's state and adds
// the same line to "state.dat" (replaced whole). The call after the last
// step reports the last progress and returns finished; a step whose line
// cannot be written fails.
StepResult stepSimulation(MonolayerSimulation& monolayer);

// Sets `monolayer` up and runs it to its end, then gives back its state
// block under the population's mutex (a view then draws the cells without
// their state). False, after a message on standard error, when the run
// cannot start or fails; false without one when its stopRequest stopped it.
bool runMonolayer(MonolayerSimulation& monolayer);

// Runs the scenario from its set-up to `endTime` hours on the calling
// thread, holding list->mutex for every step and publishing the time.
// `hooks` are called at the start and at the end of every step, under the
// mutex.
void simMonolayer(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                  float endTime = MonolayerParameters().endTime, const StepHooks& hooks = StepHooks());

// The parts of a step, for tests. One mechanics step: forces, motion and
// division, the state block made large enough for every daughter first.
void moveAndDivideCells(MonolayerSimulation& monolayer, float dt);
// Advances the cells and the medium from t to t + 1 hours, prints the
// hourly line and adds it to "state.dat" (sets `failure` when it cannot).
void integrateCaspase8Hour(MonolayerSimulation& monolayer, float t);
// One turn of the time loop after the first step; false once the end time
// is reached.
bool stepMonolayer(MonolayerSimulation& monolayer);
// Closes "countApt.dat" and gives back the state block (the list's state
// and the grid's values are then null).
void tearDownMonolayer(MonolayerSimulation& monolayer);
