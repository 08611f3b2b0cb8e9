#pragma once
// The pieces of the Hertz contact between two spheres that every pair pass
// shares (contact forces, the pressure-only pass, springs), so each is
// computed one way everywhere. Precision is part of the result: vectors and
// sums in single precision, roots and powers in double, stored as floats.
#include <cmath>

#include "model/Agent.h"

// Poisson ratio of every cell and Young's moduli of the two materials.
constexpr float poissonRatio = 0.33f;
constexpr double cellYoungModulus = 300.0;
constexpr double substrateYoungModulus = 480.0;

// c = (1 - nu^2) / E: 1 - nu^2 in single precision, the quotient in double.
constexpr double cellMaterialConstant = (double)(1.0f - poissonRatio * poissonRatio) / cellYoungModulus;
constexpr double substrateMaterialConstant = (double)(1.0f - poissonRatio * poissonRatio) / substrateYoungModulus;

inline double materialConstant(int type)
{
    return type == SubstrateCell ? substrateMaterialConstant : cellMaterialConstant;
}

// Position vectors hold three components; a dimension count outside 0..3
// is clipped so no pass reads or writes past them.
inline int vectorComponents(int dimensions)
{
    return dimensions < 0 ? 0 : dimensions > 3 ? 3 : dimensions;
}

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
inline float effectiveModulus(int typeA, int typeB)
{
    return (float)(1.0 / (materialConstant(typeA) + materialConstant(typeB)));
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
