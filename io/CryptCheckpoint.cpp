/*
 * Turns the live state of a crypt run into one checksummed byte string and back again. On the way
 * out, captureCryptRun copies the run into a plain CryptCheckpoint, encodeCheckpoint flattens it,
 * and replaceFile stores it. On the way in, readCheckpointFile bounds what it reads,
 * decodeCheckpoint checks header and checksum, and decodePayload and checkRestoredValues test the
 * contents before restoreCryptRun and restoreResultFiles apply them. No field carries a tag, so
 * the put calls and the get calls must keep exactly the same order and widths.
 */
#include "io/CryptCheckpoint.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "model/RandomEngine.h"
#include "io/BoundedRead.h"
#include "io/Crc32.h"
#include "io/ParameterFile.h"
#include "io/ResultFile.h"
#include "scenarios/ParameterLists.h"
#include "scenarios/crypt/CryptSimulation.h"

// Every field of a cell is in the format; a new one must be added there
// (and the version raised) before this compiles again.
static_assert(sizeof(Agent) == 56, "Agent changed: extend the checkpoint's cell record");

namespace {

// Eight characters with no terminating zero, so its uses pass sizeof magic as the length.
constexpr char magic[8] = {'T', 'I', 'S', 'S', 'U', 'E', 'C', 'P'};
// 8 bytes of magic, 4 of version, 8 of payload size and 4 of checksum, as encodeCheckpoint
// prepends them.
constexpr size_t headerSize = 24;
// Comes to 49 bytes: radius, type, three vectors, pressure and contacts. The index is not stored,
// because a cell's place in the section is its slot. It must equal what the cell loop in
// encodeCheckpoint writes, as getCount relies on it.
constexpr size_t cellRecordSize = 4 + 1 + 12 + 12 + 12 + 4 + 4;

// ------------------------------------------------------------ writing

void putU8(std::string& out, uint8_t v) { out += (char)v; }
void putU32(std::string& out, uint32_t v)
{
    // Shifting out the lowest byte first gives the same file on a machine of either byte order:
    // 0x01020304 becomes 04 03 02 01.
    for (int k = 0; k < 4; k++)
        out += (char)((v >> (8 * k)) & 0xFF);
}
void putU64(std::string& out, uint64_t v)
{
    for (int k = 0; k < 8; k++)
        out += (char)((v >> (8 * k)) & 0xFF);
}
// The cast keeps the two's-complement bits, so -1 is stored as FF FF FF FF and getI32 casts it
// back.
void putI32(std::string& out, int32_t v) { putU32(out, (uint32_t)v); }
void putI64(std::string& out, int64_t v) { putU64(out, (uint64_t)v); }
void putF32(std::string& out, float v)
{
    // Copies the bit pattern, so the value comes back exactly, without the rounding a decimal text
    // could bring; 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(out, bits);
}
void putString(std::string& out, const std::string& s)
{
    // The length in front lets the text hold any byte, zeros and line ends included; an empty
    // string is just four zero bytes.
    putU32(out, (uint32_t)s.size());
    out += s;
}

// ------------------------------------------------------------ reading

// A cursor over the payload; any read past its end marks it failed and
// returns zeros, so a decoder checks once per section.
struct Reader {
    // Held by reference, so the string must outlive the reader.
    const std::string& data;
    // Counts from the start of data, not of the payload: decodeCheckpoint starts one reader behind
    // the magic and another behind the whole header.
    size_t at;
    bool failed = false;

    // Cannot wrap below zero as long as `at` moves only after take has agreed to the same number
    // of bytes.
    size_t left() const { return data.size() - at; }
    // Only asks whether n bytes are there; the caller moves `at` itself. Once failed is set it
    // stays set, so later reads give zeros too, even if they would fit.
    bool take(size_t n)
    {
        // Compares n with what is left rather than at + n with the size, as that sum could
        // overflow for a huge n.
        if (failed || n > left()) {
            failed = true;
            return false;
        }
        return true;
    }
};

// Reads n bytes, at most 8, with the lowest first. A read that does not fit leaves the cursor
// where it was and returns 0.
uint64_t getBytes(Reader& in, int n)
{
    if (!in.take((size_t)n))
        return 0;
    uint64_t v = 0;
    // Without the cast to unsigned char, a byte from 0x80 up could be sign-extended where char is
    // signed and set all the higher bits of v.
    for (int k = 0; k < n; k++)
        v |= (uint64_t)(unsigned char)in.data[in.at + k] << (8 * k);
    in.at += (size_t)n;
    return v;
}
uint8_t getU8(Reader& in) { return (uint8_t)getBytes(in, 1); }
int8_t getI8(Reader& in) { return (int8_t)getU8(in); }
uint32_t getU32(Reader& in) { return (uint32_t)getBytes(in, 4); }
int32_t getI32(Reader& in) { return (int32_t)getU32(in); }
int64_t getI64(Reader& in) { return (int64_t)getBytes(in, 8); }
float getF32(Reader& in)
{
    uint32_t bits = getU32(in);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
// Returns whether the byte was 0 or 1, not the flag itself. A read past the end yields 0, which
// counts as valid here, so callers must look at in.failed as well.
bool getBool(Reader& in, bool& value)
{
    uint8_t b = getU8(in);
    value = b == 1;
    return b <= 1;
}
std::string getString(Reader& in)
{
    uint32_t n = getU32(in);
    // The length is tested before the substring is made, so a damaged length allocates nothing and
    // gives an empty string with the reader marked failed.
    if (!in.take(n))
        return std::string();
    std::string s = in.data.substr(in.at, n);
    in.at += n;
    return s;
}

// A count of items of at least `itemSize` bytes each, checked against what
// is left, so a damaged count cannot ask for more memory than the file has.
bool getCount(Reader& in, size_t itemSize, uint32_t& count)
{
    count = getU32(in);
    // The product is taken in 64 bits, since a 32-bit count times an item size could wrap and
    // pass. With 200 bytes left, 5 cells of 49 bytes need 245 and are refused.
    if (in.failed || (uint64_t)count * itemSize > in.left()) {
        in.failed = true;
        return false;
    }
    return true;
}

// ------------------------------------------------------------ sections

const char* const resultFileNames[] = {"profiles.dat",    "snapshot_t0.dat", "snapshot_t1.dat", "snapshot_t2.dat",
                                       "snapshot_t3.dat", "cells.dat",       "profiles_avg.dat"};

// Compares the first ten characters, so it matches the four snapshot_t names of the list above and
// not the profiles or the cells. A shorter name simply compares unequal.
bool isSnapshotName(const std::string& name) { return name.compare(0, 10, "snapshot_t") == 0; }

constexpr const char* parametersHeading = "The parameters of the crypt run this checkpoint continues.";
constexpr const char* parametersName = "its parameters";

// The values the signal and mechanics sections hold, from `from` into `to`.
void copySavedModelValues(const CryptParameters& from, CryptParameters& to)
{
    // Has to name the same fields as the signal and mechanics sections of encodeCheckpoint.
    // decodePayload lays them over the set read from the text; a field left out here would escape
    // that comparison.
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

// The most slots the cell list may grow by at a time.
constexpr int32_t largestListIncrement = 1 << 16;

// Writes no length: the reader works it out from the row count, so each vector must have the size
// that count implies.
void putIntArray(std::string& out, const std::vector<int>& values)
{
    for (int v : values)
        putI32(out, v);
}
void putFloatArray(std::string& out, const std::vector<float>& values)
{
    for (float v : values)
        putF32(out, v);
}
void getIntArray(Reader& in, std::vector<int>& values, size_t n)
{
    // Sized and zeroed first, so after a read past the end the vector still has n entries and the
    // rest of them are 0.
    values.assign(n, 0);
    for (size_t k = 0; k < n && !in.failed; k++)
        values[k] = getI32(in);
}
void getFloatArray(Reader& in, std::vector<float>& values, size_t n)
{
    values.assign(n, 0.0f);
    for (size_t k = 0; k < n && !in.failed; k++)
        values[k] = getF32(in);
}

// Field order is shared with getRecord; a change to one needs the same change in the other.
void putRecord(std::string& out, const RunRecord& r)
{
    putU32(out, (uint32_t)r.arguments.size());
    for (const std::string& a : r.arguments)
        putString(out, a);
    putI64(out, r.seed);
    putI32(out, r.replicates);
    for (float v : r.thresholds)
        putF32(out, v);
    putF32(out, r.endTime);
    putU8(out, r.compare ? 1 : 0);
    putF32(out, r.checkpointEvery);
    putString(out, r.replayFile);
    putI32(out, r.replayChanges);
    putU32(out, (uint32_t)r.resumes.size());
    for (const ResumePoint& p : r.resumes) {
        putI64(out, p.step);
        putF32(out, p.time);
    }
}

bool getRecord(Reader& in, RunRecord& r)
{
    uint32_t n;
    // Four bytes is the least an argument can take, namely the length of an empty string.
    if (!getCount(in, 4, n))
        return false;
    r.arguments.clear();
    for (uint32_t k = 0; k < n && !in.failed; k++)
        r.arguments.push_back(getString(in));
    r.seed = getI64(in);
    r.replicates = getI32(in);
    for (float& v : r.thresholds)
        v = getF32(in);
    r.endTime = getF32(in);
    // Kept until the end instead of returning at once, so the flag's validity and a read past the
    // end are judged together.
    bool compareValid = getBool(in, r.compare);
    r.checkpointEvery = getF32(in);
    r.replayFile = getString(in);
    r.replayChanges = getI32(in);
    // A resume takes 12 bytes: an 8-byte step and a 4-byte time.
    if (!getCount(in, 12, n))
        return false;
    r.resumes.assign(n, ResumePoint());
    for (ResumePoint& p : r.resumes) {
        p.step = getI64(in);
        p.time = getF32(in);
    }
    return !in.failed && compareValid;
}

}   // namespace

bool isCheckpointDue(float everyHours, float t0, float tn, float endTime)
{
    // Written as negated comparisons so that a NaN also gives false. A step that reaches endTime
    // is never due, as no run is left to continue after it.
    if (!(everyHours > 0) || !(tn < endTime))
        return false;
    // Counts whole intervals before and after the step. With an interval of 0.5, a step from 0.9
    // to 1.1 goes from 1 to 2 and is due, and so is one ending on 1.0; the next, from 1.0 to 1.2,
    // stays at 2 and is not. A step across several multiples still gives one checkpoint.
    return std::floor((double)t0 / everyHours) != std::floor((double)tn / everyHours);
}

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
    // restoreCryptRun takes these apart by position, 0 to 4, so the order here must match it as
    // well as the file format.
    const int64_t phases[5] = {clock.removalAndBrownian, clock.contactForces, clock.motion, clock.division,
                               clock.timeStep};
    std::memcpy(c.phaseTimes, phases, sizeof phases);
    for (int k = 0; k < knockoutSwitchCount; k++)
        c.knockouts[k] = run.knockouts[k];
    c.parameters = run.parameters;
    c.profiles = run.profiles;
    c.dimensions = list->dimensions;
    c.increment = list->increment;
    c.cells.clear();
    c.cells.reserve((size_t)list->count);
    // Copies the cells themselves, in slot order, so that position k in the vector stands for slot
    // k when the file is read.
    for (int k = 0; k < list->count; k++)
        c.cells.push_back(*list->agents[k]);
    c.gridX = boxes->X;
    c.gridY = boxes->Y;
    c.gridZ = boxes->Z;
    c.boxLength = boxes->boxLength;
    c.boxes.clear();
    // Walks the flat indices upwards and skips empty boxes, which gives the strictly ascending,
    // non-empty list decodePayload insists on.
    for (size_t b = 0; b < boxes->boxCount(); b++) {
        if (boxes->counts[b] == 0)
            continue;
        CheckpointBox box;
        box.box = (uint32_t)b;
        // A pointer means nothing to another process, so each entry is stored as the cell's slot.
        // This needs every cell's index to be its place in the list. The order inside the box is
        // kept.
        for (int s = 0; s < boxes->counts[b]; s++)
            box.cellSlots.push_back((uint32_t)boxes->elements[b][s]->index);
        c.boxes.push_back(std::move(box));
    }
    c.record = checkpointing.record;
    c.replay = checkpointing.replay;
    c.files.clear();
    for (const char* name : resultFileNames) {
        // The comparison mode reads the snapshots; they are not the run's.
        if (!run.writeSnapshots && isSnapshotName(name))
            continue;
        SavedResultFile file;
        file.name = name;
        bool exists;
        if (!readResultFile(resultPath(run.folder, name), file.content, exists, error))
            return false;
        // A result file not yet written is left out rather than saved as empty, so a restore does
        // not create it.
        if (exists)
            c.files.push_back(std::move(file));
    }
    return true;
}

// Builds the payload section by section in the order decodePayload reads it, then puts the header
// in front.
std::string encodeCheckpoint(const CryptCheckpoint& c)
{
    std::string p;
    // loop
    putF32(p, c.t);
    putF32(p, c.dt);
    putF32(p, c.endTime);
    putI64(p, c.step);
    putU8(p, c.writeSnapshots ? 1 : 0);
    putU32(p, c.randomState);
    putF32(p, c.checkpointEvery);
    for (int64_t v : c.phaseTimes)
        putI64(p, v);
    // signals
    const CryptParameters& model = c.parameters;
    for (int8_t v : c.knockouts)
        putU8(p, (uint8_t)v);
    // Six floats in the order of the pointer list in decodePayload; swapping two here would load
    // them into each other's fields without any read failing.
    for (float v : {model.TDwnt, model.TPwnt, model.TPnotch, model.wntmax, model.wntmin, model.pressureThreshold})
        putF32(p, v);
    // mechanics
    putU32(p, cellTypeCount);
    for (float v : model.diffusion)
        putF32(p, v);
    for (float v : model.cycleTime)
        putF32(p, v);
    for (const auto& row : model.adhesion)
        for (float v : row)
            putF32(p, v);
    // profiles
    putU32(p, (uint32_t)c.profiles.rows);
    // All six arrays share the one row count just written: the totals have one entry per row, the
    // others one per row and cell type.
    putIntArray(p, c.profiles.dayCounts);
    putIntArray(p, c.profiles.dayTotals);
    putIntArray(p, c.profiles.averagedCounts);
    putIntArray(p, c.profiles.averagedTotals);
    putFloatArray(p, c.profiles.referenceMean);
    putFloatArray(p, c.profiles.referenceDeviation);
    // cells
    putI32(p, c.dimensions);
    putI32(p, c.increment);
    putU32(p, (uint32_t)c.cells.size());
    for (const Agent& a : c.cells) {
        putF32(p, a.radius);
        putU8(p, (uint8_t)a.type);
        // Position, velocity and acceleration in this order, 36 bytes for the three; the cell's
        // index is left out because its place gives it.
        for (const float* v : {a.position, a.velocity, a.acceleration})
            for (int k = 0; k < 3; k++)
                putF32(p, v[k]);
        putF32(p, a.pressure);
        putI32(p, a.contacts);
    }
    // grid
    putI32(p, c.gridX);
    putI32(p, c.gridY);
    putI32(p, c.gridZ);
    putF32(p, c.boxLength);
    putU32(p, (uint32_t)c.boxes.size());
    for (const CheckpointBox& box : c.boxes) {
        putU32(p, box.box);
        putU32(p, (uint32_t)box.cellSlots.size());
        // The slots keep the box's own order, which restoreCryptRun repeats when it files the
        // cells again.
        for (uint32_t s : box.cellSlots)
            putU32(p, s);
    }
    putRecord(p, c.record);
    // replay
    putU32(p, (uint32_t)c.replay.size());
    for (const KnockoutChange& change : c.replay) {
        putI64(p, change.step);
        putF32(p, change.time);
        putU8(p, (uint8_t)change.knockout);
        putU8(p, (uint8_t)change.value);
    }
    // files
    putU32(p, (uint32_t)c.files.size());
    for (const SavedResultFile& file : c.files) {
        putString(p, file.name);
        putString(p, file.content);
    }
    // parameters
    CryptParameters listed = c.parameters;
    // Lists a copy, because the checkpoint is const while decodePayload shows such a list being
    // written through. The signal and mechanics values now stand in the payload twice, and the
    // text must give back exactly the same floats or the reader refuses the file.
    putString(p, formatParameterFile(listParameters(listed), parametersHeading));

    // The header comes last because its size and checksum need the finished payload. The checksum
    // covers the payload only.
    std::string out(magic, sizeof magic);
    putU32(out, checkpointVersion);
    putU64(out, p.size());
    putU32(out, crc32(p.data(), p.size()));
    return out + p;
}

// The numbers of a decoded checkpoint against what a run can make: a
// crafted file could otherwise stop the resumed run's clock, run it for
// ever, erase its cells or ask for memory no machine has.
static bool checkRestoredValues(const CryptCheckpoint& c, std::string& problem)
{
    // Sets the message and always returns false, so a failed test can report and leave in one
    // return statement.
    auto bad = [&](const std::string& field, double value) {
        char text[48];
        std::snprintf(text, sizeof text, "%g", value);
        problem = "its " + field + " is " + text + ", which no run makes";
        return false;
    };
    auto finite = [](float v) { return std::isfinite(v); };
    std::string key, why;
    // Goes first because later tests use the parameters' end time, longest step and box length as
    // bounds, which mean nothing until they have been checked themselves.
    if (!checkParameters(c.parameters, key, why)) {
        problem = "its parameter '" + key + "': " + why;
        return false;
    }
    // The separate test for finite values is needed because every comparison with a NaN is false,
    // so a range test alone would let it through.
    if (!finite(c.t) || c.t < 0)
        return bad("time", c.t);
    if (!finite(c.endTime) || c.endTime < c.t || c.endTime > c.parameters.endTime)
        return bad("end time", c.endTime);
    // A step's length is at most the longest step (and a rounding more).
    if (!finite(c.dt) || !(c.dt > 0) || c.dt > 2 * c.parameters.longestStep)
        return bad("time step", c.dt);
    // Zero means no checkpoints, and anything else must reach the shortest interval. Infinity
    // would pass that comparison, hence the finite test.
    if (!(c.checkpointEvery == 0 || (c.checkpointEvery >= shortestCheckpointInterval && finite(c.checkpointEvery))))
        return bad("checkpoint interval", c.checkpointEvery);
    for (int64_t v : c.phaseTimes)
        if (v < 0)
            return bad("processor time", (double)v);
    for (int8_t v : c.knockouts)
        if (v < knockedOut || v > forcedOn)
            return bad("knock-out switch", v);
    if (c.increment < 1 || c.increment > largestListIncrement)
        return bad("list increment", c.increment);
    // The crypt is a tissue in three dimensions; another count would run
    // other mechanics from the same cells.
    if (c.dimensions != 3)
        return bad("dimension count", c.dimensions);
    // Positions are not repeated here: decodePayload has already matched each one to the box that
    // files it. Type and index were settled there too.
    for (const Agent& a : c.cells) {
        const std::string cell = "cell " + std::to_string(a.index) + "'s ";
        if (!finite(a.radius) || !(a.radius > 0) || a.radius > c.parameters.boxLength)
            return bad(cell + "radius", a.radius);
        // The message shows the component at fault: the acceleration if the velocity is finite,
        // otherwise the velocity.
        for (int j = 0; j < 3; j++)
            if (!finite(a.velocity[j]) || !finite(a.acceleration[j]))
                return bad(cell + "motion", finite(a.velocity[j]) ? a.acceleration[j] : a.velocity[j]);
        if (!finite(a.pressure))
            return bad(cell + "pressure", a.pressure);
        if (a.contacts < 0)
            return bad(cell + "contact count", a.contacts);
    }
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
    if (r.seed < defaultSeed || r.seed >= (int64_t)randomModulus)
        return bad("recorded seed", (double)r.seed);
    if (r.replicates < 0 || r.replicates > largestReplicateCount)
        return bad("recorded replicate count", r.replicates);
    // A NaN in either field passes these comparisons and is caught by the loop over the recorded
    // settings below. The interval is the value reported only when it is negative and the end time
    // is above 0.
    if (r.endTime <= 0 || r.endTime > c.parameters.endTime || r.checkpointEvery < 0)
        return bad("recorded setting", r.endTime <= 0 || r.checkpointEvery >= 0 ? r.endTime : r.checkpointEvery);
    // A resume lies in this run's past: a checkpoint at step 500 may record one at step 500 but
    // not at 501.
    for (const ResumePoint& point : r.resumes)
        if (point.step > c.step || point.time > c.t)
            return bad("recorded resume", point.step > c.step ? (double)point.step : point.time);
    for (float v : {r.thresholds[0], r.thresholds[1], r.thresholds[2], r.endTime, r.checkpointEvery})
        if (!finite(v))
            return bad("recorded setting", v);
    for (const ResumePoint& point : r.resumes)
        if (point.step < 0 || !finite(point.time))
            return bad("recorded resume", point.step < 0 ? (double)point.step : point.time);
    // Unlike resumes, these may lie beyond the checkpoint's step, since a resumed run still has
    // the later ones to replay.
    for (const KnockoutChange& change : c.replay)
        if (change.step < 0 || !finite(change.time))
            return bad("replayed change", change.step < 0 ? (double)change.step : change.time);
    return true;
}

// The payload's sections after a valid header of `version`; false with
// `problem` at the first thing that does not hold.
static bool decodePayload(Reader& in, uint32_t version, CryptCheckpoint& c, std::string& problem)
{
    CryptParameters& model = c.parameters;
    // Starts from the defaults, so that a version 1 file, which lacks most parameters, gets
    // defaults for them and not what the caller's object held before.
    model = CryptParameters();
    c.t = getF32(in);
    c.dt = getF32(in);
    c.endTime = getF32(in);
    c.step = getI64(in);
    bool flagValid = getBool(in, c.writeSnapshots);
    c.randomState = getU32(in);
    c.checkpointEvery = getF32(in);
    for (int64_t& v : c.phaseTimes)
        v = getI64(in);
    // The generator's state must lie from 1 to randomModulus - 1. The test for a failed read comes
    // along because the zeros of such a read can look like valid values.
    if (in.failed || !flagValid || c.step < 0 || c.randomState == 0 || c.randomState >= randomModulus) {
        problem = "its loop state is out of range";
        return false;
    }
    for (int8_t& v : c.knockouts)
        v = getI8(in);
    for (float* v :
         {&model.TDwnt, &model.TPwnt, &model.TPnotch, &model.wntmax, &model.wntmin, &model.pressureThreshold})
        *v = getF32(in);
    // The arrays read next have their sizes fixed at compile time, so a file with another number
    // of types would shift everything after it.
    if (getU32(in) != (uint32_t)cellTypeCount || in.failed) {
        problem = "it is not made for " + std::to_string(cellTypeCount) + " cell types";
        return false;
    }
    for (float& v : model.diffusion)
        v = getF32(in);
    for (float& v : model.cycleTime)
        v = getF32(in);
    for (auto& row : model.adhesion)
        for (float& v : row)
            v = getF32(in);

    uint32_t rows;
    // One row takes 136 bytes with 8 cell types: four tables of 8 four-byte entries make 128, and
    // the two totals add 8.
    if (!getCount(in, 4 * (4 * cellTypeCount) + 2 * 4, rows)) {
        problem = "its profile size is out of range";
        return false;
    }
    clearProfiles(c.profiles, (int)rows);
    size_t entries = (size_t)rows * cellTypeCount;
    getIntArray(in, c.profiles.dayCounts, entries);
    getIntArray(in, c.profiles.dayTotals, rows);
    getIntArray(in, c.profiles.averagedCounts, entries);
    getIntArray(in, c.profiles.averagedTotals, rows);
    getFloatArray(in, c.profiles.referenceMean, entries);
    getFloatArray(in, c.profiles.referenceDeviation, entries);

    c.dimensions = getI32(in);
    c.increment = getI32(in);
    uint32_t cellCount;
    // Refuses a dimension count outside 1 to 3 as malformed; checkRestoredValues later narrows it
    // to exactly 3.
    if (!getCount(in, cellRecordSize, cellCount) || c.increment < 1 || c.dimensions < 1 || c.dimensions > 3) {
        problem = "its cell list is out of range";
        return false;
    }
    c.cells.assign(cellCount, Agent());
    // Needs no test for a failed read inside the loop, because getCount has shown that all records
    // of 49 bytes are there.
    for (uint32_t k = 0; k < cellCount; k++) {
        Agent& a = c.cells[k];
        // The slot is the place in the file, which is what the grid entries below refer to.
        a.index = (int)k;
        a.radius = getF32(in);
        a.type = getI8(in);
        for (float* v : {a.position, a.velocity, a.acceleration})
            for (int j = 0; j < 3; j++)
                v[j] = getF32(in);
        a.pressure = getF32(in);
        a.contacts = getI32(in);
        if (a.type < 0 || a.type >= cellTypeCount) {
            problem = "cell " + std::to_string(k) + " has the unknown type " + std::to_string(a.type);
            return false;
        }
    }

    c.gridX = getI32(in);
    c.gridY = getI32(in);
    c.gridZ = getI32(in);
    c.boxLength = getF32(in);
    uint32_t boxCount;
    // The box product is taken in double, as 100000 boxes along each axis would overflow an int.
    // The negated test of the edge also refuses a NaN, and the profiles must have one row per box
    // along Y.
    if (in.failed || c.gridX < 1 || c.gridY < 1 || c.gridZ < 1 || (double)c.gridX * c.gridY * c.gridZ > largestGrid ||
        !(c.boxLength > 0) || !std::isfinite(c.boxLength) || (int)rows != c.gridY || !getCount(in, 8, boxCount)) {
        problem = "its grid is out of range";
        return false;
    }
    // Every cell is filed exactly once, in the box its centre lies in.
    const Boxes<Agent*> probe(1, 1, 1, c.boxLength);
    // The probe above has a single box and serves only to turn a position into box coordinates,
    // without allocating the whole grid. This product has already been held within largestGrid.
    const uint64_t gridBoxes = (uint64_t)c.gridX * c.gridY * c.gridZ;
    // One flag per cell catches a slot named twice, within one box or across two.
    std::vector<bool> filed(cellCount, false);
    uint32_t filedCount = 0;
    c.boxes.assign(boxCount, CheckpointBox());
    for (uint32_t k = 0; k < boxCount; k++) {
        CheckpointBox& box = c.boxes[k];
        box.box = getU32(in);
        uint32_t n;
        // Indices must rise strictly, so 3, 7, 7 is refused as well as 7, 3. An empty box is
        // refused because the writer leaves such boxes out.
        if (!getCount(in, 4, n) || box.box >= gridBoxes || n == 0 || (k > 0 && box.box <= c.boxes[k - 1].box)) {
            problem = "its grid entries are out of order or range";
            return false;
        }
        box.cellSlots.resize(n);
        for (uint32_t& slot : box.cellSlots) {
            slot = getU32(in);
            // Must come before the slot is used to index filed and the cells; the order of the two
            // conditions matters for the same reason.
            if (slot >= cellCount || filed[slot]) {
                problem = "its grid files a cell twice or one that does not exist";
                return false;
            }
            const float* p = c.cells[slot].position;
            int xi = probe.coordinate(p[0]), yi = probe.coordinate(p[1]), zi = probe.coordinate(p[2]);
            bool inside = xi >= 0 && xi < c.gridX && yi >= 0 && yi < c.gridY && zi >= 0 && zi < c.gridZ;
            // Flat index as (x * Y + y) * Z + z: with Y = 10 and Z = 4, box 2, 3, 1 is (20 + 3) *
            // 4 + 1 = 93. Testing `inside` first keeps a negative coordinate from wrapping in the
            // unsigned sum.
            if (!inside || ((uint64_t)xi * c.gridY + yi) * c.gridZ + zi != box.box) {
                problem = "cell " + std::to_string(slot) + " is filed in a box it does not lie in";
                return false;
            }
            filed[slot] = true;
            filedCount++;
        }
    }
    // No slot was counted twice, so equal counts mean that every cell is filed.
    if (filedCount != cellCount) {
        problem = "some cells are not in the grid";
        return false;
    }

    if (!getRecord(in, c.record)) {
        problem = "its run record is out of range";
        return false;
    }
    uint32_t changes;
    // A change takes 14 bytes: step 8, time 4, switch 1 and value 1.
    if (!getCount(in, 14, changes)) {
        problem = "its knock-out changes are out of range";
        return false;
    }
    c.replay.assign(changes, KnockoutChange());
    for (KnockoutChange& change : c.replay) {
        change.step = getI64(in);
        change.time = getF32(in);
        change.knockout = getU8(in);
        change.value = getI8(in);
        // The switch number must be below knockoutSwitchCount, and -1, 0 and 1 are the values
        // accepted.
        if (in.failed || change.knockout >= knockoutSwitchCount || change.value < -1 || change.value > 1) {
            problem = "its knock-out changes are out of range";
            return false;
        }
    }
    uint32_t files;
    // Two empty strings take 8 bytes, the least a saved file can need.
    if (!getCount(in, 8, files)) {
        problem = "its saved files are out of range";
        return false;
    }
    c.files.assign(files, SavedResultFile());
    for (SavedResultFile& file : c.files) {
        file.name = getString(in);
        file.content = getString(in);
        bool known = false;
        // restoreResultFiles turns these names into paths, so only the fixed result names are let
        // through; any other could write elsewhere than intended.
        for (const char* name : resultFileNames)
            known = known || file.name == name;
        if (in.failed || !known) {
            problem = "it saves a file that is not a result file";
            return false;
        }
    }
    if (version >= 2) {
        // The whole set, which must agree with the sections above.
        std::string text = getString(in), error;
        // Filled through `list`, whose entries refer to it, so it must stay alive while the list
        // is used.
        CryptParameters fromText;
        ParameterList list = listParameters(fromText);
        if (in.failed || !readParameterText(text, parametersName, list, error)) {
            problem = in.failed ? "it ends inside a section" : error;
            return false;
        }
        // Takes the text's values and overlays those of the binary sections, so the two sets can
        // differ only in fields stored twice. If the text gives wntmax as 2 and the signal section
        // as 3, that parameter is the one reported.
        CryptParameters merged = fromText;
        copySavedModelValues(model, merged);
        std::string differing = firstDifferingParameter(listParameters(merged), list);
        if (!differing.empty()) {
            problem = "its parameter '" + differing + "' differs from its signal and mechanics sections";
            return false;
        }
        // Only now does the text's set replace the partly filled model, bringing in the parameters
        // that have no binary section.
        model = fromText;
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
    // Leftover bytes mean the sections were not laid out as read here, even though the checksum
    // matched.
    if (in.left() != 0) {
        problem = "bytes follow its last section";
        return false;
    }
    return checkRestoredValues(c, problem);
}

bool decodeCheckpoint(const std::string& bytes, CryptCheckpoint& checkpoint, std::string& error)
{
    // The magic is tested before the length, so a short foreign file is called not a checkpoint,
    // while one that begins correctly but stops within the header is called truncated.
    if (bytes.size() < sizeof magic || bytes.compare(0, sizeof magic, magic, sizeof magic) != 0) {
        error = "not a checkpoint file";
        return false;
    }
    if (bytes.size() < headerSize) {
        error = "the file is truncated (" + std::to_string(bytes.size()) + " bytes, shorter than its header)";
        return false;
    }
    Reader header{bytes, sizeof magic};
    uint32_t version = getU32(header);
    uint64_t payloadSize = getBytes(header, 8);
    uint32_t checksum = getU32(header);
    // Settled before the sizes are used, because the payload's layout depends on the version.
    if (version < oldestCheckpointVersion || version > checkpointVersion) {
        error = "the checkpoint has format version " + std::to_string(version) + "; this program reads versions " +
                std::to_string(oldestCheckpointVersion) + " to " + std::to_string(checkpointVersion);
        return false;
    }
    // Cannot wrap, as the bytes were shown above to cover the header.
    uint64_t actual = bytes.size() - headerSize;
    if (actual < payloadSize) {
        error = "the file is truncated (" + std::to_string(bytes.size()) + " of " +
                std::to_string(payloadSize + headerSize) + " bytes)";
        return false;
    }
    if (actual > payloadSize) {
        error = "the file is damaged (" + std::to_string(actual - payloadSize) + " bytes more than its header says)";
        return false;
    }
    // Runs before any decoding, so accidental damage is reported as such and not as some odd value
    // further on.
    if (crc32(bytes.data() + headerSize, payloadSize) != checksum) {
        error = "the file is damaged (its checksum does not match)";
        return false;
    }
    // Reads the payload in place, from byte 24 of the whole string, without copying it.
    Reader in{bytes, headerSize};
    std::string problem;
    if (!decodePayload(in, version, checkpoint, problem)) {
        // A read past the end takes precedence: the zeros it returns often trip some other test
        // first, whose message would mislead.
        error = "the file is damaged (" + (in.failed ? std::string("it ends inside a section") : problem) + ")";
        return false;
    }
    return true;
}

bool writeCryptCheckpoint(const CryptSimulation& run, const CryptCheckpointing& checkpointing, std::string& error)
{
    CryptCheckpoint checkpoint;
    // If a result file cannot be read, && stops before replaceFile, and the previous checkpoint
    // stays in place.
    return captureCryptRun(run, checkpointing, checkpoint, error) &&
           replaceFile(resultPath(run.folder, checkpointFileName), encodeCheckpoint(checkpoint), error);
}

// The header first: the payload it declares is read only when it lies
// within checkpointPayloadLimit (io/BoundedRead.h) and within the file, and
// never more than that, so a wrong file (/dev/zero, say) is refused at once.
bool readCheckpointFile(const std::string& path, CryptCheckpoint& checkpoint, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    std::string bytes(headerSize, '\0');
    // Shrinks to what was really read: a 10-byte file leaves 10 bytes, counts as having no header,
    // and goes to decodeCheckpoint for its message.
    bytes.resize(std::fread(&bytes[0], 1, headerSize, file));
    // Magic, u32 version, u64 payload size: only a header of this version
    // gives a size to go by; any other is decodeCheckpoint's to refuse.
    uint64_t version = 0, payloadSize = 0;
    // Bytes 8 to 11 form the version and 12 to 19 the payload size, lowest first; k = 5, for
    // instance, is byte 13 and goes into the size shifted by 8.
    for (int k = 0; k < 12 && bytes.size() == headerSize; k++)
        (k < 4 ? version : payloadSize) |= (uint64_t)(unsigned char)bytes[8 + k] << (8 * (k < 4 ? k : k - 4));
    bool headed = bytes.size() == headerSize && bytes.compare(0, sizeof magic, magic, sizeof magic) == 0 &&
                  version >= oldestCheckpointVersion && version <= checkpointVersion;
    struct stat status;
    // Only a regular file has a length worth comparing; a pipe or device skips the two size tests.
    // Asking the open handle makes sure the length belongs to the file being read.
    bool sized = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    // Comes before the sums of header and payload size below, which a declared size near the
    // 64-bit limit would wrap.
    if (headed && payloadSize > checkpointPayloadLimit) {
        std::fclose(file);
        error = "the file is damaged (its header gives a payload of " + std::to_string(payloadSize) +
                " bytes, more than the " + describeSize(checkpointPayloadLimit) + " a checkpoint may hold)";
        return false;
    }
    if (headed && sized && (uint64_t)status.st_size < headerSize + payloadSize) {
        std::fclose(file);
        error = "the file is truncated (" + std::to_string(status.st_size) + " of " +
                std::to_string(payloadSize + headerSize) + " bytes)";
        return false;
    }
    if (headed && sized && (uint64_t)status.st_size > headerSize + payloadSize) {
        std::fclose(file);
        error = "the file is damaged (" + std::to_string(status.st_size - headerSize - payloadSize) +
                " bytes more than its header says)";
        return false;
    }
    // The payload and one byte more, which tells a stream longer than its
    // header says; a file that is not a checkpoint gets only its header read.
    uint64_t wanted = headed ? headerSize + payloadSize + 1 : bytes.size();
    // Read in pieces, so memory grows with the bytes that arrive and not with the size the header
    // declares; a stream that ends early costs only what it delivered.
    char buffer[65536];
    size_t got = 0;
    while (bytes.size() < wanted &&
           (got = std::fread(buffer, 1, (size_t)std::min<uint64_t>(sizeof buffer, wanted - bytes.size()), file)) > 0)
        bytes.append(buffer, got);
    bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    int code = errno;
    std::fclose(file);
    if (failed) {
        error = std::strerror(code);
        return false;
    }
    return decodeCheckpoint(bytes, checkpoint, error);
}

bool checkpointFitsGrid(const CryptCheckpoint& c, const Boxes<Agent*>& boxes, std::string& error)
{
    // The edge is compared exactly, since even a slightly different one could put a cell near a
    // border into another box. The profiles need one row per box along Y.
    if (c.gridX == boxes.X && c.gridY == boxes.Y && c.gridZ == boxes.Z && c.boxLength == boxes.boxLength &&
        c.profiles.rows == boxes.Y)
        return true;
    char text[160];
    std::snprintf(text, sizeof text, "it was made on a grid of %i x %i x %i boxes of edge %g, not %i x %i x %i of %g",
                  c.gridX, c.gridY, c.gridZ, (double)c.boxLength, boxes.X, boxes.Y, boxes.Z, (double)boxes.boxLength);
    error = text;
    return false;
}

void restoreCryptRun(const CryptCheckpoint& c, CryptSimulation& run)
{
    AgentList<Agent>* list = run.list;
    Boxes<Agent*>* boxes = run.boxes;
    // Set before the appends, so that the list grows by the saved increment from the start.
    list->dimensions = c.dimensions;
    list->increment = c.increment;
    // Appending in order to an empty list puts each cell into its saved slot, which the lookup by
    // slot below depends on. The copies are made with new and handed to the list.
    for (const Agent& saved : c.cells) {
        Agent* cell = new Agent(saved);
        list->append(cell);
    }
    // Filed box by box in the saved order: a box's entries keep their order.
    for (const CheckpointBox& box : c.boxes)
        for (uint32_t slot : box.cellSlots) {
            // add is given the position and not the saved box index; decodePayload has checked
            // that the two agree.
            Agent* cell = list->agents[slot];
            boxes->add(cell->position[0], cell->position[1], cell->position[2], cell);
        }
    for (int k = 0; k < knockoutSwitchCount; k++)
        run.knockouts.set(k, c.knockouts[k]);
    // Set aside because the assignment of the whole parameter set would overwrite the end time the
    // caller chose, which may differ from the saved one.
    const float endTime = run.parameters.endTime;
    run.parameters = c.parameters;
    run.parameters.endTime = endTime;
    run.profiles = c.profiles;
    run.writeSnapshots = c.writeSnapshots;
    run.t = c.t;
    run.dt = c.dt;
    run.step = (long)c.step;
    // Same order as the phases array in captureCryptRun.
    run.clock.removalAndBrownian = c.phaseTimes[0];
    run.clock.contactForces = c.phaseTimes[1];
    run.clock.motion = c.phaseTimes[2];
    run.clock.division = c.phaseTimes[3];
    run.clock.timeStep = c.phaseTimes[4];
    // Lets the resumed run draw on from where the saved one stopped, instead of repeating the
    // sequence from its seed.
    run.random.state = c.randomState;
}

bool restoreResultFiles(const CryptCheckpoint& checkpoint, const std::string& folder, std::string& error)
{
    // Stops at the first file that cannot be written; those before it have already been replaced.
    // Files in the folder that the checkpoint does not hold are left alone.
    for (const SavedResultFile& file : checkpoint.files)
        if (!replaceFile(resultPath(folder, file.name), file.content, error))
            return false;
    return true;
}
