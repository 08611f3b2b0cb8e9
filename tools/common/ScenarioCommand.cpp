/*
 * Reads a scenario's command line into options and keeps the run's record from its first step to
 * its exit status. The int readers share one convention: -1 lets the caller go on, and another
 * value is the exit status to return at once. readScenarioCommandLine fills the CommandLine that
 * readScenarioOptions then interprets. During the run, the hook set by addRunRecordHook starts the
 * RunFiles, and endRun later closes the same object with the final state.
 */
#include "tools/common/ScenarioCommand.h"

#include <cstdio>
#include <filesystem>

#include "io/ProgramGuard.h"
#include "io/RunRecord.h"
#include "kinetics/Threads.h"
#include "tools/common/Interrupt.h"
#include "tools/common/OutputFolder.h"
#include "tools/common/RunParameters.h"
#include "tools/plot/PlotLibrary.h"

int commandLineError(const char* program, const char* usage, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n%s\n", program, message.c_str(), formatHelpHint(usage).c_str());
    return 2;
}

std::vector<OptionSpec> scenarioOptionSpecs()
{
    std::vector<OptionSpec> specs = {{"out", true},    {"hours", true}, {"threads", true},
                                     {"vtk", false},   {"plot", false}, {"progress", true},
                                     {"quiet", false}, {"help", false}, {"version", false}};
    for (const OptionSpec& spec : parameterOptionSpecs())
        specs.push_back(spec);
    return specs;
}

const char* progressUsage =
    "  --progress M progress on standard error: bar (redrawn in place; the default on a terminal),\n"
    "               lines (one per simulated hour, or per tenth of a long run; the default otherwise),\n"
    "               steps (a line after every step) or none\n"
    "  --quiet      no progress and no start lines\n";

bool readProgressOptions(const CommandLine& line, bool windowed, ScenarioOptions& options, std::string& error)
{
    options.quiet = line.has("quiet");
    // The default goes in first, because the parser runs only when --progress is given.
    options.progress = windowed ? ProgressMode::steps : defaultProgressMode();
    if (line.has("progress") && !parseProgressMode(line.value("progress"), options.progress)) {
        error = "option '--progress' needs bar, lines, steps or none, not '" + line.value("progress") + "'";
        return false;
    }
    // This test must precede the override below, which would hide the conflict. --quiet with
    // --progress=none passes, since both ask for the same thing; --quiet with --progress=bar is
    // refused.
    if (options.quiet && line.has("progress") && options.progress != ProgressMode::none) {
        error = "option '--quiet' cannot be combined with '--progress=" + line.value("progress") + "'";
        return false;
    }
    if (options.quiet)
        options.progress = ProgressMode::none;
    return true;
}

int readScenarioCommandLine(int argc, char** argv, const ScenarioProgram& program, const char* usage,
                            const std::vector<OptionSpec>& specs, CommandLine& line)
{
    std::string error;
    // Parsing comes before the help test, so a line that fails to parse returns 2 even with --help
    // in it. A stray word is tested last, so --help still wins over it.
    if (!parseCommandLine(argc, argv, 2, specs, line, error))
        return commandLineError(program.name, usage, error);
    if (line.has("help")) {
        writeStandardOutput(usage);
        return 0;
    }
    if (line.has("version")) {
        std::printf("%s %s\n", program.name, TISSUE_VERSION);
        return 0;
    }
    if (!line.positional.empty())
        return commandLineError(program.name, usage, "unexpected argument '" + line.positional.front() + "'");
    return -1;
}

int readScenarioOptions(const CommandLine& line, const ScenarioProgram& program, const char* usage, double endTime,
                        double longestHours, ScenarioOptions& options)
{
    std::string error;
    options.hours = endTime;
    if (!numberOption(line, "hours", 0.0, longestHours, options.hours, error) ||
        !integerOption(line, "threads", 1, 1024, options.threads, error))
        return commandLineError(program.name, usage, error);
    if (!readProgressOptions(line, program.present != nullptr, options, error))
        return commandLineError(program.name, usage, error);
    // The seed, checkpoint and resume fields are not touched here and keep the values the caller
    // had in them.
    options.out = line.has("out") ? line.value("out") : "";
    options.vtk = line.has("vtk");
    options.closeAtEnd = line.has("close-at-end");
    options.plot = line.has("plot");
    return -1;
}

void reportRunFolder(const char* program)
{
    std::error_code ignored;
    // With an error code the call does not throw; if it fails, the message ends with an empty
    // path.
    std::string folder = std::filesystem::current_path(ignored).string();
    std::fprintf(stderr, "%s: the run has ended; its result files and pictures are in %s\n", program, folder.c_str());
}

bool enterRunFolder(const ScenarioProgram& program, const ScenarioOptions& options, FolderLock& lock)
{
    std::string error;
    if (enterOutputDirectory(options.out, lock, error))
        return true;
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    return false;
}

void useWorkerThreads(const ScenarioOptions& options)
{
    // Zero leaves the thread setting alone. readScenarioOptions accepts at most 1024, so the cast
    // to int loses nothing.
    if (options.threads > 0)
        setWorkerThreads((int)options.threads);
}

int endRun(const char* program, RunFiles& files, bool succeeded, double reached)
{
    // Success wins over a signal that came too late to stop the run: such a run is recorded as
    // finished.
    bool interrupted = !succeeded && wasInterrupted();
    std::string error;
    bool recorded = finishRunFiles(files,
                                   succeeded     ? "finished"
                                   : interrupted ? "interrupted"
                                                 : "failed",
                                   reached, error);
    if (!recorded)
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    // An interrupted run returns its signal status even when the record could not be written;
    // run.json is then left out of the list. With no result file, a fixed text replaces the list.
    if (interrupted) {
        std::string complete;
        for (const std::string& name : writtenFiles(files))
            complete += (complete.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "%s: interrupted at t = %.2f h; complete: %s\n", program, reached,
                     complete.empty() ? "no result file yet" : (complete + (recorded ? ", run.json" : "")).c_str());
        return interruptedExitStatus();
    }
    // A run that succeeded but could not be recorded still counts as a failure.
    return succeeded && recorded ? 0 : 1;
}

void addRunRecordHook(StepHooks& hooks, RunFiles& files, bool& failed, const char* program)
{
    // The earlier hook is copied out before it is replaced; reading hooks.beforeStep inside the
    // lambda would make it call itself. files and failed are captured by reference, so both must
    // outlive the hooks.
    std::function<void(long, float)> before = hooks.beforeStep;
    hooks.beforeStep = [&files, &failed, program, before](long step, float t) {
        // One failure ends the attempts, so the message is printed once. The step itself goes on;
        // the caller has to look at failed.
        if (!files.started && !failed) {
            std::string error;
            if (!startRunFiles(files, error)) {
                std::fprintf(stderr, "%s: %s\n", program, error.c_str());
                failed = true;
            }
        }
        if (before)
            before(step, t);
    };
}

nlohmann::ordered_json scenarioRunRecord(const char* program, const char* scenario, int argc, char** argv,
                                         double endTime)
{
    nlohmann::ordered_json record = startRunRecord(program, scenario, std::vector<std::string>(argv + 2, argv + argc));
    record["endTime"] = shortestDouble((float)endTime);
    return record;
}

bool plotResultFile(const char* program, const std::string& kind, const std::string& file, const std::string& png)
{
    std::string error;
    if (plotChart(kind, file, 0, "lines", png, error))
        return true;
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return false;
}
