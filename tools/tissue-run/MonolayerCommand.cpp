// tissue-run monolayer: the caspase-8 monolayer, headless or in the 2-D view.
#include <cstdio>
#include <string>

#include "io/ProgramGuard.h"
#include "model/Agent.h"
#include "kinetics/Threads.h"
#include "model/Boxes.h"
#include "scenarios/monolayer/Monolayer.h"
#include "tools/common/CommandLine.h"
#include "tools/common/OutputFolder.h"
#include "tools/tissue-run/Commands.h"
#include "tools/tissue-run/ScenarioWindow.h"
#include "tools/tissue-run/VtkOutput.h"

static const char* monolayerUsage =
    "usage: tissue-run monolayer [--out DIR] [--hours H] [--window] [--vtk] [--threads N] [--help]\n"
    "  --out DIR    write countApt.dat into DIR (created if missing; default: here)\n"
    "  --hours H    end the run after H simulated hours, 0 to 1500 (default 1500)\n"
    "  --window     watch the colony in the 2-D view\n"
    "  --vtk        write the cells every half hour as VTK frames (vtk/cells.pvd for ParaView)\n"
    "  --threads N  worker threads of the parallel passes (default: every core, or OMP_NUM_THREADS);\n"
    "               the results are the same for any N\n"
    "  --help       show this text\n"
    "The first cell's caspase-8 state goes to standard output once per hour.\n";

// Checks the options first, then takes the output folder, and runs the colony through one callable
// that serves both the window and the headless run.
int runMonolayerCommand(int argc, char** argv)
{
    CommandLine line;
    std::string error;
    const std::vector<OptionSpec> specs = {{"out", true}, {"hours", true}, {"window", false}, {"help", false},
                                           {"vtk", false},  {"threads", true}};
    if (!parseCommandLine(argc, argv, 2, specs, line, error))
        return commandLineError(monolayerUsage, error);
    if (!line.positional.empty())
        return commandLineError(monolayerUsage, "unexpected argument '" + line.positional.front() + "'");
    // One value is both the default and the upper limit, so --hours can shorten a run but not
    // extend it.
    const double longest = MonolayerParameters().endTime;
    double hours = longest;
    if (!numberOption(line, "hours", 0.0, longest, hours, error))
        return commandLineError(monolayerUsage, error);
    // 0 stands for "not given", which the option itself cannot produce because it accepts 1 to
    // 1024. The thread setting is then left alone.
    long threads = 0;
    if (!integerOption(line, "threads", 1, 1024, threads, error))
        return commandLineError(monolayerUsage, error);
    if (line.has("help")) {
        std::fputs(monolayerUsage, stdout);
        return 0;
    }
    // Held until the process ends: the folder is this run's alone.
    FolderLock lock;
    if (!enterOutputDirectory(line.has("out") ? line.value("out") : "", lock, error)) {
        std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
        return 1;
    }

    AgentList<Agent> list;
    // 29 boxes of edge 14 span 406 along each axis.
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    float time = 0.0f;
    float endTime = (float)hours;
    StepHooks hooks;
    VtkSeries vtk;
    // The output has to be set up before the scenario is built and run, since it works through the
    // hooks that simMonolayer is passed.
    if (line.has("vtk") && !startVtkOutput(vtk, hooks, &list, ViewedModel()))
        return 1;
    // Holds what the scenario throws until rethrowKept raises it again here, after the window or
    // the plain call has returned. Like the list, the boxes and the time, it is captured by
    // reference and must outlive the callable.
    std::exception_ptr failure;
    auto scenario = keepingExceptions(
        [&] {
            if (threads > 0)
                setWorkerThreads((int)threads);
            simMonolayer(&list, &boxes, &time, endTime, hooks);
        },
        failure);
    if (line.has("window")) {
        int status = runScenarioInWindow(argc, argv, &list, &boxes, &time, scenario);
        rethrowKept(failure);
        // Failed VTK output turns even a good window status into 1.
        return vtk.failed ? 1 : status;
    }
    scenario();
    rethrowKept(failure);
    return vtk.failed ? 1 : 0;
}
