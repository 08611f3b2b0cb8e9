/*
 * Turns Qt key codes and wheel deltas into values the view can act on, keeping no state between
 * calls. keyAction only names what a key selects; carrying it out is left to the caller, with
 * pressKnockoutKey as the one function here that changes anything outside itself.
 */
#include "gui/ViewInput.h"

#include <Qt>
#include <cstdio>
#include <string>

#include "gui/DisplayMode.h"
#include "io/KnockoutLog.h"

KeyAction keyAction(int key)
{
    KeyAction action;
    switch (key) {
    case Qt::Key_1:
        action.knockout = EphrinB12Knockout;
        break;
    case Qt::Key_2:
        action.knockout = EphB2Knockout;
        break;
    case Qt::Key_3:
        action.knockout = EphB3Knockout;
        break;
    case Qt::Key_4:
        action.knockout = WNTKnockout;
        break;
    case Qt::Key_5:
        action.knockout = NotchKnockout;
        break;
    case Qt::Key_T:
        action.mode = CellTypesMode;
        break;
    case Qt::Key_W:
        action.mode = WntMode;
        break;
    case Qt::Key_D:
        action.mode = DeltaMode;
        break;
    case Qt::Key_N:
        action.mode = NotchMode;
        break;
    case Qt::Key_P:
        action.mode = PressureMode;
        break;
    case Qt::Key_M:
        action.mode = GridMode;
        break;
    case Qt::Key_Space:
        action.command = PauseCommand;
        break;
    // On a US keyboard + is Shift with =, so the bare = key counts too.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        action.command = FasterCommand;
        break;
    case Qt::Key_Minus:
        action.command = SlowerCommand;
        break;
    case Qt::Key_S:
        action.command = StepCommand;
        break;
    case Qt::Key_L:
        action.command = LegendCommand;
        break;
    case Qt::Key_R:
        action.command = ResetViewCommand;
        break;
    default:
        break;
    }
    return action;
}

void pressKnockoutKey(Knockouts& switches, int knockout, KnockoutQueue* queue)
{
    if (!queue) {
        // Without a queue only the GUI thread writes the switches, so a load
        // and a store need no read-modify-write.
        switches.set(knockout, nextKnockoutValue(switches[knockout]));
        return;
    }
    // A failed press is only reported on stderr; `switches` stays untouched on this path.
    std::string error;
    if (!queueKnockoutPress(*queue, knockout, error))
        std::fprintf(stderr, "%s\n", error.c_str());
}

int32_t nextComponent(int32_t component, int stateCount)
{
    if (stateCount <= 0)
        return component;
    // Widened first, so adding 1 to INT32_MAX cannot overflow; with three components, 2 wraps to
    // 0.
    return (int32_t)(((int64_t)component + 1) % stateCount);
}

bool isCloseKey(int key, int modifiers)
{
    // Only the Ctrl bit is tested, so Ctrl+Shift+Q closes as well.
    return key == Qt::Key_Escape || (key == Qt::Key_Q && (modifiers & Qt::ControlModifier));
}

// The division is done in integers before the cast: 119 gives 0, -250 gives -2.
float wheelNotches(int delta) { return (float)(delta / 120); }
