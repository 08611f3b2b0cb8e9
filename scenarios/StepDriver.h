#pragma once
// The one shape of every scenario's time step. The driver does what any
// step needs around the scenario's passes: the stop request, the wait of a
// watched run, the population's lock, the hooks, the step count, the
// published time, a checkpoint when one is due and the progress report.
// The scenario gives its passes as one function that reads as their list
// (runCryptPasses, runMonolayerPasses, runCylinderPasses): it advances the
// simulation's t from the step's start to its end, or fails.
//
// The simulation has t, endTime, step, finished (the run ended before its
// end time), list, time, hooks, waitToStep, progress and stopRequest.
#include <mutex>
#include <string>

#include "model/Agent.h"
#include "scenarios/Progress.h"
#include "scenarios/Simulation.h"

template <class Simulation>
struct ScenarioStep {
    StepResult (*passes)(Simulation&);             // the scenario's passes, in its order
    ProgressReport (*report)(const Simulation&);   // what the progress shows after a step
    // A checkpoint when one is due after the step from t0; false with
    // `error` when it cannot be written. Null: the scenario keeps none.
    bool (*checkpoint)(Simulation&, float t0, std::string& error) = nullptr;
};

template <class Simulation>
StepResult driveStep(Simulation& s, const ScenarioStep<Simulation>& scenario)
{
    if (s.stopRequest && s.stopRequest->load())
        return {StepStatus::stopped, ""};
    if (s.finished || !(s.t < s.endTime))
        return {StepStatus::finished, ""};
    // A watched run's pace and pause wait here, without the lock, while
    // the views go on drawing. Waiting changes no result.
    if (s.waitToStep)
        s.waitToStep(s.t);
    std::lock_guard hold(s.list->mutex);
    if (s.hooks.beforeStep)
        s.hooks.beforeStep(s.step, s.t);
    const float t0 = s.t;
    StepResult result = scenario.passes(s);
    if (result.status == StepStatus::failed)
        return result;
    publishTime(s.time, s.t);
    if (s.hooks.afterStep)
        s.hooks.afterStep(s.step, s.t);
    s.step++;
    std::string error;
    if (scenario.checkpoint && !scenario.checkpoint(s, t0, error))
        return failedStep(error);
    if (s.progress)
        s.progress(scenario.report(s));
    return {s.finished || !(s.t < s.endTime) ? StepStatus::finished : StepStatus::running, ""};
}
