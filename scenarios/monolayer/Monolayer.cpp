#include "scenarios/monolayer/Monolayer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kinetics/Division.h"
#include "kinetics/Forces.h"
#include "kinetics/Motion.h"
#include "kinetics/Random.h"
#include "model/Matrix.h"
#include "intracellular/Caspase8Model.h"
#include "intracellular/StateText.h"
#include "io/CheckpointFile.h"
#include "io/ResultFile.h"
#include "scenarios/PhaseClock.h"
#include "scenarios/StepDriver.h"
#include "scenarios/monolayer/MonolayerCheckpoint.h"
#include "scenarios/monolayer/MonolayerSummary.h"

namespace {

constexpr int planar = 2;

void addStemCell(AgentList<Agent>* list, Boxes<Agent*>* boxes, float x, float y, float radius)
{
    Agent* cell = new Agent();
    cell->position[0] = x;
    cell->position[1] = y;
    cell->position[2] = 0.0f;
    cell->type = StemCell;
    cell->radius = radius;
    boxes->add(x, y, 0.0f, cell);
    list->append(cell);
}

// The step for the next turn: getTimeStep's proposal bounded to the least
// and the largest step (1e-4 and 0.1 hours), each bound narrowed to float.
float boundTimeStep(const MonolayerParameters& p, float dtNew)
{
    float dt = (float)std::fmin((double)dtNew, p.largestTimeStep);
    return (float)std::fmax((double)dt, p.leastTimeStep);
}

GrowthRule growthRule(const MonolayerParameters& p)
{
    return {p.initialRadius, p.divisionRadius, p.cycleTime, p.pressureThreshold};
}

}   // namespace

MonolayerSimulation::MonolayerSimulation(const MonolayerParameters& parameters)
    : population(parameters.gridX, parameters.gridY, parameters.gridZ, parameters.boxLength),
      list(population.list),
      boxes(population.boxes),
      time(population.time),
      parameters(parameters),
      endTime(parameters.endTime)
{}

MonolayerSimulation::MonolayerSimulation(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                                         const MonolayerParameters& parameters)
    : population(list, boxes, time),
      list(list),
      boxes(boxes),
      time(time),
      parameters(parameters),
      endTime(parameters.endTime)
{}

MonolayerSimulation::~MonolayerSimulation() { tearDownMonolayer(*this); }

bool setUpSimulation(MonolayerSimulation& run, std::string& error)
{
    AgentList<Agent>* list = run.list;
    Boxes<Agent*>* boxes = run.boxes;
    const MonolayerParameters& p = run.parameters;
    // Refused now rather than at the first hour.
    if (int code = checkReplaceable(resultPath(run.folder, monolayerStateFileName))) {
        error = "cannot write \"" + std::string(monolayerStateFileName) + "\": " + std::strerror(code);
        return false;
    }
    std::lock_guard hold(list->mutex);
    run.random = seededRandomEngine(run.seed);
    list->dimensions = planar;
    if (run.verbose)
        std::fprintf(stderr, "ADD CELLS\n");
    float centreX = boxes->X * boxes->boxLength * 0.5f, centreY = boxes->Y * boxes->boxLength * 0.5f;
    addStemCell(list, boxes, centreX, centreY, p.initialRadius);
    addStemCell(list, boxes, centreX + 5.0f, centreY, p.initialRadius);

    if (run.verbose)
        std::fprintf(stderr, "SIMULATE (%i)\n", simulateLineNumber());

    // Medium and rows in one block, filled normal(100, 1) throughout; the
    // rows are overwritten below, the spare rows only by division.
    makeStateBlock(run.block, list, boxes, caspase8Species, run.blockLength, list->count);
    normrnd(run.block.values.data(), (int)run.block.values.size(), p.mediumMean, p.mediumDeviation, run.random);
    reserveRungeKuttaWork(run.work, run.block.values.size());
    run.context = {list, boxes, &run.parameters.medium};
    run.context.caspase8 = &run.parameters.rates;
    for (int s = 0; s < list->count; s++) {
        if (run.verbose)
            std::fprintf(stderr, "INITIALIZE\n");
        init(list->state + (size_t)caspase8Species * s, caspase8Species, p.initialState.c_str());
    }
    run.states.clear();
    // Opened and left as it is, as the scenario always has.
    run.countApt = std::fopen(resultPath(run.folder, "countApt.dat").c_str(), "a+");
    run.t = 0.0f;
    run.dt = p.firstTimeStep;
    run.h = p.firstOdeStep;
    run.clock.mark = processorMicroseconds();
    return true;
}

bool resumeSimulation(MonolayerSimulation& run, const MonolayerCheckpoint& c, std::string& error)
{
    AgentList<Agent>* list = run.list;
    Boxes<Agent*>* boxes = run.boxes;
    if (!simulationFitsCheckpoint(run, c, error))
        return false;
    const std::string statePath = resultPath(run.folder, monolayerStateFileName);
    if (int code = checkReplaceable(statePath)) {
        error = "cannot write \"" + std::string(monolayerStateFileName) + "\": " + std::strerror(code);
        return false;
    }
    std::lock_guard hold(list->mutex);
    restorePopulation(c, list, boxes);
    run.block.values = c.block;
    attachStateBlock(run.block, list, boxes, caspase8Species);
    reserveRungeKuttaWork(run.work, run.block.values.size());
    run.context = {list, boxes, &run.parameters.medium};
    run.context.caspase8 = &run.parameters.rates;
    run.random.state = c.randomState;
    // The lines up to the checkpoint, as the run had written them; a run
    // saved before its first hour had written none.
    run.states = c.states;
    if (!run.states.empty())
        if (int code = replaceFileContent(statePath, run.states)) {
            error = "cannot write \"" + std::string(monolayerStateFileName) + "\": " + std::strerror(code);
            return false;
        }
    run.countApt = std::fopen(resultPath(run.folder, "countApt.dat").c_str(), "a+");
    run.t = c.t;
    run.dt = c.dt;
    run.proposedStep = c.proposedStep;
    run.h = c.h;
    run.step = (long)c.step;
    MonolayerClock& clock = run.clock;
    int64_t* phases[monolayerPhaseCount] = {&clock.timeStep, &clock.brownian, &clock.contactForces,
                                            &clock.motion,   &clock.division, &clock.caspase8};
    for (int k = 0; k < monolayerPhaseCount; k++)
        *phases[k] = c.phaseTimes[k];
    clock.mark = processorMicroseconds();
    return true;
}

namespace {

// The step from t: the first takes the first time step as it is; every
// later one getTimeStep's proposal (kept for the progress line) bounded.
// Each is shortened so the run ends exactly at its end time.
float chooseMonolayerStep(MonolayerSimulation& run)
{
    if (run.step == 0)
        run.proposedStep = run.dt;
    else
        run.proposedStep = getTimeStep(run.list, planar, overdampedMode);
    float dt = run.step == 0 ? run.dt : boundTimeStep(run.parameters, run.proposedStep);
    if (run.t + dt > run.endTime)
        dt = run.endTime - run.t;
    return dt;
}

// Daughters take rows of the state block: a pass divides each cell at most
// once (a daughter divides in a later pass), so twice the cells' rows are
// enough for every daughter.
void reserveDaughterRows(MonolayerSimulation& run)
{
    if (reserveStateRows(run.block, run.list, run.boxes, 2 * run.list->count))
        reserveRungeKuttaWork(run.work, run.block.values.size());
}

// Advances the cells and the medium from t to t + 1 hours, prints the
// hourly line and adds it to "state.dat"; false with `error` when the
// file cannot be written.
bool integrateCaspase8Hour(MonolayerSimulation& run, float t, std::string& error)
{
    AgentList<Agent>* list = run.list;
    int n = caspase8Species * list->count + (int)run.boxes->boxCount();
    double t0 = t, t1 = t + 1.0f;
    // The cells stand still for the hour: the medium's weights once.
    weighMedium(run.weights, run.boxes, run.parameters.medium);
    run.context.weights = &run.weights;
    integrateRungeKutta(rungekuttafehlberg, Caspase8Model, &run.context, n, run.block.values.data(), t0, t1, run.h,
                        run.work, run.parameters.ode);
    run.context.weights = nullptr;
    std::string line;
    appendFormatted(line, "%e ", t0);
    if (list->count > 0)
        for (int m = 0; m < caspase8Species; m++)
            appendFormatted(line, "%e ", list->state[m]);
    line += '\n';
    if (run.printStates) {
        if (run.beforeStateLine)
            run.beforeStateLine();
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }
    // The same line in "state.dat", replaced whole with one line more.
    std::string states = run.states + line;
    if (int code = replaceFileContent(resultPath(run.folder, monolayerStateFileName), states)) {
        error = "cannot write \"" + std::string(monolayerStateFileName) + "\": " + std::strerror(code);
        return false;
    }
    run.states.swap(states);
    return true;
}

// The monolayer's passes of one time step: the step length, the random
// force, the contact forces, motion and division of the plane's cells,
// then, across an hour mark, the caspase-8 hour of every cell and box.
StepResult runMonolayerPasses(MonolayerSimulation& run)
{
    AgentList<Agent>* list = run.list;
    Boxes<Agent*>* boxes = run.boxes;
    MonolayerParameters& p = run.parameters;
    MonolayerClock& clock = run.clock;
    MatrixRows<float, cellTypeCount> adhesion(p.adhesion);
    const float t = run.t;

    const float dt = chooseMonolayerStep(run);   // from the forces of the last step
    lap(clock, clock.timeStep);                  // from the last mark of the previous step: also output and hooks

    resetAcceleration(list, planar);
    addBrownianMotion(list, planar, p.diffusion, dt, run.random);
    lap(clock, clock.brownian);

    addCellCellInteractionForces(list, planar, boxes, adhesion.rows, p.elastic);
    lap(clock, clock.contactForces);

    updatePositions(list, planar, boxes, dt, overdampedMode);
    lap(clock, clock.motion);

    reserveDaughterRows(run);
    performCellDivision(list, planar, boxes, dt, growthRule(p), run.random);
    lap(clock, clock.division);

    const float tNew = t + dt;
    std::string error;
    if ((int)t != (int)tNew && !integrateCaspase8Hour(run, t, error))   // dt <= 0.1: one step per mark
        return failedStep(error);
    lap(clock, clock.caspase8);

    run.dt = dt;
    run.t = tNew;
    return {};
}

// The progress line of the step just taken: the time reached, the
// processor seconds of the phases so far, the step's proposal (before
// bounding) and the ODE step size.
ProgressReport reportMonolayerProgress(const MonolayerSimulation& run)
{
    const MonolayerClock& c = run.clock;
    char line[256];
    std::snprintf(line, sizeof line,
                  "\r time = %.2lf hours, clock (%.2lf, %.2lf, %.2lf, %.2lf, %.2lf, %.2lf),  dt =  %e, h = %e \b",
                  (double)run.t, phaseSeconds(c.timeStep), phaseSeconds(c.brownian), phaseSeconds(c.contactForces),
                  phaseSeconds(c.motion), phaseSeconds(c.division), phaseSeconds(c.caspase8), (double)run.proposedStep,
                  run.h);
    return {run.t, run.endTime, run.list->count, line};
}

// "checkpoint.bin" at the end of a step that completes an interval.
bool writeDueMonolayerCheckpoint(MonolayerSimulation& run, float t0, std::string& error)
{
    if (!isCheckpointDue(run.checkpointEvery, t0, run.t, run.endTime))
        return true;
    MonolayerCheckpoint checkpoint;
    captureMonolayerRun(run, checkpoint);
    return replaceFile(resultPath(run.folder, checkpointFileName), encodeCheckpoint(checkpoint), error);
}

const ScenarioStep<MonolayerSimulation> monolayerStep = {runMonolayerPasses, reportMonolayerProgress,
                                                         writeDueMonolayerCheckpoint};

}   // namespace

void tearDownMonolayer(MonolayerSimulation& run)
{
    if (run.countApt)
        std::fclose(run.countApt);
    run.countApt = nullptr;
    if (run.block.values.empty())
        return;
    releaseStateBlock(run.block, run.list, run.boxes);
    run.work = RungeKuttaWork();
}

StepResult stepSimulation(MonolayerSimulation& run) { return driveStep(run, monolayerStep); }

// Each step is taken under the population's mutex, so a view copies the
// cells, their rows and the box field only between steps.
bool runMonolayer(MonolayerSimulation& monolayer)
{
    std::string error;
    if (monolayer.resumeFrom ? !resumeSimulation(monolayer, *monolayer.resumeFrom, error)
                             : !setUpSimulation(monolayer, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    StepResult result = runToEnd(monolayer);
    if (result.status == StepStatus::failed)
        reportStepFailure(result, (bool)monolayer.progress);
    std::lock_guard hold(monolayer.list->mutex);
    if (result.status == StepStatus::finished)
        monolayer.summary = summarizeRun(monolayer);
    tearDownMonolayer(monolayer);
    return result.status == StepStatus::finished;
}

void simMonolayer(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, float endTime, const StepHooks& hooks)
{
    MonolayerSimulation monolayer(list, boxes, time);
    monolayer.endTime = endTime;
    monolayer.hooks = hooks;
    runMonolayer(monolayer);
}
