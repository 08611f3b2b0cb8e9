/*
 * Runs the crypt simulation as a Python class: builds or resumes a run, switches its knock-outs,
 * writes checkpoints and hands out its profiles. makeCrypt and resumeCrypt check the arguments,
 * fill the simulation and its run record, connect the hooks, and only then set the simulation up
 * and write the first records. After that, control passes through the hooks: each step applies the
 * changes queued from Python and keeps a profile at the day marks. Python and the step share the
 * CryptObject, so changes and checkpoints are made under the list's mutex and the profiles are
 * read through readBetweenSteps. Numpy arrays and data frames are built from the copies such a
 * read returns.
 */
#include "python/CryptObject.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "scenarios/crypt/CryptFiles.h"
#include "io/ResultFile.h"
#include "python/KnockoutNames.h"
#include "python/SummaryMember.h"
#include "scenarios/crypt/CryptStep.h"

namespace {

// rows x 8 fractions as a float64 array (each value the float the files print).
py::array_t<double> profileArray(const std::vector<float>& fractions)
{
    py::ssize_t rows = (py::ssize_t)(fractions.size() / cellTypeCount);
    py::array_t<double> array({rows, (py::ssize_t)cellTypeCount});
    double* out = array.mutable_data();
    for (size_t k = 0; k < fractions.size(); k++)
        out[k] = fractions[k];
    return array;
}

// The blocks of a "profiles.dat" as the day-mark profiles they were made
// from, to the precision the file prints them with (a resumed run's marks
// before its checkpoint).
std::vector<DayMarkProfile> parseProfileBlocks(const std::string& text, int rows)
{
    std::vector<DayMarkProfile> marks;
    std::istringstream in(text);
    bool open = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            open = false;
            continue;
        }
        const char* cursor = line.c_str();
        char* end = nullptr;
        double time = std::strtod(cursor, &end);
        // Each conversion starts where the one before stopped. At the end of a short line nothing
        // more is converted, so the fractions it lacks become 0.
        long row = std::strtol(end, &end, 10);
        if (row < 0 || row >= rows)
            continue;
        if (!open) {
            marks.push_back({(float)time, std::vector<float>((size_t)rows * cellTypeCount, 0.0f)});
            open = true;
        }
        for (int type = 0; type < cellTypeCount; type++)
            marks.back().fractions[(size_t)row * cellTypeCount + type] = std::strtof(end, &end);
    }
    return marks;
}

// Called from setKnockout, so a run whose switches are never set from Python opens no log here.
// The changes from before a resumed checkpoint are written first, which keeps the log in step
// order. logOpened is set last, after every write has succeeded.
void openKnockoutLogOnce(CryptObject& o)
{
    if (o.logOpened)
        return;
    CLocaleScope locale;
    std::string path = resultPath(o.folder.path, knockoutLogFileName), error;
    std::lock_guard hold(o.queue.lock);
    // The step writes to o.log; after the run's end the queue writes to its own.
    KnockoutLogFile& log = o.queue.ended ? o.queue.log : o.log;
    if (!openKnockoutLog(log, path, error))
        throw OutputError(error);
    for (const KnockoutChange& change : o.earlierChanges)
        if (!writeKnockoutChange(log, change, error))
            throw OutputError(error);
    o.logOpened = true;
}

// Sets switch `knockout` to `value` from the next step on, by the presses
// of its key that bring it there from what the keys have set so far.
void setKnockout(CryptObject& o, int knockout, int8_t value)
{
    // The GIL is released before the mutex is waited for, so other Python threads can run while a
    // step finishes. The closed check follows the lock, so its answer still holds when the presses
    // are queued.
    py::gil_scoped_release released;
    std::lock_guard hold(o.simulation->list->mutex);
    checkOpen(o);
    openKnockoutLogOnce(o);
    std::string error;
    for (int8_t now = pendingKnockoutValues(o.queue)[knockout]; now != value; now = nextKnockoutValue(now))
        if (!queueKnockoutPress(o.queue, knockout, error))
            throw OutputError(error);
}

// Gives the pending values, not those the simulation is using, so a switch reads back as it was
// just set even if no step has applied the change yet.
std::array<int8_t, knockoutSwitchCount> readKnockouts(CryptObject& o)
{
    return readBetweenSteps(o, [&o](CryptSimulation&) { return pendingKnockoutValues(o.queue); });
}

// The step's hooks: the changes to replay and those queued from Python at
// its start, its day-mark profile at its end.
void connectHooks(CryptObject& o)
{
    CryptSimulation& crypt = *o.simulation;
    o.queue.switches = &crypt.knockouts;
    crypt.hooks.beforeStep = [&o](long step, float t) {
        // Replayed changes go first, so a change queued from Python for the same step acts on the
        // switches as the replay left them.
        replayKnockouts(o.replay, step, t, o.simulation->knockouts);
        for (const KnockoutChange& change : applyQueuedKnockouts(o.queue, step, t)) {
            std::string error;
            // The log is open only once a switch has been set from Python. A failed write is
            // reported on standard error and the step goes on, as the hook has no caller to give
            // the error to.
            if (o.log.open && !writeKnockoutChange(o.log, change, error))
                std::fprintf(stderr, "%s\n", error.c_str());
        }
    };
    crypt.hooks.afterStep = [&o](long, float tn) {
        CryptSimulation& c = *o.simulation;
        if (isDayMark(c.parameters, tn, c.dt))
            o.dayMarks.push_back({std::floor(tn), listProfileFractions(c.profiles.dayCounts, c.profiles.dayTotals)});
    };
}

// The files the run writes into its folder, as tissue-run crypt plans
// them, and the knock-out log of its switches.
static std::vector<std::string> plannedCryptFiles(const CryptObject& o)
{
    const CryptSimulation& crypt = *o.simulation;
    std::vector<std::string> names = planCryptFiles(crypt.parameters, crypt.endTime, crypt.writeSnapshots,
                                                    crypt.checkpointing.everyHours, false, false);
    names.push_back(knockoutLogFileName);
    return names;
}

// The parameters, seed, threads and checkpoint interval are checked before the folder is opened,
// so a wrong value among them raises without touching it. The two record writes at the end are
// reached only when the set-up has succeeded.
std::unique_ptr<CryptObject> makeCrypt(const ParametersArgument& params, const OptionalWhole& seed,
                                       const OptionalWhole& threads, const OptionalPath& folder, bool compare,
                                       const OptionalHours& checkpointEvery, bool verbose)
{
    CLocaleScope locale;
    CryptParameters model = readParameterArgument<CryptParameters>(params);
    // None and 1 start the generator alike, but the record keeps defaultSeed for None, so the two
    // can still be told apart there. The `seed` property turns that mark back into 1.
    long seedValue = seed.is_none() ? 1 : seedArgument(seed);
    auto o = std::make_unique<CryptObject>();
    o->control.threads = threadsArgument(threads);
    // None becomes 0 hours. A given interval may be as long as the default end time, whatever end
    // time this run's own parameters have.
    float every = checkpointEvery.is_none()
                      ? 0.0f
                      : (float)hoursArgument(checkpointEvery, "checkpoint_every", shortestCheckpointInterval,
                                            CryptParameters().endTime);
    openFolderArgument(o->folder, folder);
    o->simulation = std::make_unique<CryptSimulation>(model);
    CryptSimulation& crypt = *o->simulation;
    // The comparison mode reads its reference snapshots from the run's own folder, where snapshots
    // written by this run could replace them.
    crypt.writeSnapshots = !compare;
    crypt.verbose = verbose;
    crypt.seed = (uint32_t)seedValue;
    crypt.folder = o->folder.path;
    crypt.checkpointing.everyHours = every;
    RunRecord& record = crypt.checkpointing.record;
    record.seed = seed.is_none() ? defaultSeed : seedValue;
    record.thresholds[0] = model.TPwnt;
    record.thresholds[1] = model.TPnotch;
    record.thresholds[2] = model.TDwnt;
    record.endTime = model.endTime;
    record.compare = compare;
    record.checkpointEvery = every;
    connectHooks(*o);
    std::string error;
    if (compare) {
        // A reference that cannot be read is bad input; set-up reads it again.
        CryptProfiles reference;
        // A scratch profile with as many rows as the grid has along y. It is dropped after this
        // test, which makes an unreadable reference an InputError rather than the OutputError that
        // a failed set-up raises.
        clearProfiles(reference, crypt.boxes->Y);
        if (!loadReferenceProfile(reference, crypt.folder, error))
            throw InputError(error);
    }
    noteRunFiles(*o, cryptRunRecord(record), plannedCryptFiles(*o));
    {
        // Set-up runs without the GIL. If it fails, leaving the block takes the GIL back before
        // the exception reaches Python.
        py::gil_scoped_release released;
        if (!setUpSimulation(crypt, error))
            throw OutputError(error);
    }
    writeParameterRecord(*o);
    beginRunRecord(*o);
    return o;
}

// The model, thresholds, seed and checkpoint interval come from the checkpoint; the caller can
// change the folder, the threads, the end time and the verbosity. The saved day marks are read
// back last, so the afterStep hook appends later marks behind them in time order.
std::unique_ptr<CryptObject> resumeCrypt(const PathArgument& path, const OptionalPath& folder,
                                         const OptionalWhole& threads, const OptionalHours& endTime, bool verbose)
{
    CLocaleScope locale;
    std::string file = pathArgument(path, "path"), error;
    CryptCheckpoint checkpoint;
    if (!readCheckpointFile(file, checkpoint, error))
        throw InputError("cannot resume from '" + file + "': " + error);
    double hours = checkpoint.endTime;
    if (!endTime.is_none()) {
        // The upper limit is the larger of the checkpoint's own end time and the default one, so a
        // run set up to last longer than the default can still be resumed up to its own end.
        double longest = std::max(checkpoint.parameters.endTime, CryptParameters().endTime);
        hours = hoursArgument(endTime, "end_time", 0.001, longest);
        // An end equal to the checkpoint's time is refused as well, since no time would be left to
        // simulate.
        if (!(hours > checkpoint.t))
            throw InputError("end_time must lie after the checkpoint's time, " + std::to_string(checkpoint.t) +
                             " hours");
    }
    auto o = std::make_unique<CryptObject>();
    o->control.threads = threadsArgument(threads);
    std::string requested = folderArgument(folder);
    if (requested.empty()) {
        // As tissue-run --resume: the checkpoint's own folder.
        requested = std::filesystem::path(file).parent_path().string();
        if (requested.empty())
            requested = ".";
    }
    if (!openRunFolder(requested, o->folder, error))
        throw OutputError(error);
    CryptParameters model = checkpoint.parameters;
    model.endTime = (float)hours;
    o->simulation = std::make_unique<CryptSimulation>(model);
    CryptSimulation& crypt = *o->simulation;
    crypt.verbose = verbose;
    // The grid exists only once the simulation has been built from the checkpoint's parameters, so
    // the fit is tested here and not right after reading.
    if (!checkpointFitsGrid(checkpoint, *crypt.boxes, error))
        throw InputError("cannot resume from '" + file + "': " + error);
    crypt.folder = o->folder.path;
    CryptCheckpointing& checkpointing = crypt.checkpointing;
    checkpointing.everyHours = checkpoint.checkpointEvery;
    checkpointing.replay = checkpoint.replay;
    checkpointing.record = checkpoint.record;
    checkpointing.record.endTime = (float)hours;
    ResumePoint point;
    point.step = checkpoint.step;
    point.time = checkpoint.t;
    // Added to the points copied with the record, so a run resumed for the second time lists both
    // places where it was taken up again.
    checkpointing.record.resumes.push_back(point);
    o->replay.changes = checkpoint.replay;
    // The log of the changes made before the checkpoint goes on in the
    // resumed run's log (whatever end the run it was written for had: only
    // the changes before the checkpoint are kept).
    std::vector<KnockoutChange> logged;
    std::string ignored;
    // Read now because openKnockoutLogOnce later opens this same path for writing. With a
    // checkpoint at step 100, a change logged at step 99 is kept and one at step 100 is dropped. A
    // log that cannot be read is no error; the run then starts with no earlier changes.
    if (readKnockoutLog(resultPath(crypt.folder, knockoutLogFileName), std::numeric_limits<float>::max(), logged,
                        ignored))
        for (const KnockoutChange& change : logged)
            if (change.step < checkpoint.step)
                o->earlierChanges.push_back(change);
    connectHooks(*o);
    noteRunFiles(*o, cryptRunRecord(checkpointing.record), plannedCryptFiles(*o));
    // A checkpoint resumed in its own folder is read from there and kept.
    if (isSameFolder(std::filesystem::path(file).parent_path().string().empty()
                         ? "."
                         : std::filesystem::path(file).parent_path().string(),
                     o->folder.path))
        o->files.inputs.push_back(std::filesystem::path(file).filename().string());
    {
        py::gil_scoped_release released;
        if (!resumeSimulation(crypt, checkpoint, error))
            throw OutputError(error);
    }
    for (const SavedResultFile& saved : checkpoint.files)
        if (saved.name == "profiles.dat")
            o->dayMarks = parseProfileBlocks(saved.content, crypt.profiles.rows);
    writeParameterRecord(*o);
    beginRunRecord(*o);
    return o;
}

// The state is captured and the file replaced under one hold of the mutex, so a running simulation
// waits until the checkpoint is written. The path is converted first, as that calls Python and
// needs the GIL.
void writeCheckpoint(CryptObject& o, const PathArgument& path)
{
    std::string file = pathArgument(path, "path"), error;
    py::gil_scoped_release released;
    std::lock_guard hold(o.simulation->list->mutex);
    checkOpen(o);
    CLocaleScope locale;
    CryptSimulation& crypt = *o.simulation;
    CryptCheckpoint checkpoint;
    // The file is replaced only if the capture succeeded; a failed capture leaves an older
    // checkpoint at that path as it was.
    if (!captureCryptRun(crypt, crypt.checkpointing, checkpoint, error) ||
        !replaceFile(file, encodeCheckpoint(checkpoint), error))
        throw OutputError(error);
}

// The array type makes pybind11 convert the input to float64 in contiguous row order, so the
// running index over data() below is valid for slices and transposed arrays too.
double fitProfile(const py::array_t<double, py::array::c_style | py::array::forcecast>& profile,
                  const PathArgument& referenceFolder)
{
    if (profile.ndim() != 2 || profile.shape(1) != cellTypeCount || profile.shape(0) < 1)
        throw InputError(
            "a profile has one row per slab of the crypt axis and 8 columns, the fractions of the "
            "cell types");
    int rows = (int)profile.shape(0);
    std::vector<float> fractions((size_t)rows * cellTypeCount);
    for (size_t k = 0; k < fractions.size(); k++)
        fractions[k] = (float)profile.data()[k];
    std::string folder = pathArgument(referenceFolder, "reference_folder"), error;
    CLocaleScope locale;
    CryptProfiles reference;
    // The reference gets as many rows as the profile that was passed, so that the two can be
    // compared slab by slab.
    clearProfiles(reference, rows);
    if (!loadReferenceProfile(reference, folder, error))
        throw InputError(error);
    return computeFitValue(fractions, reference);
}

// A profile (rows x 8) as a DataFrame: one row per slab, indexed by the
// height of its middle along the crypt axis, a column per cell type.
py::object profileFrame(CryptObject& o, py::array_t<double> profile)
{
    py::list names;
    for (const char* name : cellTypeNames)
        names.append(name);
    // Imported when a frame is asked for, so the module itself loads without the frame helpers.
    return py::module_::import("tissue._frames")
        .attr("profile_frame")(profile, (double)o.simulation->boxes->boxLength, names);
}

py::object profileResult(CryptObject& o, py::array_t<double> profile, bool frame)
{
    // Both branches must have the same type, hence the conversion of the array to a plain object.
    return frame ? profileFrame(o, profile) : py::object(profile);
}

// sim.knockouts: the switches by name, as the keys have set them (changes
// take effect at the start of the next step).
struct KnockoutView {
    CryptObject* crypt;
};

// A switch's value from Python: 'normal', 'on' or 'off'.
int8_t knockoutValueArgument(const py::handle& value)
{
    if (!py::isinstance<py::str>(value))
        throw py::type_error("a knock-out switch is 'normal', 'on' or 'off', not " +
                             py::str(value.get_type().attr("__name__")).cast<std::string>() + " " +
                             py::repr(value).cast<std::string>());
    return knockoutValueByName(value.cast<std::string>());
}

// An unknown name becomes a KeyError, as Python expects of a mapping.
int viewedKnockout(const std::string& name)
{
    try {
        return knockoutByName(name);
    } catch (const InputError& e) {
        throw py::key_error(e.what());
    }
}

}   // namespace

CryptObject::~CryptObject() { closeKnockoutLog(log); }

const char* scenarioName(const CryptObject&) { return "crypt"; }

std::vector<std::string> resultFileNames(const CryptObject& o)
{
    // docs/outputs.md: the day-mark files, and the log of the knock-outs.
    std::vector<std::string> names = {"profiles.dat"};
    const CryptParameters& p = o.simulation->parameters;
    // The last index is included: if snapshotIndex gives 4 for the end time, the names for 0 to 4
    // are listed, five files.
    for (int k = 0; k <= snapshotIndex(p, p.endTime); k++)
        names.push_back(snapshotFileName(k));
    for (const char* name : {"cells.dat", "profiles_avg.dat", knockoutLogFileName})
        names.push_back(name);
    return names;
}

// The level follows the switch the simulation is using, not a pending one, so a WNT change shows
// in the table only once it has been applied. The state columns stay off, which makes a record 40
// + 4 = 44 bytes.
CellTableColumns cellColumns(CryptObject& o)
{
    CellTableColumns columns;
    const CryptParameters& p = o.simulation->parameters;
    columns.wnt = true;
    columns.gradient = {p.wntmin, p.wntmax, o.simulation->knockouts[WNTKnockout]};
    return columns;
}

void finishRun(CryptObject& o)
{
    // From here on a change applies at once, logged as of the step after the
    // last (as the window's keys after the run's end).
    std::string error;
    // A failure is printed rather than raised, so the end of the run still completes.
    if (!endKnockoutQueue(o.queue, o.simulation->step, o.simulation->t, o.log, error))
        std::fprintf(stderr, "%s\n", error.c_str());
}

void defineCrypt(py::module_& m)
{
    using namespace pybind11::literals;
    py::class_<KnockoutView>(m, "CryptKnockouts",
                             "The crypt's knock-out switches by name (ephrinb12, ephb2, ephb3, wnt, notch), each "
                             "'normal', 'on' or 'off'. A change takes effect at the start of the next step and is "
                             "logged to knockouts.log in the run's folder, as the window's keys 1 to 5 are, so "
                             "tissue-run crypt --replay of that log repeats the run.")
        .def("__getitem__",
             [](KnockoutView& v, const std::string& name) {
                 return knockoutValueName(readKnockouts(*v.crypt)[viewedKnockout(name)]);
             })
        .def("__setitem__",
             [](KnockoutView& v, const std::string& name, const py::object& value) {
                 // Both the name and the value are checked before setKnockout runs, so a wrong one
                 // queues nothing and opens no log.
                 int knockout = viewedKnockout(name);
                 setKnockout(*v.crypt, knockout, knockoutValueArgument(value));
             })
        .def("__len__", [](KnockoutView&) { return knockoutSwitchCount; })
        .def("__contains__",
             [](KnockoutView&, const std::string& name) {
                 for (const char* key : knockoutKeys)
                     if (name == key)
                         return true;
                 return false;
             })
        .def("__iter__",
             [](KnockoutView&) {
                 // Iterates over a fresh list of the names, which the iterator keeps alive itself.
                 return py::iter(py::cast(std::vector<std::string>(knockoutKeys, knockoutKeys + knockoutSwitchCount)));
             })
        .def("keys",
             [](KnockoutView&) { return std::vector<std::string>(knockoutKeys, knockoutKeys + knockoutSwitchCount); })
        .def("items",
             [](KnockoutView& v) {
                 // One read serves the whole list, so the pairs belong to the same moment even
                 // while another thread changes switches.
                 auto values = readKnockouts(*v.crypt);
                 std::vector<std::pair<std::string, std::string>> items;
                 for (int k = 0; k < knockoutSwitchCount; k++)
                     items.emplace_back(knockoutKeys[k], knockoutValueName(values[k]));
                 return items;
             })
        .def("__repr__", [](KnockoutView& v) {
            auto values = readKnockouts(*v.crypt);
            std::string text = "{";
            for (int k = 0; k < knockoutSwitchCount; k++)
                text += std::string(k ? ", '" : "'") + knockoutKeys[k] + "': '" + knockoutValueName(values[k]) + "'";
            return text + "}";
        });

    py::class_<CryptObject> crypt(m, "Crypt",
                                  "An intestinal crypt run: a tube of substrate cells seeded with one stem cell, as "
                                  "tissue-run crypt runs it. params: None, a dict of parameters (flat keys such as "
                                  "'cycle_time.stem' or nested dicts) or the path of a parameter file; seed: of the "
                                  "run's generator (0 .. 2147483646; None: the default run's); threads: worker "
                                  "threads (the results do not depend on them); folder: where the result files go "
                                  "(None: a temporary folder removed with the object); compare: the comparison "
                                  "mode, which reads snapshot_t0.dat .. snapshot_t3.dat of the folder as its "
                                  "reference; checkpoint_every: write checkpoint.bin into the folder every this "
                                  "many simulated hours; verbose: the seed cell's position on standard output "
                                  "and the program's set-up line on standard error.");
    crypt.def(py::init(&makeCrypt), "params"_a = py::none(), "seed"_a = py::none(), "threads"_a = py::none(),
              "folder"_a = py::none(), "compare"_a = false, "checkpoint_every"_a = py::none(), py::kw_only(),
              "verbose"_a = false);
    defineScenarioMembers(crypt);
    defineSummaryMember(crypt, "The run's summary numbers, name -> value, as run.json records them at its end: "
                               "'fit', the fit value.");
    crypt
        .def_static("resume", &resumeCrypt, "path"_a, "folder"_a = py::none(), "threads"_a = py::none(),
                    "end_time"_a = py::none(), py::kw_only(), "verbose"_a = false,
                    "Continues the run a checkpoint saved (by checkpoint() or tissue-run --checkpoint-every), in "
                    "`folder` (None: the checkpoint's folder), whose result files are put back as they were "
                    "then; `end_time` moves its end.")
        .def("checkpoint", &writeCheckpoint, "path"_a,
             "Writes the run's state now, between two steps, as a checkpoint file at `path` (what "
             "tissue.Crypt.resume and tissue-run crypt --resume continue). Knock-out changes not yet applied by "
             "a step are not in it.")
        .def_property_readonly(
            "seed",
            [](CryptObject& o) {
                // The record, unlike the generator's own start value, holds defaultSeed when no
                // seed was given; that run started from 1.
                int64_t seed = o.simulation->checkpointing.record.seed;
                return seed == defaultSeed ? 1 : seed;
            },
            "The seed the run's generator started from (also for a resumed run).")
        .def(
            "profile",
            [](CryptObject& o, bool frame) {
                return profileResult(o,
                                     profileArray(readBetweenSteps(o,
                                                                   [](CryptSimulation& c) {
                                                                       // Counting goes into a copy, because the run's own
                                                                       // day counts and averages must not change when
                                                                       // someone looks at the profile between two marks.
                                                                       CryptProfiles now = c.profiles;
                                                                       countDayProfile(c.list, c.parameters, c.t, now);
                                                                       return listProfileFractions(now.dayCounts,
                                                                                                   now.dayTotals);
                                                                   })),
                                     frame);
            },
            py::kw_only(), "as_frame"_a = false,
            "The type profile along the crypt axis now: one row per box along y (rows x 8), the fraction of each "
            "cell type among the cells of that slab, as a day-mark block of profiles.dat gives them (a row "
            "without cells is all 0). With as_frame=True a pandas DataFrame indexed by the height of each slab's "
            "middle (y), a column per cell type (stem, niche_delta, ..., substrate).")
        .def(
            "averaged_profile",
            [](CryptObject& o, bool frame) {
                return profileResult(o,
                                     profileArray(readBetweenSteps(o,
                                                                   [](CryptSimulation& c) {
                                                                       return listProfileFractions(
                                                                           c.profiles.averagedCounts,
                                                                           c.profiles.averagedTotals);
                                                                   })),
                                     frame);
            },
            py::kw_only(), "as_frame"_a = false,
            "The profile averaged over the day marks so far (profiles_avg.dat), rows x 8; the profile the fit "
            "value measures. With as_frame=True a DataFrame as profile() gives.")
        .def_property_readonly(
            "profiles",
            [](CryptObject& o) {
                // The marks are copied out between steps, since a running step may append to the
                // vector and move its storage. The arrays are made from that copy.
                std::vector<DayMarkProfile> marks = readBetweenSteps(o, [&o](CryptSimulation&) { return o.dayMarks; });
                py::dict profiles;
                for (const DayMarkProfile& mark : marks)
                    profiles[py::float_(mark.time)] = profileArray(mark.fractions);
                return profiles;
            },
            "The profiles of the day marks so far, time (hours) -> rows x 8 fractions, the blocks of "
            "profiles.dat.")
        .def(
            "profiles_frame",
            [](CryptObject& o) {
                // Builds one frame per mark, keyed by its time, and leaves joining them under the
                // (time, y) index to day_mark_frame.
                std::vector<DayMarkProfile> marks = readBetweenSteps(o, [&o](CryptSimulation&) { return o.dayMarks; });
                py::dict frames;
                for (const DayMarkProfile& mark : marks)
                    frames[py::float_(mark.time)] = profileFrame(o, profileArray(mark.fractions));
                return py::module_::import("tissue._frames").attr("day_mark_frame")(frames);
            },
            "The profiles of the day marks so far as one pandas DataFrame indexed by (time, y), a column per "
            "cell type.")
        .def_property_readonly(
            "fit",
            [](CryptObject& o) {
                return readBetweenSteps(o, [](CryptSimulation& c) { return computeFitValue(c.profiles); });
            },
            "The fit value the run prints: the distance of the averaged profile from the reference in the "
            "comparison mode, 0 otherwise.")
        .def_property(
            "knockouts", [](CryptObject& o) { return KnockoutView{&o}; },
            [](CryptObject& o, const py::dict& values) {
                // Entries are checked and queued one at a time, so those before a wrong entry stay
                // set when it raises. Switches the dict does not name keep their values.
                for (auto item : values) {
                    if (!py::isinstance<py::str>(item.first))
                        throw py::key_error(py::repr(item.first).cast<std::string>());
                    setKnockout(o, viewedKnockout(item.first.cast<std::string>()), knockoutValueArgument(item.second));
                }
            },
            py::keep_alive<0, 1>(), "The knock-out switches (CryptKnockouts); assign a dict to set several.");

    m.def("fit", &fitProfile, "profile"_a, "reference_folder"_a,
          "The fit value of a profile (rows x 8 fractions, e.g. Crypt.averaged_profile()) against the four "
          "reference snapshots snapshot_t0.dat .. snapshot_t3.dat of `reference_folder`, as the comparison mode "
          "computes it.");
}
