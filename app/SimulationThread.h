#pragma once
// The simulation thread: runs one crypt to its end while the views draw it
// (see model/Agent.h for how they read the population safely).
#include <QThread>
#include <atomic>
#include <functional>

struct CryptSimulation;   // scenarios/crypt/CryptSimulation.h
struct KnockoutQueue;     // io/KnockoutLog.h
struct RunControl;        // gui/RunControl.h

class MyThread : public QThread {
public:
    // With `knockouts`, the knock-out key presses queued there are applied
    // at the start of the next step (after the calls the crypt's hooks
    // already make) and logged to "knockouts.log" in the
    // working directory (io/KnockoutLog.h); when the run has ended, the
    // queue applies and logs them itself. With `control`, every step waits
    // there first for the pace, a pause or the view's frame, and an
    // every-frame run waits for its last frame before it ends.
    MyThread(CryptSimulation* crypt, KnockoutQueue* knockouts = nullptr, RunControl* control = nullptr);
    ~MyThread() override;

    // Called on this thread once the run has ended, whether it finished (the
    // argument) or failed: false, after its message, when what it records
    // cannot be written (run.json, say).
    std::function<bool(bool finished)> recordEnd;
    // Called on this thread once a run has finished (its last frame saved):
    // false, after its message, when what it does fails (a movie, say).
    std::function<bool()> afterRun;
    // The application ends when the run does: status 0 when it finished, 1
    // when it failed. Otherwise it ends only on a failure (status 1) and the
    // window stays open on the final state.
    bool quitWhenDone = false;
    // Called on the application's thread just before the run ends it (the
    // window's last picture, say).
    std::function<void()> beforeQuit;
    // Whether the run reached its end (its last frame saved, and what
    // afterRun does done); read once the thread has finished.
    bool ranToEnd = false;

    // wait(), then the acquire that pairs with the release at the end of
    // run(): what the run wrote is ordered before what the caller reads and
    // frees afterwards also for a checker that cannot see inside Qt's own
    // wait (ThreadSanitizer with an uninstrumented Qt).
    void waitForEnd();

protected:
    void run() override;

private:
    CryptSimulation* crypt;
    KnockoutQueue* knockouts;
    RunControl* control;
    std::atomic<bool> ended{false};   // stored last in run()
};
