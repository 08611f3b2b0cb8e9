#pragma once
// A cube root of a double, within 2^-46 of the true root relatively (the
// library's cbrt is within one unit in the last place), at a quarter of
// its cost. Contact.h uses it where a rounding guard absorbs that error.
#include <cmath>
#include <cstdint>
#include <cstring>

inline double cubeRoot(double x)
{
    // Outside this range the steps below could under- or overflow.
    if (!(x >= 0x1p-1020 && x <= 0x1p1020))
        return std::cbrt(x);
    // A third of the exponent, through the bits: within 3.3 % of the root.
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = bits / 3 + 0x2A9F7893782DA1CEull;
    double y;
    std::memcpy(&y, &bits, sizeof y);
    // Two of Halley's steps, each of which cubes the relative error.
    for (int step = 0; step < 2; step++) {
        const double y3 = y * y * y;
        y = y * ((y3 + 2.0 * x) / (2.0 * y3 + x));
    }
    return y;
}
