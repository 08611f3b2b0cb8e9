// The windowed application: the crypt grows on a worker thread while the 3-D
// view draws it live (or, with --offscreen, draws its frames without a
// window).
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/DisplayCheck.h"
#include "app/GuiOptions.h"
#include "app/Movie.h"
#include "app/ScenarioWindow.h"
#include "app/SimulationThread.h"
#include "gui/OffscreenView.h"
#include "gui/RunControl.h"
#include "gui/WindowGL.h"
#include "scenarios/crypt/CryptFiles.h"
#include "io/FolderLock.h"
#include "io/KnockoutLog.h"
#include "io/ProgramGuard.h"
#include "io/ResultFile.h"
#include "io/RunFiles.h"
#include "io/RunRecord.h"
#include "scenarios/crypt/CryptSimulation.h"
#include "scenarios/crypt/CryptSummary.h"
#include "tools/common/Interrupt.h"
#include "tools/common/OutputFolder.h"
#include "tools/common/RunParameters.h"
#include "tools/common/ScenarioCommand.h"

// The crypt turns about the middle of its tube.
static void turningCentre(const CryptParameters& p, float centre[3])
{
    centre[0] = p.gridX * p.boxLength * 0.5f;
    centre[1] = (p.cryptBottom + p.cryptMouth) * 0.5f;
    centre[2] = p.gridZ * p.boxLength * 0.5f;
}

// The windowed crypt's files: those of tissue-run crypt with the same
// parameters, and the knock-out log of the window's keys; its record is
// tissue-run crypt's with this program's options.
static RunFiles planGuiRunFiles(int argc, char** argv, const GuiOptions& options)
{
    RunRecord record;
    record.arguments.assign(argv + 1, argv + argc);
    const CryptParameters& p = options.model;
    const float thresholds[3] = {p.TPwnt, p.TPnotch, p.TDwnt};
    for (int k = 0; k < 3; k++)
        record.thresholds[k] = thresholds[k];
    record.endTime = (float)options.hours;
    RunFiles files;
    files.record = cryptRunRecord(record);
    files.record["program"] = "tissue-gui";
    files.planned = planCryptFiles(p, options.hours, true, 0, false, false);
    files.planned.push_back(runParametersFileName);
    if (!options.offscreen)
        files.planned.push_back(knockoutLogFileName);
    noteFilesBefore(files);
    return files;
}

static int runApplication(int argc, char** argv)
{
    GuiOptions options;
    if (int status = readGuiCommandLine(argc, argv, CryptParameters().endTime, options); status >= 0)
        return status;
    // Whatever stops the run is said before anything is written.
    std::string ffmpeg;
    if (!options.movie.empty()) {
        ffmpeg = findProgram("ffmpeg");
        if (ffmpeg.empty()) {
            std::fprintf(stderr, "tissue-gui: %s\n", missingFfmpegMessage);
            return 1;
        }
        // Named from where the program was started, not from --out.
        options.movie = std::filesystem::absolute(options.movie).lexically_normal().string();
        // A movie that could not be written would be found out only after
        // the whole run.
        if (int code = checkReplaceable(options.movie); code != 0) {
            std::fprintf(stderr, "tissue-gui: cannot write movie %s: %s\n", options.movie.c_str(), std::strerror(code));
            return 1;
        }
    }
    DisplayProbe probe;
    if (!options.offscreen && !openDisplayProbe(probe)) {
        std::fprintf(stderr, "tissue-gui: %s\n", noDisplayMessage);
        return 1;
    }
    // One run per folder: the results, frames and knock-out log go there.
    FolderLock lock;
    std::string error;
    if (!enterOutputDirectory(options.out, lock, error)) {
        std::fprintf(stderr, "tissue-gui: %s\n", error.c_str());
        return 1;
    }
    // The files of the run, listed in run.json as tissue-run crypt lists
    // its own, noted before anything is written.
    RunFiles files = planGuiRunFiles(argc, argv, options);
    if (!writeRunParametersHere("tissue-gui", listParameters(options.model), "crypt"))
        return 1;
    std::setlocale(LC_ALL, "C");
    std::unique_ptr<QGuiApplication> application;
    if (options.offscreen) {
        // No display: Qt paints the text into images only.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QApplication>(argc, argv);
    }
    closeDisplayProbe(probe);
    // Qt resets the locale from the environment; result files and the view's
    // text use the decimal point whatever the user's locale is.
    std::setlocale(LC_ALL, "C");

    // One full crypt run in the writing mode, with progress output. The
    // objects are destroyed in the reverse order of their making once the
    // run is over (a run still going is stopped first).
    auto crypt = std::make_unique<CryptSimulation>(options.model);
    crypt->verbose = true;
    // One run per folder: the earlier run's files go and run.json says
    // "running" once the set-up has succeeded, at the first step.
    bool unrecorded = false;
    addRunRecordHook(crypt->hooks, files, unrecorded, "tissue-gui");
    // Ctrl-C, and a window closed while the run goes on, stop the run
    // between two steps.
    crypt->stopRequest = stopOnInterrupt();
    float centre[3];
    turningCentre(crypt->parameters, centre);

    auto control = std::make_unique<RunControl>();
    control->pace = options.pace;
    control->everyFrame = options.everyFrame;
    control->frameInterval = options.model.frameInterval;

    std::unique_ptr<KnockoutQueue> knockouts;
    std::unique_ptr<OffscreenView> offscreen;
    std::unique_ptr<WindowGL> window;
    if (options.offscreen) {
        offscreen = std::make_unique<OffscreenView>(crypt->list, crypt->boxes, crypt->time);
        if (!offscreen->open(error)) {
            std::fprintf(stderr, "tissue-gui: %s\n", error.c_str());
            return 1;
        }
        offscreen->setModel(viewedModel(*crypt));
        offscreen->setDisplayMode(options.colorMode);
        offscreen->setFrameInterval(options.model.frameInterval);
        offscreen->setRunControl(control.get());
        offscreen->setTurningCentre(centre[0], centre[1], centre[2]);
        OffscreenView* view = offscreen.get();
        control->frameDue = [view](int32_t) { QMetaObject::invokeMethod(view, "animate", Qt::QueuedConnection); };
        offscreen->start();
    } else {
        // Knock-out keys wait here until the simulation's next step applies
        // and logs them.
        knockouts = std::make_unique<KnockoutQueue>();
        knockouts->switches = &crypt->knockouts;
        window = std::make_unique<WindowGL>(crypt->list, crypt->boxes, crypt->time);
        window->setModel(viewedModel(*crypt));
        window->setDisplayMode(options.colorMode);
        window->setFrameInterval(options.model.frameInterval);
        window->setKnockoutQueue(knockouts.get());
        window->setRunControl(control.get());
        window->setTurningCentre(centre[0], centre[1], centre[2]);
        WindowGL* view = window.get();
        control->frameDue = [view](int32_t) { QMetaObject::invokeMethod(view, "animate", Qt::QueuedConnection); };
        window->show();
    }

    auto thread = std::make_unique<MyThread>(crypt.get(), knockouts.get(), control.get());
    thread->quitWhenDone = options.offscreen || options.closeAtEnd;
    if (window) {
        WindowGL* view = window.get();
        thread->beforeQuit = [view] { view->saveDueFrame(); };
    }
    CryptSimulation* run = crypt.get();
    thread->recordEnd = [&files, &unrecorded, run](bool finished) {
        std::string error;
        const char* state = finished ? "finished" : wasInterrupted() ? "interrupted" : "failed";
        if (finished)
            recordSummary(files.record, summarizeRun(*run));
        if (finishRunFiles(files, state, run->t, error))
            return finished && !unrecorded;
        std::fprintf(stderr, "tissue-gui: %s\n", error.c_str());
        return false;
    };
    if (!options.movie.empty()) {
        std::string movie = options.movie;
        thread->afterRun = [ffmpeg, movie] {
            std::string error;
            if (!encodeMovie(ffmpeg, movie, error)) {
                std::fprintf(stderr, "tissue-gui: %s\n", error.c_str());
                return false;
            }
            std::fprintf(stderr, "tissue-gui: wrote %s\n", movie.c_str());
            return true;
        };
    }
    // A Ctrl-C once the run has ended closes the window too.
    QTimer interrupts;
    QObject::connect(&interrupts, &QTimer::timeout, application.get(), [&thread] {
        if (wasInterrupted() && thread->isFinished())
            QCoreApplication::exit(0);
    });
    interrupts.start(100);
    thread->start(QThread::InheritPriority);
    int code = application->exec();
    // The window closed while the run goes on: it stops between two steps,
    // as after Ctrl-C. Nothing waits for a view that is gone.
    if (thread->isRunning())
        requestInterrupt();
    releaseRun(*control);
    thread->waitForEnd();
    if (wasInterrupted() && !thread->ranToEnd) {
        std::fprintf(stderr, "tissue-gui: interrupted at t = %.2f h\n", (double)crypt->t);
        return interruptedExitStatus();
    }
    if (code == 0 && thread->quitWhenDone)
        reportRunFolder("tissue-gui");
    return code;
}

// tissue-gui monolayer|cylinder [options]: the 2-D scenarios in the 2-D
// view, with the options of tissue-run's commands.
static int runScenarioCommand(int argc, char** argv)
{
    const ScenarioProgram program = {
        "tissue-gui", [argc, argv](AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, const PlaneView& view,
                                   std::function<void()> scenario) {
            DisplayProbe probe;
            if (!openDisplayProbe(probe)) {
                std::fprintf(stderr, "tissue-gui: %s\n", noDisplayMessage);
                return 1;
            }
            return runScenarioInWindow(argc, argv, list, boxes, time, view, std::move(scenario), &probe);
        }};
    std::string name = argv[1];
    return name == "monolayer" ? runMonolayerCommand(argc, argv, program) : runCylinderCommand(argc, argv, program);
}

int main(int argc, char** argv)
{
    return runGuarded("tissue-gui", [&] {
        std::string first = argc > 1 ? argv[1] : "";
        if (first == "monolayer" || first == "cylinder")
            return runScenarioCommand(argc, argv);
        return runApplication(argc, argv);
    });
}
