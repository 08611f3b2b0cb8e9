#include "kinetics/Random.h"

#include <cmath>

#include "kinetics/PolarStream.h"

namespace {

// One value as u = 2*(q*2^-31) - 1 in [-1, 1); exact in double.
double drawUniform(RandomEngine& random) { return 2.0 * drawUnitInterval(random) - 1.0; }

// Marsaglia's method: a pair (u1, u2) inside the unit disc, drawn u1 first.
void drawInsideDisc(float& u1, float& u2, float& s, RandomEngine& random)
{
    do {
        u1 = (float)drawUniform(random);
        u2 = (float)drawUniform(random);
        s = u1 * u1 + u2 * u2;
    } while (!(s < 1.0f));
}

}   // namespace

void randSphere3(float* out, RandomEngine& random)
{
    float u1, u2, s;
    drawInsideDisc(u1, u2, s, random);
    double r = std::sqrt((double)(1.0f - u1 * u1 - u2 * u2));
    out[0] = (float)((2.0f * u1) * r);
    out[1] = (float)((2.0f * u2) * r);
    out[2] = 1.0f - 2.0f * s;
}

void randSphere3(float* out, float radius, RandomEngine& random)
{
    float u1, u2, s;
    drawInsideDisc(u1, u2, s, random);
    double r = std::sqrt((double)(1.0f - u1 * u1 - u2 * u2));
    float diameter = radius + radius;
    out[0] = (float)((u1 * diameter) * r);
    out[1] = (float)((u2 * diameter) * r);
    out[2] = (1.0f - 2.0f * s) * radius;
}

// Marsaglia's polar method: each accepted pair gives two variates; for odd n
// the second of the last pair is dropped. s == 0 would give 0 * inf; the
// generator's sequence never yields two centred values in a row, but the pair is redrawn
// rather than risk a NaN.
void normrnd(float* out, int n, float mean, float sd, RandomEngine& random)
{
    for (int i = 0; i < n; i += 2) {
        const PolarAttempt a = drawAcceptedPolarAttempt(random);
        const float f = polarFactor(a);
        out[i] = (a.u1 * sd) * f + mean;
        if (i + 1 < n)
            out[i + 1] = (a.u2 * sd) * f + mean;
    }
}

void normrnd(double* out, int n, double mean, double sd, RandomEngine& random)
{
    for (int i = 0; i < n; i += 2) {
        double u1, u2, s;
        do {
            u1 = drawUniform(random);
            u2 = drawUniform(random);
            s = u1 * u1 + u2 * u2;
        } while (s >= 1.0 || s == 0.0);
        double f = std::sqrt(-2.0 * std::log(s) / s);
        out[i] = (u1 * sd) * f + mean;
        if (i + 1 < n)
            out[i + 1] = (u2 * sd) * f + mean;
    }
}
