#pragma once
// The monolayer: a flat colony growing from two cells in the middle of the
// grid, every cell carrying the caspase-8 network, the grid carrying the
// medium that feeds it. The mechanics run with the adaptive step; once per
// simulated hour the ODE system of all cells and boxes is advanced by one
// hour and the first cell's state is printed.
#include <cstddef>
#include <cstdio>

#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/RandomEngine.h"
#include "intracellular/ModelContext.h"
#include "intracellular/StateBlock.h"
#include "scenarios/StepHooks.h"
#include "intracellular/rungekutta.h"

constexpr float monolayerEndTime = 1500.0f;
// Doubles in the state block at the start: with the 29^3 grid the box field
// takes 24389 of them, which leaves rows for 4200 cells. The block grows
// when the colony needs more.
constexpr size_t monolayerStateBlockLength = 100000;
constexpr const char* monolayerInitialState = "0 116 93 155 236 973 5178";

// Everything the scenario keeps from step to step.
struct MonolayerRun {
    float diffusion[cellTypeCount] = {};
    float cycleTime[cellTypeCount] = {};
    float** adhesion = nullptr;
    StateBlock block;
    RungeKuttaWork work;
    ModelContext context = {nullptr, nullptr};
    RandomEngine random;   // every draw of the run
    FILE* countApt = nullptr;
    float t = 0.0f;     // hours
    float dt = 0.0f;    // mechanics step
    double h = 0.0;     // ODE step size, carried from hour to hour
};

// Runs the scenario from its set-up to `endTime` hours on the calling
// thread, holding list->mutex for every step and publishing the time.
// `hooks` are called at the start and at the end of every step, under the
// mutex.
void simMonolayer(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, float endTime = monolayerEndTime,
                  const StepHooks& hooks = StepHooks());

// The parts of a run, for tests and for drivers that step it themselves.
// setUpMonolayer places the two cells, the parameters, the state block
// (blockLength doubles, more if the grid needs it) and opens
// "countApt.dat" in the working directory.
void setUpMonolayer(AgentList<Agent>* list, Boxes<Agent*>* boxes, MonolayerRun& run,
                    size_t blockLength = monolayerStateBlockLength);
// One mechanics step: forces, motion and division, the state block made
// large enough for every daughter first.
void moveAndDivideCells(AgentList<Agent>* list, Boxes<Agent*>* boxes, MonolayerRun& run, float dt);
// Advances the cells and the medium from t to t + 1 hours and prints the
// hourly line.
void integrateCaspase8Hour(AgentList<Agent>* list, Boxes<Agent*>* boxes, MonolayerRun& run, float t);
// One turn of the time loop; false once the end time is reached.
bool stepMonolayer(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, MonolayerRun& run, float endTime);
void tearDownMonolayer(AgentList<Agent>* list, Boxes<Agent*>* boxes, MonolayerRun& run);
