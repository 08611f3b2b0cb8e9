#pragma once
// The single-precision polar method's draws, found in parallel. The engine
// is a multiplicative generator, so any stretch of its stream can be
// reached at once by skip-ahead (advanceRandomState); only which attempts
// the method accepts depends on the values drawn. An index of the stream
// records how many accepted attempts each block of it holds, so that a
// worker can start at any accepted pair and draw from there exactly the
// values a serial pass would have drawn.
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/Agent.h"
#include "model/RandomEngine.h"

// One attempt of the polar method: u1 then u2, each u = 2*(q*2^-31) - 1
// rounded to a float, and s = u1^2 + u2^2 in single precision.
struct PolarAttempt {
    float u1, u2, s;
};

inline PolarAttempt drawPolarAttempt(RandomEngine& random)
{
    PolarAttempt a;
    a.u1 = (float)(2.0 * drawUnitInterval(random) - 1.0);
    a.u2 = (float)(2.0 * drawUnitInterval(random) - 1.0);
    a.s = a.u1 * a.u1 + a.u2 * a.u2;
    return a;
}

// Accepted inside the unit disc; s == 0 (which would give 0 * inf) is
// redrawn too.
inline bool isAcceptedPolarAttempt(const PolarAttempt& a) { return !(a.s >= 1.0f || a.s == 0.0f); }

// The next accepted attempt of the stream.
inline PolarAttempt drawAcceptedPolarAttempt(RandomEngine& random)
{
    for (;;) {
        const PolarAttempt a = drawPolarAttempt(random);
        if (isAcceptedPolarAttempt(a))
            return a;
    }
}

// The factor sqrt(-2 ln s / s) of an accepted attempt, in double
// precision, rounded to a float.
inline float polarFactor(const PolarAttempt& a) { return (float)std::sqrt(-2.0 * std::log((double)a.s) / (double)a.s); }

// Attempts per block of an index.
constexpr uint64_t polarBlockAttempts = 1024;

struct PolarStreamIndex {
    uint32_t start = 1;   // the engine's state before the first attempt
    // acceptedBefore[b]: accepted attempts in the blocks before block b.
    std::vector<uint64_t> acceptedBefore;
};

// Indexes the stream from `random` (shared with the workers of `workers`,
// or on the calling thread alone when it is null) until it holds `pairs`
// accepted attempts, and leaves `random` just after the last of them, as
// drawing them one after the other would.
void indexPolarStream(RandomEngine& random, uint64_t pairs, const AgentList<Agent>* workers, PolarStreamIndex& index);

// An engine whose next accepted attempt is accepted attempt number `k`
// (from 0) of the indexed stream.
RandomEngine engineBeforeAcceptedAttempt(const PolarStreamIndex& index, uint64_t k);
