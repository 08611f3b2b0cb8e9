#pragma once
// What the scenario commands of both programs share: the program they
// belong to, the options every scenario takes, and the start of a run (its
// folder locked and entered, its worker threads set).
//
// The 2-D scenarios run the same way headless (tissue-run monolayer) and
// in the 2-D view (tissue-gui monolayer): the command is one function, and
// the program hands it a presenter that shows the population while the
// scenario runs, or none.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "io/FolderLock.h"
#include "io/RunFiles.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "scenarios/StepHooks.h"
#include "tools/common/CommandLine.h"
#include "tools/common/ProgressDisplay.h"

// How a program's view shows a 2-D scenario's run.
struct PlaneView {
    double frameInterval = 0.5;   // hours between two saved pictures (frame_interval)
    // Framed: the view shows x from left to right and y from bottom to top,
    // widened to take in the cells (the substrate aside); otherwise the
    // middle of the grid, scaled by the number of cells.
    bool framed = false;
    float left = 0, right = 0, bottom = 0, top = 0;
    // --close-at-end: the window closes once the run has ended and its last
    // picture is saved; otherwise it stays on the final state.
    bool closeAtEnd = false;
    // Set by Ctrl-C or by requestStop: the run stops between two steps and
    // the window closes.
    const std::atomic<bool>* stopRequest = nullptr;
    // A window closed while the run goes on (Esc, Ctrl+Q, the window's
    // frame) stops it as Ctrl-C does; empty: the process ends with it.
    std::function<void()> requestStop;
};

// Runs `scenario` while a view draws (list, boxes, time) as `view` says;
// returns the view's exit status.
using ScenarioPresenter = std::function<int(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                                            const PlaneView& view, std::function<void()> scenario)>;

struct ScenarioProgram {
    const char* name;            // "tissue-run", "tissue-gui"
    ScenarioPresenter present;   // empty: headless
};

// Prints "<program>: <message>" and the line pointing to the usage ("see
// 'tissue-run crypt --help'") to standard error; returns 2.
int commandLineError(const char* program, const char* usage, const std::string& message);

// The options of every scenario command, as read from its command line.
struct ScenarioOptions {
    std::string out;                              // --out DIR; empty: the working directory
    double hours = 0;                             // --hours H; the scenario's end without it
    long threads = 0;                             // --threads N; 0: the default (every core, or OMP_NUM_THREADS)
    bool vtk = false;                             // --vtk
    bool plot = false;                            // --plot: the chart of the run's result file at the end
    bool quiet = false;                           // --quiet: no start lines and no progress
    ProgressMode progress = ProgressMode::none;   // --progress MODE, or the program's default
    bool closeAtEnd = false;                      // --close-at-end (a program with a view)
    bool seeded = false;                          // --seed N given (the 2-D scenarios')
    long seed = 1;                                // --seed N; 1 without it
    double checkpointEvery = 0;                   // --checkpoint-every H (the 2-D scenarios'); 0: none
    std::string resume;                           // --resume FILE, absolute; empty: a new run
};

// The line a program that closes its window at the end prints: where the
// results and pictures of the run (its working folder) are.
void reportRunFolder(const char* program);

// The specs of those options, of the parameter options
// (tools/common/RunParameters.h) and of --help and --version.
std::vector<OptionSpec> scenarioOptionSpecs();

// The usage lines of --progress and --quiet.
extern const char* progressUsage;

// Reads --quiet and --progress=bar|lines|steps|none into `options`: without
// them, the per-step line in the windowed program (`windowed`), else a bar
// on a terminal and plain lines otherwise; --quiet shows none. False with
// `error` for an unknown mode or --quiet with a mode other than none.
bool readProgressOptions(const CommandLine& line, bool windowed, ScenarioOptions& options, std::string& error);

// Reads the command line (argv[2..]) with `specs` into `line`. Returns -1
// to go on; otherwise the exit status, after --help or --version is
// printed (0) or a bad line is reported with the usage (2).
int readScenarioCommandLine(int argc, char** argv, const ScenarioProgram& program, const char* usage,
                            const std::vector<OptionSpec>& specs, CommandLine& line);

// The options of `line` into `options`: --hours up to `longestHours`, by
// default `endTime` (the parameters'). Returns -1 to go on, or 2 after the
// message.
int readScenarioOptions(const CommandLine& line, const ScenarioProgram& program, const char* usage, double endTime,
                        double longestHours, ScenarioOptions& options);

// The run's folder made, locked into `lock` (held until the process ends)
// and entered. False after a message on standard error.
bool enterRunFolder(const ScenarioProgram& program, const ScenarioOptions& options, FolderLock& lock);

// Adds to `hooks`, before the calls they make: run.json started (the files
// of an earlier run removed, io/RunFiles.h) at the start of the
// first step, once the set-up has succeeded. A failure is reported on
// standard error and sets `failed`.
void addRunRecordHook(StepHooks& hooks, RunFiles& files, bool& failed, const char* program);

// The record of a 2-D scenario's run: the start (the options argv[2..])
// and the end time.
nlohmann::ordered_json scenarioRunRecord(const char* program, const char* scenario, int argc, char** argv,
                                         double endTime);

// The end of a run that started: run.json written again with its state
// ("finished" when `succeeded`, "interrupted" after Ctrl-C, SIGTERM or
// SIGHUP, else "failed") and the time reached. Returns the exit status: 0,
// 1, or 128 + the signal for an interrupted run, which first prints one line with the time reached and
// the result files complete then.
int endRun(const char* program, RunFiles& files, bool succeeded, double reached);

// Draws the result file `file` of `kind` (tools/plot/PlotLibrary.h) into
// `png` in the working directory; false after a message on standard error.
bool plotResultFile(const char* program, const std::string& kind, const std::string& file, const std::string& png);

// The worker threads --threads asks for, on the calling thread (the one the
// scenario runs on: the setting is per thread).
void useWorkerThreads(const ScenarioOptions& options);

// The 2-D scenario commands: the options are argv[2..], the result is the
// exit status (0 success, 1 a failure while running, 2 a bad command line).
int runMonolayerCommand(int argc, char** argv, const ScenarioProgram& program);
int runCylinderCommand(int argc, char** argv, const ScenarioProgram& program);
