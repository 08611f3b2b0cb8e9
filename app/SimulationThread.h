#pragma once
// The simulation thread: runs one crypt to its end while the views draw it
// (see model/Agent.h for how they read the population safely).
#include <QThread>

struct CryptSimulation;   // scenarios/crypt/CryptSimulation.h
struct KnockoutQueue;     // io/KnockoutLog.h

class MyThread : public QThread {
public:
    // With `knockouts`, the knock-out key presses queued there are applied
    // at the start of the next step and logged to "knockouts.log" in the
    // working directory (io/KnockoutLog.h); when the run has ended, the
    // queue applies and logs them itself.
    MyThread(CryptSimulation* crypt, KnockoutQueue* knockouts = nullptr);
    ~MyThread() override;

protected:
    void run() override;

private:
    CryptSimulation* crypt;
    KnockoutQueue* knockouts;
};
