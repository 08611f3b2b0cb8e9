#pragma once
// What the two 2-D scenario commands (monolayer, cylinder) share: their
// command line, and a run from its folder to its record, headless or in
// the program's view.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "io/CheckpointFile.h"
#include "io/ProgramGuard.h"
#include "io/RunFiles.h"
#include "io/RunRecord.h"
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
           "  --checkpoint-every H  write checkpoint.bin into the folder every H simulated hours\n"
           "  --resume FILE  continue the run saved in checkpoint FILE, in its folder unless --out is given\n"
           "               (with --hours H it ends at H; with --checkpoint-every H it saves at another interval;\n"
           "               --params and --set must give the checkpoint's parameters)\n"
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
    specs.push_back({"checkpoint-every", true});
    specs.push_back({"resume", true});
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
    if (!numberOption(line, "checkpoint-every", shortestCheckpointInterval,
                      std::max(parameters.endTime, Parameters().endTime), options.checkpointEvery, error))
        return commandLineError(program.name, usage.c_str(), error);
    if (line.has("resume")) {
        for (const char* alone : {"seed", "replicates"})
            if (line.has(alone))
                return commandLineError(program.name, usage.c_str(),
                                        std::string("option '--") + alone +
                                            "' cannot be combined with '--resume': the checkpoint holds the run's "
                                            "settings");
        std::error_code code;
        options.resume = std::filesystem::absolute(line.value("resume"), code).lexically_normal().string();
        if (!line.has("out")) {
            std::string folder = std::filesystem::path(line.value("resume")).parent_path().string();
            options.out = folder.empty() ? "." : folder;
        }
    }
    if (!checkEnsembleSlurmOptions(line, error))
        return commandLineError(program.name, usage.c_str(), error);
    return -1;
}

// --resume FILE: reads the checkpoint into `checkpoint` and makes
// `parameters` and `options` its run's. Parameters given with --params or
// --set must be the checkpoint's (its end time aside when --hours moves the
// end); --hours must lie after the checkpoint's time. Returns -1 to go on;
// otherwise the exit status after the message: 1 for a file that is no
// checkpoint of this scenario, 2 for parameters that differ or a bad
// --hours. Writes nothing.
template <class Checkpoint, class Parameters>
int preparePlaneResume(const CommandLine& line, const ScenarioProgram& program, const std::string& usage,
                       Parameters& parameters, ScenarioOptions& options, Checkpoint& checkpoint)
{
    const std::string& path = line.value("resume");
    std::string error;
    if (!readCheckpointFile(path, checkpoint, error)) {
        std::fprintf(stderr, "%s: cannot resume from '%s': %s\n", program.name, path.c_str(), error.c_str());
        return 1;
    }
    if (line.has("params") || line.has("set")) {
        Parameters mine = parameters, theirs = checkpoint.parameters;
        if (line.has("hours"))
            mine.endTime = theirs.endTime;
        ParameterList given = listParameters(mine), saved = listParameters(theirs);
        std::string key = firstDifferingParameter(given, saved);
        if (!key.empty()) {
            std::fprintf(
                stderr,
                "%s: cannot resume from '%s' with these parameters: key '%s' is %s in the checkpoint, not %s%s\n",
                program.name, path.c_str(), key.c_str(), formatParameterValue(*findParameter(saved, key)).c_str(),
                formatParameterValue(*findParameter(given, key)).c_str(),
                key == "end_time" ? " (--hours moves the end of a resumed run)" : "");
            return 2;
        }
    }
    parameters = checkpoint.parameters;
    if (!line.has("hours"))
        options.hours = checkpoint.endTime;
    else if (!(options.hours > checkpoint.t))
        return commandLineError(
            program.name, usage.c_str(),
            "option '--hours' must lie after the checkpoint's time, " + std::to_string(checkpoint.t) + " hours");
    if (!line.has("checkpoint-every"))
        options.checkpointEvery = checkpoint.checkpointEvery;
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
template <class Simulation, class Parameters, class Checkpoint>
int runPlaneScenario(int argc, char** argv, const ScenarioProgram& program, const char* scenario,
                     const ScenarioOptions& options, Parameters parameters, const PlaneOutputs& outputs,
                     bool (*run)(Simulation&), const Checkpoint* resumed)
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
    if (resumed) {
        // The record of the run the checkpoint continues, and where it did.
        files.record = nlohmann::ordered_json::parse(resumed->record, nullptr, false);
        files.record["endTime"] = shortestDouble((float)options.hours);
        nlohmann::ordered_json point = {{"step", resumed->step}, {"time", shortestDouble(resumed->t)}};
        files.record["resumed"].push_back(point);
    } else {
        files.record = scenarioRunRecord(program.name, scenario, argc, argv, options.hours);
        files.record["seed"] = options.seeded ? nlohmann::ordered_json(options.seed)
                                              : nlohmann::ordered_json("default");
    }
    if (options.checkpointEvery > 0 || resumed)
        files.record["checkpointEvery"] = options.checkpointEvery > 0
                                              ? nlohmann::ordered_json(shortestDouble((float)options.checkpointEvery))
                                              : nlohmann::ordered_json(nullptr);
    files.planned = outputs.planned;
    if (options.checkpointEvery > 0 && options.checkpointEvery < options.hours)
        files.planned.push_back(checkpointFileName);
    // A checkpoint resumed in its own folder is read from here.
    std::error_code code;
    if (resumed && std::filesystem::equivalent(std::filesystem::path(options.resume).parent_path(), ".", code))
        files.inputs.push_back(std::filesystem::path(options.resume).filename().string());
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
    simulation.checkpointEvery = (float)options.checkpointEvery;
    simulation.runRecord = files.record.dump();
    simulation.resumeFrom = resumed;
    simulation.verbose = !options.quiet;
    ProgressDisplay progress = makeProgressDisplay(options.progress, scenario);
    simulation.progress = progressCallback(progress);
    if constexpr (WritesStateLines<Simulation>::value)
        simulation.beforeStateLine = [&progress] { clearProgressLine(progress); };
    VtkSeries vtk;
    if (options.vtk && !startVtkOutput(vtk, simulation.hooks, simulation.list, ViewedModel(),
                                       simulation.parameters.frameInterval, program.name))
        return 1;
    // A resumed run keeps the frames the run it continues wrote up to its
    // checkpoint (the frame of the checkpoint's step is written before it).
    if (resumed)
        vtk.keepThrough = vtkFrameIndex(resumed->t, simulation.parameters.frameInterval);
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
    if (completed)
        recordSummary(files.record, simulation.summary);
    int ended = endRun(program.name, files, completed && !vtk.failed && !unrecorded, simulation.t);
    if (ended == 0 && shown == 0 && options.closeAtEnd)
        reportRunFolder(program.name);
    return ended != 0 ? ended : shown;
}
