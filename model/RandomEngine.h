#pragma once
// The model's one source of random numbers: the minimal standard generator
// x -> 48271 x mod (2^31 - 1). Each simulation owns its engine and hands it
// to every pass that draws, so the draws of one run never depend on the
// thread it runs on, on other simulations in the process, or on the number
// of worker threads: they come in the passes' order, from one stream.
//
// The stream is the one Qt's qrand() gives on a thread seeded with
// qsrand(seed), and an unseeded thread's stream is that of seed 1 (a test
// pins both). A seed that is 0 modulo 2^31 - 1 behaves as 1.
#include <cstdint>

constexpr uint32_t randomModulus = 2147483647u;   // 2^31 - 1
constexpr uint32_t randomMultiplier = 48271u;

struct RandomEngine {
    uint32_t state = 1;   // 1 .. 2^31 - 2: the last value drawn, or the start
};

// The start state of seed `seed`: seed mod (2^31 - 1), 0 as 1.
uint32_t normalizedSeed(uint32_t seed);

inline RandomEngine seededRandomEngine(uint32_t seed) { return RandomEngine{normalizedSeed(seed)}; }

// The next value, 1 .. 2^31 - 2.
inline int drawRandom(RandomEngine& random)
{
    // x mod (2^31 - 1) as (x mod 2^31) + (x div 2^31), since 2^31 leaves 1:
    // the sum is below twice the modulus, so one subtraction finishes it.
    const uint64_t x = (uint64_t)random.state * randomMultiplier;
    uint32_t r = (uint32_t)(x & randomModulus) + (uint32_t)(x >> 31);
    if (r >= randomModulus)
        r -= randomModulus;
    random.state = r;
    return (int)r;
}

// A value drawn as a uniform number in [0, 1): q * 2^-31, exact in double.
inline double drawUnitInterval(RandomEngine& random) { return drawRandom(random) * (1.0 / 2147483648.0); }

// The state `draws` steps of the generator after `state` (fast modular
// exponentiation of the multiplier).
uint32_t advanceRandomState(uint32_t state, uint64_t draws);
