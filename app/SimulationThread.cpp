#include "app/SimulationThread.h"

#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "scenarios/crypt/Crypt.h"
#include "io/KnockoutLog.h"

MyThread::MyThread(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, KnockoutQueue* knockouts)
    : list(list), boxes(boxes), time(time), knockouts(knockouts)
{
}

// The three shared objects and the queue are not the thread's own.
MyThread::~MyThread() = default;

// One full crypt run in the writing mode, with progress output and the
// default thresholds. The run's generator starts from the default seed, so
// a run without key presses repeats itself; one with presses is repeated by
// replaying its log (tissue-run crypt --replay knockouts.log).
void MyThread::run()
{
    std::fprintf(stderr, "START SIM\n");
    KnockoutLogFile log;
    StepHooks hooks;
    long nextStep = 0;
    if (knockouts) {
        std::string error;
        // Without a log the keys still work; the run just cannot be replayed.
        if (!openKnockoutLog(log, knockoutLogFileName, error))
            std::fprintf(stderr, "%s\n", error.c_str());
        hooks.beforeStep = [this, &log, &nextStep](long step, float t) {
            nextStep = step + 1;
            for (const KnockoutChange& change : applyQueuedKnockouts(*knockouts, step, t)) {
                std::string error;
                if (log.file && !writeKnockoutChange(log, change, error))
                    std::fprintf(stderr, "%s\n", error.c_str());
            }
        };
    }
    bool finished = simCrypt(list, boxes, time, true, true, nullptr, 0, cryptEndTime, hooks);
    if (knockouts) {
        // From here on a key changes its switch at once; the queue keeps the
        // log for it.
        std::string error;
        if (!endKnockoutQueue(*knockouts, nextStep, readTime(time), log, error))
            std::fprintf(stderr, "%s\n", error.c_str());
    }
    closeKnockoutLog(log);
    std::fprintf(stderr, "STOPPED SIM\n");
    // A run that failed (its message is printed) ends the application with
    // status 1, so a script can tell it from a finished one.
    if (!finished)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(1); },
                                  Qt::QueuedConnection);
}
