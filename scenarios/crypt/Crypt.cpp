#include "scenarios/crypt/Crypt.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "kinetics/Division.h"
#include "kinetics/Forces.h"
#include "kinetics/Motion.h"
#include "io/CryptCheckpoint.h"
#include "scenarios/crypt/CryptProfiles.h"
#include "scenarios/crypt/CryptRun.h"
#include "scenarios/crypt/CryptSetup.h"
#include "scenarios/crypt/CryptStep.h"
#include "scenarios/crypt/FateRules.h"

// Processor time of the calling thread, in microseconds: the phases of the
// step are timed without the work of a view drawing on another thread.
static int64_t processorMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

// Adds the time since the last mark to `phase` and sets the mark to now.
static void lap(StepClock& clock, int64_t& phase)
{
    int64_t now = processorMicroseconds();
    phase += now - clock.mark;
    clock.mark = now;
}

static float seconds(int64_t microseconds) { return (float)microseconds / 1000000.0f; }

static void printProgressLine(const CryptRun& run)
{
    const StepClock& c = run.clock;
    std::fprintf(stderr, "\r time = %.2lf hours, clock (%.2lf, %.2lf, %.2lf, %.2lf, %.2lf),  dt =  %e \b", run.t,
                 seconds(c.removalAndBrownian), seconds(c.contactForces), seconds(c.motion), seconds(c.division),
                 seconds(c.timeStep), run.dt);
}

static bool reportFailure(const std::string& error)
{
    std::fprintf(stderr, "crypt: %s\n", error.c_str());
    return false;
}

// A state of the tissue the mechanics cannot go on from ends the run.
static bool reportMechanicsFailure(const std::string& failure)
{
    std::fprintf(stderr, "\n%s\n", failure.c_str());
    return false;
}

// One time step; false after the message when a result file could not be
// written or the mechanics met a state they cannot go on from.
static bool runCryptStep(CryptRun& run)
{
    std::string error;
    AgentList<Agent>* list = run.list;
    Boxes<Agent*>* boxes = run.boxes;
    CryptMechanics& m = run.mechanics;

    resetAcceleration(list, 3);
    addCellCellInteractionForces(list, 3, boxes, m.adhesion);   // also pressure and substrate contacts
    lap(run.clock, run.clock.contactForces);

    removeDetachedCells(list, boxes);                   // cells touching no substrate cell
    addBrownianMotion(list, 3, m.diffusion, run.dt, run.random);   // still the previous step's length
    lap(run.clock, run.clock.removalAndBrownian);

    float tn;
    limitStepLength(getTimeStep(list, 3, overdampedMode), run.t, run.endTime, run.dt, tn);
    lap(run.clock, run.clock.timeStep);

    updatePositions(list, 3, boxes, run.dt, overdampedMode);   // cells leaving the grid are erased
    lap(run.clock, run.clock.motion);

    bool divided = performCellDivisionAlongSubstrate(list, 3, boxes, run.dt, newbornRadius, divisionRadius,
                                                     m.cycleTime, false, run.random, &error);   // growth not scaled by WNT
    lap(run.clock, run.clock.division);
    if (!divided)
        return reportMechanicsFailure(error);

    if (run.t > fateRulesStart)
        updateCellFates(list, boxes, run.random);

    run.t = tn;
    publishTime(run.time, tn);
    if (run.verbose)
        printProgressLine(run);
    if (isDayMark(tn, run.dt) && !writeDayMarkFiles(list, boxes->boxLength, tn, run.writeSnapshots, run.profiles, error))
        return reportFailure(error);
    return true;
}

// A new run: the reference (comparison mode), the set-up and the emptied
// "profiles.dat".
static bool startCryptRun(CryptRun& run, const double* parameters, int parameterCount, std::string& error)
{
    clearProfiles(run.profiles, run.boxes->Y);
    // The reference is checked whole before anything is built or written.
    if (!run.writeSnapshots && !loadReferenceProfile(run.profiles, error))
        return false;
    std::lock_guard hold(run.list->mutex);
    setUpCrypt(run.list, run.boxes, run.verbose, parameters, parameterCount, run.mechanics, run.random);
    run.list->indexMovingCells();   // the wall and plate never change
    run.clock.mark = processorMicroseconds();
    return startProfileFile(error);
}

// The run a checkpoint saved, with the result files as they were then; the
// first step is the one after the checkpoint.
static bool resumeCryptRun(CryptRun& run, const CryptCheckpoint& checkpoint, std::string& error)
{
    std::lock_guard hold(run.list->mutex);
    restoreCryptRun(checkpoint, run);
    run.list->indexMovingCells();
    publishTime(run.time, run.t);
    run.clock.mark = processorMicroseconds();
    return restoreResultFiles(checkpoint, error);
}

bool simCrypt(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, bool verbose, bool writeSnapshots,
              const double* parameters, int parameterCount, float endTime, const StepHooks& hooks,
              const CryptCheckpointing* checkpointing, uint32_t seed)
{
    CryptRun run;
    run.random = seededRandomEngine(seed);
    run.list = list;
    run.boxes = boxes;
    run.time = time;
    run.verbose = verbose;
    run.writeSnapshots = writeSnapshots;
    run.endTime = endTime;
    std::string error;
    const CryptCheckpoint* resumeFrom = checkpointing ? checkpointing->resumeFrom : nullptr;
    bool started = resumeFrom ? resumeCryptRun(run, *resumeFrom, error)
                              : startCryptRun(run, parameters, parameterCount, error);
    if (!started)
        return reportFailure(error);
    float checkpointEvery = checkpointing ? checkpointing->everyHours : 0;
    while (run.t < run.endTime) {
        std::lock_guard hold(list->mutex);
        if (hooks.beforeStep)
            hooks.beforeStep(run.step, run.t);
        float t0 = run.t;
        if (!runCryptStep(run))
            return false;
        if (hooks.afterStep)
            hooks.afterStep(run.step, run.t);
        run.step++;
        if (isCheckpointDue(checkpointEvery, t0, run.t, run.endTime) &&
            !writeCryptCheckpoint(run, *checkpointing, error))
            return reportFailure(error);
    }
    std::printf("%e\n", computeFitValue(run.profiles));
    std::fflush(stdout);
    return true;
}
