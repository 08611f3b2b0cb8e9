#pragma once
// The five signal switches of a simulation, each 0 (normal), 1 (forced on)
// or -1 (knocked out). They are atomics: the view's keys (through the
// knock-out queue, io/KnockoutLog.h) and the simulation's steps live on
// different threads.
#include <atomic>
#include <cstdint>

constexpr int8_t knockedOut = -1;
constexpr int8_t unaltered = 0;
constexpr int8_t forcedOn = 1;

// The switches in the order of the keys 1 to 5.
enum KnockoutSwitch : int {
    EphrinB12Knockout = 0,
    EphB2Knockout = 1,
    EphB3Knockout = 2,
    WNTKnockout = 3,
    NotchKnockout = 4,
};
constexpr int knockoutSwitchCount = 5;

struct Knockouts {
    std::atomic<int8_t> flags[knockoutSwitchCount] = {};

    int8_t operator[](int knockout) const { return flags[knockout].load(); }
    void set(int knockout, int8_t value) { flags[knockout] = value; }
};

// The value a key press gives a switch: 0 -> +1 -> -1 -> 0.
inline int8_t nextKnockoutValue(int8_t value)
{
    int next = value + 1;
    return next > forcedOn ? knockedOut : (int8_t)next;
}
