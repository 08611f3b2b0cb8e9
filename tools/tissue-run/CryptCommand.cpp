// tissue-run crypt: the crypt scenario without a display, run exactly as the
// windowed application runs it.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "io/ProgramGuard.h"
#include "kinetics/Threads.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "scenarios/crypt/Crypt.h"
#include "scenarios/crypt/CryptSimulation.h"
#include "scenarios/crypt/CryptSummary.h"
#include "tools/common/CommandLine.h"
#include "tools/common/Interrupt.h"
#include "tools/common/OutputFolder.h"
#include "tools/common/RunParameters.h"
#include "tools/common/SlurmEnsemble.h"
#include "tools/common/SlurmJob.h"
#include "tools/common/ScenarioCommand.h"
#include "tools/tissue-run/Commands.h"
#include "tools/tissue-run/CryptExperiment.h"
#include "tools/common/VtkOutput.h"

static const char* cryptUsage =
    "usage: tissue-run crypt [--out DIR] [--tpwnt X] [--tpnotch X] [--tdwnt X] [--compare] [--quiet] [--hours H]\n"
    "                       [--vtk] [--plot] [--seed N] [--replicates K [--jobs J]] [--checkpoint-every H]\n"
    "                       [--resume FILE] [--replay LOG] [--progress M] [--threads N] [--params FILE]\n"
    "                       [--set KEY=VALUE] [--print-params]\n"
    "                       [--replicates K --slurm [--ntasks N] [--partition P] [--time T] [--dry-run]]\n"
    "  --out DIR     folder for the result files (created if missing; default: the working folder)\n"
    "  --tpwnt X     upper WNT threshold, any finite number (default 0.8; short for --set TPwnt=X)\n"
    "  --tpnotch X   Notch threshold (default 1; short for --set TPnotch=X)\n"
    "  --tdwnt X     lower WNT threshold, any finite number (default 0.2; short for --set TDwnt=X)\n"
    "  --compare     comparison mode: read snapshot_t0.dat .. snapshot_t3.dat from the output folder as the\n"
    "                reference and write no snapshots (needs H >= 216)\n"
    "  --quiet       print only the fit value (no start lines, no progress)\n"
    "  --progress M  progress on standard error: bar (redrawn in place; the default on a terminal), lines\n"
    "                (one per tenth of the run, or per simulated hour up to 100 hours; the default otherwise),\n"
    "                steps (a line after every step) or none\n"
    "  --hours H     end the run after H simulated hours (default and at most end_time, 300)\n"
    "  --vtk         write the cells as VTK frames (vtk/cells.pvd for ParaView) every frame_interval\n"
    "                (half an hour by default)\n"
    "  --plot        draw profiles_avg.dat into profiles_avg.png at the end (needs H >= 216)\n"
    "  --seed N      seed the run's generator with N (0 .. 2147483646; 0 and 1 give the stream of the\n"
    "                default run)\n"
    "  --replicates K  run seeds N .. N+K-1 (N from --seed, default 1) as separate processes into\n"
    "                DIR/replicate-S, then write profiles_avg_mean.dat and profiles_avg_std.dat into DIR\n"
    "  --jobs J      with --replicates: at most J replicates at once (default: one per core)\n"
    "  --slurm       with --replicates: do not run the ensemble here: write DIR/tissue-run.sbatch, a Slurm\n"
    "                batch script that runs this same command (less these options) as one task of N cores\n"
    "                on one node, submit it with sbatch and print the job id\n"
    "  --ntasks N    with --slurm: the job's cores (default: J, else one per replicate, at most 64)\n"
    "  --partition P with --slurm: the partition (default: the cluster's)\n"
    "  --time T      with --slurm: the job's time limit, as sbatch takes it (e.g. 2:00:00)\n"
    "  --dry-run     with --slurm: write the script, do not submit it\n"
    "  --checkpoint-every H  write checkpoint.bin every H simulated hours\n"
    "  --resume FILE continue the run saved in checkpoint FILE, in its folder unless --out is given\n"
    "                (with --hours H it ends at H; with --checkpoint-every H it saves at another interval)\n"
    "  --replay LOG  apply the knock-out changes of LOG (knockouts.log of a windowed run) at their steps\n"
    "  --threads N   worker threads of the parallel passes (default: every core, or OMP_NUM_THREADS);\n"
    "                the results are the same for any N\n"
    "  --params FILE set parameters from a TOML file (--print-params lists them all)\n"
    "  --set KEY=VALUE  set one parameter, after the file (may be given more than once)\n"
    "  --print-params  write every parameter with its value as a TOML file, and stop\n"
    "  --help        show this text\n"
    "  --version     show the program version\n";

int runCryptCommand(int argc, char** argv)
{
    std::vector<OptionSpec> specs = {
        {"out", true},    {"tpwnt", true},  {"tpnotch", true},    {"tdwnt", true},    {"compare", false},
        {"quiet", false}, {"help", false},  {"version", false},   {"hours", true},    {"vtk", false},
        {"plot", false},  {"seed", true},   {"replicates", true}, {"jobs", true},     {"checkpoint-every", true},
        {"resume", true}, {"replay", true}, {"threads", true},    {"progress", true},
    };
    for (const OptionSpec& spec : parameterOptionSpecs())
        specs.push_back(spec);
    for (const OptionSpec& spec : slurmOptionSpecs())
        specs.push_back(spec);
    CommandLine line;
    std::string error;
    if (!parseCommandLine(argc, argv, 2, specs, line, error) || !checkEnsembleSlurmOptions(line, error))
        return commandLineError(cryptUsage, error);
    if (!line.positional.empty())
        return commandLineError(cryptUsage, "unexpected argument '" + line.positional.front() + "'");
    if (line.has("help")) {
        writeStandardOutput(cryptUsage);
        return 0;
    }
    if (line.has("version")) {
        std::printf("tissue-run %s\n", TISSUE_VERSION);
        return 0;
    }

    // The threshold options are short for --set, after the file and the
    // other --set options; any finite single-precision value.
    const struct {
        const char* option;
        const char* key;
    } thresholds[] = {{"tpwnt", "TPwnt"}, {"tpnotch", "TPnotch"}, {"tdwnt", "TDwnt"}};
    CommandLine parameterOptions = line;
    for (const auto& threshold : thresholds) {
        double value;
        if (!numberOption(line, threshold.option, -FLT_MAX, FLT_MAX, value, error))
            return commandLineError(cryptUsage, error);
        if (line.has(threshold.option))
            parameterOptions.given.push_back({"set", std::string(threshold.key) + "=" + line.value(threshold.option)});
    }
    CryptParameters model;
    if (int status = readParameterOptions(parameterOptions, "tissue-run", cryptUsage, "crypt", model); status >= 0)
        return status;
    double parameters[3] = {model.TPwnt, model.TPnotch, model.TDwnt};
    double hours = model.endTime;
    // --hours reaches the scenario's end, or a later end_time a file sets.
    if (!numberOption(line, "hours", 0.001, std::max(model.endTime, CryptParameters().endTime), hours, error))
        return commandLineError(cryptUsage, error);
    long threads = 0;
    if (!integerOption(line, "threads", 1, 1024, threads, error))
        return commandLineError(cryptUsage, error);
    ScenarioOptions shown;
    if (!readProgressOptions(line, false, shown, error))
        return commandLineError(cryptUsage, error);
    bool compare = line.has("compare"), verbose = !shown.quiet;
    if (line.has("plot") && hours < firstAveragedProfileTime())
        return commandLineError(cryptUsage,
                                "option '--plot' needs a run that reaches the first averaged profile (--hours " +
                                    std::to_string((int)firstAveragedProfileTime()) + " or more)");
    // Seeds, ensembles, checkpoints and replayed knock-outs.
    if (line.has("replicates"))
        return runCryptReplicates(argc, argv, specs, line, cryptUsage, parameters, hours,
                                  std::max((double)model.endTime, hours));
    CryptExperiment experiment;
    if (int status = prepareCryptExperiment(argc, argv, line, cryptUsage, model, compare, hours, experiment))
        return status;
    // The fit compares the profiles averaged over the day marks: a run that
    // reaches none has nothing to compare, and its fit would mislead.
    if (compare && hours < firstAveragedProfileTime())
        return commandLineError(cryptUsage,
                                "the comparison mode needs a run that reaches the first day mark "
                                "(--hours " +
                                    std::to_string((int)firstAveragedProfileTime()) +
                                    " or more): its fit compares the day marks' profiles");

    // From here on a stop signal ends the run between two steps: nothing of
    // an earlier run is removed while the default action could cut it off.
    const std::atomic<bool>* stop = stopOnInterrupt();
    // Held until the process ends: the folder is this run's alone.
    FolderLock lock;
    if (!enterOutputDirectory(cryptOutputFolder(line), lock, error)) {
        std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
        return 1;
    }

    planCryptExperimentFiles(experiment, line, model, hours, compare);

    // The crypt of these parameters, on a list and grid of its own; --hours
    // is part of the set the run records.
    model.endTime = (float)hours;
    CryptSimulation crypt(model);
    crypt.verbose = verbose;
    ProgressDisplay progress = makeProgressDisplay(shown.progress, "crypt");
    crypt.progress = progressCallback(progress);
    crypt.writeSnapshots = !compare;
    crypt.seed = experiment.seed;
    crypt.checkpointing = experiment.checkpointing;
    VtkSeries vtk;
    if (line.has("vtk") &&
        !startVtkOutput(vtk, crypt.hooks, crypt.list, viewedModel(crypt), crypt.parameters.frameInterval, "tissue-run"))
        return 1;
    // A resumed run keeps the frames the run it continues wrote up to its
    // checkpoint (the frame of the checkpoint's step is written before it).
    if (experiment.checkpointing.resumeFrom)
        vtk.keepThrough = vtkFrameIndex(experiment.checkpointing.resumeFrom->t);
    // Its calls come before the series', so run.json says "running" before
    // an earlier frame is removed.
    addCryptExperimentHooks(experiment, crypt);
    if (threads > 0)
        setWorkerThreads((int)threads);
    crypt.stopRequest = stop;
    // A person at a terminal reads what the two lines on standard output
    // are; a program reading them gets them bare.
    bool labelled = isatty(STDOUT_FILENO);
    crypt.labelSeedLine = labelled;
    bool finished = runCryptToEnd(crypt, experiment.checkpointing.resumeFrom);
    // The bar is closed before the fit value's line.
    finishProgress(progress);
    if (finished)
        printFitValue(crypt, !labelled ? ""
                             : compare ? "fit value: "
                                       : "fit value (nothing compared without --compare): ");
    if (finished && line.has("plot"))
        finished = plotAveragedProfile();
    if (finished)
        recordSummary(experiment.files.record, summarizeRun(crypt));
    return endRun("tissue-run", experiment.files, finished && !vtk.failed && !experiment.failed, crypt.t);
}
