// tissue-run cylinder: cells growing into channels, headless or in the 2-D
// view.
#include <cstdio>
#include <string>

#include "io/ProgramGuard.h"
#include "kinetics/Threads.h"
#include "scenarios/cylinder/Cylinder.h"
#include "tools/common/CommandLine.h"
#include "tools/common/OutputFolder.h"
#include "tools/tissue-run/Commands.h"
#include "tools/tissue-run/ScenarioWindow.h"
#include "tools/tissue-run/VtkOutput.h"

static const char* cylinderUsage =
    "usage: tissue-run cylinder [--out DIR] [--hours H] [--window] [--vtk] [--threads N] [--help]\n"
    "  cells grow from a floor into channels between walls; the height profile\n"
    "  goes to \"height.dat\" every 10 simulated hours\n"
    "options:\n"
    "  --out DIR    write the result files into DIR (created if missing; default .)\n"
    "  --hours H    end the run after H simulated hours, 0 to 1500 (default 1500)\n"
    "  --window     watch the run in the 2-D view\n"
    "  --vtk        write the cells every half hour as VTK frames (vtk/cells.pvd for ParaView)\n"
    "  --threads N  worker threads of the parallel passes (default: every core, or OMP_NUM_THREADS);\n"
    "               the results are the same for any N\n"
    "  --help       show this text\n";

// The walls reach x = 393.75 and y = 1000: 29 boxes of 14 hold x < 406 (the
// system grid's width) and 72 hold y < 1008. The scenario stays in the plane
// z = 0, so one box along z is enough; a deeper grid would add only empty
// boxes to every neighbour window and visit the cells in the same order.
static const int gridX = 29, gridY = 72, gridZ = 1;
static const float boxEdge = 14.0f;
static const double longestRun = 1500.0;

int runCylinderCommand(int argc, char** argv)
{
    CommandLine line;
    std::string error;
    const std::vector<OptionSpec> options = {{"out", true}, {"hours", true}, {"window", false}, {"help", false},
                                              {"vtk", false},  {"threads", true}};
    if (!parseCommandLine(argc, argv, 2, options, line, error))
        return commandLineError(cylinderUsage, error);
    if (line.has("help")) {
        std::fputs(cylinderUsage, stdout);
        return 0;
    }
    if (!line.positional.empty())
        return commandLineError(cylinderUsage, "unexpected argument '" + line.positional[0] + "'");
    double hours = longestRun;
    if (!numberOption(line, "hours", 0.0, longestRun, hours, error))
        return commandLineError(cylinderUsage, error);
    long threads = 0;
    if (!integerOption(line, "threads", 1, 1024, threads, error))
        return commandLineError(cylinderUsage, error);
    // Held until the process ends: the folder is this run's alone.
    FolderLock lock;
    if (!enterOutputDirectory(line.has("out") ? line.value("out") : "", lock, error)) {
        std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
        return 1;
    }

    AgentList<Agent> list;
    Boxes<Agent*> boxes(gridX, gridY, gridZ, boxEdge);
    float time = 0.0f;
    bool completed = true;
    StepHooks hooks;
    VtkSeries vtk;
    if (line.has("vtk") && !startVtkOutput(vtk, hooks, &list, ViewedModel()))
        return 1;
    std::exception_ptr failure;
    auto scenario = keepingExceptions(
        [&] {
            if (threads > 0)
                setWorkerThreads((int)threads);
            completed = simCylinder(&list, &boxes, &time, (float)hours, hooks);
        },
        failure);
    if (line.has("window")) {
        int status = runScenarioInWindow(argc, argv, &list, &boxes, &time, scenario);
        rethrowKept(failure);
        return completed && !vtk.failed ? status : 1;
    }
    scenario();
    rethrowKept(failure);
    std::fputc('\n', stderr);
    return completed && !vtk.failed ? 0 : 1;
}
