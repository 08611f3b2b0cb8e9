#include "app/SimulationThread.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "gui/RunControl.h"
#include "io/KnockoutLog.h"
#include "scenarios/crypt/Crypt.h"
#include "scenarios/crypt/CryptSimulation.h"
#include "tools/common/ProgressDisplay.h"

MyThread::MyThread(CryptSimulation* crypt, KnockoutQueue* knockouts, RunControl* control)
    : crypt(crypt), knockouts(knockouts), control(control)
{}

// The simulation and the queue are not the thread's own.
MyThread::~MyThread() = default;

// One full crypt run in the writing mode, with progress output and the
// default thresholds. The run's generator starts from the default seed, so
// a run without key presses repeats itself; one with presses is repeated by
// replaying its log (tissue-run crypt --replay knockouts.log).
void MyThread::run()
{
    std::fprintf(stderr, "START SIM\n");
    KnockoutLogFile log;
    if (knockouts) {
        std::string error;
        // Without a log the keys still work; the run just cannot be replayed.
        if (!openKnockoutLog(log, knockoutLogFileName, error))
            std::fprintf(stderr, "%s\n", error.c_str());
        std::function<void(long, float)> before = crypt->hooks.beforeStep;
        crypt->hooks.beforeStep = [this, &log, before](long step, float t) {
            if (before)
                before(step, t);
            for (const KnockoutChange& change : applyQueuedKnockouts(*knockouts, step, t)) {
                std::string error;
                if (log.open && !writeKnockoutChange(log, change, error))
                    std::fprintf(stderr, "%s\n", error.c_str());
            }
        };
    }
    // The windowed program keeps the per-step progress line.
    ProgressDisplay progress = makeProgressDisplay(ProgressMode::steps, "crypt");
    if (crypt->verbose && !crypt->progress)
        crypt->progress = progressCallback(progress);
    if (control)
        crypt->waitToStep = [this](float t) { waitToStep(*control, t); };
    // An exception here would end the process without a word: the run
    // fails with a message instead.
    bool finished = false;
    try {
        finished = runCrypt(*crypt);
        if (finished && control)
            waitForFrame(*control, crypt->t);
    } catch (const std::bad_alloc&) {
        std::fputs("tissue-gui: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tissue-gui: %s\n", e.what());
    }
    crypt->progress = nullptr;   // `progress` ends here
    finishProgress(progress);
    if (knockouts) {
        // From here on a key changes its switch at once, as of the step
        // after the last; the queue keeps the log for it.
        std::string error;
        if (!endKnockoutQueue(*knockouts, crypt->step, crypt->t, log, error))
            std::fprintf(stderr, "%s\n", error.c_str());
    }
    closeKnockoutLog(log);
    std::fprintf(stderr, "STOPPED SIM\n");
    if (recordEnd && !recordEnd(finished))
        finished = false;
    if (finished && afterRun)
        finished = afterRun();
    ranToEnd = finished;
    // A run that failed (its message is printed) ends the application with
    // status 1, so a script can tell it from a finished one.
    if (!finished || quitWhenDone) {
        int status = finished ? 0 : 1;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, status] {
                if (beforeQuit)
                    beforeQuit();
                QCoreApplication::exit(status);
            },
            Qt::QueuedConnection);
    }
    ended.store(true, std::memory_order_release);
}

void MyThread::waitForEnd()
{
    wait();
    (void)ended.load(std::memory_order_acquire);
}
