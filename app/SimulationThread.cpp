#include "app/SimulationThread.h"

#include <cstdio>

MyThread::MyThread(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time)
    : list(list), boxes(boxes), time(time)
{
}

// The three shared objects are not the thread's own.
MyThread::~MyThread() = default;

void MyThread::run()
{
    std::fprintf(stderr, "START SIM\n");
    std::fprintf(stderr, "STOPPED SIM\n");
}
