#pragma once
// What the Python objects of the three scenarios share: a simulation on its
// own list and grid, the folder it writes into, how its calls go, and the
// members every scenario has (time, steps, parameters, cells, run, step,
// write_results).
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
#include <vector>

#include <pybind11/pybind11.h>

#include "io/ParameterRecord.h"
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
};

// Reads a simulation's state under the population's lock (between two
// steps), with the GIL released while it waits.
template <class W, class Read>
auto readBetweenSteps(W& w, Read read)
{
    py::gil_scoped_release released;
    std::lock_guard hold(w.simulation->list->mutex);
    return read(*w.simulation);
}

// The path of a folder or file given as str or os.PathLike.
inline std::string pathArgument(const py::object& path) { return py::module_::import("os").attr("fspath")(path).template cast<std::string>(); }

// A folder from Python: None is "" (a temporary one).
inline std::string folderArgument(const py::object& folder) { return folder.is_none() ? "" : pathArgument(folder); }

// The number of worker threads asked for: None is 0 (as the calling thread
// has them), otherwise 1 .. 1024 as --threads takes them.
inline int threadsArgument(const py::object& threads)
{
    if (threads.is_none())
        return 0;
    long n = threads.cast<long>();
    if (n < 1 || n > 1024)
        throw InputError("threads must be a whole number from 1 to 1024, not " + std::to_string(n));
    return (int)n;
}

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

template <class W>
bool isFinished(const W& w)
{
    return w.control.finished || !(w.simulation->t < w.simulation->endTime);
}

template <class W>
void runFor(W& w, const py::object& hours, const py::object& until, const py::object& progress, double every)
{
    if (!hours.is_none() && !until.is_none())
        throw InputError("run() takes hours or until, not both");
    if (!(every > 0) || !std::isfinite(every))
        throw InputError("progress_every must be a positive number of hours, not " + std::to_string(every));
    RunRequest request;
    request.progress = progress;
    request.every = every;
    if (!hours.is_none()) {
        double h = hours.cast<double>();
        if (!(h >= 0) || !std::isfinite(h))
            throw InputError("hours must be a number of hours from 0, not " + py::repr(hours).template cast<std::string>());
        request.hours = h;
    } else if (!until.is_none()) {
        request.until = until.cast<double>();
        if (std::isnan(request.until))
            throw InputError("until must be a time in hours, not nan");
    }
    runSteps(*w.simulation, w.control, request, [&w](auto&) { finishRun(w); });
}

template <class W>
bool stepOnce(W& w)
{
    RunRequest request;
    request.steps = 1;
    runSteps(*w.simulation, w.control, request, [&w](auto&) { finishRun(w); });
    return !isFinished(w);
}

// The files of the run's folder that its program writes, and "params.toml",
// into `folder`.
template <class W>
void writeResults(W& w, const py::object& folder)
{
    std::string to = pathArgument(folder);
    std::vector<std::string> names = resultFileNames(w);
    std::string error;
    py::gil_scoped_release released;
    std::lock_guard hold(w.simulation->list->mutex);
    CLocaleScope locale;
    ParameterList list = listRunParameters(w);
    std::vector<SavedResultFile> made = {
        {runParametersFileName, formatParameterFile(list, parameterFileHeading(scenarioName(w)))}};
    if (!writeResultFolder(w.folder.path, names, made, to, error))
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
            "parameters",
            [](W& w) { return listParameterValues(listRunParameters(w)); },
            "Every parameter of the run, key -> value, as a parameter file names them.")
        .def("step", [](W& w) { return stepOnce(w); },
             "Takes one time step; returns False once the run has reached its end.")
        .def("run", &runFor<W>, "hours"_a = py::none(), "until"_a = py::none(), "progress"_a = py::none(),
             "progress_every"_a = 1.0,
             "Steps for `hours` more simulated hours, or until the time `until` (hours), or to the run's end "
             "without either; it stops at the run's end at the latest. The last step ends at or just past the "
             "time asked for. `progress(time)` is called after every step that passes a multiple of "
             "`progress_every` hours and after the last. Ctrl-C raises KeyboardInterrupt between two steps; the "
             "run can go on from there.")
        .def("cells", [](W& w) { return copyCellTable(*w.simulation->list, cellColumns(w)); },
             "A copy of the cells as a numpy structured array, one record per cell: position, velocity, radius, "
             "type, pressure, contacts and the scenario's own columns.")
        .def("write_results", &writeResults<W>, "folder"_a,
             "Writes the result files of the run so far into `folder` (made if missing), the files tissue-run "
             "writes for the same run, params.toml included (not run.json, which records a program's command line).");
}
