#include "model/RandomEngine.h"

uint32_t normalizedSeed(uint32_t seed)
{
    uint32_t state = seed % randomModulus;
    return state == 0 ? 1 : state;
}

uint32_t advanceRandomState(uint32_t state, uint64_t draws)
{
    // state * multiplier^draws mod m by repeated squaring; every product of
    // two residues fits in 62 bits.
    uint64_t result = state % randomModulus, power = randomMultiplier;
    for (uint64_t n = draws; n > 0; n >>= 1) {
        if (n & 1)
            result = result * power % randomModulus;
        power = power * power % randomModulus;
    }
    return (uint32_t)result;
}
