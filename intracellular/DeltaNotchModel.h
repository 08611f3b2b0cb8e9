#pragma once
// Delta-Notch lateral inhibition between touching cells, coupled to a field
// held in the boxes of the grid. The right-hand side of an ODE system in
// the integrator's form f(t, y, dydt, params).
//
// Layout of y and dydt (N = X*Y*Z boxes of the grid):
//   0 .. N-1     the field, box (i, j, k) at (i*Y + j)*Z + k
//   N + 2c       Delta level of the cell whose index is c
//   N + 2c + 1   Notch level of the cell whose index is c
// Both hold at least N + 2*count values.

// The model's constants: the Hill functions' threshold (in float, as the
// quotients are taken) and exponent, the field's exchange between
// neighbouring boxes and the level its x and y sides are held towards.
struct DeltaNotchParameters {
    float hillThreshold = 0.1f;
    int hillExponent = 2;
    double exchangeRate = 0.1;
    double sideValue = 1.0;
};

// `params` is a ModelContext*, whose `deltaNotch` gives the constants (the
// defaults when null); the cells must be filed in its grid at their
// current positions. `t` is not used. Prints "[N=%i]\n" on standard error
// and returns 1.
int DeltaNotchModel(double t, const double* y, double* dydt, void* params);
