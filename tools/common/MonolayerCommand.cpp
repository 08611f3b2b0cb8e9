// The monolayer command of both programs: the caspase-8 monolayer, headless
// (tissue-run monolayer) or in the 2-D view (tissue-gui monolayer).
#include <cstdio>
#include <string>

#include "scenarios/monolayer/Monolayer.h"
#include "scenarios/monolayer/MonolayerCheckpoint.h"
#include "tools/common/PlaneCommand.h"
#include "tools/common/PlaneReplicates.h"
#include "tools/common/RunParameters.h"
#include "tools/common/ScenarioCommand.h"

// The opening line names the program and the command, which formatHelpHint reads back for the hint
// after a refused command line. The option texts shared with other commands are appended further
// down, so only this command's own wording is kept here.
static std::string monolayerUsage(const ScenarioProgram& program)
{
    std::string usage =
        std::string("usage: ") + program.name +
        " monolayer [--out DIR] [--hours H] [--vtk] [--plot] [--progress M] [--quiet]\n"
        "       [--seed N] [--replicates K [--jobs J]] [--checkpoint-every H] [--resume FILE]\n"
        "       [--threads N] [--params FILE] [--set KEY=VALUE] [--print-params] [--help]\n"
        "  --out DIR    write state.dat, countApt.dat, params.toml and run.json into DIR (created\n"
        "               if missing; default: here)\n"
        "  --hours H    end the run after H simulated hours, 0 to 1500 (default 1500)\n";
    // The passage shown must match planeOptionSpecs, where the same test on program.present picks
    // --window or --close-at-end.
    if (!program.present)
        usage += "  --window     (watch the colony with tissue-gui monolayer instead)\n";
    else
        usage +=
            "  --close-at-end  close the window once the run has ended and its last picture is saved\n"
            "               (Esc or Ctrl+Q closes it at any time, stopping the run as Ctrl-C does)\n";
    return usage +
           "  --vtk        write the cells as VTK frames (vtk/cells.pvd for ParaView) every frame_interval\n"
           "               (half an hour by default)\n" +
           "  --plot       draw state.dat into state.png at the end (needs H >= 1)\n" + std::string(progressUsage) +
           planeOptionsUsage() +
           "  --threads N  worker threads of the parallel passes (default: every core, or OMP_NUM_THREADS);\n"
           "               the results are the same for any N\n" +
           parameterOptionsUsage +
           "  --help       show this text\n"
           "The first cell's caspase-8 state goes to standard output once per hour.\n";
}

// Settles the command line, then a checkpoint, then replicates, and only then a single run; each
// earlier stage can end the command with its own exit status.
int runMonolayerCommand(int argc, char** argv, const ScenarioProgram& program)
{
    const std::string usage = monolayerUsage(program);
    CommandLine line;
    MonolayerParameters parameters;
    ScenarioOptions options;
    // -1 means go on. Zero is a finished request such as --print-params, and 2 a refused line.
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
    MonolayerCheckpoint checkpoint;
    // Any --params or --set values must agree with the checkpoint, and --hours must lie after its
    // time: for one saved at 200 hours, --hours 200 is refused with status 2 and --hours 300 goes
    // on.
    if (line.has("resume"))
        if (int status = preparePlaneResume(line, program, usage, parameters, options, checkpoint); status >= 0)
            return status;
    // Replicates are separate processes with folders of their own, so this returns before a single
    // run's outputs are set up.
    if (line.has("replicates"))
        return runPlaneReplicates(argc, argv, program, "monolayer", usage, planeOptionSpecs(program), line, options,
                                  monolayerSeries());
    // The view and vtkSubstrate keep their defaults: no frame is set here, and a VTK series has no
    // substrate part.
    PlaneOutputs outputs;
    // Only the files written whatever the options are; runPlaneScenario adds the checkpoint, VTK
    // files and picture when they are asked for.
    outputs.planned = {"countApt.dat", monolayerStateFileName, runParametersFileName};
    outputs.opened = {"countApt.dat"};   // opened for appending, never written
    outputs.plotKind = "state";
    outputs.plotFile = monolayerStateFileName;
    outputs.plotPicture = "state.png";
    return runPlaneScenario(argc, argv, program, "monolayer", options, parameters, outputs, runMonolayer,
                            line.has("resume") ? &checkpoint : nullptr);
}
