#pragma once
// Random sampling from Qt's qrand(): uniform points on spheres and normal
// variates. Every attempt consumes exactly two qrand() values, u1 then u2,
// each turned into u = 2*(q*2^-31) - 1 in double precision.

// A uniformly distributed point on the unit sphere (Marsaglia's method).
void randSphere3(float* out);
// The same on the sphere of the given radius.
void randSphere3(float* out, float radius);

// n independent normal values (Marsaglia's polar method); n <= 0 draws
// nothing.
void normrnd(float* out, int n, float mean, float sd);
void normrnd(double* out, int n, double mean, double sd);
