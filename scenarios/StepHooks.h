#pragma once
// Optional calls that a scenario makes at fixed points of every time step,
// for outputs and experiments that must happen at a reproducible moment
// (frames for other programs, checkpoints, recorded knock-outs). They run on
// the simulation thread while the scenario holds the population's lock, so
// they may read and change the population.
#include <functional>

struct StepHooks {
    // At the start of step number `step` (counted from 0), which starts at t.
    std::function<void(long step, float t)> beforeStep;
    // At the end of step `step`, after the new time tn is published and the
    // step's result files are written.
    std::function<void(long step, float tn)> afterStep;
};
