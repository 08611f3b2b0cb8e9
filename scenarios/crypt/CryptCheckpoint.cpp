/*
 * Turns a crypt run into a string of bytes and back. On the way out, captureCryptRun copies the
 * run and its result files into a CryptCheckpoint, and encodeCheckpoint lays that out in sections.
 * On the way in, decodeSections reads the sections in the same order and checkRestoredValues tests
 * the numbers before the checkpoint reaches a caller. restoreCryptRun then copies it into a run
 * without testing it again, and restoreResultFiles puts the files back separately. Inside a
 * section a value is known by its position and width alone, so the encoder and the decoder must
 * change together.
 */
#include "scenarios/crypt/CryptCheckpoint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/RandomEngine.h"
#include "io/ParameterFile.h"
#include "io/ResultFile.h"
#include "scenarios/ParameterLists.h"
#include "scenarios/crypt/CryptSimulation.h"

namespace {

constexpr const char* scenarioName = "crypt";

// Serves both directions: captureCryptRun saves the files named here, and decodeSections refuses a
// checkpoint that holds a file with another name. A new result file has to be added here to
// survive a resume.
const char* const resultFileNames[] = {"profiles.dat",    "snapshot_t0.dat", "snapshot_t1.dat", "snapshot_t2.dat",
                                       "snapshot_t3.dat", "cells.dat",       "profiles_avg.dat"};

// The 10 is the length of "snapshot_t", so snapshot_t0.dat to snapshot_t3.dat match; a shorter
// name compares unequal.
bool isSnapshotName(const std::string& name) { return name.compare(0, 10, "snapshot_t") == 0; }

constexpr const char* parametersHeading = "The parameters of the crypt run this checkpoint continues.";
constexpr const char* parametersName = "its parameters";

// The values the signal and mechanics sections hold, from `from` into `to`.
void copySavedModelValues(const CryptParameters& from, CryptParameters& to)
{
    // These fields are written twice, in the signals or mechanics section and again in the
    // parameter text. decodeSections uses this copy to find out whether the two agree, so a field
    // added to one of those sections belongs here too.
    to.TDwnt = from.TDwnt;
    to.TPwnt = from.TPwnt;
    to.TPnotch = from.TPnotch;
    to.wntmax = from.wntmax;
    to.wntmin = from.wntmin;
    to.pressureThreshold = from.pressureThreshold;
    std::memcpy(to.diffusion, from.diffusion, sizeof to.diffusion);
    std::memcpy(to.cycleTime, from.cycleTime, sizeof to.cycleTime);
    std::memcpy(to.adhesion, from.adhesion, sizeof to.adhesion);
}

// Writes no count. The reader works out the length from the profiles' row count, so a vector of
// another size would shift what follows it in the section.
void putIntArray(CheckpointWriter& out, const std::vector<int>& values)
{
    for (int v : values)
        out.i32(v);
}
void putFloatArray(CheckpointWriter& out, const std::vector<float>& values)
{
    for (float v : values)
        out.f32(v);
}
// Allocates n entries before reading, so the caller must have bounded n first. When the bytes run
// out, the remaining entries stay 0 and in.failed tells the caller.
void getIntArray(CheckpointReader& in, std::vector<int>& values, size_t n)
{
    values.assign(n, 0);
    for (size_t k = 0; k < n && !in.failed; k++)
        values[k] = in.i32();
}
void getFloatArray(CheckpointReader& in, std::vector<float>& values, size_t n)
{
    values.assign(n, 0.0f);
    for (size_t k = 0; k < n && !in.failed; k++)
        values[k] = in.f32();
}

void putRecord(CheckpointWriter& out, const RunRecord& r)
{
    out.u32((uint32_t)r.arguments.size());
    for (const std::string& a : r.arguments)
        out.string(a);
    out.i64(r.seed);
    out.i32(r.replicates);
    for (float v : r.thresholds)
        out.f32(v);
    out.f32(r.endTime);
    out.u8(r.compare ? 1 : 0);
    out.f32(r.checkpointEvery);
    out.string(r.replayFile);
    out.i32(r.replayChanges);
    out.u32((uint32_t)r.resumes.size());
    for (const ResumePoint& p : r.resumes) {
        out.i64(p.step);
        out.f32(p.time);
    }
}

bool getRecord(CheckpointReader& in, RunRecord& r)
{
    uint32_t n;
    // The number given to count is the least size of one entry in bytes. A string takes at least
    // the 4 bytes of its length, so a count that the remaining bytes cannot hold is refused before
    // anything is allocated for it.
    if (!in.count(4, n))
        return false;
    r.arguments.clear();
    for (uint32_t k = 0; k < n && !in.failed; k++)
        r.arguments.push_back(in.string());
    r.seed = in.i64();
    r.replicates = in.i32();
    for (float& v : r.thresholds)
        v = in.f32();
    r.endTime = in.f32();
    // An invalid flag does not stop the reading; it is remembered and makes the result false at
    // the end.
    bool compareValid = in.boolean(r.compare);
    r.checkpointEvery = in.f32();
    r.replayFile = in.string();
    r.replayChanges = in.i32();
    // A resume takes 12 bytes: 8 for the i64 step and 4 for the f32 time.
    if (!in.count(12, n))
        return false;
    r.resumes.assign(n, ResumePoint());
    for (ResumePoint& p : r.resumes) {
        p.step = in.i64();
        p.time = in.f32();
    }
    return !in.failed && compareValid;
}

}   // namespace

bool captureCryptRun(const CryptSimulation& run, const CryptCheckpointing& checkpointing, CryptCheckpoint& c,
                     std::string& error)
{
    const AgentList<Agent>* list = run.list;
    const Boxes<Agent*>* boxes = run.boxes;
    c.t = run.t;
    c.dt = run.dt;
    c.endTime = run.endTime;
    c.step = run.step;
    c.writeSnapshots = run.writeSnapshots;
    c.randomState = run.random.state;
    c.checkpointEvery = checkpointing.everyHours;
    const StepClock& clock = run.clock;
    // restoreCryptRun takes the phases back by index, so this order must match the one there and
    // the one in the file format.
    const int64_t phases[5] = {clock.removalAndBrownian, clock.contactForces, clock.motion, clock.division,
                               clock.timeStep};
    std::memcpy(c.phaseTimes, phases, sizeof phases);
    for (int k = 0; k < knockoutSwitchCount; k++)
        c.knockouts[k] = run.knockouts[k];
    c.parameters = run.parameters;
    c.profiles = run.profiles;
    capturePopulation(list, boxes, c);
    c.record = checkpointing.record;
    c.replay = checkpointing.replay;
    // The caller may pass a checkpoint that was used before; its old files must not be mixed with
    // the ones of this run.
    c.files.clear();
    for (const char* name : resultFileNames) {
        // The comparison mode reads the snapshots; they are not the run's.
        if (!run.writeSnapshots && isSnapshotName(name))
            continue;
        SavedResultFile file;
        file.name = name;
        bool exists;
        // A file that does not exist yet is no error: it is left out of the checkpoint. A file
        // that exists but cannot be read ends the capture.
        if (!readResultFile(resultPath(run.folder, name), file.content, exists, error))
            return false;
        if (exists)
            c.files.push_back(std::move(file));
    }
    return true;
}

std::string encodeCheckpoint(const CryptCheckpoint& c)
{
    CheckpointWriter p;
    p.f32(c.t);
    p.f32(c.dt);
    p.f32(c.endTime);
    p.i64(c.step);
    p.boolean(c.writeSnapshots);
    p.u32(c.randomState);
    p.f32(c.checkpointEvery);
    for (int64_t v : c.phaseTimes)
        p.i64(v);
    p.endSection("loop");
    const CryptParameters& model = c.parameters;
    // The cast keeps the bits, so a switch of -1 is written as 255 and read back as -1 by the
    // decoder's i8.
    for (int8_t v : c.knockouts)
        p.u8((uint8_t)v);
    for (float v : {model.TDwnt, model.TPwnt, model.TPnotch, model.wntmax, model.wntmin, model.pressureThreshold})
        p.f32(v);
    p.endSection("signals");
    // Written ahead of the arrays whose length depends on it, so that a program with another
    // number of cell types refuses the file and does not read the arrays at the wrong length.
    p.u32(cellTypeCount);
    for (float v : model.diffusion)
        p.f32(v);
    for (float v : model.cycleTime)
        p.f32(v);
    for (const auto& row : model.adhesion)
        for (float v : row)
            p.f32(v);
    p.endSection("mechanics");
    p.u32((uint32_t)c.profiles.rows);
    putIntArray(p, c.profiles.dayCounts);
    putIntArray(p, c.profiles.dayTotals);
    putIntArray(p, c.profiles.averagedCounts);
    putIntArray(p, c.profiles.averagedTotals);
    putFloatArray(p, c.profiles.referenceMean);
    putFloatArray(p, c.profiles.referenceDeviation);
    p.endSection("profiles");
    putCells(p, c);
    p.endSection("cells");
    putGrid(p, c);
    p.endSection("grid");
    putRecord(p, c.record);
    p.endSection("record");
    p.u32((uint32_t)c.replay.size());
    for (const KnockoutChange& change : c.replay) {
        p.i64(change.step);
        p.f32(change.time);
        p.u8((uint8_t)change.knockout);
        p.u8((uint8_t)change.value);
    }
    p.endSection("replay");
    p.u32((uint32_t)c.files.size());
    for (const SavedResultFile& file : c.files) {
        p.string(file.name);
        p.string(file.content);
    }
    p.endSection("files");
    // Listed from a copy because c is const, while the list refers to fields that can be written:
    // decodeSections fills its parameters through such a list.
    CryptParameters listed = c.parameters;
    p.string(formatParameterFile(listParameters(listed), parametersHeading));
    p.endSection("parameters");
    return encodeCheckpointFile(scenarioName, p.sections);
}

// The numbers of a decoded checkpoint against what a run can make: a
// crafted file could otherwise stop the resumed run's clock, run it for
// ever, erase its cells or ask for memory no machine has.
static bool checkRestoredValues(const CryptCheckpoint& c, std::string& problem)
{
    auto bad = [&](const std::string& field, double value) { return refuseField(problem, field, value); };
    auto finite = [](float v) { return std::isfinite(v); };
    std::string key, why;
    // Comes first because the tests below use the parameters as limits: their end time, their
    // longest step and their box length.
    if (!checkParameters(c.parameters, key, why)) {
        problem = "its parameter '" + key + "': " + why;
        return false;
    }
    if (!finite(c.t) || c.t < 0)
        return bad("time", c.t);
    // The run may have been told to stop before the parameters' end time, but not after it. With a
    // parameter end time of 300 and a checkpoint at t = 120, a value from 120 to 300 is accepted.
    if (!finite(c.endTime) || c.endTime < c.t || c.endTime > c.parameters.endTime)
        return bad("end time", c.endTime);
    // A step's length is at most the longest step (and a rounding more).
    if (!finite(c.dt) || !(c.dt > 0) || c.dt > 2 * c.parameters.longestStep)
        return bad("time step", c.dt);
    // 0 means no checkpoints, and another value must reach the shortest interval. The condition
    // states what is accepted and negates it, so a NaN, for which both comparisons are false, is
    // refused.
    if (!(c.checkpointEvery == 0 || (c.checkpointEvery >= shortestCheckpointInterval && finite(c.checkpointEvery))))
        return bad("checkpoint interval", c.checkpointEvery);
    for (int64_t v : c.phaseTimes)
        if (v < 0)
            return bad("processor time", (double)v);
    for (int8_t v : c.knockouts)
        if (v < knockedOut || v > forcedOn)
            return bad("knock-out switch", v);
    // The crypt is a tissue in three dimensions.
    if (!checkSavedCells(c, 3, c.parameters.boxLength, problem))
        return false;
    for (const std::vector<int>* counts :
         {&c.profiles.dayCounts, &c.profiles.dayTotals, &c.profiles.averagedCounts, &c.profiles.averagedTotals})
        for (int v : *counts)
            if (v < 0)
                return bad("profile count", v);
    for (const std::vector<float>* values : {&c.profiles.referenceMean, &c.profiles.referenceDeviation})
        for (float v : *values)
            if (!finite(v))
                return bad("reference profile value", v);
    const RunRecord& r = c.record;
    // The recorded seed lies from defaultSeed up to randomModulus - 1.
    if (r.seed < defaultSeed || r.seed >= (int64_t)randomModulus)
        return bad("recorded seed", (double)r.seed);
    if (r.replicates < 0 || r.replicates > largestReplicateCount)
        return bad("recorded replicate count", r.replicates);
    // The message shows the value that broke the rule: with an end time of 300 and an interval of
    // -2 it reports -2. A NaN makes these comparisons false and gets through to the finite test
    // further down.
    if (r.endTime <= 0 || r.endTime > c.parameters.endTime || r.checkpointEvery < 0)
        return bad("recorded setting", r.endTime <= 0 || r.checkpointEvery >= 0 ? r.endTime : r.checkpointEvery);
    // A resume recorded in the run's history cannot lie after the checkpoint itself: with c.step
    // at 400, a resume at step 500 is refused.
    for (const ResumePoint& point : r.resumes)
        if (point.step > c.step || point.time > c.t)
            return bad("recorded resume", point.step > c.step ? (double)point.step : point.time);
    // Catches the NaNs that passed the comparisons above, and infinite thresholds, which have no
    // range test here.
    for (float v : {r.thresholds[0], r.thresholds[1], r.thresholds[2], r.endTime, r.checkpointEvery})
        if (!finite(v))
            return bad("recorded setting", v);
    for (const ResumePoint& point : r.resumes)
        if (point.step < 0 || !finite(point.time))
            return bad("recorded resume", point.step < 0 ? (double)point.step : point.time);
    for (const KnockoutChange& change : c.replay)
        if (change.step < 0 || !finite(change.time))
            return bad("replayed change", change.step < 0 ? (double)change.step : change.time);
    return true;
}

// The crypt's sections, one by one; false with `problem` at the first
// thing that does not hold.
static bool decodeSections(SectionCursor& cursor, CryptCheckpoint& c, std::string& problem)
{
    const uint32_t version = cursor.contents->version;
    CheckpointReader& in = cursor.reader;
    auto open = [&](const char* name) { return openSection(cursor, name, problem); };
    auto close = [&](const char* name) { return closeSection(cursor, name, problem); };
    CryptParameters& model = c.parameters;
    // Starts from the defaults because the signals and mechanics sections hold only part of the
    // parameters. For a version 1 file the rest stay at these defaults, except the grid, which is
    // taken from the grid section.
    model = CryptParameters();
    if (!open("loop"))
        return false;
    c.t = in.f32();
    c.dt = in.f32();
    c.endTime = in.f32();
    c.step = in.i64();
    bool flagValid = in.boolean(c.writeSnapshots);
    c.randomState = in.u32();
    c.checkpointEvery = in.f32();
    for (int64_t& v : c.phaseTimes)
        v = in.i64();
    // One test after the whole group is enough, because a read past the end sets in.failed. The
    // generator state must lie from 1 to randomModulus - 1.
    if (in.failed || !flagValid || c.step < 0 || c.randomState == 0 || c.randomState >= randomModulus) {
        problem = "its loop state is out of range";
        return false;
    }
    if (!close("loop") || !open("signals"))
        return false;
    // Taken as they come; checkRestoredValues tests their range once all sections are read.
    for (int8_t& v : c.knockouts)
        v = in.i8();
    for (float* v :
         {&model.TDwnt, &model.TPwnt, &model.TPnotch, &model.wntmax, &model.wntmin, &model.pressureThreshold})
        *v = in.f32();
    if (!close("signals") || !open("mechanics"))
        return false;
    if (in.u32() != (uint32_t)cellTypeCount || in.failed) {
        problem = "it is not made for " + std::to_string(cellTypeCount) + " cell types";
        return false;
    }
    for (float& v : model.diffusion)
        v = in.f32();
    for (float& v : model.cycleTime)
        v = in.f32();
    for (auto& row : model.adhesion)
        for (float& v : row)
            v = in.f32();
    if (!close("mechanics") || !open("profiles"))
        return false;

    uint32_t rows;
    // One row takes 136 bytes with 8 cell types: four tables of 8 four-byte values (day counts,
    // averaged counts, reference mean and deviation) make 128, and the two totals add 8. Ten rows
    // therefore need 1360 bytes.
    if (!in.count(4 * (4 * cellTypeCount) + 2 * 4, rows)) {
        problem = "its profile size is out of range";
        return false;
    }
    clearProfiles(c.profiles, (int)rows);
    // The cast comes before the multiplication, so the product is formed in size_t and not in 32
    // bits.
    size_t entries = (size_t)rows * cellTypeCount;
    getIntArray(in, c.profiles.dayCounts, entries);
    getIntArray(in, c.profiles.dayTotals, rows);
    getIntArray(in, c.profiles.averagedCounts, entries);
    getIntArray(in, c.profiles.averagedTotals, rows);
    getFloatArray(in, c.profiles.referenceMean, entries);
    getFloatArray(in, c.profiles.referenceDeviation, entries);

    // The chain stops at the first part that fails, which leaves its own reason in `problem`. The
    // order is the order of the file and cannot be changed here alone.
    if (!close("profiles") || !open("cells") || !getCells(in, c, problem) || !close("cells") || !open("grid") ||
        !getGrid(in, c, largestGrid, problem) || !close("grid"))
        return false;
    // The profiles have one row for each grid layer in y. The comparison waits until here because
    // gridY only becomes known with the grid section.
    if ((int)rows != c.gridY) {
        problem = "its grid is out of range";
        return false;
    }
    if (!open("record"))
        return false;
    if (!getRecord(in, c.record)) {
        problem = "its run record is out of range";
        return false;
    }
    if (!close("record") || !open("replay"))
        return false;
    uint32_t changes;
    // A change takes 14 bytes: 8 for the step, 4 for the time and 1 each for the switch and its
    // value.
    if (!in.count(14, changes)) {
        problem = "its knock-out changes are out of range";
        return false;
    }
    c.replay.assign(changes, KnockoutChange());
    for (KnockoutChange& change : c.replay) {
        change.step = in.i64();
        change.time = in.f32();
        change.knockout = in.u8();
        change.value = in.i8();
        // The switch must be an index below knockoutSwitchCount. The step and the time are tested
        // later, in checkRestoredValues.
        if (in.failed || change.knockout >= knockoutSwitchCount || change.value < -1 || change.value > 1) {
            problem = "its knock-out changes are out of range";
            return false;
        }
    }
    if (!close("replay") || !open("files"))
        return false;
    uint32_t files;
    // A saved file takes at least 8 bytes, the lengths of its two strings, even when both are
    // empty.
    if (!in.count(8, files)) {
        problem = "its saved files are out of range";
        return false;
    }
    c.files.assign(files, SavedResultFile());
    for (SavedResultFile& file : c.files) {
        file.name = in.string();
        file.content = in.string();
        bool known = false;
        for (const char* name : resultFileNames)
            known = known || file.name == name;
        // restoreResultFiles joins this name to the folder and writes there, so a name that is not
        // exactly one of resultFileNames is refused.
        if (in.failed || !known) {
            problem = "it saves a file that is not a result file";
            return false;
        }
    }
    if (!close("files"))
        return false;
    if (version >= 2) {
        // The whole set, which must agree with the sections above.
        if (!open("parameters"))
            return false;
        std::string text = in.string(), error;
        CryptParameters fromText;
        // The list refers to the fields of fromText, so reading the text through it fills that
        // struct.
        ParameterList list = listParameters(fromText);
        if (in.failed || !readParameterText(text, parametersName, list, error)) {
            problem = in.failed ? "it ends inside a section" : error;
            return false;
        }
        // Starts as the text's parameters and then takes the values of the signals and mechanics
        // sections. The two structs can therefore differ only in those fields: if the text has 5
        // for TDwnt and the section has 6, merged holds 6 and that parameter is named in the
        // refusal.
        CryptParameters merged = fromText;
        copySavedModelValues(model, merged);
        std::string differing = firstDifferingParameter(listParameters(merged), list);
        if (!differing.empty()) {
            problem = "its parameter '" + differing + "' differs from its signal and mechanics sections";
            return false;
        }
        // The text is the complete set, so it replaces the model made of defaults and section
        // values.
        model = fromText;
        if (!close("parameters"))
            return false;
        // The grid is stored both in its own section and in the parameters, and the two have to
        // agree exactly, the box length included.
        if (model.gridX != c.gridX || model.gridY != c.gridY || model.gridZ != c.gridZ ||
            model.boxLength != c.boxLength) {
            problem = "its grid is not the grid of its parameters";
            return false;
        }
    } else {
        // Version 1 saved the grid but not as a parameter.
        model.gridX = c.gridX;
        model.gridY = c.gridY;
        model.gridZ = c.gridZ;
        model.boxLength = c.boxLength;
    }
    // The values are tested last because the limits come from the model, which is complete only
    // now for both kinds of version.
    return finishSections(cursor, problem) && checkRestoredValues(c, problem);
}

// The file's sections as the crypt's; false with `error`.
static bool decodeContents(const CheckpointContents& contents, CryptCheckpoint& checkpoint, std::string& error)
{
    SectionCursor cursor;
    std::string problem;
    if (!startSections(cursor, contents, scenarioName, error))
        return false;
    if (!decodeSections(cursor, checkpoint, problem)) {
        // Once the bytes have run out, the values read are meaningless and so is a complaint about
        // one of them. The short section is therefore reported in place of `problem`.
        error = "the file is damaged (" + (cursor.reader.failed ? std::string("it ends inside a section") : problem) +
                ")";
        return false;
    }
    return true;
}

bool decodeCheckpoint(const std::string& bytes, CryptCheckpoint& checkpoint, std::string& error)
{
    CheckpointContents contents;
    return decodeCheckpointFile(bytes, contents, error) && decodeContents(contents, checkpoint, error);
}

bool writeCryptCheckpoint(const CryptSimulation& run, const CryptCheckpointing& checkpointing, std::string& error)
{
    CryptCheckpoint checkpoint;
    // The file is replaced only after the capture has succeeded, so when a result file cannot be
    // read the previous checkpoint stays in the folder.
    return captureCryptRun(run, checkpointing, checkpoint, error) &&
           replaceFile(resultPath(run.folder, checkpointFileName), encodeCheckpoint(checkpoint), error);
}

bool readCheckpointFile(const std::string& path, CryptCheckpoint& checkpoint, std::string& error)
{
    CheckpointContents contents;
    // Shares decodeContents with decodeCheckpoint, so bytes from a file and bytes in memory pass
    // the same tests.
    return readCheckpointContents(path, contents, error) && decodeContents(contents, checkpoint, error);
}

// To be asked before restoreCryptRun, which takes the fit for granted and has no way to report an
// error.
bool checkpointFitsGrid(const CryptCheckpoint& c, const Boxes<Agent*>& boxes, std::string& error)
{
    return populationFitsGrid(c, boxes, error);
}

// Leaves the checkpoint's end time, interval, record, replay and files alone; a caller that needs
// them takes them from `c`.
void restoreCryptRun(const CryptCheckpoint& c, CryptSimulation& run)
{
    restorePopulation(c, run.list, run.boxes);
    for (int k = 0; k < knockoutSwitchCount; k++)
        run.knockouts.set(k, c.knockouts[k]);
    // The assignment below replaces the whole struct, so the caller's end time is kept aside and
    // put back after it.
    const float endTime = run.parameters.endTime;
    run.parameters = c.parameters;
    run.parameters.endTime = endTime;
    run.profiles = c.profiles;
    run.writeSnapshots = c.writeSnapshots;
    run.t = c.t;
    run.dt = c.dt;
    run.step = (long)c.step;
    // The indices follow the order of `phases` in captureCryptRun. The times continue from the
    // saved values, so they cover the run from its beginning.
    run.clock.removalAndBrownian = c.phaseTimes[0];
    run.clock.contactForces = c.phaseTimes[1];
    run.clock.motion = c.phaseTimes[2];
    run.clock.division = c.phaseTimes[3];
    run.clock.timeStep = c.phaseTimes[4];
    // The resumed run goes on drawing from the point in the random stream where the capture was
    // made, which it needs to repeat the uninterrupted run.
    run.random.state = c.randomState;
}

bool restoreResultFiles(const CryptCheckpoint& checkpoint, const std::string& folder, std::string& error)
{
    // Stops at the first file that cannot be written; the files before it in the list have been
    // replaced by then. An empty list succeeds without touching the folder.
    for (const SavedResultFile& file : checkpoint.files)
        if (!replaceFile(resultPath(folder, file.name), file.content, error))
            return false;
    return true;
}
