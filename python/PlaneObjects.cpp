/*
 * Builds, resumes and checkpoints runs of the two plane scenarios and registers their Python
 * classes. Templates over the object type W hold the common path; overloads such as scenarioName
 * and showStates, and the PlaneCheckpointOf specialisations, supply what differs. A new and a
 * resumed run follow the same order: open the folder, create the simulation for it, build the run
 * record, set up with the GIL released, and only then write the parameters and begin the record.
 * The record's text is also stored in the simulation, and a resumed run continues from the text
 * its checkpoint holds.
 */
#include "python/PlaneObjects.h"

#include <algorithm>
#include <filesystem>

#include "io/CheckpointFile.h"
#include "io/ResultFile.h"
#include "python/SummaryMember.h"
#include "scenarios/cylinder/CylinderCheckpoint.h"
#include "scenarios/monolayer/MonolayerCheckpoint.h"

namespace {

// Whether the monolayer's hourly state line goes to standard output as well
// as to state.dat (the program prints it; the module only when asked).
void showStates(MonolayerSimulation& monolayer, bool shown) { monolayer.printStates = shown; }
// Does nothing, so that the templates can call showStates for either scenario.
void showStates(CylinderSimulation&, bool) {}

// Ties an object type to its checkpoint struct and capture function. The general template has no
// definition, so using it with a scenario that lacks a specialisation fails to compile.
template <class W>
struct PlaneCheckpointOf;
template <>
struct PlaneCheckpointOf<MonolayerObject> {
    using Type = MonolayerCheckpoint;
    static void capture(const MonolayerSimulation& s, MonolayerCheckpoint& c) { captureMonolayerRun(s, c); }
};
template <>
struct PlaneCheckpointOf<CylinderObject> {
    using Type = CylinderCheckpoint;
    static void capture(const CylinderSimulation& s, CylinderCheckpoint& c) { captureCylinderRun(s, c); }
};

// The files a run writes, with the checkpoint when it saves one.
template <class W>
std::vector<std::string> plannedPlaneFiles(const W& o)
{
    std::vector<std::string> names = resultFileNames(o);
    const auto& s = *o.simulation;
    // An interval that reaches the end time plans no checkpoint file: with an end at 100 hours, 50
    // adds the name and 100 does not.
    if (s.checkpointEvery > 0 && s.checkpointEvery < s.endTime)
        names.push_back(checkpointFileName);
    return names;
}

// The record every checkpoint of the run holds: its run.json's start.
template <class W>
void keepRunRecord(W& o)
{
    // The key is written for a run that saves checkpoints and for a resumed one, where null
    // replaces an interval of zero. This reads resumeFrom and files.record, so it has to come
    // after noteRunFiles has been handed the record and, on a resume, before resumeFrom is
    // cleared.
    auto& s = *o.simulation;
    if (s.checkpointEvery > 0 || s.resumeFrom)
        o.files.record["checkpointEvery"] = s.checkpointEvery > 0
                                                ? nlohmann::ordered_json(shortestDouble(s.checkpointEvery))
                                                : nlohmann::ordered_json();
    s.runRecord = o.files.record.dump();
}

// A new run of scenario W: its parameters, generator, folder and set-up,
// then "params.toml" beside its results, as the program writes it before
// the run.
template <class W, class Parameters>
std::unique_ptr<W> makePlaneRun(const ParametersArgument& params, const OptionalWhole& seed,
                                const OptionalWhole& threads, const OptionalPath& folder,
                                const OptionalHours& checkpointEvery, bool verbose)
{
    CLocaleScope locale;
    Parameters parameters = readParameterArgument<Parameters>(params);
    // None becomes 0, which means no checkpoints. The upper limit passed is the larger of this
    // run's end time and the default one, so shortening a run does not by itself narrow the
    // accepted intervals.
    float every = checkpointEvery.is_none()
                      ? 0.0f
                      : (float)hoursArgument(checkpointEvery, "checkpoint_every", shortestCheckpointInterval,
                                             std::max(parameters.endTime, Parameters().endTime));
    auto o = std::make_unique<W>();
    o->control.threads = threadsArgument(threads);
    // The parameters, interval and thread count are read before this, so a bad one leaves no
    // folder behind. If a later step throws, destroying `o` closes the folder and removes it if it
    // is temporary.
    openFolderArgument(o->folder, folder);
    o->simulation = std::make_unique<typename W::Simulation>(parameters);
    auto& simulation = *o->simulation;
    simulation.folder = o->folder.path;
    simulation.verbose = verbose;
    showStates(simulation, verbose);
    // Without a seed the simulation keeps its built-in one, and the record says "default" instead
    // of a number.
    if (!seed.is_none())
        simulation.seed = (uint32_t)seedArgument(seed);
    simulation.checkpointEvery = every;
    nlohmann::ordered_json record = startRunRecord("", scenarioName(*o), {});
    record["endTime"] = shortestDouble(simulation.endTime);
    record["seed"] = seed.is_none() ? nlohmann::ordered_json("default") : nlohmann::ordered_json(simulation.seed);
    noteRunFiles(*o, record, plannedPlaneFiles(*o));
    keepRunRecord(*o);
    std::string error;
    {
        // Set-up runs without the GIL, so other Python threads can go on meanwhile. OutputError
        // holds no Python object, and unwinding takes the GIL back before pybind11 translates it.
        py::gil_scoped_release released;
        CLocaleScope stepLocale;
        if (!setUpSimulation(simulation, error))
            throw OutputError(error);
    }
    // Reached only when set-up has succeeded, so a failed one writes neither the parameters nor
    // the start of the record.
    writeParameterRecord(*o);
    beginRunRecord(*o);
    return o;
}

// The run a checkpoint of scenario W saved, continued in `folder` (None:
// the checkpoint's folder), its series put back as it was then; `endTime`
// moves its end.
template <class W>
std::unique_ptr<W> resumePlaneRun(const PathArgument& path, const OptionalPath& folder, const OptionalWhole& threads,
                                  const OptionalHours& endTime, bool verbose)
{
    using Checkpoint = typename PlaneCheckpointOf<W>::Type;
    CLocaleScope locale;
    std::string file = pathArgument(path, "path"), error;
    auto checkpoint = std::make_unique<Checkpoint>();
    if (!readCheckpointFile(file, *checkpoint, error))
        throw InputError("cannot resume from '" + file + "': " + error);
    double hours = checkpoint->endTime;
    if (!endTime.is_none()) {
        using Parameters = decltype(checkpoint->parameters);
        // The upper limit is the larger of the saved and the default end time, so a run that was
        // saved with a short end can still be extended as far as the default.
        hours = hoursArgument(endTime, "end_time", 0.001,
                              std::max(checkpoint->parameters.endTime, Parameters().endTime));
        // The new end must be strictly later: for a checkpoint at 40 hours, 40 is refused and 41
        // passes this test. The negated comparison refuses nan as well.
        if (!(hours > checkpoint->t))
            throw InputError("end_time must lie after the checkpoint's time, " + std::to_string(checkpoint->t) +
                             " hours");
    }
    auto o = std::make_unique<W>();
    o->control.threads = threadsArgument(threads);
    // A bare file name such as "checkpoint.bin" has an empty parent path. It must become ".",
    // because openRunFolder takes an empty name as a request for a temporary folder.
    std::string own = std::filesystem::path(file).parent_path().string();
    if (own.empty())
        own = ".";
    std::string requested = folderArgument(folder);
    // As tissue-run --resume: the checkpoint's own folder.
    if (!openRunFolder(requested.empty() ? own : requested, o->folder, error))
        throw OutputError(error);
    // The new end time goes into a copy, so the checkpoint itself still holds the saved parameters
    // when resumeSimulation reads it.
    auto parameters = checkpoint->parameters;
    parameters.endTime = (float)hours;
    o->simulation = std::make_unique<typename W::Simulation>(parameters);
    auto& simulation = *o->simulation;
    simulation.folder = o->folder.path;
    simulation.verbose = verbose;
    showStates(simulation, verbose);
    simulation.checkpointEvery = checkpoint->checkpointEvery;
    // A borrowed pointer: `checkpoint` stays the owner and has to outlive the set-up below.
    simulation.resumeFrom = checkpoint.get();
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(checkpoint->record, nullptr, false);
    record["endTime"] = shortestDouble((float)hours);
    // Appends to the list carried over in the saved record, so a run resumed twice shows both
    // resumes. On a first resume the key is missing, and push_back turns its null into an array.
    record["resumed"].push_back({{"step", checkpoint->step}, {"time", shortestDouble(checkpoint->t)}});
    noteRunFiles(*o, record, plannedPlaneFiles(*o));
    // A checkpoint resumed in its own folder is read from there and kept.
    if (isSameFolder(own, o->folder.path))
        o->files.inputs.push_back(std::filesystem::path(file).filename().string());
    keepRunRecord(*o);
    {
        py::gil_scoped_release released;
        CLocaleScope stepLocale;
        if (!resumeSimulation(simulation, *checkpoint, error))
            throw OutputError(error);
    }
    // The checkpoint is destroyed when this function returns, so the pointer must not stay in the
    // simulation.
    simulation.resumeFrom = nullptr;
    writeParameterRecord(*o);
    beginRunRecord(*o);
    return o;
}

// The run's state now, between two steps, as a checkpoint file at `path`.
template <class W>
void writePlaneCheckpoint(W& o, const PathArgument& path)
{
    // The path is converted first because that needs the GIL.
    std::string file = pathArgument(path, "path"), error;
    // The GIL is released before the mutex is taken; waiting for the mutex with the GIL held could
    // deadlock against a thread that has the mutex and wants the GIL. Destruction runs in reverse,
    // so the mutex is freed before the GIL is taken back.
    py::gil_scoped_release released;
    std::lock_guard hold(o.simulation->list->mutex);
    checkOpen(o);
    CLocaleScope locale;
    typename PlaneCheckpointOf<W>::Type checkpoint;
    PlaneCheckpointOf<W>::capture(*o.simulation, checkpoint);
    if (!replaceFile(file, encodeCheckpoint(checkpoint), error))
        throw OutputError(error);
}

// Checkpoints and resume, as tissue.Crypt has them.
template <class W>
void defineCheckpointMembers(py::class_<W>& c, const char* scenario)
{
    using namespace pybind11::literals;
    // resume is static because it creates the object it returns. The joined text is a temporary,
    // which is enough since pybind11 copies documentation strings.
    c.def_static("resume", &resumePlaneRun<W>, "path"_a, "folder"_a = py::none(), "threads"_a = py::none(),
                 "end_time"_a = py::none(), py::kw_only(), "verbose"_a = false,
                 (std::string("Continues the run a checkpoint saved (by checkpoint() or tissue-run ") + scenario +
                  " --checkpoint-every), in `folder` (None: the checkpoint's folder), whose series is put back as "
                  "it was then; `end_time` moves its end.")
                     .c_str())
        .def("checkpoint", &writePlaneCheckpoint<W>, "path"_a,
             (std::string("Writes the run's state now, between two steps, as a checkpoint file at `path` (what "
                          "resume() and tissue-run ") +
              scenario + " --resume continue).")
                 .c_str());
}

// Appended to each class's own opening sentence, hence the leading space.
const char* const planeDocumentation =
    " params: None, a dict of parameters (flat keys or nested dicts) or the path of a parameter file; seed: of "
    "the run's generator (None: the program's run); threads: worker threads (the results do not depend on "
    "them); folder: where the result files go (None: a temporary folder removed with the object); checkpoint_every: "
    "write checkpoint.bin into the folder every this many simulated hours; verbose: the "
    "program's set-up lines on standard error and, for the monolayer, each hour's state line on standard output.";

}   // namespace

const char* scenarioName(const MonolayerObject&) { return "monolayer"; }
const char* scenarioName(const CylinderObject&) { return "cylinder"; }
std::vector<std::string> resultFileNames(const MonolayerObject&) { return {monolayerStateFileName, "countApt.dat"}; }
std::vector<std::string> resultFileNames(const CylinderObject&) { return {"height.dat"}; }

CellTableColumns cellColumns(MonolayerObject&)
{
    CellTableColumns columns;
    columns.state = true;
    return columns;
}

CellTableColumns cellColumns(CylinderObject&) { return CellTableColumns(); }

void defineMonolayer(py::module_& m)
{
    using namespace pybind11::literals;
    py::class_<MonolayerObject> c(m, "Monolayer",
                                  (std::string("A monolayer run: a flat colony growing from two cells, every cell "
                                               "carrying the 18-species caspase-8 network (the `state` column of "
                                               "cells()), as tissue-run monolayer runs it.") +
                                   planeDocumentation)
                                      .c_str());
    // makePlaneRun serves as the constructor: the unique_ptr it returns becomes the Python
    // object's holder, and an exception from it reaches the caller of Monolayer(...).
    c.def(py::init(&makePlaneRun<MonolayerObject, MonolayerParameters>), "params"_a = py::none(), "seed"_a = py::none(),
          "threads"_a = py::none(), "folder"_a = py::none(), "checkpoint_every"_a = py::none(), py::kw_only(),
          "verbose"_a = false);
    defineScenarioMembers(c);
    defineCheckpointMembers(c, "monolayer");
    defineSummaryMember(c, "The run's summary numbers, name -> value, as run.json records them at its end: "
                           "'cells' (their number) and, per caspase-8 species, 'mean.<species>' (its mean over "
                           "the cells; nan without cells).");
}

void defineCylinder(py::module_& m)
{
    using namespace pybind11::literals;
    py::class_<CylinderObject> c(m, "Cylinder",
                                 (std::string("A cylinder run: cells growing from a floor into channels between "
                                              "walls, the height profile going to height.dat, as tissue-run "
                                              "cylinder runs it.") +
                                  planeDocumentation)
                                     .c_str());
    // Names and defaults match makePlaneRun's parameters by position, so a change to its signature
    // has to be repeated here and in defineMonolayer.
    c.def(py::init(&makePlaneRun<CylinderObject, CylinderParameters>), "params"_a = py::none(), "seed"_a = py::none(),
          "threads"_a = py::none(), "folder"_a = py::none(), "checkpoint_every"_a = py::none(), py::kw_only(),
          "verbose"_a = false);
    defineScenarioMembers(c);
    defineCheckpointMembers(c, "cylinder");
    defineSummaryMember(c, "The run's summary numbers, name -> value, as run.json records them at its end: "
                           "'cells' (the ordinary cells' number) and, per channel between two walls, "
                           "'height.channel<k>' (the largest height of the last block of height.dat over the "
                           "channel's bins; nan before the first block or where it lists none).");
}
