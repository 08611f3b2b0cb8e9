#pragma once
// What the two 2-D scenario commands (monolayer, cylinder) share: their
// command line, and a run from its folder to its record, headless or in
// the program's view.
#include <algorithm>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "io/ProgramGuard.h"
#include "io/RunFiles.h"
#include "tools/common/CommandLine.h"
#include "tools/common/Interrupt.h"
#include "tools/common/ProgressDisplay.h"
#include "tools/common/RunParameters.h"
#include "tools/common/ScenarioCommand.h"
#include "tools/common/VtkOutput.h"

// The command line: the options every scenario takes, --window where no
// view presents the run, the parameter options, and --hours up to the
// scenario's end or a later end_time that a file or --set gives.
// Reads argv[2..] into `line`, `parameters` and `options`. Returns -1 to go
// on; otherwise the exit status, after --help, --version or --print-params
// (0) or a bad line (2).
template <class Parameters>
int readPlaneCommandLine(int argc, char** argv, const ScenarioProgram& program, const std::string& usage,
                         const char* scenario, CommandLine& line, Parameters& parameters, ScenarioOptions& options)
{
    std::vector<OptionSpec> specs = scenarioOptionSpecs();
    if (!program.present)
        specs.push_back({"window", false});
    else
        specs.push_back({"close-at-end", false});
    int status = readScenarioCommandLine(argc, argv, program, usage.c_str(), specs, line);
    if (status >= 0)
        return status;
    status = readParameterOptions(line, program.name, usage.c_str(), scenario, parameters);
    if (status >= 0)
        return status;
    return readScenarioOptions(line, program, usage.c_str(), parameters.endTime,
                               std::max(parameters.endTime, Parameters().endTime), options);
}

// Whether a simulation writes result lines to standard output (the
// monolayer's hourly states), before which a bar drawn in place is cleared.
template <class Simulation, class = void>
struct WritesStateLines : std::false_type {};
template <class Simulation>
struct WritesStateLines<Simulation, std::void_t<decltype(std::declval<Simulation&>().beforeStateLine)>>
    : std::true_type {};

// What a 2-D scenario's run writes besides its VTK series.
struct PlaneOutputs {
    std::vector<std::string> planned;   // its result files, params.toml among them
    std::vector<std::string> opened;    // opened for appending, never written
    bool vtkSubstrate = false;          // whether a VTK series has a substrate part
    const char* plotKind = "";          // --plot: the chart (tools/plot/PlotLibrary.h)
    std::string plotFile;               //   of this result file
    std::string plotPicture;            //   into this picture
    PlaneView view;                     // what the program's view shows (its frame interval set here)
};

// Runs a `Simulation` of `parameters` (its end set by --hours) to its end
// with `run`: in the run's folder, locked, with run.json, params.toml,
// progress, the VTK series and the chart the options ask for, in the
// program's view when it has one. Returns the exit status.
template <class Simulation, class Parameters>
int runPlaneScenario(int argc, char** argv, const ScenarioProgram& program, const char* scenario,
                     const ScenarioOptions& options, Parameters parameters, const PlaneOutputs& outputs,
                     bool (*run)(Simulation&))
{
    // From here on a stop signal (and, in a window, Esc or Ctrl+Q) ends the
    // run between two steps: nothing of an earlier run is removed while the
    // default action could cut it off.
    const std::atomic<bool>* stop = stopOnInterrupt();
    FolderLock lock;
    if (!enterRunFolder(program, options, lock))
        return 1;

    // Noted before anything is written (the VTK series and the parameters
    // start now).
    RunFiles files;
    files.record = scenarioRunRecord(program.name, scenario, argc, argv, options.hours);
    files.planned = outputs.planned;
    files.opened = outputs.opened;
    if (options.vtk)
        for (const std::string& vtkName : plannedVtkFiles(outputs.vtkSubstrate))
            files.planned.push_back(vtkName);
    if (options.plot)
        files.planned.push_back(outputs.plotPicture);
    noteFilesBefore(files);

    // --hours is part of the set the run records.
    parameters.endTime = (float)options.hours;
    Simulation simulation(parameters);
    simulation.verbose = !options.quiet;
    ProgressDisplay progress = makeProgressDisplay(options.progress, scenario);
    simulation.progress = progressCallback(progress);
    if constexpr (WritesStateLines<Simulation>::value)
        simulation.beforeStateLine = [&progress] { clearProgressLine(progress); };
    VtkSeries vtk;
    if (options.vtk && !startVtkOutput(vtk, simulation.hooks, simulation.list, ViewedModel(),
                                       simulation.parameters.frameInterval, program.name))
        return 1;
    if (!writeRunParametersHere(program.name, listParameters(simulation.parameters), scenario))
        return 1;
    bool completed = false, unrecorded = false;
    addRunRecordHook(simulation.hooks, files, unrecorded, program.name);
    simulation.stopRequest = stop;
    std::exception_ptr failure;
    auto steps = keepingExceptions(
        [&] {
            useWorkerThreads(options);
            completed = run(simulation);
        },
        failure);
    int shown = 0;
    if (program.present) {
        PlaneView view = outputs.view;
        view.frameInterval = simulation.parameters.frameInterval;
        view.closeAtEnd = options.closeAtEnd;
        view.stopRequest = simulation.stopRequest;
        view.requestStop = requestInterrupt;
        shown = program.present(simulation.list, simulation.boxes, simulation.time, view, steps);
    }
    else
        steps();
    rethrowKept(failure);
    finishProgress(progress);
    if (completed && options.plot)
        completed = plotResultFile(program.name, outputs.plotKind, outputs.plotFile, outputs.plotPicture);
    int ended = endRun(program.name, files, completed && !vtk.failed && !unrecorded, simulation.t);
    if (ended == 0 && shown == 0 && options.closeAtEnd)
        reportRunFolder(program.name);
    return ended != 0 ? ended : shown;
}
