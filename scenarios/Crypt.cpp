#include "scenarios/Crypt.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "kinetics/Division.h"
#include "kinetics/Forces.h"
#include "kinetics/Motion.h"
#include "scenarios/CryptProfiles.h"
#include "scenarios/CryptSetup.h"
#include "scenarios/CryptStep.h"
#include "scenarios/FateRules.h"

// Processor time of the calling thread, in microseconds: the phases of the
// step are timed without the work of a view drawing on another thread.
static int64_t processorMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

// Processor time spent in the phases of the step, for the progress line.
struct StepClock {
    int64_t mark = 0;   // end of the last timed phase
    int64_t removalAndBrownian = 0;
    int64_t contactForces = 0;   // from the last mark of the previous step: also fates and output
    int64_t motion = 0;
    int64_t division = 0;
    int64_t timeStep = 0;
};

// Adds the time since the last mark to `phase` and sets the mark to now.
static void lap(StepClock& clock, int64_t& phase)
{
    int64_t now = processorMicroseconds();
    phase += now - clock.mark;
    clock.mark = now;
}

struct CryptRun {
    AgentList<Agent>* list = nullptr;
    Boxes<Agent*>* boxes = nullptr;
    float* time = nullptr;
    bool verbose = false;
    bool writeSnapshots = true;
    CryptMechanics mechanics;
    CryptProfiles profiles;
    StepClock clock;
    float t = 0;        // time at the start of the step, hours
    float dt = 1e-10f;  // length of the last step; the first Brownian force gets this
    float endTime = cryptEndTime;
    long step = 0;
};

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

// One time step; false when a result file could not be written.
static bool runCryptStep(CryptRun& run, std::string& error)
{
    AgentList<Agent>* list = run.list;
    Boxes<Agent*>* boxes = run.boxes;
    CryptMechanics& m = run.mechanics;

    resetAcceleration(list, 3);
    addCellCellInteractionForces(list, 3, boxes, m.adhesion);   // also pressure and substrate contacts
    lap(run.clock, run.clock.contactForces);

    removeDetachedCells(list, boxes);                   // cells touching no substrate cell
    addBrownianMotion(list, 3, m.diffusion, run.dt);    // still the previous step's length
    lap(run.clock, run.clock.removalAndBrownian);

    float tn;
    limitStepLength(getTimeStep(list, 3, overdampedMode), run.t, run.endTime, run.dt, tn);
    lap(run.clock, run.clock.timeStep);

    updatePositions(list, 3, boxes, run.dt, overdampedMode);   // cells leaving the grid are erased
    lap(run.clock, run.clock.motion);

    performCellDivisionAlongSubstrate(list, 3, boxes, run.dt, newbornRadius, divisionRadius, m.cycleTime,
                                      false);   // growth not scaled by WNT
    lap(run.clock, run.clock.division);

    if (run.t > fateRulesStart)
        updateCellFates(list, boxes);

    run.t = tn;
    publishTime(run.time, tn);
    if (run.verbose)
        printProgressLine(run);
    if (isDayMark(tn, run.dt))
        return writeDayMarkFiles(list, boxes->boxLength, tn, run.writeSnapshots, run.profiles, error);
    return true;
}

bool simCrypt(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, bool verbose, bool writeSnapshots,
              const double* parameters, int parameterCount, float endTime, const StepHooks& hooks)
{
    CryptRun run;
    run.list = list;
    run.boxes = boxes;
    run.time = time;
    run.verbose = verbose;
    run.writeSnapshots = writeSnapshots;
    run.endTime = endTime;
    std::string error;
    clearProfiles(run.profiles, boxes->Y);
    // The reference is checked whole before anything is built or written.
    if (!writeSnapshots && !loadReferenceProfile(run.profiles, error))
        return reportFailure(error);
    {
        std::lock_guard hold(list->mutex);
        setUpCrypt(list, boxes, verbose, parameters, parameterCount, run.mechanics);
        run.clock.mark = processorMicroseconds();
        if (!startProfileFile(error))
            return reportFailure(error);
    }
    while (run.t < run.endTime) {
        std::lock_guard hold(list->mutex);
        if (hooks.beforeStep)
            hooks.beforeStep(run.step, run.t);
        if (!runCryptStep(run, error))
            return reportFailure(error);
        if (hooks.afterStep)
            hooks.afterStep(run.step, run.t);
        run.step++;
    }
    std::printf("%e\n", computeFitValue(run.profiles));
    std::fflush(stdout);
    return true;
}
