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
#include "scenarios/StepHooks.h"
#include "intracellular/rungekutta.h"
#include "scenarios/Simulation.h"
#include "scenarios/monolayer/MonolayerParameters.h"

// Doubles in the state block at the start: with the 29^3 grid the box field
// takes 24389 of them, which leaves rows for 4200 cells. The block grows
// when the colony needs more.
constexpr size_t monolayerStateBlockLength = 100000;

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
    std::string folder;   // where "countApt.dat" is opened; "" is the working directory
    StepHooks hooks;      // at the start and end of every step, under the mutex

    StateBlock block;
    RungeKuttaWork work;
    MediumWeights weights;   // the medium's, during an hour's integration
    ModelContext context = {nullptr, nullptr};
    RandomEngine random;   // every draw of the run
    FILE* countApt = nullptr;
    float t = 0.0f;     // hours
    float dt = 0.0f;    // mechanics step
    double h = 0.0;     // ODE step size, carried from hour to hour
    long step = 0;      // steps taken
    bool finished = false;
};

// The two cells, the parameters, the state block (blockLength doubles, more
// if the grid needs it), and "countApt.dat" opened in the folder. Prints
// "ADD CELLS", "SIMULATE (%i)" and "INITIALIZE". Cannot fail.
bool setUpSimulation(MonolayerSimulation& monolayer, std::string& error);

// One step under the population's mutex with its hooks: the first moves
// and divides the cells with the first time step; each later one takes the
// adaptive step, prints the progress line and, across an hour mark,
// integrates the caspase-8 system. The call after the last step prints the
// last progress line and returns finished.
StepResult stepSimulation(MonolayerSimulation& monolayer);

// Runs the scenario from its set-up to `endTime` hours on the calling
// thread, holding list->mutex for every step and publishing the time.
// `hooks` are called at the start and at the end of every step, under the
// mutex.
void simMonolayer(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                  float endTime = MonolayerParameters().endTime, const StepHooks& hooks = StepHooks());

// The parts of a step, for tests. One mechanics step: forces, motion and
// division, the state block made large enough for every daughter first.
void moveAndDivideCells(MonolayerSimulation& monolayer, float dt);
// Advances the cells and the medium from t to t + 1 hours and prints the
// hourly line.
void integrateCaspase8Hour(MonolayerSimulation& monolayer, float t);
// One turn of the time loop after the first step; false once the end time
// is reached.
bool stepMonolayer(MonolayerSimulation& monolayer);
// Closes "countApt.dat" and gives back the state block (the list's state
// and the grid's values are then null).
void tearDownMonolayer(MonolayerSimulation& monolayer);
