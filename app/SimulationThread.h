#pragma once
// The simulation thread: runs the crypt scenario once on the shared
// population, grid and simulation time (see model/Agent.h for how the views
// read them safely).
#include <QThread>

#include "model/Agent.h"
#include "model/Boxes.h"

class MyThread : public QThread {
public:
    MyThread(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time);
    ~MyThread() override;

protected:
    void run() override;

private:
    AgentList<Agent>* list;
    Boxes<Agent*>* boxes;
    float* time;
};
