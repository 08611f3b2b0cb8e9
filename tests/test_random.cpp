// Random sampling: the exact values and the draws consumed by every
// sampler for known sequences, the edge cases of n and sd, and sample
// statistics over many draws.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <cmath>
#include <string>
#include <vector>

#include "kinetics/Random.h"
#include "tests/support/TestSupport.h"

namespace {

// The uniform variate the samplers are built on, from a predicted draw.
double uniform(QrandModel& q) { return 2.0 * ((double)q.next() / 2147483648.0) - 1.0; }

// Holds float pairs too: a float converts to double and back unchanged, so the tests can cast the
// members to float without losing a bit.
struct Pair {
    double u1, u2;
};

// The first pair of a predicted sequence that lies strictly inside the unit
// disc (single-precision test), and the number of pairs rejected before it.
Pair acceptedFloatPair(QrandModel& q, int* rejected = nullptr)
{
    int count = 0;
    for (;;) {
        // u1 must be drawn before u2, and the two initialisers run in that order. The sum is
        // tested in float because rounding near the edge of the disc can decide otherwise than in
        // double, which would shift the draws that follow.
        float u1 = (float)uniform(q), u2 = (float)uniform(q);
        if (u1 * u1 + u2 * u2 < 1.0f) {
            if (rejected)
                *rejected = count;
            return {u1, u2};
        }
        count++;
    }
}

// The counterpart for the double sampler, with the disc test in double. It takes two draws per
// attempt like the float one, but a pair close to the edge may be judged differently.
Pair acceptedDoublePair(QrandModel& q)
{
    for (;;) {
        double u1 = uniform(q), u2 = uniform(q);
        if (u1 * u1 + u2 * u2 < 1.0)
            return {u1, u2};
    }
}

// A seed whose first pair falls outside the disc, found from the model.
unsigned seedWithRejectedFirstPair()
{
    // A pair falls outside the disc with probability 1 - pi/4, about 21 percent, so the search
    // ends after a few seeds. It returns the smallest seed from 1 up that qualifies.
    for (unsigned seed = 1;; seed++) {
        QrandModel q(seed);
        int rejected = 0;
        acceptedFloatPair(q, &rejected);
        if (rejected > 0)
            return seed;
    }
}

// Whether the engine's next value is the one the model predicts next, i.e. the
// sampler consumed exactly the values the model consumed.
void expectNextDraw(RandomEngine& random, QrandModel& q)
{
    // Takes one value from both the engine and the model, so both move on by one. A sampler that
    // drew one value too many or too few shows here as a different number.
    EXPECT_EQ(drawRandom(random), q.next()) << "wrong number of draws";
}

// The last seed makes sure that the rejection loop of the samplers runs at least once, whatever
// the fixed seeds happen to give.
const unsigned seeds[] = {1, 2, 7, 12345, 2147483646u, seedWithRejectedFirstPair()};

}   // namespace

// The other tests predict their results from the model, so they rest on this one: the model, qrand
// and the engine must give the same sequence from the same seed, 0 included.
TEST(Random, ModelPredictsQrand)
{
    for (unsigned seed : {0u, 1u, 99u}) {
        qsrand(seed);
        QrandModel q(seed);
        RandomEngine random = seededRandomEngine(seed);
        for (int k = 0; k < 5; k++) {
            // The prediction is kept in a variable because each call to next() advances the model,
            // and it is compared twice.
            int next = q.next();
            ASSERT_EQ(qrand(), next) << "seed " << seed;
            ASSERT_EQ(drawRandom(random), next) << "seed " << seed;
        }
    }
}

// A point (u1, u2) in the disc with s = u1^2 + u2^2 maps to (2 u1 r, 2 u2 r, 1 - 2s) with r =
// sqrt(1 - s), which has length 1. For u1 = 0.6 and u2 = 0, s is 0.36 and r is 0.8, giving (0.96,
// 0, 0.28).
TEST(Random, UnitSphereFromKnownSequence)
{
    for (unsigned seed : seeds) {
        SCOPED_TRACE(seed);
        RandomEngine random = seededRandomEngine(seed);
        QrandModel q(seed);
        Pair p = acceptedFloatPair(q);
        float u1 = (float)p.u1, u2 = (float)p.u2, s = u1 * u1 + u2 * u2;
        // The subtraction runs in float, term by term, and only the root in double. 1 - s could
        // round differently, and the comparisons below are exact.
        double r = std::sqrt((double)(1.0f - u1 * u1 - u2 * u2));
        float out[3];
        randSphere3(out, random);
        EXPECT_EQ(out[0], (float)(2.0f * u1 * r));
        EXPECT_EQ(out[1], (float)(2.0f * u2 * r));
        EXPECT_EQ(out[2], 1.0f - 2.0f * s);
        expectNextDraw(random, q);
    }
}

TEST(Random, SphereOfRadiusFromKnownSequence)
{
    const float radius = 2.5f;
    for (unsigned seed : seeds) {
        SCOPED_TRACE(seed);
        RandomEngine random = seededRandomEngine(seed);
        QrandModel q(seed);
        Pair p = acceptedFloatPair(q);
        float u1 = (float)p.u1, u2 = (float)p.u2, s = u1 * u1 + u2 * u2;
        double r = std::sqrt((double)(1.0f - u1 * u1 - u2 * u2));
        float out[3];
        randSphere3(out, radius, random);
        // 5.0f is twice the radius. It is multiplied with u1 in float before the double r comes
        // in, since another order could change the last bit.
        EXPECT_EQ(out[0], (float)((u1 * 5.0f) * r));
        EXPECT_EQ(out[1], (float)((u2 * 5.0f) * r));
        EXPECT_EQ(out[2], (1.0f - 2.0f * s) * radius);
        expectNextDraw(random, q);
    }
}

// n values come from ceil(n/2) accepted pairs, u1 of each pair first; the
// last pair of an odd n gives one value. The pair is accepted, and the
// values are made, in the precision of the sample.
template <typename T>
class NormalSample : public testing::Test {};

struct NormalSampleNames {
    template <typename T>
    static std::string GetName(int)
    {
        return sizeof(T) == sizeof(float) ? "float" : "double";
    }
};

using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(NormalSample, Precisions, NormalSampleNames);

TYPED_TEST(NormalSample, ValuesFromKnownSequence)
{
    using T = TypeParam;
    const T mean = sizeof(T) == sizeof(float) ? T(1.5) : T(-2.0);
    const T sd = sizeof(T) == sizeof(float) ? T(0.25) : T(3.0);
    for (unsigned seed : seeds)
        for (int n : {1, 2, 3, 4, 5}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", n " << n);
            RandomEngine random = seededRandomEngine(seed);
            QrandModel q(seed);
            std::vector<T> expected;
            while ((int)expected.size() < n) {
                T u1, u2;
                do {
                    u1 = (T)uniform(q);
                    u2 = (T)uniform(q);
                } while (!(u1 * u1 + u2 * u2 < T(1)));
                T s = u1 * u1 + u2 * u2;
                T f = (T)std::sqrt(-2.0 * std::log((double)s) / s);
                expected.push_back((u1 * sd) * f + mean);
                expected.push_back((u2 * sd) * f + mean);
            }
            std::vector<T> out(n + 1, T(-999));
            normrnd(out.data(), n, mean, sd, random);
            for (int i = 0; i < n; i++)
                EXPECT_EQ(out[i], expected[i]) << "element " << i;
            EXPECT_EQ(out[n], T(-999)) << "wrote past n";
            expectNextDraw(random, q);
        }
}

TEST(Random, OddCountDropsTheLastSecondVariate)
{
    RandomEngine random = seededRandomEngine(5);
    float four[4];
    normrnd(four, 4, 0.0f, 1.0f, random);
    // The value that follows the two pairs used for four numbers, kept as the reference for the
    // shorter call.
    int afterFour = drawRandom(random);

    // Starting again from the same seed makes both calls see the same sequence.
    random = seededRandomEngine(5);
    // The fourth element must keep its 123: the second value of the last pair is dropped, not
    // stored.
    float three[4] = {0, 0, 0, 123.0f};
    normrnd(three, 3, 0.0f, 1.0f, random);
    EXPECT_EQ(three[0], four[0]);
    EXPECT_EQ(three[1], four[1]);
    EXPECT_EQ(three[2], four[2]);
    EXPECT_EQ(three[3], 123.0f);
    EXPECT_EQ(drawRandom(random), afterFour) << "n = 3 must use the same two pairs as n = 4";
}

// Both overloads run on one engine without a new seed, so its next value must still be the first
// of the sequence.
TEST(Random, NonPositiveCountDrawsNothing)
{
    for (int n : {0, -1, -7}) {
        SCOPED_TRACE(n);
        RandomEngine random = seededRandomEngine(3);
        QrandModel q(3);
        float f[2] = {42.0f, 42.0f};
        double d[2] = {42.0, 42.0};
        normrnd(f, n, 0.0f, 1.0f, random);
        normrnd(d, n, 0.0, 1.0, random);
        EXPECT_EQ(f[0], 42.0f);
        EXPECT_EQ(d[0], 42.0);
        expectNextDraw(random, q);
    }
}

// With sd = 0 each value is (u * 0) * f + mean, which is the mean exactly, so no tolerance is
// needed. The draws must still be made, so that the deviation does not shift the numbers that
// later calls get.
TEST(Random, ZeroDeviationGivesTheMeanAndStillDraws)
{
    for (int n : {1, 4, 7}) {
        SCOPED_TRACE(n);
        RandomEngine random = seededRandomEngine(11);
        QrandModel q(11);
        std::vector<float> f(n);
        normrnd(f.data(), n, 4.25f, 0.0f, random);
        for (float value : f)
            EXPECT_EQ(value, 4.25f);
        // Moves the model past the pairs the sampler used: 1 pair for n = 1, 2 for n = 4 and 4 for
        // n = 7, rejected pairs included.
        for (int pair = 0; pair < (n + 1) / 2; pair++)
            acceptedFloatPair(q);
        expectNextDraw(random, q);

        random = seededRandomEngine(11);
        // A new model is needed because q has already moved on with the float call.
        QrandModel qd(11);
        std::vector<double> d(n);
        normrnd(d.data(), n, -0.5, 0.0, random);
        for (double value : d)
            EXPECT_EQ(value, -0.5);
        for (int pair = 0; pair < (n + 1) / 2; pair++)
            acceptedDoublePair(qd);
        expectNextDraw(random, qd);
    }
}

// Sample statistics: with 200000 values the standard error of the mean is
// about 0.0022 sd and of the variance about 0.0032 sd^2, so the bounds
// below are some five standard errors wide.
TEST(Random, NormalSampleStatistics)
{
    struct Case {
        double mean, sd;
    };
    const Case cases[] = {{0.0, 1.0}, {3.0, 2.0}, {-1.0, 0.5}};
    const int n = 200000;
    std::vector<float> f(n);
    std::vector<double> d(n);
    // One engine serves all cases, so their samples are successive parts of one sequence and the
    // fixed seed makes the outcome repeatable.
    RandomEngine random = seededRandomEngine(2024);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mean " << c.mean << ", sd " << c.sd);
        normrnd(f.data(), n, (float)c.mean, (float)c.sd, random);
        normrnd(d.data(), n, c.mean, c.sd, random);
        for (int precision = 0; precision < 2; precision++) {
            double sum = 0, sumSquares = 0;
            for (int i = 0; i < n; i++) {
                // The float samples are also summed in double, so that rounding over 200000
                // additions does not blur the result.
                double x = precision == 0 ? f[i] : d[i];
                sum += x;
                sumSquares += x * x;
            }
            // The variance is the mean square less the squared mean. For mean 3 and sd 2 the mean
            // square lies near 13, and 13 - 9 gives 4.
            double mean = sum / n, variance = sumSquares / n - mean * mean;
            // The bound grows with sd, and the variance is divided by sd^2, so the same two
            // factors fit all three cases.
            EXPECT_NEAR(mean, c.mean, 0.011 * c.sd) << (precision == 0 ? "float" : "double");
            EXPECT_NEAR(variance / (c.sd * c.sd), 1.0, 0.016) << (precision == 0 ? "float" : "double");
        }
    }
}

// Uniform on the sphere: every point at the radius, mean ~0, each
// component's variance R^2/3.
TEST(Random, SphereSampleStatistics)
{
    const int n = 100000;
    RandomEngine random = seededRandomEngine(77);
    for (float radius : {1.0f, 2.5f}) {
        SCOPED_TRACE(radius);
        double sum[3] = {0, 0, 0}, sumSquares[3] = {0, 0, 0};
        for (int i = 0; i < n; i++) {
            float p[3];
            // Radius 1 goes to the overload without a radius argument, so the loop covers both.
            if (radius == 1.0f)
                randSphere3(p, random);
            else
                randSphere3(p, radius, random);
            double length = std::sqrt((double)p[0] * p[0] + (double)p[1] * p[1] + (double)p[2] * p[2]);
            // A relative bound, wide enough for the float rounding of the three components. It
            // fails on the first point off the sphere.
            ASSERT_NEAR(length, radius, 1e-6 * radius);
            for (int k = 0; k < 3; k++) {
                sum[k] += p[k];
                sumSquares[k] += (double)p[k] * p[k];
            }
        }
        for (int k = 0; k < 3; k++) {
            double mean = sum[k] / n;
            // The standard error here is sqrt(1/3 / 100000), about 0.0018, so the bound is over
            // five of them wide.
            EXPECT_NEAR(mean / radius, 0.0, 0.01) << "component " << k;
            // The three squares of a point add up to R^2 and by symmetry share it evenly. For R =
            // 2.5 that is 6.25 / 3, about 2.08, and dividing by R^2 gives 1/3 for both radii.
            EXPECT_NEAR(sumSquares[k] / n / (radius * radius), 1.0 / 3.0, 0.01) << "component " << k;
        }
    }
}
