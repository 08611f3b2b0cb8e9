// The embedded Runge-Kutta tableaux and the adaptive integration.
#include <gtest/gtest.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>

#include <cmath>
#include <limits>
#include <vector>

#include "intracellular/rungekutta.h"

namespace {

struct TableauCase {
    const char* name;
    const ButcherTableau* tableau;
    int stages;
};

const TableauCase tableaux[] = {
    {"fehlberg", &rungekuttafehlberg, 6},
    {"rule38", &rungekutta38rule, 4},
    {"classic", &rungekutta4thorder, 4},
};

void PrintTo(const TableauCase& c, std::ostream* os) { *os << c.name; }

class EachTableau : public ::testing::TestWithParam<TableauCase> {};

std::string tableauName(const ::testing::TestParamInfo<TableauCase>& info) { return info.param.name; }

TEST_P(EachTableau, IsConsistent)
{
    const ButcherTableau& tableau = *GetParam().tableau;
    ASSERT_EQ(tableau.stages, GetParam().stages);
    double b = 0, bStar = 0;
    for (int s = 0; s < tableau.stages; s++) {
        b += tableau.b[s];
        bStar += tableau.bStar[s];
        double row = 0;
        for (int m = 0; m < tableau.stages; m++) {
            if (m >= s) {
                EXPECT_EQ(tableau.coefficient(s, m), 0.0) << "stage " << s << " uses entry " << m;
            }
            row += tableau.coefficient(s, m);
        }
        EXPECT_NEAR(row, tableau.c[s], 1e-15) << "row " << s;
    }
    EXPECT_NEAR(b, 1.0, 1e-15);
    EXPECT_NEAR(bStar, 1.0, 1e-15);
}

// y' = -y, y(0) = 1.
int decay(double, const double* y, double* dydt, void*)
{
    dydt[0] = -y[0];
    return 0;
}

// x'' = -x as (x, v), x(0) = 1, v(0) = 0.
int oscillator(double, const double* y, double* dydt, void*)
{
    dydt[0] = y[1];
    dydt[1] = -y[0];
    return 0;
}

// Each accepted step keeps its summed error within 1e-6; over a few dozen
// steps the global error stays well below 1e-4.
TEST_P(EachTableau, SolvesExponentialDecay)
{
    RungeKuttaWork work;
    double y = 1.0, h = 0.001;
    integrateRungeKutta(*GetParam().tableau, decay, nullptr, 1, &y, 0.0, 2.0, h, work);
    EXPECT_NEAR(y, std::exp(-2.0), 1e-5);
    EXPECT_GT(h, 0.001) << "the step grows where the error allows it";
}

TEST_P(EachTableau, SolvesHarmonicOscillatorOverOnePeriodInHourlyCalls)
{
    RungeKuttaWork work;
    double y[2] = {1.0, 0.0}, h = 0.001;
    const double period = 2.0 * M_PI;
    for (int call = 0; call < 7; call++) {
        double t0 = period * call / 7, t1 = period * (call + 1) / 7;
        integrateRungeKutta(*GetParam().tableau, oscillator, nullptr, 2, y, t0, t1, h, work);
        EXPECT_NEAR(y[0], std::cos(t1), 1e-4);
        EXPECT_NEAR(y[1], -std::sin(t1), 1e-4);
    }
}

// A constant derivative: every stage sees the same value, the embedded
// solutions agree and every step is accepted.
int constant(double, const double*, double* dydt, void*)
{
    dydt[0] = 3.0;
    dydt[1] = -0.5;
    return 0;
}

TEST_P(EachTableau, ConstantRightHandSideGrowsLinearly)
{
    RungeKuttaWork work;
    double y[2] = {1.0, 2.0}, h = 0.001;
    integrateRungeKutta(*GetParam().tableau, constant, nullptr, 2, y, 0.0, 5.0, h, work);
    EXPECT_NEAR(y[0], 1.0 + 3.0 * 5.0, 1e-12);
    EXPECT_NEAR(y[1], 2.0 - 0.5 * 5.0, 1e-12);
    EXPECT_GT(h, 5.0) << "each step proposes a much larger one";
}

INSTANTIATE_TEST_SUITE_P(Tableaux, EachTableau, ::testing::ValuesIn(tableaux), tableauName);

// A right-hand side that records when it is called.
struct CallLog {
    std::vector<double> times;
    static int record(double t, const double*, double* dydt, void* params)
    {
        static_cast<CallLog*>(params)->times.push_back(t);
        (void)dydt;
        return 0;
    }
};

TEST(IntegrateRungeKutta, NoComponentsStillCallsEveryStage)
{
    RungeKuttaWork work;
    CallLog log;
    double h = 0.3;
    integrateRungeKutta(rungekuttafehlberg, CallLog::record, &log, 0, nullptr, 0.0, 1.0, h, work);
    // a step of 0.3 with error 0 proposes an infinite one, clipped to 0.7
    ASSERT_EQ(log.times.size(), 12u);
    for (int s = 0; s < 6; s++) {
        EXPECT_DOUBLE_EQ(log.times[s], rungekuttafehlberg.c[s] * 0.3);
        EXPECT_DOUBLE_EQ(log.times[6 + s], 0.3 + rungekuttafehlberg.c[s] * 0.7);
    }
    EXPECT_TRUE(std::isinf(h)) << h;
}

TEST(IntegrateRungeKutta, InfiniteStepIsTheRestOfTheInterval)
{
    RungeKuttaWork work;
    CallLog log;
    double h = std::numeric_limits<double>::infinity();
    integrateRungeKutta(rungekutta4thorder, CallLog::record, &log, 0, nullptr, 2.0, 3.0, h, work);
    ASSERT_EQ(log.times.size(), 4u);
    EXPECT_EQ(log.times[3], 3.0);
}

// y' = -y on [0, 0.1] starting with h = 1: one step of exactly 0.1.
struct CountedDecay {
    int calls = 0;
    std::vector<double> times;
    static int rhs(double t, const double* y, double* dydt, void* params)
    {
        auto* self = static_cast<CountedDecay*>(params);
        self->calls++;
        self->times.push_back(t);
        dydt[0] = -y[0];
        return 0;
    }
};

TEST(IntegrateRungeKutta, IntervalShorterThanTheStepIsOneStep)
{
    RungeKuttaWork work;
    CountedDecay rhs;
    double y = 1.0, h = 1.0;
    integrateRungeKutta(rungekuttafehlberg, CountedDecay::rhs, &rhs, 1, &y, 10.0, 10.1, h, work);
    ASSERT_EQ(rhs.calls, 6);
    EXPECT_DOUBLE_EQ(rhs.times[5], 10.0 + 0.5 * (10.1 - 10.0));
    EXPECT_NEAR(y, std::exp(-0.1), 1e-9);
    EXPECT_GT(h, 10.1 - 10.0) << "h is the proposal of the accepted step, not the clipped step";
}

// The fifth-order Fehlberg step, compared with GSL's rkf45 on one step of a
// nonlinear, time-dependent system.
int forcedPredatorPrey(double t, const double* y, double* dydt, void*)
{
    dydt[0] = 1.1 * y[0] - 0.4 * y[0] * y[1] + std::sin(t);
    dydt[1] = 0.1 * y[0] * y[1] - 0.4 * y[1];
    dydt[2] = -2.0 * y[2] * t;
    return GSL_SUCCESS;
}

int gslPredatorPrey(double t, const double* y, double* dydt, void* params)
{
    return forcedPredatorPrey(t, y, dydt, params);
}

TEST(IntegrateRungeKutta, FehlbergStepMatchesGsl)
{
    const double t0 = 0.5, step = 0.05;
    const double start[3] = {2.0, 1.5, 0.8};

    gsl_odeiv2_system system = {gslPredatorPrey, nullptr, 3, nullptr};
    gsl_odeiv2_step* stepper = gsl_odeiv2_step_alloc(gsl_odeiv2_step_rkf45, 3);
    double gsl[3] = {start[0], start[1], start[2]}, gslError[3];
    ASSERT_EQ(gsl_odeiv2_step_apply(stepper, t0, step, gsl, gslError, nullptr, nullptr, &system), GSL_SUCCESS);
    gsl_odeiv2_step_free(stepper);

    RungeKuttaWork work;
    double y[3] = {start[0], start[1], start[2]}, h = step;
    integrateRungeKutta(rungekuttafehlberg, forcedPredatorPrey, nullptr, 3, y, t0, t0 + step, h, work);

    // The two solutions of the pair differ by about the error estimate;
    // the comparison is far tighter, so it tells fifth order from fourth.
    double gap = std::fabs(gslError[0]) + std::fabs(gslError[1]) + std::fabs(gslError[2]);
    ASSERT_GT(gap, 1e-9);
    ASSERT_LT(gap, 1e-6) << "the step must be accepted at once";
    for (int l = 0; l < 3; l++)
        EXPECT_NEAR(y[l], gsl[l], 1e-13) << "component " << l;
}

// An error that no step size can meet: each component's derivative jumps
// with every call, so the stage increments never agree.
struct Unmeetable {
    long calls = 0;
    static int rhs(double, const double*, double* dydt, void* params)
    {
        auto* self = static_cast<Unmeetable*>(params);
        self->calls++;
        dydt[0] = (self->calls % 2 ? 1.0 : -1.0) * 1e9;
        return 0;
    }
};

TEST(IntegrateRungeKutta, UnmeetableErrorStillEnds)
{
    RungeKuttaWork work;
    Unmeetable rhs;
    double y = 0.0, h = 0.01;
    const double t1 = 1e-5;
    integrateRungeKutta(rungekuttafehlberg, Unmeetable::rhs, &rhs, 1, &y, 0.0, t1, h, work);
    // 1e-5 / 1e-7 = 100 steps forced through at the least step size, after
    // the few rejections that bring h down from 0.01
    long steps = rhs.calls / 6;
    EXPECT_GE(steps, 100);
    EXPECT_LE(steps, 110);
    EXPECT_EQ(h, RungeKuttaControl().leastStep);
    EXPECT_TRUE(std::isfinite(y));
}

TEST(IntegrateRungeKutta, GrowsTooSmallWorkStorage)
{
    RungeKuttaWork work;
    reserveRungeKuttaWork(work, 1);
    double y[2] = {1.0, 0.0}, h = 0.01;
    integrateRungeKutta(rungekuttafehlberg, oscillator, nullptr, 2, y, 0.0, 1.0, h, work);
    EXPECT_GE(work.k.size(), 2u);
    EXPECT_NEAR(y[0], std::cos(1.0), 1e-5);
}

}   // namespace
