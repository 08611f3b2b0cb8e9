#pragma once
// Random sampling from a simulation's engine: uniform points on spheres and
// normal variates. Every attempt consumes exactly two values, u1 then u2,
// each turned into u = 2*(q*2^-31) - 1 in double precision.
#include "model/RandomEngine.h"

// A uniformly distributed point on the unit sphere (Marsaglia's method).
void randSphere3(float* out, RandomEngine& random);
// The same on the sphere of the given radius.
void randSphere3(float* out, float radius, RandomEngine& random);

// n independent normal values (Marsaglia's polar method); n <= 0 draws
// nothing.
void normrnd(float* out, int n, float mean, float sd, RandomEngine& random);
void normrnd(double* out, int n, double mean, double sd, RandomEngine& random);
