// The monolayer command of both programs: the caspase-8 monolayer, headless
// (tissue-run monolayer) or in the 2-D view (tissue-gui monolayer).
#include <cstdio>
#include <string>

#include "io/ProgramGuard.h"
#include "scenarios/monolayer/Monolayer.h"
#include "tools/common/Interrupt.h"
#include "tools/common/PlaneCommandLine.h"
#include "tools/common/RunParameters.h"
#include "tools/common/ScenarioCommand.h"
#include "tools/common/VtkOutput.h"

static std::string monolayerUsage(const ScenarioProgram& program)
{
    std::string usage = std::string("usage: ") + program.name +
                        " monolayer [--out DIR] [--hours H] [--vtk] [--plot] [--progress M] [--quiet]\n"
                        "       [--threads N] [--params FILE] [--set KEY=VALUE] [--print-params] [--help]\n"
                        "  --out DIR    write state.dat, countApt.dat, params.toml and run.json into DIR (created\n"
                        "               if missing; default: here)\n"
                        "  --hours H    end the run after H simulated hours, 0 to 1500 (default 1500)\n";
    if (!program.present)
        usage += "  --window     (watch the colony with tissue-gui monolayer instead)\n";
    return usage +
           "  --vtk        write the cells every half hour as VTK frames (vtk/cells.pvd for ParaView)\n" +
           "  --plot       draw state.dat into state.png at the end (needs H >= 1)\n" + std::string(progressUsage) +
           "  --threads N  worker threads of the parallel passes (default: every core, or OMP_NUM_THREADS);\n"
           "               the results are the same for any N\n" +
           parameterOptionsUsage + "  --help       show this text\n"
           "The first cell's caspase-8 state goes to standard output once per hour.\n";
}

int runMonolayerCommand(int argc, char** argv, const ScenarioProgram& program)
{
    const std::string usage = monolayerUsage(program);
    CommandLine line;
    MonolayerParameters parameters;
    ScenarioOptions options;
    if (int status = readPlaneCommandLine(argc, argv, program, usage, "monolayer", line, parameters, options);
        status >= 0)
        return status;
    if (line.has("window"))
        return commandLineError(program.name, usage.c_str(),
                                "to watch the colony, run 'tissue-gui monolayer' with the other options");
    // The first state line comes with the first whole hour.
    if (options.plot && options.hours < 1)
        return commandLineError(program.name, usage.c_str(),
                                "option '--plot' needs a run that reaches its first hour (--hours 1 or more)");
    FolderLock lock;
    if (!enterRunFolder(program, options, lock))
        return 1;

    // Noted before anything is written (the VTK series and the parameters
    // start now).
    RunFiles files;
    files.record = scenarioRunRecord(program.name, "monolayer", argc, argv, options.hours);
    files.planned = {"countApt.dat", monolayerStateFileName, runParametersFileName};
    files.opened = {"countApt.dat"};   // opened for appending, never written
    if (options.vtk)
        for (const std::string& vtkName : plannedVtkFiles(false))
            files.planned.push_back(vtkName);
    if (options.plot)
        files.planned.push_back("state.png");
    noteFilesBefore(files);

    // --hours is part of the set the run records.
    parameters.endTime = (float)options.hours;
    MonolayerSimulation monolayer(parameters);
    monolayer.verbose = !options.quiet;
    ProgressDisplay progress = makeProgressDisplay(options.progress, "monolayer");
    monolayer.progress = progressCallback(progress);
    VtkSeries vtk;
    if (options.vtk && !startVtkOutput(vtk, monolayer.hooks, monolayer.list, ViewedModel(), program.name))
        return 1;
    if (!writeRunParametersHere(program.name, listParameters(monolayer.parameters), "monolayer"))
        return 1;
    bool completed = false, unrecorded = false;
    addRunRecordHook(monolayer.hooks, files, unrecorded, program.name);
    if (!program.present)
        monolayer.stopRequest = stopOnInterrupt();
    std::exception_ptr failure;
    auto scenario = keepingExceptions(
        [&] {
            useWorkerThreads(options);
            completed = runMonolayer(monolayer);
        },
        failure);
    int shown = 0;
    if (program.present)
        shown = program.present(monolayer.list, monolayer.boxes, monolayer.time, scenario);
    else
        scenario();
    rethrowKept(failure);
    finishProgress(progress);
    if (completed && options.plot)
        completed = plotResultFile(program.name, "state", monolayerStateFileName, "state.png");
    int ended = endRun(program.name, files, completed && !vtk.failed && !unrecorded, monolayer.t);
    return ended != 0 ? ended : shown;
}
