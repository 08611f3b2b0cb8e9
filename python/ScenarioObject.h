#pragma once
// What the Python objects of the three scenarios share: a simulation on its
// own list and grid, the folder it writes into, how its calls go, and the
// members every scenario has (time, steps, parameters, cells, run, step,
// write_results, close and `with`, repr).
//
// A scenario's object type W derives from ScenarioObject<its simulation>
// and gives, as free functions found by overload:
//   const char* scenarioName(const W&)                 "crypt", ...
//   std::vector<std::string> resultFileNames(const W&) the files its runs write
//   CellTableColumns cellColumns(W&)                   the scenario's columns of cells()
//   void finishRun(W&)                                 at the run's end, under the lock
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <pybind11/pybind11.h>

#include "io/ParameterRecord.h"
#include "python/Arguments.h"
#include "io/RunFiles.h"
#include "io/RunRecord.h"
#include "python/CellTable.h"
#include "python/Errors.h"
#include "python/ParameterArguments.h"
#include "python/RunFolder.h"
#include "python/SteppedRun.h"

namespace py = pybind11;

template <class SimulationType>
struct ScenarioObject {
    using Simulation = SimulationType;
    RunFolder folder;
    std::unique_ptr<Simulation> simulation;
    RunControl control;
    RunFiles files;          // in a folder given to the object: its run.json
    bool recorded = false;   // the run's end is in run.json

    ScenarioObject() = default;
    ScenarioObject(const ScenarioObject&) = delete;
    ScenarioObject& operator=(const ScenarioObject&) = delete;
    // A run let go before its end says so in its record.
    ~ScenarioObject()
    {
        std::string ignored;
        if (files.started && !recorded && simulation)
            finishRunFiles(files, control.failed ? "failed" : "interrupted", simulation->t, ignored);
    }
};

// One run per folder, as the programs keep it, in a folder given to the
// object (a temporary one is the run's alone): the files it writes,
// `planned` (params.toml added), are noted before its set-up writes any,
// under the record `record` ("program" the module).
template <class W>
void noteRunFiles(W& w, nlohmann::ordered_json record, std::vector<std::string> planned)
{
    record["program"] = "tissue (Python)";
    w.files.folder = w.folder.path;
    w.files.record = std::move(record);
    w.files.planned = std::move(planned);
    w.files.planned.push_back(runParametersFileName);
    if (!w.folder.temporary)
        noteFilesBefore(w.files);
}

// Once the set-up has succeeded: the files an earlier run in the folder
// listed and this one does not write go, and run.json says "running".
// Throws OutputError.
template <class W>
void beginRunRecord(W& w)
{
    std::string error;
    if (!w.folder.temporary && !startRunFiles(w.files, error))
        throw OutputError(error);
}

// At the run's end, under the population's lock: run.json says "finished",
// with the run's summary numbers (summarizeRun, by the simulation's type).
template <class W>
void recordFinishedRun(W& w)
{
    std::string error;
    recordSummary(w.files.record, summarizeRun(*w.simulation));
    if (!w.files.started || w.recorded)
        return;
    w.recorded = true;
    if (!finishRunFiles(w.files, "finished", w.simulation->t, error))
        throw OutputError(error);
}

// Reads a simulation's state under the population's lock (between two
// steps), with the GIL released while it waits.
template <class W, class Read>
auto readBetweenSteps(W& w, Read read)
{
    py::gil_scoped_release released;
    std::lock_guard hold(w.simulation->list->mutex);
    return read(*w.simulation);
}

// A folder from Python: None is "" (a temporary one).
inline std::string folderArgument(const py::object& folder)
{
    return folder.is_none() ? "" : pathArgument(folder, "folder");
}

// The number of worker threads asked for: None is 0 (as the calling thread
// has them), otherwise 1 .. 1024 as --threads takes them.
inline int threadsArgument(const py::object& threads)
{
    return threads.is_none() ? 0 : (int)wholeArgument(threads, "threads", 1, 1024);
}

// The seed of a run's generator, as tissue-run --seed takes it.
constexpr long largestSeed = 2147483646;
inline long seedArgument(const py::object& seed) { return (long)wholeArgument(seed, "seed", 0, largestSeed); }

// The folder made and locked for a new run; throws OutputError.
inline void openFolderArgument(RunFolder& folder, const py::object& requested)
{
    std::string error;
    if (!openRunFolder(folderArgument(requested), folder, error))
        throw OutputError(error);
}

// The scenario's parameters, as every parameter file names them.
template <class W>
ParameterList listRunParameters(W& w)
{
    return listParameters(w.simulation->parameters);
}

// "params.toml" of the run's parameters into the run's folder.
template <class W>
void writeParameterRecord(W& w)
{
    std::string error;
    CLocaleScope locale;
    if (!writeRunParameters(listRunParameters(w), scenarioName(w), w.folder.path, error))
        throw OutputError(error);
}

// Refuses what would write into the run's folder or change the run once
// close() was called (under the population's lock or the driving one).
template <class W>
void checkOpen(const W& w)
{
    if (w.control.closed)
        throw RunFailure("the simulation is closed: it writes and takes steps no more");
}

// Ends the run's use of its folder: its lock released, a temporary folder
// removed. What the run holds in memory can still be read.
template <class W>
void closeRun(W& w)
{
    if (w.control.driver.load() == std::this_thread::get_id())
        throw RunFailure(
            "close() cannot be called while the same simulation is running (from its progress "
            "callback)");
    py::gil_scoped_release released;
    std::lock_guard drive(w.control.driving);
    std::lock_guard hold(w.simulation->list->mutex);
    w.control.closed = true;
    closeRunFolder(w.folder);
}

// <tissue.Crypt t=216.0/300 h, 7812 cells, folder='out'>
template <class W>
std::string describe(W& w, const py::handle& self)
{
    auto [t, count, closed] = readBetweenSteps(
        w, [&w](auto& s) { return std::make_tuple((double)s.t, s.list->count, w.control.closed); });
    py::object time = py::module_::import("builtins").attr("round")(t, 3);
    py::str text = py::str("<tissue.{} t={!r}/{:g} h, {} cells, {}>")
                       .format(self.get_type().attr("__name__"), time, (double)w.simulation->endTime, count,
                               closed ? py::str("closed") : py::str("folder={!r}").format(w.folder.path));
    return text.cast<std::string>();
}

// A read-only view of a dict.
inline py::object readOnly(const py::dict& values)
{
    return py::module_::import("types").attr("MappingProxyType")(values);
}

// `table` as a pandas DataFrame (tissue/_frames.py) when asked.
inline py::object asFrame(py::object table, bool frame, const char* maker)
{
    return frame ? py::module_::import("tissue._frames").attr(maker)(table) : table;
}

template <class W>
bool isFinished(const W& w)
{
    return w.control.finished || !(w.simulation->t < w.simulation->endTime);
}

template <class W>
void runFor(W& w, const OptionalHours& hours, const OptionalHours& until, const OptionalProgress& progress,
            const Hours& progressEvery)
{
    if (!hours.is_none() && !until.is_none())
        throw InputError("run() takes hours or until, not both");
    callableArgument(progress, "progress");
    double every = numberArgument(progressEvery, "progress_every");
    if (!(every > 0) || !std::isfinite(every))
        throw InputError("progress_every must be a positive number of hours, not " + std::to_string(every));
    RunRequest request;
    request.progress = progress;
    request.every = every;
    if (!hours.is_none()) {
        double h = numberArgument(hours, "hours");
        if (!(h >= 0) || !std::isfinite(h))
            throw InputError("hours must be a number of hours from 0, not " +
                             py::repr(hours).template cast<std::string>());
        request.hours = h;
    } else if (!until.is_none()) {
        request.until = numberArgument(until, "until");
        if (std::isnan(request.until))
            throw InputError("until must be a time in hours, not nan");
    }
    runSteps(*w.simulation, w.control, request, [&w](auto&) {
        finishRun(w);
        recordFinishedRun(w);
    });
}

template <class W>
bool stepOnce(W& w)
{
    RunRequest request;
    request.steps = 1;
    runSteps(*w.simulation, w.control, request, [&w](auto&) {
        finishRun(w);
        recordFinishedRun(w);
    });
    return !isFinished(w);
}

// The files of the run's folder that its program writes, and "params.toml",
// into `folder`, with a run.json of its own there (the run "finished", or
// "interrupted" at the time it has reached).
template <class W>
void writeResults(W& w, const PathArgument& folder)
{
    std::string to = pathArgument(folder, "folder");
    std::vector<std::string> names = resultFileNames(w);
    std::string error;
    py::gil_scoped_release released;
    std::lock_guard hold(w.simulation->list->mutex);
    checkOpen(w);
    CLocaleScope locale;
    ParameterList list = listRunParameters(w);
    std::vector<SavedResultFile> made = {
        {runParametersFileName, formatParameterFile(list, parameterFileHeading(scenarioName(w)))}};
    if (!writeResultFolder(w.folder.path, names, made, to, error, &w.files.record,
                           isFinished(w) ? "finished" : "interrupted", w.simulation->t))
        throw OutputError(error);
}

// The members every scenario's class has.
template <class W, class... Options>
void defineScenarioMembers(py::class_<W, Options...>& c)
{
    using namespace pybind11::literals;
    c.def_property_readonly(
         "time", [](W& w) { return readBetweenSteps(w, [](auto& s) { return (double)s.t; }); },
         "The simulated time, in hours.")
        .def_property_readonly(
            "step_count", [](W& w) { return readBetweenSteps(w, [](auto& s) { return (long)s.step; }); },
            "The number of steps taken.")
        .def_property_readonly(
            "cell_count", [](W& w) { return readBetweenSteps(w, [](auto& s) { return s.list->count; }); },
            "The number of cells, substrate cells included.")
        .def_property_readonly(
            "end_time", [](W& w) { return (double)w.simulation->endTime; }, "The time the run ends at, in hours.")
        .def_property_readonly(
            "finished", [](W& w) { return readBetweenSteps(w, [&w](auto&) { return isFinished(w); }); },
            "Whether the run has reached its end.")
        .def_property_readonly(
            "folder", [](W& w) { return w.folder.path; },
            "The folder the run writes its result files into (a temporary one, removed with the simulation, "
            "unless one was given).")
        .def_property_readonly(
            "parameters", [](W& w) { return readOnly(listParameterValues(listRunParameters(w))); },
            "Every parameter of the run, key -> value, as a parameter file names them (a read-only mapping; "
            "the keys of docs/parameters.md).")
        .def(
            "step", [](W& w) { return stepOnce(w); },
            "Takes one time step; returns False once the run has reached its end.")
        .def("run", &runFor<W>, "hours"_a = py::none(), "until"_a = py::none(), "progress"_a = py::none(),
             "progress_every"_a = 1.0,
             "Steps for `hours` more simulated hours, or until the time `until` (hours), or to the run's end "
             "without either; it stops at the run's end at the latest. The last step ends at or just past the "
             "time asked for. `progress(time)` is called after every step that passes a multiple of "
             "`progress_every` hours and after the last. Ctrl-C raises KeyboardInterrupt between two steps; the "
             "run can go on from there.")
        .def(
            "cells",
            [](W& w, bool frame) {
                return asFrame(copyCellTable(*w.simulation->list, cellColumns(w)), frame, "cell_frame");
            },
            py::kw_only(), "as_frame"_a = false,
            "A copy of the cells as a numpy structured array, one record per cell: position, velocity, radius, "
            "type, pressure, contacts and the scenario's own columns; with as_frame=True a pandas DataFrame, "
            "one row per cell (x, y, z, vx, vy, vz, radius, type, pressure, contacts, and wnt or state_0 .. "
            "state_17).")
        .def("close", &closeRun<W>,
             "Ends the run's use of its folder: the folder's lock is released and a temporary folder removed "
             "(a run going on in another thread is waited for). The object can still be read; further steps, "
             "writes and changes raise RuntimeError. Called at the end of `with`; a second call does nothing.")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](W& w, py::args) { closeRun(w); })
        .def("__repr__", [](py::object self) { return describe(self.cast<W&>(), self); })
        .def(
            "write_results", &writeResults<W>, "folder"_a,
            "Writes the result files of the run so far into `folder` (made if missing), the files tissue-run "
            "writes for the same run, params.toml included, and a run.json of its own (finished, or interrupted at the "
            "time reached).");
}
