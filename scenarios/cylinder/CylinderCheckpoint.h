#pragma once
// Checkpoints of a cylinder run: everything the rest of the run depends on,
// so that a run resumed from one writes the same "height.dat", byte for
// byte, as the run that was not interrupted. Sections of a checkpoint file
// (io/CheckpointFile.h, scenario "cylinder"), in this order:
//
//     loop        f32 t, f32 dt (the next step), f32 endTime, i64 next step, u32
//                 generator state, f32 checkpoint interval, i64 x 6 processor
//                 microseconds of the phases (Brownian, contact forces, motion,
//                 division, time step, profile)
//     cells, grid as io/CheckpointPopulation.h writes them
//     profile     u32 bins, then f32 height[bins], pressure[bins], shiftX[bins],
//                 shiftY[bins]: what the bins gathered since the last block
//     files       string: "height.dat" as the run had written it
//     record      string: the members of the run's "run.json" at its start (JSON)
//     parameters  string: every parameter of the run as a parameter file
#include <cstdint>
#include <string>

#include "io/CheckpointPopulation.h"
#include "scenarios/cylinder/Cylinder.h"
#include "scenarios/cylinder/CylinderParameters.h"

constexpr int cylinderPhaseCount = 6;

struct CylinderCheckpoint : SavedPopulation {
    float t = 0, dt = 0, endTime = 0;
    int64_t step = 0;   // the next step to run
    uint32_t randomState = 1;
    float checkpointEvery = 0;
    int64_t phaseTimes[cylinderPhaseCount] = {};
    HeightProfile profile;
    std::string heights;   // "height.dat"
    std::string record;    // JSON text
    CylinderParameters parameters;
};

// The run's state now, between two steps.
void captureCylinderRun(const CylinderSimulation& run, CylinderCheckpoint& checkpoint);

std::string encodeCheckpoint(const CylinderCheckpoint& checkpoint);
// False with a one-line `error` saying why the bytes are not a cylinder
// checkpoint; `checkpoint` is then unspecified.
bool decodeCheckpoint(const std::string& bytes, CylinderCheckpoint& checkpoint, std::string& error);
bool readCheckpointFile(const std::string& path, CylinderCheckpoint& checkpoint, std::string& error);

// Whether the simulation, before its set-up, is made to continue the run of
// `checkpoint`: its parameters (the end time aside) and its grid. False
// with `error` naming the differing key.
bool simulationFitsCheckpoint(const CylinderSimulation& run, const CylinderCheckpoint& checkpoint, std::string& error);
