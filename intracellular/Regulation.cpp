#include "intracellular/Regulation.h"

#include <cfloat>
#include <cmath>

#include "model/RandomEngine.h"

// The quotient is a float; the power and the rest are taken in double
// precision and the result narrowed, so results match the other models.
float enhance(float value, float threshold, int exponent)
{
    float quotient = threshold / value;
    return (float)(1.0 / (1.0 + std::pow((double)quotient, exponent)));
}

float inhibit(float value, float threshold, int exponent)
{
    float quotient = value / threshold;
    return (float)(1.0 / (1.0 + std::pow((double)quotient, exponent)));
}

float erl(float mean, float phases, RandomEngine& random)
{
    // From 100 phases on the spread is a tenth of the mean or less, so the
    // mean is taken. 0 phases would divide by zero and takes the mean too;
    // fewer than 0 draw nothing and give -ln(1) * mean / phases, that is 0.
    if (phases >= 100 || phases == 0)
        return mean;
    // The product of ceil(phases) uniform numbers in (0, 1]: -ln of it is a
    // sum of exponential variates of mean 1. The product is a float; near 100
    // phases it would sink below the normal floats (e^-100) and lose its
    // digits or reach 0, so a part about to do so is moved into a log sum
    // first (which leaves every product that stays normal unchanged).
    float product = 1.0f;
    double logOfRest = 0.0;
    int draws = 0;
    while (phases > draws) {
        double u = drawUnitInterval(random);
        double next = product * (1.0 - u);
        if (next < FLT_MIN) {
            logOfRest += std::log((double)product);
            product = (float)(1.0 - u);
        } else {
            product = (float)next;
        }
        draws++;
    }
    return (float)(-(logOfRest + std::log((double)product)) * mean / phases);
}
