#include "scenarios/cylinder/Cylinder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kinetics/Division.h"
#include "kinetics/Forces.h"
#include "kinetics/Motion.h"
#include "model/Matrix.h"
#include "model/RandomEngine.h"
#include "io/CheckpointFile.h"
#include "io/ResultFile.h"
#include "scenarios/PhaseClock.h"
#include "scenarios/StepDriver.h"
#include "scenarios/cylinder/CylinderCheckpoint.h"
#include "scenarios/cylinder/CylinderSummary.h"

namespace {

const int dimension = 2;

const char* const heightFileName = "height.dat";
const int profileBins = 10000;
const float noValue = noProfileValue;
// Longest line "%i %i %e %e %e %e\n": 11 + 1 + 11 + 1 + 4 * 14 characters.
const size_t longestProfileLine = 80;


void addCylinderCell(AgentList<Agent>* list, Boxes<Agent*>* boxes, float x, float y, int type, float radius)
{
    Agent* cell = new Agent();
    cell->position[0] = x;
    cell->position[1] = y;
    cell->position[2] = 0.0f;
    cell->type = (int8_t)type;
    cell->radius = radius;
    boxes->add(x, y, 0.0f, cell);
    list->append(cell);
}

// The walls, row by row (y = 0, 5, ..., 1000). Returns the x up to which
// the floor runs.
float addChannelWalls(AgentList<Agent>* list, Boxes<Agent*>* boxes, const CylinderParameters& p)
{
    std::vector<float> x;
    float end = wallPositions(p, x);
    for (int row = 0; row < p.wallRows; row++)
        for (float wallX : x)
            addCylinderCell(list, boxes, wallX, row * p.wallRowSpacing, SubstrateCell, p.cellRadius);
    return end - p.cellRadius;
}

// Every floor position i gets a first cell just above it, at (i + u1,
// 5 + u2) with u uniform in [0, 1), and then its floor cell at (i, 0).
void addFloorAndFirstCells(AgentList<Agent>* list, Boxes<Agent*>* boxes, const CylinderParameters& p, float floorEnd,
                           RandomEngine& random)
{
    for (float i = p.floorSpacing; i <= floorEnd; i += p.floorSpacing) {
        int q1 = drawRandom(random);
        int q2 = drawRandom(random);
        float x = (float)(i + q1 * (1.0 / 2147483648.0));
        float y = (float)(q2 * (1.0 / 2147483648.0) + p.cellRadius);
        addCylinderCell(list, boxes, x, y, StemCell, p.cellRadius);
        addCylinderCell(list, boxes, i, 0.0f, SubstrateCell, p.cellRadius);
    }
}

void resetProfile(HeightProfile& profile)
{
    for (int k = 0; k < profileBins; k++) {
        profile.height[k] = noValue;
        profile.pressure[k] = noValue;
        profile.shiftX[k] = 0.0f;
        profile.shiftY[k] = 0.0f;
    }
}

// An ordinary cell covers the bins from its x - r/2 to its x + r/2. Bins
// outside the array (a grid wider than 70000) are left out.
void addToProfile(HeightProfile& profile, const Agent* cell, float dt, double binWidth)
{
    double lo = std::trunc((cell->position[0] - 0.5 * cell->radius) / binWidth);
    double hi = std::trunc((cell->position[0] + 0.5 * cell->radius) / binWidth);
    if (!(hi >= 0.0 && lo < profileBins))
        return;
    int first = lo < 0.0 ? 0 : (int)lo;
    int last = hi >= profileBins ? profileBins - 1 : (int)hi;
    for (int k = first; k <= last; k++) {
        profile.height[k] = std::max(profile.height[k], cell->position[1]);
        profile.pressure[k] = std::max(profile.pressure[k], cell->pressure);
        profile.shiftX[k] += cell->acceleration[0] * dt;
        profile.shiftY[k] += cell->acceleration[1] * dt;
    }
}

// Adds every ordinary cell to the profile; returns whether any cell,
// substrate included, has left the plane z = 0.
bool recordProfile(const AgentList<Agent>* list, HeightProfile& profile, float dt, double binWidth)
{
    bool offPlane = false;
    for (int i = 0; i < list->count; i++) {
        const Agent* cell = list->agents[i];
        if (cell->position[2] != 0.0f)
            offPlane = true;
        if (cell->type != SubstrateCell)
            addToProfile(profile, cell, dt, binWidth);
    }
    return offPlane;
}

// True when a multiple of 10 hours lies within the step of length `taken`
// that ended at t. Testing against the step just taken (not the next one)
// writes every 10-hour mark exactly once, and the end of the run as well.
bool passedOutputMark(float t, float taken, float outputPeriod)
{
    return std::trunc(t / outputPeriod) != std::trunc(t / outputPeriod - taken / outputPeriod);
}

void composeProfileBlock(const HeightProfile& profile, int time, std::string& block)
{
    block.clear();
    for (int k = 0; k < profileBins; k++)
        if (profile.height[k] != noValue)
            appendFormatted(block, "%i %i %e %e %e %e\n", time, k, profile.height[k], profile.pressure[k],
                            profile.shiftX[k], profile.shiftY[k]);
    block += "\n\n";
}

}   // namespace

HeightProfile::HeightProfile() : height(profileBins), pressure(profileBins), shiftX(profileBins), shiftY(profileBins) {}

CylinderSimulation::CylinderSimulation(const CylinderParameters& parameters)
    : population(parameters.gridX, parameters.gridY, parameters.gridZ, parameters.boxLength),
      list(population.list),
      boxes(population.boxes),
      time(population.time),
      parameters(parameters),
      endTime(parameters.endTime)
{}

CylinderSimulation::CylinderSimulation(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                                       const CylinderParameters& parameters)
    : population(list, boxes, time),
      list(list),
      boxes(boxes),
      time(time),
      parameters(parameters),
      endTime(parameters.endTime)
{}

bool setUpSimulation(CylinderSimulation& cylinder, std::string& error)
{
    AgentList<Agent>* list = cylinder.list;
    Boxes<Agent*>* boxes = cylinder.boxes;
    std::lock_guard hold(list->mutex);
    cylinder.random = seededRandomEngine(cylinder.seed);
    list->dimensions = dimension;
    if (cylinder.verbose)
        std::fputs("ADD BOUNDARY\n", stderr);
    float floorEnd = addChannelWalls(list, boxes, cylinder.parameters);
    if (cylinder.verbose)
        std::fputs("ADD CELLS\n", stderr);
    addFloorAndFirstCells(list, boxes, cylinder.parameters, floorEnd, cylinder.random);
    if (cylinder.verbose)
        std::fprintf(stderr, "SIMULATE (%i)\n", simulateLineNumber());

    resetProfile(cylinder.profile);
    cylinder.block.reserve(profileBins * longestProfileLine + 2);
    cylinder.heights.clear();
    // Refused now rather than at the first block, 10 hours into the run.
    if (int code = checkReplaceable(resultPath(cylinder.folder, heightFileName))) {
        error = "cannot write \"height.dat\": " + std::string(std::strerror(code));
        return false;
    }
    cylinder.t = 0.0f;
    cylinder.dt = cylinder.parameters.firstTimeStep;
    cylinder.clock.mark = processorMicroseconds();
    return true;
}

bool resumeSimulation(CylinderSimulation& cylinder, const CylinderCheckpoint& c, std::string& error)
{
    if (!simulationFitsCheckpoint(cylinder, c, error))
        return false;
    const std::string heightPath = resultPath(cylinder.folder, heightFileName);
    if (int code = checkReplaceable(heightPath)) {
        error = "cannot write \"height.dat\": " + std::string(std::strerror(code));
        return false;
    }
    std::lock_guard hold(cylinder.list->mutex);
    restorePopulation(c, cylinder.list, cylinder.boxes);
    cylinder.random.state = c.randomState;
    cylinder.profile = c.profile;
    cylinder.block.reserve(profileBins * longestProfileLine + 2);
    // The blocks up to the checkpoint, as the run had written them; a run
    // saved before its first block had written none.
    cylinder.heights = c.heights;
    if (!cylinder.heights.empty())
        if (int code = replaceFileContent(heightPath, cylinder.heights)) {
            error = "cannot write \"height.dat\": " + std::string(std::strerror(code));
            return false;
        }
    cylinder.t = c.t;
    cylinder.dt = c.dt;
    cylinder.step = (long)c.step;
    CylinderClock& clock = cylinder.clock;
    int64_t* phases[cylinderPhaseCount] = {&clock.brownian, &clock.contactForces, &clock.motion,
                                           &clock.division, &clock.timeStep,      &clock.profile};
    for (int k = 0; k < cylinderPhaseCount; k++)
        *phases[k] = c.phaseTimes[k];
    clock.mark = processorMicroseconds();
    return true;
}

namespace {

// The next step, from the forces of the step just taken, shortened so the
// run ends exactly at its end time. A step that is not a positive number
// would never reach the end (0) or would make t a non-number: false then,
// with `error`.
bool chooseCylinderStep(CylinderSimulation& cylinder, std::string& error)
{
    float dt = getTimeStep(cylinder.list, dimension, overdampedMode);
    if (cylinder.t + dt > cylinder.endTime)
        dt = cylinder.endTime - cylinder.t;
    cylinder.dt = dt;
    if (cylinder.t < cylinder.endTime && !(dt > 0.0f)) {
        char message[128];
        std::snprintf(message, sizeof message, "Time step %e does not advance the run at t = %f; stopping", dt,
                      cylinder.t);
        error = message;
        return false;
    }
    return true;
}

// At a 10-hour mark, or at the end, the profile gathered since the last
// block goes to "height.dat" (replaced whole) and starts again. A cell off
// the plane makes the step that moved it the last: its block is marked as
// the end of the run. False with `error` when the file cannot be written.
bool writeHeightBlock(CylinderSimulation& cylinder, float taken, bool offPlane, std::string& error)
{
    const float mark = offPlane ? cylinder.endTime : cylinder.t;
    const bool last = !(mark < cylinder.endTime);
    if (!passedOutputMark(mark, taken, cylinder.parameters.outputPeriod) && !last)
        return true;
    composeProfileBlock(cylinder.profile, (int)std::trunc(mark - taken), cylinder.block);
    std::string heights = cylinder.heights + cylinder.block;
    if (int code = replaceFileContent(resultPath(cylinder.folder, heightFileName), heights)) {
        error = "cannot write \"height.dat\": " + std::string(std::strerror(code));
        return false;
    }
    cylinder.heights.swap(heights);
    cylinder.lastHeights = cylinder.profile.height;
    resetProfile(cylinder.profile);
    cylinder.finished = last;
    return true;
}

// The cylinder's passes of one time step, with the step length the last
// one chose: the random force, the contact forces, motion and division
// along the substrate, then the next step's length, the height profile
// and, at a mark, its block.
StepResult runCylinderPasses(CylinderSimulation& cylinder)
{
    AgentList<Agent>* list = cylinder.list;
    Boxes<Agent*>* boxes = cylinder.boxes;
    CylinderParameters& p = cylinder.parameters;
    CylinderClock& clock = cylinder.clock;
    MatrixRows<float, cellTypeCount> adhesion(p.adhesion);
    const GrowthRule growth = {p.initialRadius, p.divisionRadius, p.cycleTime, p.pressureThreshold};
    // The first step is first_time_step long, which may lie beyond the end;
    // every later one was clipped when it was chosen.
    float dt = cylinder.dt;
    if (cylinder.t + dt > cylinder.endTime)
        dt = cylinder.endTime - cylinder.t;
    std::string failure;

    resetAcceleration(list, dimension);
    addBrownianMotion(list, dimension, p.diffusion, dt, cylinder.random);
    lap(clock, clock.brownian);   // from the last mark of the previous step: also hooks

    addCellCellInteractionForces(list, dimension, boxes, adhesion.rows, p.elastic);
    lap(clock, clock.contactForces);

    updatePositions(list, dimension, boxes, dt, overdampedMode);
    lap(clock, clock.motion);

    if (!performCellDivisionAlongSubstrate(list, dimension, boxes, dt, growth, cylinder.random, &failure))
        return failedStep(failure);   // a cell with no direction to divide in
    lap(clock, clock.division);

    cylinder.t = cylinder.t + dt;
    if (!chooseCylinderStep(cylinder, failure))   // for the next step
        return failedStep(failure);
    lap(clock, clock.timeStep);

    const bool offPlane = recordProfile(list, cylinder.profile, cylinder.dt, p.binWidth);   // summed with the next dt
    if (!writeHeightBlock(cylinder, dt, offPlane, failure))
        return failedStep(failure);
    lap(clock, clock.profile);
    return {};
}

// The progress line of the step just taken: the time reached, the
// processor seconds of the phases so far and the next step.
ProgressReport reportCylinderProgress(const CylinderSimulation& cylinder)
{
    const CylinderClock& c = cylinder.clock;
    char line[192];
    std::snprintf(line, sizeof line,
                  "\r time = %.2lf hours, clock (%.2lf, %.2lf, %.2lf, %.2lf, %.2lf, %.2lf),  dt =  %e \b", cylinder.t,
                  phaseSeconds(c.brownian), phaseSeconds(c.contactForces), phaseSeconds(c.motion),
                  phaseSeconds(c.division), phaseSeconds(c.timeStep), phaseSeconds(c.profile), cylinder.dt);
    int cells = 0;
    for (int i = 0; i < cylinder.list->count; i++)
        cells += cylinder.list->agents[i]->type != SubstrateCell;
    return {cylinder.t, cylinder.endTime, cells, line};
}

// "checkpoint.bin" at the end of a step that completes an interval (not
// after the step that ended the run).
bool writeDueCylinderCheckpoint(CylinderSimulation& cylinder, float t0, std::string& error)
{
    if (cylinder.finished || !isCheckpointDue(cylinder.checkpointEvery, t0, cylinder.t, cylinder.endTime))
        return true;
    CylinderCheckpoint checkpoint;
    captureCylinderRun(cylinder, checkpoint);
    return replaceFile(resultPath(cylinder.folder, checkpointFileName), encodeCheckpoint(checkpoint), error);
}

const ScenarioStep<CylinderSimulation> cylinderStep = {runCylinderPasses, reportCylinderProgress,
                                                       writeDueCylinderCheckpoint};

}   // namespace

StepResult stepSimulation(CylinderSimulation& cylinder) { return driveStep(cylinder, cylinderStep); }

bool simCylinder(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, float endTime, const StepHooks& hooks)
{
    CylinderSimulation cylinder(list, boxes, time);
    cylinder.endTime = endTime;
    cylinder.hooks = hooks;
    return runCylinder(cylinder);
}

bool runCylinder(CylinderSimulation& cylinder)
{
    std::string error;
    if (cylinder.resumeFrom ? !resumeSimulation(cylinder, *cylinder.resumeFrom, error)
                            : !setUpSimulation(cylinder, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    StepResult result = runToEnd(cylinder);
    if (result.status == StepStatus::failed)
        reportStepFailure(result, (bool)cylinder.progress);
    if (result.status == StepStatus::finished)
        cylinder.summary = summarizeRun(cylinder);
    return result.status == StepStatus::finished;
}
