#pragma once
// The model's one source of random numbers: Qt's qrand(), whose state is per
// thread, drawn through drawRandom() so that the draws are counted.
//
// Qt offers no way to read the generator's state, but the generator is the
// minimal standard one, x -> 48271 x mod (2^31 - 1), started from the seed
// (a seed that is 0 modulo 2^31 - 1 behaves as 1, so qsrand(0) and qsrand(1)
// give the same stream). The state after n draws from a known start is
// therefore start * 48271^n mod (2^31 - 1): a checkpoint saves that, and a
// resumed run continues the stream with qsrand(state). This holds as long
// as every draw on the thread goes through drawRandom() and every seeding
// through seedRandom() or restoreRandomState(); a thread that never seeds
// starts from 1, as Qt's does.
#include <QtGlobal>
#include <cstdint>

constexpr uint32_t randomModulus = 2147483647u;   // 2^31 - 1
constexpr uint32_t randomMultiplier = 48271u;

// Where the calling thread's stream stands: its start state and the number
// of draws taken since.
struct RandomPosition {
    uint32_t start = 1;
    uint64_t draws = 0;
};

inline thread_local RandomPosition threadRandomPosition;

// One qrand() value, counted.
inline int drawRandom()
{
    threadRandomPosition.draws++;
    return qrand();
}

// The start state that qsrand(seed) gives: seed mod (2^31 - 1), 0 as 1.
uint32_t normalizedSeed(uint32_t seed);

// The state `draws` steps of the generator after `state` (fast modular
// exponentiation of the multiplier).
uint32_t advanceRandomState(uint32_t state, uint64_t draws);

// qsrand(seed) on the calling thread, with the count started afresh.
void seedRandom(uint32_t seed);

// The calling thread's generator state now; the next draw returns
// advanceRandomState(randomState(), 1).
uint32_t randomState();

// Puts the calling thread's generator in `state` (1 .. 2^31 - 2), as
// randomState() returned it.
void restoreRandomState(uint32_t state);
