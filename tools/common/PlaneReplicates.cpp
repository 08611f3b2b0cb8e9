#include "tools/common/PlaneReplicates.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "io/FolderLock.h"
#include "io/RunFiles.h"
#include "io/ResultFile.h"
#include "io/RunRecord.h"
#include "scenarios/Simulation.h"
#include "tools/common/PlaneCommand.h"
#include "tools/common/Interrupt.h"
#include "tools/common/ReplicateRuns.h"
#include "tools/common/SlurmEnsemble.h"

PlaneSeries monolayerSeries()
{
    // Lines "t0 y0 .. y17", one per hour: each replicate crosses the hour at
    // a t0 of its own, so the lines are keyed by the hour.
    return {"state.dat", 0, SeriesFormat{true, false, false}, "state_mean.dat", "state_std.dat"};
}

PlaneSeries cylinderSeries()
{
    // Blocks of "time bin height pressure shiftX shiftY"; a bin that no cell
    // of a replicate covered is not in its block, so each line says over how
    // many replicates it is taken.
    return {"height.dat", 2, SeriesFormat{true, true, true}, "height_mean.dat", "height_std.dat"};
}

namespace {

// The ensemble's files in its folder: the mean and the deviation, listed
// in its record after the start, the seeds and the replicates' folders
// (each with a record of its own).
RunFiles planEnsembleFiles(const std::string& top, const nlohmann::ordered_json& start, const PlaneSeries& series,
                           long first, long count)
{
    RunFiles files;
    files.folder = top;
    files.record = start;
    files.record["replicates"] = count;
    nlohmann::ordered_json seeds = nlohmann::ordered_json::array(), folders = nlohmann::ordered_json::array();
    for (long k = 0; k < count; k++) {
        seeds.push_back(first + k);
        folders.push_back("replicate-" + std::to_string(first + k));
    }
    files.record["seeds"] = seeds;
    files.record["folders"] = folders;
    files.planned = {series.meanFile, series.deviationFile};
    noteFilesBefore(files);
    return files;
}

bool recordEnsembleEnd(const char* program, RunFiles& files, const char* state, double reached)
{
    std::string error;
    if (finishRunFiles(files, state, reached, error))
        return true;
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return false;
}

// Reads every replicate's series and writes their mean and deviation; false
// with `error`.
bool combineReplicates(const std::string& top, const PlaneSeries& series, long first, long count, std::string& error)
{
    std::vector<SeriesRows> replicates;
    for (long seed = first; seed < first + count; seed++) {
        const std::string path = resultPath(replicateFolder(top, seed), series.file);
        std::string text;
        bool exists = false;
        SeriesRows rows;
        if (!readResultFile(path, text, exists, error))
            return false;
        if (!exists) {
            error = "replicate result \"" + path + "\" is missing";
            return false;
        }
        if (!parseSeries(text, path, series.keyColumns, rows, error))
            return false;
        replicates.push_back(rows);
    }
    SeriesStatistics statistics = combineSeries(replicates);
    return replaceFile(resultPath(top, series.meanFile),
                       formatSeries(statistics.mean, statistics.replicates, series.format), error) &&
           replaceFile(resultPath(top, series.deviationFile),
                       formatSeries(statistics.deviation, statistics.replicates, series.format), error);
}

}   // namespace

int runPlaneReplicates(int argc, char** argv, const ScenarioProgram& program, const char* scenario,
                       const std::string& usage, const std::vector<OptionSpec>& specs, const CommandLine& line,
                       const ScenarioOptions& options, const PlaneSeries& series)
{
    if (program.present)
        return commandLineError(
            program.name, usage.c_str(),
            std::string("option '--replicates' runs headless: use 'tissue-run ") + scenario + " --replicates K'");
    std::string error;
    long count = 0;
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    long jobs = cores > 0 ? cores : 1;
    if (!integerOption(line, "replicates", 1, 10000, count, error) ||
        !integerOption(line, "jobs", 1, 1024, jobs, error))
        return commandLineError(program.name, usage.c_str(), error);
    if (options.seed + count - 1 > largestPlaneSeed)
        return commandLineError(program.name, usage.c_str(),
                                "option '--replicates' runs seeds beyond " + std::to_string(largestPlaneSeed));
    // The series starts with the first block or hour.
    if (!(options.hours >= 1))
        return commandLineError(program.name, usage.c_str(),
                                "option '--replicates' needs runs of an hour or more (--hours 1 or more)");

    if (line.has("slurm"))
        return submitEnsembleJob(program.name, argc, argv, specs, line, options.out.empty() ? "." : options.out, count);
    // A stop signal ends the ensemble as it ends a run: the replicates are
    // asked to stop between two steps, and the ensemble is recorded as
    // interrupted.
    const std::atomic<bool>* stop = stopOnInterrupt();
    // The ensemble's folder is this run's alone; each replicate locks its own.
    // The folder is not entered: the options passed on may name files
    // relative to this one.
    const std::string top = options.out.empty() ? "." : options.out;
    std::error_code code;
    std::filesystem::create_directories(top, code);
    FolderLock lock;
    if (code || !lockFolder(top, lock, error)) {
        std::fprintf(stderr, "%s: %s\n", program.name,
                     code ? ("cannot create output folder '" + top + "': " + code.message()).c_str() : error.c_str());
        return 1;
    }
    // One run per folder: what an earlier run there listed and the
    // ensemble does not write goes before its record says "running".
    nlohmann::ordered_json start = scenarioRunRecord(program.name, scenario, argc, argv, options.hours);
    RunFiles files = planEnsembleFiles(top, start, series, options.seed, count);
    if (!startRunFiles(files, error)) {
        std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
        return 1;
    }

    ReplicateRuns runs;
    runs.program = program.name;
    runs.programName = argv[0];
    runs.command = scenario;
    runs.passedOn = passedOnArguments(argc, argv, specs);
    runs.top = top;
    runs.first = options.seed;
    runs.count = count;
    runs.jobs = jobs;
    runs.threadsChosen = line.has("threads");
    runs.quiet = options.quiet;
    runs.stop = stop;
    long completed = 0;
    std::vector<std::string> failures = runReplicateProcesses(runs, completed);
    if (stop->load()) {
        for (const std::string& failure : failures)
            std::fprintf(stderr, "%s: %s\n", program.name, failure.c_str());
        recordEnsembleEnd(program.name, files, "interrupted", 0);
        std::fprintf(stderr, "%s: interrupted; %ld of %ld replicates finished, no mean and deviation written\n",
                     program.name, completed, count);
        return interruptedExitStatus();
    }
    if (failures.empty() && !combineReplicates(top, series, options.seed, count, error))
        failures.push_back(error);
    if (!failures.empty()) {
        for (const std::string& failure : failures)
            std::fprintf(stderr, "%s: %s\n", program.name, failure.c_str());
        std::fprintf(stderr, "%s: no mean and deviation written\n", program.name);
        recordEnsembleEnd(program.name, files, "failed", 0);
        return 1;
    }
    return recordEnsembleEnd(program.name, files, "finished", options.hours) ? 0 : 1;
}
