#include "scenarios/Simulation.h"

#include <cstdio>
#include <cstdlib>

SimulatedPopulation::SimulatedPopulation(int X, int Y, int Z, float boxLength)
    : ownList(std::make_unique<AgentList<Agent>>()),
      ownBoxes(std::make_unique<Boxes<Agent*>>(X, Y, Z, boxLength)),
      ownTime(std::make_unique<float>(0.0f))
{
    list = ownList.get();
    boxes = ownBoxes.get();
    time = ownTime.get();
}

SimulatedPopulation::SimulatedPopulation(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time)
    : list(list), boxes(boxes), time(time)
{}

void reportStepFailure(const StepResult& result, bool afterProgress)
{
    std::fprintf(stderr, afterProgress ? "\n%s\n" : "%s\n", result.message.c_str());
}

int simulateLineNumber()
{
    // rand() is random() of the library's default generator: the additive
    // one with 128 bytes of state, which srand(0) seeds as random_r does.
    char state[128] = {};
    // Must be zeroed: initstate_r expects a null state pointer on first use.
    random_data data = {};
    int32_t value = 0;
    initstate_r(0, state, sizeof state, &data);
    random_r(&data, &value);
    return value;
}
