#pragma once
// What the keys and the wheel do to the 3-D view.
#include <cstdint>

#include "model/Knockouts.h"

struct KnockoutQueue;   // io/KnockoutLog.h

// A key either selects a display mode or cycles one knock-out switch (or
// does nothing: mode -1 and knockout -1).
struct KeyAction {
    int mode = -1;
    int knockout = -1;   // a KnockoutSwitch (model/Knockouts.h)
};

// T W D N P M select modes 0 to 5; 1 to 5 cycle the EphrinB1/B2, EphB2,
// EphB3, WNT and Notch switches. `key` is Qt's key code.
KeyAction keyAction(int key);

// A knock-out key: with a queue, the press waits there for the simulation
// (which applies and logs it at the start of its next step), or, once the
// run has ended, the queue cycles and logs it at once; without a queue, the
// switch of `switches` is cycled at once (0 -> +1 -> -1 -> 0).
void pressKnockoutKey(Knockouts& switches, int knockout, KnockoutQueue* queue);

// The state component that N selects next; without per-cell state
// (stateCount 0) the component stays as it is.
int32_t nextComponent(int32_t component, int stateCount);

// Whole notches of a wheel delta (120 per notch), truncated toward zero.
float wheelNotches(int delta);
