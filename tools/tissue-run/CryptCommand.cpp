// tissue-run crypt: the crypt scenario without a display, run exactly as the
// windowed application runs it.
#include <cfloat>
#include <cstdio>
#include <string>

#include "io/ProgramGuard.h"
#include "kinetics/Threads.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "scenarios/crypt/Crypt.h"
#include "scenarios/crypt/CryptSetup.h"
#include "scenarios/crypt/CryptSimulation.h"
#include "tools/common/CommandLine.h"
#include "tools/common/Interrupt.h"
#include "tools/common/OutputFolder.h"
#include "tools/common/ScenarioCommand.h"
#include "tools/tissue-run/Commands.h"
#include "tools/tissue-run/CryptExperiment.h"
#include "tools/common/VtkOutput.h"

static const char* cryptUsage =
    "usage: tissue-run crypt [--out DIR] [--tpwnt X] [--tpnotch X] [--tdwnt X] [--compare] [--quiet] [--hours H]\n"
    "                       [--vtk] [--plot] [--seed N] [--replicates K [--jobs J]] [--checkpoint-every H]\n"
    "                       [--resume FILE] [--replay LOG] [--progress M] [--threads N]\n"
    "  --out DIR     folder for the result files (created if missing; default: the working folder)\n"
    "  --tpwnt X     upper WNT threshold (default 0.8)\n"
    "  --tpnotch X   Notch threshold (default 1)\n"
    "  --tdwnt X     lower WNT threshold (default 0.2)\n"
    "  --compare     comparison mode: read snapshot_t0.dat .. snapshot_t3.dat from the output folder as the\n"
    "                reference and write no snapshots (needs H >= 216)\n"
    "  --quiet       print only the fit value (no start lines, no progress)\n"
    "  --progress M  progress on standard error: bar (redrawn in place; the default on a terminal), lines\n"
    "                (one per tenth of the run, or per simulated hour up to 100 hours; the default otherwise),\n"
    "                steps (a line after every step) or none\n"
    "  --hours H     end the run after H simulated hours (default and at most 300)\n"
    "  --vtk         write the cells every half hour as VTK frames (vtk/cells.pvd for ParaView)\n"
    "  --plot        draw profiles_avg.dat into profiles_avg.png at the end (needs H >= 216)\n"
    "  --seed N      seed the run's generator with N (0 .. 2147483646; 0 and 1 give the stream of the\n"
    "                default run)\n"
    "  --replicates K  run seeds N .. N+K-1 (N from --seed, default 1) as separate processes into\n"
    "                DIR/replicate-S, then write profiles_avg_mean.dat and profiles_avg_std.dat into DIR\n"
    "  --jobs J      with --replicates: at most J replicates at once (default: one per core)\n"
    "  --checkpoint-every H  write checkpoint.bin every H simulated hours\n"
    "  --resume FILE continue the run saved in checkpoint FILE, in its folder unless --out is given\n"
    "                (with --hours H it ends at H; with --checkpoint-every H it saves at another interval)\n"
    "  --replay LOG  apply the knock-out changes of LOG (knockouts.log of a windowed run) at their steps\n"
    "  --threads N   worker threads of the parallel passes (default: every core, or OMP_NUM_THREADS);\n"
    "                the results are the same for any N\n"
    "  --help        show this text\n"
    "  --version     show the program version\n";

int runCryptCommand(int argc, char** argv)
{
    const std::vector<OptionSpec> specs = {
        {"out", true},      {"tpwnt", true}, {"tpnotch", true}, {"tdwnt", true},
        {"compare", false}, {"quiet", false}, {"help", false},   {"version", false}, {"hours", true},
        {"vtk", false},     {"plot", false},
        {"seed", true},     {"replicates", true}, {"jobs", true}, {"checkpoint-every", true}, {"resume", true},
        {"replay", true},   {"threads", true}, {"progress", true},
    };
    CommandLine line;
    std::string error;
    if (!parseCommandLine(argc, argv, 2, specs, line, error))
        return commandLineError(cryptUsage, error);
    if (!line.positional.empty())
        return commandLineError(cryptUsage, "unexpected argument '" + line.positional.front() + "'");
    if (line.has("help")) {
        std::fputs(cryptUsage, stdout);
        return 0;
    }
    if (line.has("version")) {
        std::printf("tissue-run %s\n", TISSUE_VERSION);
        return 0;
    }

    // The overrides go in the order TPwnt, TPnotch, TDwnt; the count covers
    // the last one given, and one left out before it keeps its default.
    const char* thresholdNames[] = {"tpwnt", "tpnotch", "tdwnt"};
    const CryptParameters defaults;
    double parameters[3] = {defaults.TPwnt, defaults.TPnotch, defaults.TDwnt};
    int parameterCount = 0;
    for (int k = 0; k < 3; k++) {
        // Any finite single-precision value is accepted.
        if (!numberOption(line, thresholdNames[k], -FLT_MAX, FLT_MAX, parameters[k], error))
            return commandLineError(cryptUsage, error);
        if (line.has(thresholdNames[k]))
            parameterCount = k + 1;
    }
    double hours = defaults.endTime;
    if (!numberOption(line, "hours", 0.001, defaults.endTime, hours, error))
        return commandLineError(cryptUsage, error);
    long threads = 0;
    if (!integerOption(line, "threads", 1, 1024, threads, error))
        return commandLineError(cryptUsage, error);
    ScenarioOptions shown;
    if (!readProgressOptions(line, false, shown, error))
        return commandLineError(cryptUsage, error);
    bool compare = line.has("compare"), verbose = !shown.quiet;
    if (line.has("plot") && hours < firstAveragedProfileTime())
        return commandLineError(cryptUsage, "option '--plot' needs a run that reaches the first averaged profile (--hours " +
                                                std::to_string((int)firstAveragedProfileTime()) + " or more)");
    // Seeds, ensembles, checkpoints and replayed knock-outs.
    if (line.has("replicates"))
        return runCryptReplicates(argc, argv, specs, line, cryptUsage, parameters, hours);
    CryptExperiment experiment;
    if (int status = prepareCryptExperiment(argc, argv, line, cryptUsage, parameters, compare, hours, experiment))
        return status;
    // The fit compares the profiles averaged over the day marks: a run that
    // reaches none has nothing to compare, and its fit would mislead.
    if (compare && hours < firstAveragedProfileTime())
        return commandLineError(cryptUsage, "the comparison mode needs a run that reaches the first day mark "
                                            "(--hours " + std::to_string((int)firstAveragedProfileTime()) +
                                            " or more): its fit compares the day marks' profiles");

    // Held until the process ends: the folder is this run's alone.
    FolderLock lock;
    if (!enterOutputDirectory(cryptOutputFolder(line), lock, error)) {
        std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
        return 1;
    }

    planCryptExperimentFiles(experiment, line, defaults, hours, compare);

    // The windowed application's crypt, on a list and grid of its own.
    CryptSimulation crypt;
    applyThresholdOverrides(crypt.parameters, parameters, parameterCount);
    crypt.verbose = verbose;
    ProgressDisplay progress = makeProgressDisplay(shown.progress, "crypt");
    crypt.progress = progressCallback(progress);
    crypt.writeSnapshots = !compare;
    crypt.endTime = (float)hours;
    crypt.seed = experiment.seed;
    crypt.checkpointing = experiment.checkpointing;
    VtkSeries vtk;
    if (line.has("vtk") && !startVtkOutput(vtk, crypt.hooks, crypt.list, viewedModel(crypt), "tissue-run"))
        return 1;
    addCryptExperimentHooks(experiment, crypt.hooks, crypt.knockouts);
    if (threads > 0)
        setWorkerThreads((int)threads);
    crypt.stopRequest = stopOnInterrupt();
    bool finished = runCrypt(crypt, experiment.checkpointing.resumeFrom);
    finishProgress(progress);
    if (finished && line.has("plot"))
        finished = plotAveragedProfile();
    return endRun("tissue-run", experiment.files, finished && !vtk.failed && !experiment.failed, crypt.t);
}
