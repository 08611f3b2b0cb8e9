/*
 * Turns the state of a cylinder run into checkpoint bytes and back. A capture copies the run into
 * a CylinderCheckpoint and the encoder puts its fields section by section; decoding from bytes or
 * from a file goes through one shared section reader, which takes the fields in the order the
 * encoder put them, so a change to one side needs the same change to the other. The reader first
 * takes in all sections, then tests the numbers against the parameters that came with them. A
 * separate comparison tells whether a simulation has the right parameters and grid to continue the
 * saved run.
 */
#include "scenarios/cylinder/CylinderCheckpoint.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "scenarios/CheckpointSections.h"
#include "scenarios/ParameterLists.h"

namespace {

constexpr const char* scenarioName = "cylinder";

// Fixes the order of the four arrays, k from 0 to 3, for writing, reading and checking alike;
// swapping two entries would change the file's layout. The pointer leads into p and is valid only
// as long as p is.
std::vector<float>* profileArrays(HeightProfile& p, int k)
{
    std::vector<float>* arrays[4] = {&p.height, &p.pressure, &p.shiftX, &p.shiftY};
    return arrays[k];
}

bool decodeSections(SectionCursor& cursor, CylinderCheckpoint& c, std::string& problem)
{
    CheckpointReader& in = cursor.reader;
    if (!openSection(cursor, "loop", problem))
        return false;
    c.t = in.f32();
    c.dt = in.f32();
    c.endTime = in.f32();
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
    if (!openSection(cursor, "profile", problem))
        return false;
    uint32_t bins;
    // A bin takes 16 bytes, one 4-byte float in each of the four arrays. The count must equal the
    // size the arrays already have in c, because the loops below fill them in place and never
    // resize them.
    if (!in.count(16, bins) || bins != c.profile.height.size()) {
        problem = "its profile is not of " + std::to_string(c.profile.height.size()) + " bins";
        return false;
    }
    for (int k = 0; k < 4; k++)
        for (float& v : *profileArrays(c.profile, k))
            v = in.f32();
    if (!closeSection(cursor, "profile", problem) || !openSection(cursor, "files", problem))
        return false;
    c.heights = in.string();
    if (!closeSection(cursor, "files", problem) || !openSection(cursor, "record", problem))
        return false;
    c.record = in.string();
    if (!closeSection(cursor, "record", problem))
        return false;
    if (!getParametersSection(cursor, c.parameters, problem) || !finishSections(cursor, problem))
        return false;

    // The numbers against what a run can make.
    const CylinderParameters& p = c.parameters;
    // These checks wait until here because the parameters are the last section read.
    if (!checkLoopCounters(c.randomState, c.step, c.phaseTimes, cylinderPhaseCount, c.checkpointEvery, problem))
        return false;
    if (!std::isfinite(c.t) || c.t < 0)
        return refuseField(problem, "time", c.t);
    // The end must lie strictly after the saved time, so a state with t = 30 and end time 30 is
    // refused: it would have no step left. It may be earlier than the parameters' end time, for a
    // run that was set to end early.
    if (!std::isfinite(c.endTime) || !(c.endTime > c.t) || c.endTime > p.endTime)
        return refuseField(problem, "end time", c.endTime);
    if (!std::isfinite(c.dt) || !(c.dt > 0))
        return refuseField(problem, "time step", c.dt);
    // The grid's shape is stored twice, in its own section and among the parameters, and the two
    // must agree exactly.
    if (c.gridX != p.gridX || c.gridY != p.gridY || c.gridZ != p.gridZ || c.boxLength != p.boxLength) {
        problem = "its grid is not the grid of its parameters";
        return false;
    }
    if (!checkSavedCells(c, 2, p.boxLength, problem))
        return false;
    // A bin that no cell covered holds noProfileValue, -1e10, which is finite and passes; only NaN
    // and infinity are refused.
    for (int k = 0; k < 4; k++)
        for (float v : *profileArrays(c.profile, k))
            if (!std::isfinite(v))
                return refuseField(problem, "profile value", v);
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object either, so the one test below catches both cases.
    nlohmann::json record = nlohmann::json::parse(c.record, nullptr, false);
    if (!record.is_object()) {
        problem = "its run record is not a JSON object";
        return false;
    }
    return true;
}

bool decodeContents(const CheckpointContents& contents, CylinderCheckpoint& c, std::string& error)
{
    SectionCursor cursor;
    std::string problem;
    if (!startSections(cursor, contents, scenarioName, error))
        return false;
    if (!decodeSections(cursor, c, problem)) {
        // Problems found inside the sections get this common wording, while a failure in
        // startSections keeps its own message.
        error = "the file is damaged (" + problem + ")";
        return false;
    }
    return true;
}

}   // namespace

void captureCylinderRun(const CylinderSimulation& run, CylinderCheckpoint& c)
{
    c.t = run.t;
    c.dt = run.dt;
    c.endTime = run.endTime;
    c.step = run.step;
    c.randomState = run.random.state;
    c.checkpointEvery = run.checkpointEvery;
    const CylinderClock& clock = run.clock;
    // The order here is the order of the numbers in the file. The clock's mark is not a duration
    // and is left out.
    const int64_t phases[cylinderPhaseCount] = {clock.brownian, clock.contactForces, clock.motion,
                                                clock.division, clock.timeStep,      clock.profile};
    for (int k = 0; k < cylinderPhaseCount; k++)
        c.phaseTimes[k] = phases[k];
    capturePopulation(run.list, run.boxes, c);
    c.profile = run.profile;
    c.heights = run.heights;
    c.record = run.runRecord;
    c.parameters = run.parameters;
}

std::string encodeCheckpoint(const CylinderCheckpoint& c)
{
    CheckpointWriter p;
    p.f32(c.t);
    p.f32(c.dt);
    p.f32(c.endTime);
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
    // A copy, because profileArrays needs a profile it may modify and c is const.
    HeightProfile profile = c.profile;
    p.u32((uint32_t)profile.height.size());
    for (int k = 0; k < 4; k++)
        for (float v : *profileArrays(profile, k))
            p.f32(v);
    p.endSection("profile");
    p.string(c.heights);
    p.endSection("files");
    p.string(c.record);
    p.endSection("record");
    putParametersSection(p.sections, c.parameters, scenarioName);
    return encodeCheckpointFile(scenarioName, p.sections);
}

bool decodeCheckpoint(const std::string& bytes, CylinderCheckpoint& c, std::string& error)
{
    CheckpointContents contents;
    // The contents are decoded only if the container was read, so error keeps the message of the
    // first step that failed.
    return decodeCheckpointFile(bytes, contents, error) && decodeContents(contents, c, error);
}

bool readCheckpointFile(const std::string& path, CylinderCheckpoint& c, std::string& error)
{
    CheckpointContents contents;
    return readCheckpointContents(path, contents, error) && decodeContents(contents, c, error);
}

bool simulationFitsCheckpoint(const CylinderSimulation& run, const CylinderCheckpoint& c, std::string& error)
{
    // Both are copies, so evening out the end times changes neither the run nor the checkpoint; it
    // lets a run be continued to a different end time.
    CylinderParameters mine = run.parameters, theirs = c.parameters;
    mine.endTime = theirs.endTime;
    std::string key = firstDifferingParameter(listParameters(mine), listParameters(theirs));
    if (!key.empty()) {
        error = "its parameter '" + key + "' differs from the run's";
        return false;
    }
    return populationFitsGrid(c, *run.boxes, error);
}
