#pragma once
// What a crypt run carries from one time step to the next: the population
// it drives, the per-type parameters, the profile counts, the loop's clock
// and counters. A checkpoint saves exactly this (io/CryptCheckpoint.h).
#include <cstdint>

#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/RandomEngine.h"
#include "scenarios/crypt/CryptProfiles.h"
#include "scenarios/crypt/CryptSetup.h"
#include "scenarios/crypt/CryptStep.h"

// Processor time spent in the phases of the step, for the progress line.
struct StepClock {
    int64_t mark = 0;   // end of the last timed phase
    int64_t removalAndBrownian = 0;
    int64_t contactForces = 0;   // from the last mark of the previous step: also fates and output
    int64_t motion = 0;
    int64_t division = 0;
    int64_t timeStep = 0;
};

struct CryptRun {
    AgentList<Agent>* list = nullptr;
    Boxes<Agent*>* boxes = nullptr;
    float* time = nullptr;
    bool verbose = false;
    bool writeSnapshots = true;
    CryptMechanics mechanics;
    RandomEngine random;   // every draw of the run
    CryptProfiles profiles;
    StepClock clock;
    float t = 0;        // time at the start of the step, hours
    float dt = 1e-10f;  // length of the last step; the first Brownian force gets this
    float endTime = cryptEndTime;
    long step = 0;
};
