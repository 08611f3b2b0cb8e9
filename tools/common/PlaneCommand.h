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
#include "model/RandomEngine.h"
#include "tools/common/CommandLine.h"
#include "tools/common/Interrupt.h"
#include "tools/common/ProgressDisplay.h"
#include "tools/common/RunParameters.h"
#include "tools/common/ScenarioCommand.h"
#include "tools/common/SlurmEnsemble.h"
#include "tools/common/SlurmJob.h"
#include "tools/common/VtkOutput.h"

// Seeds 1 .. this give distinct streams of the generator (0 is 1's).
constexpr long largestPlaneSeed = (long)randomModulus - 1;

// The usage lines of the options only the 2-D scenarios take.
inline const char* planeOptionsUsage()
{
    return "  --seed N     seed the run's generator with N (0 .. 2147483646; 0 and 1 give the run without it)\n"
           "  --replicates K  (tissue-run) run seeds N .. N+K-1 (N from --seed, default 1) as separate processes\n"
           "               into DIR/replicate-S, then write the mean and standard deviation of their series\n"
           "  --jobs J     at most J replicates at once (default: one per core)\n"
           "  --slurm      (tissue-run) with --replicates: write DIR/tissue-run.sbatch, a Slurm batch script that\n"
           "               runs this same command (less these options) as one task of N cores on one node,\n"
           "               submit it with sbatch and print the job id\n"
           "  --ntasks N   with --slurm: the job's cores (default: J, else one per replicate, at most 64)\n"
           "  --partition P  with --slurm: the partition;  --time T  its time limit (e.g. 2:00:00)\n"
           "  --dry-run    with --slurm: write the script, do not submit it\n";
}

// The options of the 2-D scenario commands.
inline std::vector<OptionSpec> planeOptionSpecs(const ScenarioProgram& program)
{
    std::vector<OptionSpec> specs = scenarioOptionSpecs();
    specs.push_back({"seed", true});
    specs.push_back({"replicates", true});
    specs.push_back({"jobs", true});
    if (!program.present) {
        specs.push_back({"window", false});
        for (const OptionSpec& spec : slurmOptionSpecs())
            specs.push_back(spec);
    } else
        specs.push_back({"close-at-end", false});
    return specs;
}

// The command line: the options every scenario takes, --seed, --window
// where no view presents the run, the parameter options, and --hours up to
// the scenario's end or a later end_time that a file or --set gives.
// Reads argv[2..] into `line`, `parameters` and `options`. Returns -1 to go
// on; otherwise the exit status, after --help, --version or --print-params
// (0) or a bad line (2).
template <class Parameters>
int readPlaneCommandLine(int argc, char** argv, const ScenarioProgram& program, const std::string& usage,
                         const char* scenario, CommandLine& line, Parameters& parameters, ScenarioOptions& options)
{
    int status = readScenarioCommandLine(argc, argv, program, usage.c_str(), planeOptionSpecs(program), line);
    if (status >= 0)
        return status;
    status = readParameterOptions(line, program.name, usage.c_str(), scenario, parameters);
    if (status >= 0)
        return status;
    status = readScenarioOptions(line, program, usage.c_str(), parameters.endTime,
                                 std::max(parameters.endTime, Parameters().endTime), options);
    if (status >= 0)
        return status;
    std::string error;
    if (!integerOption(line, "seed", 0, largestPlaneSeed, options.seed, error))
        return commandLineError(program.name, usage.c_str(), error);
    options.seeded = line.has("seed");
    if (line.has("jobs") && !line.has("replicates"))
        return commandLineError(program.name, usage.c_str(), "option '--jobs' needs '--replicates'");
    if (!checkEnsembleSlurmOptions(line, error))
        return commandLineError(program.name, usage.c_str(), error);
    return -1;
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
    files.record["seed"] = options.seeded ? nlohmann::ordered_json(options.seed) : nlohmann::ordered_json("default");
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
    simulation.seed = (uint32_t)options.seed;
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
    } else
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
