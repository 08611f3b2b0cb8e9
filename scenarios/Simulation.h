#pragma once
// What the scenarios' simulations share: the population a simulation
// drives, the outcome of one of its steps, and the one loop that drives any
// of them to its end.
//
// A simulation is a struct of its scenario (CryptSimulation,
// MonolayerSimulation, CylinderSimulation) with free functions over it:
// setUpSimulation builds the starting population, stepSimulation runs one
// time step and says whether the run goes on. Every step has one shape
// (scenarios/StepDriver.h): it holds the population's mutex for its whole
// length (a view copies between steps) and publishes the simulated time.
#include <atomic>
#include <memory>
#include <string>

#include "model/Agent.h"
#include "model/Boxes.h"
#include "io/ResultFile.h"   // resultPath

// The cells, the grid that indexes them and the simulated time the views
// read: made for the simulation, or a caller's (whose views may already
// hold pointers to them).
struct SimulatedPopulation {
    SimulatedPopulation(int X, int Y, int Z, float boxLength);
    SimulatedPopulation(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time);
    SimulatedPopulation(const SimulatedPopulation&) = delete;
    SimulatedPopulation& operator=(const SimulatedPopulation&) = delete;

    AgentList<Agent>* list;
    Boxes<Agent*>* boxes;
    float* time;

private:
    std::unique_ptr<AgentList<Agent>> ownList;
    std::unique_ptr<Boxes<Agent*>> ownBoxes;
    std::unique_ptr<float> ownTime;
};

enum class StepStatus {
    running,    // the step was taken and the run goes on
    finished,   // the run has reached its end time
    failed,     // the run cannot go on; `message` says why
    stopped,    // the run was asked to stop (its stopRequest) before the step
};

struct StepResult {
    StepStatus status = StepStatus::running;
    std::string message;
};

inline StepResult failedStep(const std::string& message) { return {StepStatus::failed, message}; }

// Steps `simulation` (set up or resumed) until it finishes or fails, or
// until its `stopRequest` (when set) becomes true: the step then stops it
// between two steps, its result files as the last step left them.
template <class Simulation>
StepResult runToEnd(Simulation& simulation)
{
    for (;;) {
        StepResult result = stepSimulation(simulation);
        if (result.status != StepStatus::running)
            return result;
    }
}

// A failed step's message on standard error, on a line of its own (after a
// progress line, which ends without a line feed, when `afterProgress`).
void reportStepFailure(const StepResult& result, bool afterProgress);

// The number the scenarios print as "SIMULATE (%i)": the first value of the
// C library's rand() after srand(0), drawn from a generator of its own so
// that simulations on other threads neither change it nor are changed.
int simulateLineNumber();
