#include "scenarios/crypt/CryptSimulation.h"

#include <cstdio>
#include <mutex>

#include "kinetics/Division.h"
#include "kinetics/Forces.h"
#include "kinetics/Motion.h"
#include "model/Matrix.h"
#include "scenarios/PhaseClock.h"
#include "scenarios/StepDriver.h"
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
{}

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

// The progress line of the step just taken: the time reached, the
// processor seconds of the phases so far and the step length.
ProgressReport reportCryptProgress(const CryptSimulation& crypt)
{
    const StepClock& c = crypt.clock;
    char line[256];
    std::snprintf(line, sizeof line, "\r time = %.2lf hours, clock (%.2lf, %.2lf, %.2lf, %.2lf, %.2lf),  dt =  %e \b",
                  crypt.t, phaseSeconds(c.removalAndBrownian), phaseSeconds(c.contactForces), phaseSeconds(c.motion),
                  phaseSeconds(c.division), phaseSeconds(c.timeStep), crypt.dt);
    return {crypt.t, crypt.endTime, crypt.list->movingSlotCount(), line};
}

StepResult fileFailure(const std::string& error) { return failedStep("crypt: " + error); }

// The crypt's passes of one time step: forces, removal, the random force,
// the step length, motion, division, fates, then the day mark's files.
StepResult runCryptPasses(CryptSimulation& crypt)
{
    AgentList<Agent>* list = crypt.list;
    Boxes<Agent*>* boxes = crypt.boxes;
    CryptParameters& p = crypt.parameters;
    StepClock& clock = crypt.clock;
    MatrixRows<float, cellTypeCount> adhesion(p.adhesion);
    const GrowthRule growth = {p.newbornRadius, p.divisionRadius, p.cycleTime, p.pressureThreshold};   // not by WNT
    std::string failure;

    resetAcceleration(list, 3);
    addCellCellInteractionForces(list, 3, boxes, adhesion.rows, p.elastic);   // also pressure and substrate contacts
    lap(clock, clock.contactForces);   // from the last mark of the previous step: also fates, output and hooks

    removeDetachedCells(list, boxes);                                  // cells touching no substrate cell
    addBrownianMotion(list, 3, p.diffusion, crypt.dt, crypt.random);   // still the previous step's length
    lap(clock, clock.removalAndBrownian);

    float tn;
    limitStepLength(getTimeStep(list, 3, overdampedMode), p.longestStep, crypt.t, crypt.endTime, crypt.dt, tn);
    lap(clock, clock.timeStep);

    updatePositions(list, 3, boxes, crypt.dt, overdampedMode);   // cells leaving the grid are erased
    lap(clock, clock.motion);

    if (!performCellDivisionAlongSubstrate(list, 3, boxes, crypt.dt, growth, crypt.random, &failure))
        return failedStep(failure);
    lap(clock, clock.division);

    if (crypt.t > p.fateRulesStart)
        updateCellFates(list, boxes, p, crypt.knockouts, crypt.random);   // timed with the next step's forces

    crypt.t = tn;
    std::string error;
    if (isDayMark(p, tn, crypt.dt) &&
        !writeDayMarkFiles(list, p, tn, crypt.writeSnapshots, crypt.profiles, crypt.folder, error))
        return fileFailure(error);
    return {};
}

bool writeDueCryptCheckpoint(CryptSimulation& crypt, float t0, std::string& error)
{
    if (!isCheckpointDue(crypt.checkpointing.everyHours, t0, crypt.t, crypt.endTime) ||
        writeCryptCheckpoint(crypt, crypt.checkpointing, error))
        return true;
    error = "crypt: " + error;
    return false;
}

const ScenarioStep<CryptSimulation> cryptStep = {runCryptPasses, reportCryptProgress, writeDueCryptCheckpoint};

}   // namespace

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

StepResult stepSimulation(CryptSimulation& crypt) { return driveStep(crypt, cryptStep); }
