#include "intracellular/rungekutta.h"

#include <cmath>

// Coefficients are written as fractions of exact integers, so each is the
// double nearest to the exact fraction.
const ButcherTableau rungekuttafehlberg = {
    6,
    {0.0, 1.0 / 4.0, 3.0 / 8.0, 12.0 / 13.0, 1.0, 1.0 / 2.0},
    {
        0.0,
        0.0,
        0.0,
        0.0,
        0.0,
        0.0,
        1.0 / 4.0,
        0.0,
        0.0,
        0.0,
        0.0,
        0.0,
        3.0 / 32.0,
        9.0 / 32.0,
        0.0,
        0.0,
        0.0,
        0.0,
        1932.0 / 2197.0,
        -7200.0 / 2197.0,
        7296.0 / 2197.0,
        0.0,
        0.0,
        0.0,
        439.0 / 216.0,
        -8.0,
        3680.0 / 513.0,
        -845.0 / 4104.0,
        0.0,
        0.0,
        -8.0 / 27.0,
        2.0,
        -3544.0 / 2565.0,
        1859.0 / 4104.0,
        -11.0 / 40.0,
        0.0,
    },
    {16.0 / 135.0, 0.0, 6656.0 / 12825.0, 28561.0 / 56430.0, -9.0 / 50.0, 2.0 / 55.0},
    {25.0 / 216.0, 0.0, 1408.0 / 2565.0, 2197.0 / 4104.0, -1.0 / 5.0, 0.0},
};

const ButcherTableau rungekutta38rule = {
    4,
    {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0},
    {
        0.0,
        0.0,
        0.0,
        0.0,
        1.0 / 3.0,
        0.0,
        0.0,
        0.0,
        -1.0 / 3.0,
        1.0,
        0.0,
        0.0,
        1.0,
        -1.0,
        1.0,
        0.0,
    },
    {1.0 / 8.0, 3.0 / 8.0, 3.0 / 8.0, 1.0 / 8.0},
    {1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0, 0.0},
};

const ButcherTableau rungekutta4thorder = {
    4,
    {0.0, 1.0 / 2.0, 1.0 / 2.0, 1.0},
    {
        0.0,
        0.0,
        0.0,
        0.0,
        1.0 / 2.0,
        0.0,
        0.0,
        0.0,
        0.0,
        1.0 / 2.0,
        0.0,
        0.0,
        0.0,
        0.0,
        1.0,
        0.0,
    },
    {1.0 / 6.0, 1.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0},
    {1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0, 0.0},
};

void reserveRungeKuttaWork(RungeKuttaWork& work, size_t n)
{
    if (work.stageState.size() < n)
        work.stageState.resize(n);
    if (work.derivative.size() < n)
        work.derivative.resize(n);
    if (work.stride < n) {
        work.stride = n;
        work.k.assign((size_t)maxRungeKuttaStages * n, 0.0);
    }
}

namespace {

// Stage state of stage S: y + a[S][0] k0 + a[S][1] k1 + ... added to y term
// by term in stage order, with S fixed so each sum is written out.
template <int S>
void formStageState(const double* a, int n, const double* __restrict y, const double* __restrict k, size_t stride,
                    double* __restrict state)
{
    double coefficient[S > 0 ? S : 1] = {};
    const double* increments[S > 0 ? S : 1] = {};
    for (int m = 0; m < S; m++) {
        coefficient[m] = a[m];
        increments[m] = k + (size_t)m * stride;
    }
    for (int l = 0; l < n; l++) {
        double value = y[l];
        for (int m = 0; m < S; m++)
            value += coefficient[m] * increments[m][l];
        state[l] = value;
    }
}

// Fills the increments of every stage: stage state y + a[s][0] k0 +
// a[s][1] k1 + ... (added to y term by term in stage order), then
// k = h f(t + c h, state).
void computeStageIncrements(const ButcherTableau& tableau, RightHandSide f, void* params, int n, const double* y,
                            double t, double h, RungeKuttaWork& work)
{
    double* __restrict state = work.stageState.data();
    const double* __restrict derivative = work.derivative.data();
    double* k = work.k.data();
    const size_t stride = work.stride;
    for (int s = 0; s < tableau.stages; s++) {
        const double* a = tableau.a + s * tableau.stages;
        switch (s) {
        case 0:
            formStageState<0>(a, n, y, k, stride, state);
            break;
        case 1:
            formStageState<1>(a, n, y, k, stride, state);
            break;
        case 2:
            formStageState<2>(a, n, y, k, stride, state);
            break;
        case 3:
            formStageState<3>(a, n, y, k, stride, state);
            break;
        case 4:
            formStageState<4>(a, n, y, k, stride, state);
            break;
        default:
            formStageState<5>(a, n, y, k, stride, state);
            break;
        }
        f(t + tableau.c[s] * h, state, work.derivative.data(), params);
        double* __restrict increment = k + (size_t)s * stride;
        for (int l = 0; l < n; l++)
            increment[l] = derivative[l] * h;
    }
}

// Summed absolute difference of the two embedded solutions: an absolute
// measure, not scaled by the size of y.
double estimateError(const ButcherTableau& tableau, int n, const RungeKuttaWork& work)
{
    const double* __restrict k = work.k.data();
    const size_t stride = work.stride;
    const int stages = tableau.stages;
    double weight[maxRungeKuttaStages] = {};
    for (int s = 0; s < stages; s++)
        weight[s] = tableau.b[s] - tableau.bStar[s];
    double err = 0.0;
    for (int l = 0; l < n; l++) {
        double difference = 0.0;
        for (int s = 0; s < stages; s++)
            difference += weight[s] * k[(size_t)s * stride + l];
        err += std::fabs(difference);
    }
    return err;
}

void advanceSolution(const ButcherTableau& tableau, int n, double* __restrict y, const RungeKuttaWork& work)
{
    const double* __restrict k = work.k.data();
    const size_t stride = work.stride;
    const int stages = tableau.stages;
    double b[maxRungeKuttaStages] = {};
    for (int s = 0; s < stages; s++)
        b[s] = tableau.b[s];
    for (int l = 0; l < n; l++) {
        double value = y[l];
        for (int s = 0; s < stages; s++)
            value += b[s] * k[(size_t)s * stride + l];
        y[l] = value;
    }
}

}   // namespace

void integrateRungeKutta(const ButcherTableau& tableau, RightHandSide f, void* params, int n, double* y, double t0,
                         double t1, double& h, RungeKuttaWork& work, const RungeKuttaControl& control)
{
    if (n < 0)
        n = 0;
    reserveRungeKuttaWork(work, (size_t)n);
    double t = t0;
    while (t1 > t) {
        // An infinite proposal (error estimate 0) means "the rest of the
        // interval"; a step that is not positive cannot advance at all.
        if (std::isinf(h) || !(h > 0.0))
            h = t1 - t;
        if (t + h > t1)
            h = t1 - t;
        computeStageIncrements(tableau, f, params, n, y, t, h, work);
        double err = estimateError(tableau, n, work);
        const double tolerance = control.tolerance, leastStep = control.leastStep;
        double hNew = control.safety * h * std::pow(tolerance / err, control.exponent);
        // At the least step size a failing step is taken anyway: shrinking
        // further is not allowed, and repeating it would never end.
        bool atLeastStep = h <= leastStep;
        if (err <= tolerance || atLeastStep) {
            advanceSolution(tableau, n, y, work);
            t += h > leastStep ? h : leastStep;
            h = err <= tolerance ? hNew : leastStep;
        } else {
            h = hNew > leastStep ? hNew : leastStep;
        }
    }
}
