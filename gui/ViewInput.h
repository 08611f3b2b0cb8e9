#pragma once
// What the keys and the wheel do to the 3-D view.
#include <cstdint>

#include "model/Knockouts.h"

struct KnockoutQueue;   // io/KnockoutLog.h

// What a key does to the view or the run besides modes and switches.
enum ViewCommand {
    NoCommand = -1,
    PauseCommand,       // Space: pause or resume the simulation
    FasterCommand,      // +: double the pace
    SlowerCommand,      // -: halve the pace
    StepCommand,        // S: one simulated half hour while paused
    LegendCommand,      // L: legend on or off
    ResetViewCommand,   // R: the default view
};

// A key selects a display mode, cycles one knock-out switch or gives a
// command (or does nothing: all three -1).
struct KeyAction {
    int mode = -1;
    int knockout = -1;   // a KnockoutSwitch (model/Knockouts.h)
    int command = NoCommand;
};

// T W D N P M select modes 0 to 5; 1 to 5 cycle the EphrinB1/B2, EphB2,
// EphB3, WNT and Notch switches; Space, + (or =), -, S, L and R are the
// commands. `key` is Qt's key code.
KeyAction keyAction(int key);

// A knock-out key: with a queue, the press waits there for the simulation
// (which applies and logs it at the start of its next step), or, once the
// run has ended, the queue cycles and logs it at once; without a queue, the
// switch of `switches` is cycled at once (0 -> +1 -> -1 -> 0).
void pressKnockoutKey(Knockouts& switches, int knockout, KnockoutQueue* queue);

// The state component that N selects next; without per-cell state
// (stateCount 0) the component stays as it is.
int32_t nextComponent(int32_t component, int stateCount);

// Esc, and Ctrl+Q: the keys that close a view's window.
bool isCloseKey(int key, int modifiers);

// Whole notches of a wheel delta (120 per notch), truncated toward zero.
float wheelNotches(int delta);
