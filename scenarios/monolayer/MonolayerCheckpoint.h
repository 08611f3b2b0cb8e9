#pragma once
// Checkpoints of a monolayer run: everything the rest of the run depends
// on, so that a run resumed from one writes the same "state.dat", byte for
// byte, as the run that was not interrupted. Sections of a checkpoint file
// (io/CheckpointFile.h, scenario "monolayer"), in this order:
//
//     loop        f32 t, f32 dt (the last step taken), f32 endTime, f32 the last
//                 step's proposal, f64 the Runge-Kutta step size, i64 next step,
//                 u32 generator state, f32 checkpoint interval, i64 x 6 processor
//                 microseconds of the phases (time step, Brownian, contact forces,
//                 motion, division, caspase-8)
//     cells, grid as io/CheckpointPopulation.h writes them
//     state       u64 count, f64 values: the whole state block (the box field,
//                 then a row of 18 caspase-8 species per slot, then the spare rows)
//     files       string: "state.dat" as the run had written it
//     record      string: the members of the run's "run.json" at its start (JSON)
//     parameters  string: every parameter of the run as a parameter file
#include <cstdint>
#include <string>
#include <vector>

#include "io/CheckpointPopulation.h"
#include "scenarios/monolayer/Monolayer.h"
#include "scenarios/monolayer/MonolayerParameters.h"

constexpr int monolayerPhaseCount = 6;

struct MonolayerCheckpoint : SavedPopulation {
    float t = 0, dt = 0, endTime = 0, proposedStep = 0;
    double h = 0;
    int64_t step = 0;   // the next step to run
    uint32_t randomState = 1;
    float checkpointEvery = 0;
    int64_t phaseTimes[monolayerPhaseCount] = {};
    std::vector<double> block;
    std::string states;   // "state.dat"
    std::string record;   // JSON text
    MonolayerParameters parameters;
};

// The run's state now, between two steps.
void captureMonolayerRun(const MonolayerSimulation& run, MonolayerCheckpoint& checkpoint);

std::string encodeCheckpoint(const MonolayerCheckpoint& checkpoint);
// False with a one-line `error` saying why the bytes are not a monolayer
// checkpoint; `checkpoint` is then unspecified.
bool decodeCheckpoint(const std::string& bytes, MonolayerCheckpoint& checkpoint, std::string& error);
bool readCheckpointFile(const std::string& path, MonolayerCheckpoint& checkpoint, std::string& error);

// Whether the simulation, before its set-up, is made to continue the run of
// `checkpoint`: its parameters (the end time aside) and its grid. False
// with `error` naming the differing key.
bool simulationFitsCheckpoint(const MonolayerSimulation& run, const MonolayerCheckpoint& checkpoint,
                              std::string& error);
