#pragma once
// The pieces of the Hertz contact between two spheres that every pair pass
// shares (contact forces, the pressure-only pass, springs), so each is
// computed one way everywhere. Precision is part of the result: vectors and
// sums in single precision, roots and powers in double, stored as floats.
#include <cmath>

#include "kinetics/CubeRoot.h"
#include "model/Agent.h"

// The two materials of the contact law: every cell but the substrate is of
// the first, substrate cells of the second; one Poisson ratio for both.
struct ElasticMaterials {
    float poissonRatio = 0.33f;
    double cellYoungModulus = 300.0;
    double substrateYoungModulus = 480.0;
};

// c = (1 - nu^2) / E: 1 - nu^2 in single precision, the quotient in double.
inline double materialConstant(const ElasticMaterials& m, int type)
{
    double squeeze = (double)(1.0f - m.poissonRatio * m.poissonRatio);
    return squeeze / (type == SubstrateCell ? m.substrateYoungModulus : m.cellYoungModulus);
}

// Position vectors hold three components; a dimension count outside 0..3
// is clipped so no pass reads or writes past them.
inline int vectorComponents(int dimensions) { return dimensions < 0 ? 0 : dimensions > 3 ? 3 : dimensions; }

// |to - from|^2 over the first `dims` components: float differences, each
// square added in double, the running sum stored as a float.
inline float squaredDistance(const float* from, const float* to, int dims)
{
    float sum = 0.0f;
    for (int k = 0; k < dims; k++) {
        float difference = to[k] - from[k];
        sum = (float)((double)sum + (double)difference * (double)difference);
    }
    return sum;
}

// Two spheres touch when the squared sum of radii (single precision) is not
// below their squared distance; exactly touching counts.
inline bool touching(float radiusA, float radiusB, float squaredDist)
{
    float reach = radiusA + radiusB;
    return !(reach * reach < squaredDist);
}

// E* = 1 / (c_a + c_b).
inline float effectiveModulus(const ElasticMaterials& m, int typeA, int typeB)
{
    return (float)(1.0 / (materialConstant(m, typeA) + materialConstant(m, typeB)));
}

// R* = 1 / (1/R_a + 1/R_b).
inline float effectiveRadius(float radiusA, float radiusB)
{
    return (float)(1.0 / (1.0 / (double)radiusA + 1.0 / (double)radiusB));
}

// Hertz repulsion of elastic spheres: 4/3 E* sqrt(R*) overlap^1.5.
inline float hertzRepulsion(float Estar, float Rstar, float overlap)
{
    return (float)((4.0 / 3.0 * (double)Estar) * std::sqrt((double)Rstar) * std::pow((double)overlap, 1.5));
}

// Maximal Hertz contact pressure of a repulsion Frep, added to a running
// float sum: pressure + (6 Frep)^(1/3) (E*/R*)^(2/3) / pi, the sum in double.
inline float addHertzPressure(float pressure, float Frep, float Estar, float Rstar)
{
    return (float)((double)pressure +
                   std::pow((double)(6.0f * Frep), 1.0 / 3.0) * std::pow((double)(Estar / Rstar), 2.0 / 3.0) / M_PI);
}

// The powers above are most of the contact pass's cost. The two functions
// below return exactly the same floats more cheaply: they evaluate the
// double result with cheaper operations (x sqrt(x) for x^1.5, one cube root
// for the product of the two powers), each within 2^-45 relatively of the
// one the powers give, then take the float
// that every double within 2^-36 of it rounds to. Rounding is monotonic, so
// when both ends of that interval round to one float, the powers' result
// rounds to it too; otherwise (about once in 10^4 contacts, and for
// non-finite or non-positive inputs) the powers are evaluated after all.
constexpr double roundingGuardBelow = 1.0 - 0x1p-36;
constexpr double roundingGuardAbove = 1.0 + 0x1p-36;

inline bool isFinitePositive(double x) { return x > 0.0 && x <= 1.7976931348623157e308; }

// What the two cheap terms need of a pair's E* and R*, formed once for
// partners alike (a cell's substrate partners share one radius).
struct HertzPairTerms {
    float Estar, Rstar;
    double K;          // 4/3 E* sqrt(R*), when finite and positive
    double squaredW;   // (E*/R*)^2, when E*/R* is finite and positive
    bool quickRepulsion, quickPressure;
};

inline HertzPairTerms hertzPairTerms(float Estar, float Rstar)
{
    HertzPairTerms t;
    t.Estar = Estar;
    t.Rstar = Rstar;
    t.K = (4.0 / 3.0 * (double)Estar) * std::sqrt((double)Rstar);
    const double w = (double)(Estar / Rstar);
    t.squaredW = w * w;
    t.quickRepulsion = isFinitePositive(t.K);
    t.quickPressure = isFinitePositive(w);
    return t;
}

inline float quickHertzRepulsion(const HertzPairTerms& t, float overlap)
{
    const double o = overlap;
    if (t.quickRepulsion && isFinitePositive(o)) {
        const double estimate = t.K * (o * std::sqrt(o));
        const float low = (float)(estimate * roundingGuardBelow);
        const float high = (float)(estimate * roundingGuardAbove);
        if (low == high)
            return low;
    }
    return hertzRepulsion(t.Estar, t.Rstar, overlap);
}

inline float quickAddHertzPressure(float pressure, float Frep, const HertzPairTerms& t)
{
    const double v = (double)(6.0f * Frep);
    const double p = pressure;
    if (t.quickPressure && isFinitePositive(v) && p >= 0.0 && p <= 3.4028234663852886e38) {
        const double product = cubeRoot(v * t.squaredW);   // (6 Frep)^(1/3) (E*/R*)^(2/3)
        // the division by pi folded into the guard factors: each product
        // is still below (above) the double the powers' terms give
        const float low = (float)(p + product * (roundingGuardBelow / M_PI));
        const float high = (float)(p + product * (roundingGuardAbove / M_PI));
        if (low == high)
            return low;
    }
    return addHertzPressure(pressure, Frep, t.Estar, t.Rstar);
}

inline float quickHertzRepulsion(float Estar, float Rstar, float overlap)
{
    return quickHertzRepulsion(hertzPairTerms(Estar, Rstar), overlap);
}

inline float quickAddHertzPressure(float pressure, float Frep, float Estar, float Rstar)
{
    return quickAddHertzPressure(pressure, Frep, hertzPairTerms(Estar, Rstar));
}
