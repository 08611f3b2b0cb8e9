#pragma once
// Explicit Runge-Kutta tableaux with embedded weights, and an adaptive
// integration over one interval with an absolute error control.
#include <array>
#include <cstddef>
#include <vector>

constexpr int maxRungeKuttaStages = 6;

struct ButcherTableau {
    int stages;
    double c[maxRungeKuttaStages];                         // stage times as fractions of the step
    double a[maxRungeKuttaStages * maxRungeKuttaStages];   // row s at a[s*stages], entries m < s used
    double b[maxRungeKuttaStages];                         // weights that advance the solution
    double bStar[maxRungeKuttaStages];                     // embedded weights, used only through b - bStar

    double coefficient(int s, int m) const { return a[s * stages + m]; }
};

// Runge-Kutta-Fehlberg 4(5): b holds the fifth-order weights, so the
// solution advances with the fifth order.
extern const ButcherTableau rungekuttafehlberg;
// Kutta's 3/8 rule, embedded weights (1/6, 2/3, 1/6, 0).
extern const ButcherTableau rungekutta38rule;
// The classic fourth-order method, embedded weights (1/6, 2/3, 1/6, 0).
extern const ButcherTableau rungekutta4thorder;

// Writes the derivative of every component of y into dydt; params is the
// caller's record, passed through. The result is not read.
using RightHandSide = int (*)(double t, const double* y, double* dydt, void* params);

// Work storage owned by the caller, reused from call to call: the stage
// state, the derivative, and the stage increments, stage s of component l
// at k[s * stride + l] (each stage's increments side by side, so the sums
// over components run along contiguous arrays).
struct RungeKuttaWork {
    std::vector<double> stageState;
    std::vector<double> derivative;
    std::vector<double> k;
    size_t stride = 0;   // components the increments have room for
};

// Makes room for n components (never shrinks); allocates only when growing.
void reserveRungeKuttaWork(RungeKuttaWork& work, size_t n);

// Step-size control of integrateRungeKutta: a step is accepted when its
// error estimate is within the tolerance, and the next one tried is
// safety * h * (tolerance / error)^exponent, never below the least step.
struct RungeKuttaControl {
    double tolerance = 1e-6;   // bound on the summed absolute error of one step
    double safety = 0.9;
    double exponent = 1.0 / 6.0;
    double leastStep = 1e-7;
};

// Advances y (n components) from t0 to t1 in steps whose error estimate
// sum_l |sum_s (b[s]-bStar[s]) k[l][s]| stays within the tolerance. h is the
// first step to try on entry and the step proposed by the last accepted
// step on exit; the caller carries it over to the next call. A step that
// fails even at the least step size is accepted at that size, so every call
// ends.
void integrateRungeKutta(const ButcherTableau& tableau, RightHandSide f, void* params, int n, double* y, double t0,
                         double t1, double& h, RungeKuttaWork& work,
                         const RungeKuttaControl& control = RungeKuttaControl());
