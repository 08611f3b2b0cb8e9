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
#include "io/ResultFile.h"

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

}  // namespace

MonolayerSimulation::MonolayerSimulation(const MonolayerParameters& parameters)
    : population(parameters.gridX, parameters.gridY, parameters.gridZ, parameters.boxLength),
      list(population.list),
      boxes(population.boxes),
      time(population.time),
      parameters(parameters),
      endTime(parameters.endTime)
{
}

MonolayerSimulation::MonolayerSimulation(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                                         const MonolayerParameters& parameters)
    : population(list, boxes, time), list(list), boxes(boxes), time(time), parameters(parameters),
      endTime(parameters.endTime)
{
}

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
    return true;
}

void moveAndDivideCells(MonolayerSimulation& run, float dt)
{
    AgentList<Agent>* list = run.list;
    Boxes<Agent*>* boxes = run.boxes;
    MonolayerParameters& p = run.parameters;
    MatrixRows<float, cellTypeCount> adhesion(p.adhesion);
    resetAcceleration(list, planar);
    addBrownianMotion(list, planar, p.diffusion, dt, run.random);
    addCellCellInteractionForces(list, planar, boxes, adhesion.rows, p.elastic);
    updatePositions(list, planar, boxes, dt, overdampedMode);
    // A pass divides each cell at most once (a daughter divides in a later
    // pass): twice the cells' rows are enough for every daughter.
    if (reserveStateRows(run.block, list, boxes, 2 * list->count))
        reserveRungeKuttaWork(run.work, run.block.values.size());
    performCellDivision(list, planar, boxes, dt, growthRule(p), run.random);
}

void integrateCaspase8Hour(MonolayerSimulation& run, float t)
{
    AgentList<Agent>* list = run.list;
    int n = caspase8Species * list->count + (int)run.boxes->boxCount();
    double t0 = t, t1 = t + 1.0f;
    // The cells stand still for the hour: the medium's weights once.
    weighMedium(run.weights, run.boxes, run.parameters.medium);
    run.context.weights = &run.weights;
    integrateRungeKutta(rungekuttafehlberg, Caspase8Model, &run.context, n, run.block.values.data(), t0, t1, run.h,
                        run.work);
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
        run.failure = "cannot write \"" + std::string(monolayerStateFileName) + "\": " + std::strerror(code);
        return;
    }
    run.states.swap(states);
}

bool stepMonolayer(MonolayerSimulation& run)
{
    float t = run.t;
    publishTime(run.time, t);
    float dtNew = getTimeStep(run.list, planar, overdampedMode);
    if (run.progress) {
        char line[128];
        std::snprintf(line, sizeof line, "\r time = %.2lf hours,  dt =  %e, h = %e \b", (double)t, (double)dtNew,
                      run.h);
        run.progress({t, run.endTime, run.list->count, line});
    }
    float dt = boundTimeStep(run.parameters, dtNew);
    if (t + dt > run.endTime)
        dt = run.endTime - t;
    if (!(t < run.endTime))
        return false;
    moveAndDivideCells(run, dt);
    float tNew = t + dt;
    // dt <= 0.1, so each hour mark is crossed by one step only
    if ((int)t != (int)tNew)
        integrateCaspase8Hour(run, t);
    run.dt = dt;
    run.t = tNew;
    return true;
}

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

StepResult stepSimulation(MonolayerSimulation& run)
{
    if (run.finished)
        return {StepStatus::finished, ""};
    std::lock_guard hold(run.list->mutex);
    const StepHooks& hooks = run.hooks;
    // The first step takes the first time step as it is, without the
    // adaptive choice or the progress line.
    if (run.step == 0) {
        if (hooks.beforeStep)
            hooks.beforeStep(run.step, run.t);
        moveAndDivideCells(run, run.dt);
        run.t = run.t + run.dt;
    } else {
        // stepMonolayer takes no step once the end time is reached.
        if (hooks.beforeStep && run.t < run.endTime)
            hooks.beforeStep(run.step, run.t);
        if (!stepMonolayer(run)) {
            run.finished = true;
            return {StepStatus::finished, ""};
        }
        if (!run.failure.empty())
            return failedStep(run.failure);
    }
    if (hooks.afterStep)
        hooks.afterStep(run.step, run.t);
    run.step++;
    return {};
}

// Each step is taken under the population's mutex, so a view copies the
// cells, their rows and the box field only between steps.
bool runMonolayer(MonolayerSimulation& monolayer)
{
    std::string error;
    if (!setUpSimulation(monolayer, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    StepResult result = runToEnd(monolayer);
    if (result.status == StepStatus::failed)
        reportStepFailure(result, (bool)monolayer.progress);
    std::lock_guard hold(monolayer.list->mutex);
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
