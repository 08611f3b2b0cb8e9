/*
 * Turns a monolayer run into checkpoint bytes and back. Saving copies the run's state into a
 * MonolayerCheckpoint, which is then encoded section by section, the parameters last. Reading,
 * from a string or from a file, goes through one shared decoder that takes the sections in the
 * same order and then tests the values against the decoded parameters. Before a run is resumed, a
 * separate test compares the checkpoint's parameters and grid with those of the simulation that is
 * to carry on.
 */
#include "scenarios/monolayer/MonolayerCheckpoint.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "scenarios/CheckpointSections.h"
#include "scenarios/ParameterLists.h"

namespace {

constexpr const char* scenarioName = "monolayer";

bool decodeSections(SectionCursor& cursor, MonolayerCheckpoint& c, std::string& problem)
{
    CheckpointReader& in = cursor.reader;
    if (!openSection(cursor, "loop", problem))
        return false;
    c.t = in.f32();
    c.dt = in.f32();
    c.endTime = in.f32();
    c.proposedStep = in.f32();
    c.h = in.f64();
    c.step = in.i64();
    c.randomState = in.u32();
    c.checkpointEvery = in.f32();
    for (int64_t& v : c.phaseTimes)
        v = in.i64();
    if (!closeSection(cursor, "loop", problem))
        return false;
    if (!openSection(cursor, "cells", problem) || !getCells(in, c, problem) || !closeSection(cursor, "cells", problem))
        return false;
    if (!openSection(cursor, "grid", problem) || !getGrid(in, c, largestGrid, problem) ||
        !closeSection(cursor, "grid", problem))
        return false;
    if (!openSection(cursor, "state", problem))
        return false;
    uint64_t count = in.bytes(8);
    // Tested before the resize, so a damaged count cannot ask for a huge allocation. Dividing the
    // bytes left avoids the wrap of count * 8, which for a count of 2^61 would give 0 and pass.
    if (in.failed || count > in.left() / 8) {
        problem = "its state block is out of range";
        return false;
    }
    c.block.resize((size_t)count);
    for (double& v : c.block)
        v = in.f64();
    if (!closeSection(cursor, "state", problem) || !openSection(cursor, "files", problem))
        return false;
    c.states = in.string();
    if (!closeSection(cursor, "files", problem) || !openSection(cursor, "record", problem))
        return false;
    c.record = in.string();
    if (!closeSection(cursor, "record", problem))
        return false;
    // The parameters are the last section, so the limits that depend on them can be tested only
    // from here on.
    if (!getParametersSection(cursor, c.parameters, problem) || !finishSections(cursor, problem))
        return false;

    // The numbers against what a run can make.
    const MonolayerParameters& p = c.parameters;
    if (!checkLoopCounters(c.randomState, c.step, c.phaseTimes, monolayerPhaseCount, c.checkpointEvery, problem))
        return false;
    if (!std::isfinite(c.t) || c.t < 0)
        return refuseField(problem, "time", c.t);
    // The end must lie after t, so that a resumed run has something left to do; it may be earlier
    // than the parameters' end time but not later.
    if (!std::isfinite(c.endTime) || !(c.endTime > c.t) || c.endTime > p.endTime)
        return refuseField(problem, "end time", c.endTime);
    // The factor 2 leaves room for rounding: a largest step of 0.1 narrowed to float is slightly
    // above 0.1, and an exact bound could refuse it.
    if (!std::isfinite(c.dt) || !(c.dt > 0) || c.dt > 2 * std::fmax(p.largestTimeStep, p.firstTimeStep))
        return refuseField(problem, "time step", c.dt);
    if (!std::isfinite(c.proposedStep))
        return refuseField(problem, "proposed time step", c.proposedStep);
    if (!std::isfinite(c.h) || !(c.h > 0))
        return refuseField(problem, "Runge-Kutta step size", c.h);
    if (c.gridX != p.gridX || c.gridY != p.gridY || c.gridZ != p.gridZ || c.boxLength != p.boxLength) {
        problem = "its grid is not the grid of its parameters";
        return false;
    }
    if (!checkSavedCells(c, 2, p.boxLength, problem))
        return false;
    const size_t field = (size_t)c.gridX * c.gridY * c.gridZ;
    // The block holds one value per box and caspase8Species values per cell. It may be longer,
    // since a run keeps spare rows for daughters, but a shorter one would leave cells without a
    // full row.
    if (c.block.size() < field + (size_t)caspase8Species * c.cells.size())
        return refuseField(problem, "state block length", (double)c.block.size());
    for (double v : c.block)
        if (!std::isfinite(v))
            return refuseField(problem, "state value", v);
    // With exceptions turned off, malformed JSON gives a discarded value, which is no object and
    // so is refused below as well.
    nlohmann::json record = nlohmann::json::parse(c.record, nullptr, false);
    if (!record.is_object()) {
        problem = "its run record is not a JSON object";
        return false;
    }
    return true;
}

}   // namespace

void captureMonolayerRun(const MonolayerSimulation& run, MonolayerCheckpoint& c)
{
    c.t = run.t;
    c.dt = run.dt;
    c.endTime = run.endTime;
    c.proposedStep = run.proposedStep;
    c.h = run.h;
    c.step = run.step;
    c.randomState = run.random.state;
    c.checkpointEvery = run.checkpointEvery;
    const MonolayerClock& clock = run.clock;
    // resumeSimulation hands the times back by position, so this order must stay the same as in
    // its own list of phases.
    const int64_t phases[monolayerPhaseCount] = {clock.timeStep, clock.brownian, clock.contactForces,
                                                 clock.motion,   clock.division, clock.caspase8};
    for (int k = 0; k < monolayerPhaseCount; k++)
        c.phaseTimes[k] = phases[k];
    capturePopulation(run.list, run.boxes, c);
    // The whole block is copied, spare rows included, so its length also survives the round trip.
    c.block = run.block.values;
    c.states = run.states;
    c.record = run.runRecord;
    c.parameters = run.parameters;
}

// The order and width of every value here must match what decodeSections reads; a field added,
// moved or resized in one needs the same change in the other.
std::string encodeCheckpoint(const MonolayerCheckpoint& c)
{
    CheckpointWriter p;
    p.f32(c.t);
    p.f32(c.dt);
    p.f32(c.endTime);
    p.f32(c.proposedStep);
    p.f64(c.h);
    p.i64(c.step);
    p.u32(c.randomState);
    p.f32(c.checkpointEvery);
    for (int64_t v : c.phaseTimes)
        p.i64(v);
    p.endSection("loop");
    putCells(p, c);
    p.endSection("cells");
    putGrid(p, c);
    p.endSection("grid");
    p.u64(c.block.size());
    for (double v : c.block)
        p.f64(v);
    p.endSection("state");
    p.string(c.states);
    p.endSection("files");
    p.string(c.record);
    p.endSection("record");
    putParametersSection(p.sections, c.parameters, scenarioName);
    return encodeCheckpointFile(scenarioName, p.sections);
}

// On failure `c` may already be partly filled, because fields are stored before they are tested;
// callers should use it only after true.
static bool decodeContents(const CheckpointContents& contents, MonolayerCheckpoint& c, std::string& error)
{
    SectionCursor cursor;
    std::string problem;
    if (!startSections(cursor, contents, scenarioName, error))
        return false;
    if (!decodeSections(cursor, c, problem)) {
        error = "the file is damaged (" + problem + ")";
        return false;
    }
    return true;
}

bool decodeCheckpoint(const std::string& bytes, MonolayerCheckpoint& c, std::string& error)
{
    CheckpointContents contents;
    return decodeCheckpointFile(bytes, contents, error) && decodeContents(contents, c, error);
}

bool readCheckpointFile(const std::string& path, MonolayerCheckpoint& c, std::string& error)
{
    CheckpointContents contents;
    return readCheckpointContents(path, contents, error) && decodeContents(contents, c, error);
}

bool simulationFitsCheckpoint(const MonolayerSimulation& run, const MonolayerCheckpoint& c, std::string& error)
{
    MonolayerParameters mine = run.parameters, theirs = c.parameters;
    // Levelled on the copies, so that a run with another end time still fits while any other
    // differing parameter is reported by its key.
    mine.endTime = theirs.endTime;
    std::string key = firstDifferingParameter(listParameters(mine), listParameters(theirs));
    if (!key.empty()) {
        error = "its parameter '" + key + "' differs from the run's";
        return false;
    }
    return populationFitsGrid(c, *run.boxes, error);
}
