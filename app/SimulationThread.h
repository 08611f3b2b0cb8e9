#pragma once
// The simulation thread: runs the crypt scenario once on the shared
// population, grid and simulation time (see model/Agent.h for how the views
// read them safely).
#include <QThread>

#include "model/Agent.h"
#include "model/Boxes.h"

struct KnockoutQueue;

class MyThread : public QThread {
public:
    // With `knockouts`, the knock-out key presses queued there are applied
    // at the start of the next step and logged to "knockouts.log" in the
    // working directory (io/KnockoutLog.h); when the run has ended, the
    // queue applies and logs them itself.
    MyThread(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, KnockoutQueue* knockouts = nullptr);
    ~MyThread() override;

protected:
    void run() override;

private:
    AgentList<Agent>* list;
    Boxes<Agent*>* boxes;
    float* time;
    KnockoutQueue* knockouts;
};
