// The cylinder command of both programs: cells growing into channels,
// headless (tissue-run cylinder) or in the 2-D view (tissue-gui cylinder).
#include <algorithm>
#include <cstdio>
#include <string>

#include "scenarios/cylinder/Cylinder.h"
#include "scenarios/cylinder/CylinderCheckpoint.h"
#include "tools/common/PlaneCommand.h"
#include "tools/common/PlaneReplicates.h"
#include "tools/common/RunParameters.h"
#include "tools/common/ScenarioCommand.h"

// Puts the help text together from the command's own lines, one passage that depends on whether
// the program has a view, and option texts shared with other commands. The first line must keep
// the form "usage: PROGRAM cylinder ...", since formatHelpHint takes the command's name from it.
static std::string cylinderUsage(const ScenarioProgram& program)
{
    std::string usage =
        std::string("usage: ") + program.name +
        " cylinder [--out DIR] [--hours H] [--vtk] [--plot] [--progress M] [--quiet]\n"
        "       [--seed N] [--replicates K [--jobs J]] [--checkpoint-every H] [--resume FILE]\n"
        "       [--threads N] [--params FILE] [--set KEY=VALUE] [--print-params] [--help]\n"
        "  cells grow from a floor into channels between walls; the height profile\n"
        "  goes to \"height.dat\" every 10 simulated hours\n"
        "options:\n"
        "  --out DIR    write the result files into DIR (created if missing; default .)\n"
        "  --hours H    end the run after H simulated hours, 0 to 1500 (default 1500)\n";
    // Follows the same test as planeOptionSpecs, which accepts --window only without a view and
    // --close-at-end only with one; change the two together.
    if (!program.present)
        usage += "  --window     (watch the run with tissue-gui cylinder instead)\n";
    else
        usage +=
            "  --close-at-end  close the window once the run has ended and its last picture is saved\n"
            "               (Esc or Ctrl+Q closes it at any time, stopping the run as Ctrl-C does)\n";
    return usage +
           "  --vtk        write the cells as VTK frames (vtk/cells.pvd for ParaView) every frame_interval\n"
           "               (half an hour by default)\n" +
           "  --plot       draw height.dat into height.png at the end (needs H > 0)\n" + std::string(progressUsage) +
           planeOptionsUsage() +
           "  --threads N  worker threads of the parallel passes (default: every core, or OMP_NUM_THREADS);\n"
           "               the results are the same for any N\n" +
           parameterOptionsUsage + "  --help       show this text\n";
}

// Returns the exit status. The helpers called first return -1 to go on, so the tests are for >= 0:
// a status of 0, as after --help, must end the command too.
int runCylinderCommand(int argc, char** argv, const ScenarioProgram& program)
{
    const std::string usage = cylinderUsage(program);
    CommandLine line;
    CylinderParameters parameters;
    ScenarioOptions options;
    if (int status = readPlaneCommandLine(argc, argv, program, usage, "cylinder", line, parameters, options);
        status >= 0)
        return status;
    if (line.has("window"))
        return commandLineError(program.name, usage.c_str(),
                                "to watch the run, run 'tissue-gui cylinder' with the other options");
    // A run of no time writes no block.
    if (options.plot && !(options.hours > 0))
        return commandLineError(program.name, usage.c_str(), "option '--plot' needs a run longer than 0 hours");
    // Lives until the function returns because the simulation keeps a pointer to it for the whole
    // run.
    CylinderCheckpoint checkpoint;
    // Replaces the parameters and, without --hours, the end time with the checkpoint's. It has to
    // come before the walls are placed, so that the view fits the resumed run's channels.
    if (line.has("resume"))
        if (int status = preparePlaneResume(line, program, usage, parameters, options, checkpoint); status >= 0)
            return status;
    // Never reached together with --resume, which readPlaneCommandLine refuses beside
    // --replicates.
    if (line.has("replicates"))
        return runPlaneReplicates(argc, argv, program, "cylinder", usage, planeOptionSpecs(program), line, options,
                                  cylinderSeries());
    PlaneOutputs outputs;
    outputs.planned = {"height.dat", runParametersFileName};
    outputs.vtkSubstrate = true;
    outputs.plotKind = "height";
    outputs.plotFile = "height.dat";
    outputs.plotPicture = "height.png";
    // The view frames the channels along the floor and the cells above it
    // (the walls reach far higher than the cells do for most of a run).
    std::vector<float> walls;
    float floorEnd = wallPositions(parameters, walls);
    // Calling back() on an empty vector is undefined, so a floor without walls counts as 0 and
    // floorEnd decides the right edge.
    float lastWall = walls.empty() ? 0.0f : walls.back();
    outputs.view.framed = true;
    outputs.view.left = -parameters.cellRadius;
    // With a radius of 5, a floor ending at 100 and a last wall at 120, the view runs from -5 to
    // 125.
    outputs.view.right = std::max(floorEnd, lastWall) + parameters.cellRadius;
    outputs.view.bottom = -parameters.cellRadius;
    outputs.view.top = parameters.cellRadius;
    // A null checkpoint starts a new run with a fresh record; otherwise the record saved in the
    // checkpoint is continued.
    return runPlaneScenario(argc, argv, program, "cylinder", options, parameters, outputs, runCylinder,
                            line.has("resume") ? &checkpoint : nullptr);
}
