#include "gui/ViewInput.h"

#include <Qt>
#include <cstdio>
#include <string>

#include "gui/DisplayMode.h"
#include "model/Agent.h"
#include "io/KnockoutLog.h"

KeyAction keyAction(int key)
{
    KeyAction action;
    switch (key) {
    case Qt::Key_1: action.knockout = &Agent::EphrinB12Knockout; break;
    case Qt::Key_2: action.knockout = &Agent::EphB2Knockout; break;
    case Qt::Key_3: action.knockout = &Agent::EphB3Knockout; break;
    case Qt::Key_4: action.knockout = &Agent::WNTKnockout; break;
    case Qt::Key_5: action.knockout = &Agent::NotchKnockout; break;
    case Qt::Key_T: action.mode = CellTypesMode; break;
    case Qt::Key_W: action.mode = WntMode; break;
    case Qt::Key_D: action.mode = DeltaMode; break;
    case Qt::Key_N: action.mode = NotchMode; break;
    case Qt::Key_P: action.mode = PressureMode; break;
    case Qt::Key_M: action.mode = GridMode; break;
    default: break;
    }
    return action;
}

int8_t nextKnockout(int8_t flag)
{
    int next = flag + 1;
    return next > 1 ? knockedOut : (int8_t)next;
}

// Only the GUI thread writes the switches while a scenario runs, so a load
// and a store need no read-modify-write.
void cycleKnockout(std::atomic<int8_t>& flag) { flag = nextKnockout(flag); }

void pressKnockoutKey(std::atomic<int8_t>& flag, KnockoutQueue* queue)
{
    if (!queue) {
        cycleKnockout(flag);
        return;
    }
    std::string error;
    if (!queueKnockoutPress(*queue, knockoutNumber(&flag), error))
        std::fprintf(stderr, "%s\n", error.c_str());
}

int32_t nextComponent(int32_t component, int stateCount)
{
    if (stateCount <= 0)
        return component;
    return (int32_t)(((int64_t)component + 1) % stateCount);
}

float wheelNotches(int delta) { return (float)(delta / 120); }
