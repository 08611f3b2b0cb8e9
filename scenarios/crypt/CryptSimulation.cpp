#include "scenarios/crypt/CryptSimulation.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "kinetics/Division.h"
#include "kinetics/Forces.h"
#include "kinetics/Motion.h"
#include "model/Matrix.h"
#include "scenarios/crypt/CryptSetup.h"
#include "scenarios/crypt/CryptStep.h"
#include "scenarios/crypt/FateRules.h"

CryptSimulation::CryptSimulation(const CryptParameters& parameters)
    : population(parameters.gridX, parameters.gridY, parameters.gridZ, parameters.boxLength),
      list(population.list),
      boxes(population.boxes),
      time(population.time),
      parameters(parameters),
      endTime(parameters.endTime)
{
}

CryptSimulation::CryptSimulation(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                                 const CryptParameters& parameters)
    : population(list, boxes, time),
      list(list),
      boxes(boxes),
      time(time),
      parameters(parameters),
      endTime(parameters.endTime)
{
    this->parameters.gridX = boxes->X;
    this->parameters.gridY = boxes->Y;
    this->parameters.gridZ = boxes->Z;
    this->parameters.boxLength = boxes->boxLength;
}

ViewedModel viewedModel(CryptSimulation& crypt)
{
    const CryptParameters& p = crypt.parameters;
    return {&crypt.knockouts, p.wntmin, p.wntmax, p.pressureThreshold};
}

namespace {

// Processor time of the calling thread, in microseconds: the phases of the
// step are timed without the work of a view drawing on another thread.
int64_t processorMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

// Adds the time since the last mark to `phase` and sets the mark to now.
void lap(StepClock& clock, int64_t& phase)
{
    int64_t now = processorMicroseconds();
    phase += now - clock.mark;
    clock.mark = now;
}

float seconds(int64_t microseconds) { return (float)microseconds / 1000000.0f; }

// The progress line of the step just taken: the time reached, the
// processor seconds of the phases so far and the step length.
void reportProgress(const CryptSimulation& crypt)
{
    const StepClock& c = crypt.clock;
    char line[256];
    std::snprintf(line, sizeof line, "\r time = %.2lf hours, clock (%.2lf, %.2lf, %.2lf, %.2lf, %.2lf),  dt =  %e \b",
                  crypt.t, seconds(c.removalAndBrownian), seconds(c.contactForces), seconds(c.motion),
                  seconds(c.division), seconds(c.timeStep), crypt.dt);
    crypt.progress({crypt.t, crypt.endTime, crypt.list->movingSlotCount(), line});
}

StepResult fileFailure(const std::string& error) { return failedStep("crypt: " + error); }

// The mechanics and fates of one time step, then the step's result files.
StepResult runCryptStep(CryptSimulation& crypt)
{
    AgentList<Agent>* list = crypt.list;
    Boxes<Agent*>* boxes = crypt.boxes;
    CryptParameters& p = crypt.parameters;
    MatrixRows<float, cellTypeCount> adhesion(p.adhesion);
    const GrowthRule growth = {p.newbornRadius, p.divisionRadius, p.cycleTime, p.pressureThreshold};   // not by WNT
    std::string failure;

    resetAcceleration(list, 3);
    addCellCellInteractionForces(list, 3, boxes, adhesion.rows, p.elastic);   // also pressure and substrate contacts
    lap(crypt.clock, crypt.clock.contactForces);

    removeDetachedCells(list, boxes);                                   // cells touching no substrate cell
    addBrownianMotion(list, 3, p.diffusion, crypt.dt, crypt.random);   // still the previous step's length
    lap(crypt.clock, crypt.clock.removalAndBrownian);

    float tn;
    limitStepLength(getTimeStep(list, 3, overdampedMode), p.longestStep, crypt.t, crypt.endTime, crypt.dt, tn);
    lap(crypt.clock, crypt.clock.timeStep);

    updatePositions(list, 3, boxes, crypt.dt, overdampedMode);   // cells leaving the grid are erased
    lap(crypt.clock, crypt.clock.motion);

    bool divided = performCellDivisionAlongSubstrate(list, 3, boxes, crypt.dt, growth, crypt.random, &failure);
    lap(crypt.clock, crypt.clock.division);
    if (!divided)
        return failedStep(failure);

    if (crypt.t > p.fateRulesStart)
        updateCellFates(list, boxes, p, crypt.knockouts, crypt.random);

    crypt.t = tn;
    publishTime(crypt.time, tn);
    if (crypt.progress)
        reportProgress(crypt);
    std::string error;
    if (isDayMark(p, tn, crypt.dt) &&
        !writeDayMarkFiles(list, p, tn, crypt.writeSnapshots, crypt.profiles, crypt.folder, error))
        return fileFailure(error);
    return {};
}

}  // namespace

bool setUpSimulation(CryptSimulation& crypt, std::string& error)
{
    crypt.random = seededRandomEngine(crypt.seed);
    clearProfiles(crypt.profiles, crypt.boxes->Y);
    // The reference is checked whole before anything is built or written.
    if (!crypt.writeSnapshots && !loadReferenceProfile(crypt.profiles, crypt.folder, error))
        return false;
    std::lock_guard hold(crypt.list->mutex);
    if (crypt.verbose && crypt.labelSeedLine)
        std::fputs("seed cell: ", stdout);   // the set-up's first line is the seed's
    setUpCrypt(crypt.list, crypt.boxes, crypt.parameters, crypt.verbose, crypt.random);
    crypt.list->indexMovingCells();   // the wall and plate never change
    crypt.clock.mark = processorMicroseconds();
    return startProfileFile(crypt.folder, error);
}

bool resumeSimulation(CryptSimulation& crypt, const CryptCheckpoint& checkpoint, std::string& error)
{
    std::lock_guard hold(crypt.list->mutex);
    restoreCryptRun(checkpoint, crypt);
    crypt.list->indexMovingCells();
    publishTime(crypt.time, crypt.t);
    crypt.clock.mark = processorMicroseconds();
    return restoreResultFiles(checkpoint, crypt.folder, error);
}

StepResult stepSimulation(CryptSimulation& crypt)
{
    if (!(crypt.t < crypt.endTime))
        return {StepStatus::finished, ""};
    if (crypt.waitToStep)
        crypt.waitToStep(crypt.t);
    std::lock_guard hold(crypt.list->mutex);
    if (crypt.hooks.beforeStep)
        crypt.hooks.beforeStep(crypt.step, crypt.t);
    float t0 = crypt.t;
    StepResult result = runCryptStep(crypt);
    if (result.status == StepStatus::failed)
        return result;
    if (crypt.hooks.afterStep)
        crypt.hooks.afterStep(crypt.step, crypt.t);
    crypt.step++;
    std::string error;
    if (isCheckpointDue(crypt.checkpointing.everyHours, t0, crypt.t, crypt.endTime) &&
        !writeCryptCheckpoint(crypt, crypt.checkpointing, error))
        return fileFailure(error);
    return {crypt.t < crypt.endTime ? StepStatus::running : StepStatus::finished, ""};
}
