#include "app/SimulationThread.h"

#include <cstdio>

#include "scenarios/Crypt.h"

MyThread::MyThread(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time)
    : list(list), boxes(boxes), time(time)
{
}

// The three shared objects are not the thread's own.
MyThread::~MyThread() = default;

// One full crypt run in the writing mode, with progress output and the
// default thresholds. This thread never seeds qrand, so its draws start
// from qrand's initial seed on every run.
void MyThread::run()
{
    std::fprintf(stderr, "START SIM\n");
    simCrypt(list, boxes, time, true, true, nullptr, 0);
    std::fprintf(stderr, "STOPPED SIM\n");
}
