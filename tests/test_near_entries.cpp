// The cheap near test of the pair scans never drops an entry that the
// exact contact test finds touching, nor sets a bit past the run.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "kinetics/Contact.h"
#include "kinetics/NearEntries.h"

namespace {

struct Entries {
    std::vector<float> x, y, z, radius;
};

// 64 entries around `centre` (plus padding): most far, some touching, some
// exactly touching along an axis, a few not numbers or infinite.
Entries randomEntries(std::mt19937& generator, const float* centre)
{
    std::uniform_real_distribution<float> offset(-20.0f, 20.0f), size(0.5f, 8.0f);
    Entries r;
    for (int k = 0; k < nearTestLength + nearTestPadding; k++) {
        float p[3] = {centre[0] + offset(generator), centre[1] + offset(generator), centre[2] + offset(generator)};
        float radius = size(generator);
        switch (generator() % 16) {
        case 0:   // exactly touching along x for a radius-5 cell
            p[0] = centre[0] + 5.0f + radius;
            p[1] = centre[1];
            p[2] = centre[2];
            break;
        case 1:
            p[generator() % 3] = std::numeric_limits<float>::quiet_NaN();
            break;
        case 2:
            p[generator() % 3] = std::numeric_limits<float>::infinity();
            break;
        case 3:
            radius = std::numeric_limits<float>::quiet_NaN();
            break;
        default:
            break;
        }
        r.x.push_back(p[0]);
        r.y.push_back(p[1]);
        r.z.push_back(p[2]);
        r.radius.push_back(radius);
    }
    return r;
}

}   // namespace

TEST(NearEntries, NeverDropsATouchingEntry)
{
    std::mt19937 generator(11);
    const float centre[3] = {200.0f, 150.0f, 220.0f};
    const float Ri = 5.0f;
    int touchingSeen = 0;
    for (int trial = 0; trial < 2000; trial++) {
        const Entries r = randomEntries(generator, centre);
        const int n = 1 + trial % nearTestLength;
        const uint64_t mask = nearMask<3>(r.x.data(), r.y.data(), r.z.data(), r.radius.data(), n, centre, Ri);
        EXPECT_EQ(n == 64 ? 0 : mask >> n, 0u) << "bits past the run";
        for (int k = 0; k < n; k++) {
            const float other[3] = {r.x[k], r.y[k], r.z[k]};
            if (touching(Ri, r.radius[k], squaredDistance(centre, other, 3))) {
                touchingSeen++;
                EXPECT_TRUE(mask >> k & 1) << "trial " << trial << ", entry " << k;
            }
        }
    }
    EXPECT_GT(touchingSeen, 1000);
}
