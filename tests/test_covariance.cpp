// The covariance matrix of the contact points: both storage forms against
// values worked out by hand, and the degenerate sizes.
#include <gtest/gtest.h>

#include <cmath>

#include "kinetics/Covariance.h"

namespace {

// x = 1 2 3 4, y = 2 4 6 9, z = 1 0 1 0. Means 2.5, 5.25, 0.5; the sums of
// products of deviations over m - 1 = 3 give the matrix below.
double xs[] = {1, 2, 3, 4};
double ys[] = {2, 4, 6, 9};
double zs[] = {1, 0, 1, 0};
double* data[] = {xs, ys, zs};
const double expected[3][3] = {
    {5.0 / 3, 11.5 / 3, -1.0 / 3},
    {11.5 / 3, 26.75 / 3, -2.5 / 3},
    {-1.0 / 3, -2.5 / 3, 1.0 / 3},
};

}   // namespace

TEST(Covariance, RowByRowMatchesHandValues)
{
    double out[9];
    gsl_covariance_matrix(data, 3, 4, out);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(out[i * 3 + j], expected[i][j], 1e-12) << i << "," << j;
}

TEST(Covariance, RowArraysMatchRowByRow)
{
    double flat[9];
    double rows[3][3];
    double* out[] = {rows[0], rows[1], rows[2]};
    gsl_covariance_matrix(data, 3, 4, flat);
    gsl_covariance_matrix(data, 3, 4, out);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(rows[i][j], flat[i * 3 + j]) << i << "," << j;
}

TEST(Covariance, TwoVariablesUseAStrideOfTwo)
{
    // n = 2 must lay the matrix out with row stride 2, not 3
    double out[4] = {0, 0, 0, 0};
    double* two[] = {xs, zs};
    gsl_covariance_matrix(two, 2, 4, out);
    EXPECT_NEAR(out[0], expected[0][0], 1e-12);
    EXPECT_NEAR(out[1], expected[0][2], 1e-12);
    EXPECT_NEAR(out[2], expected[2][0], 1e-12);
    EXPECT_NEAR(out[3], expected[2][2], 1e-12);
}

TEST(Covariance, NoVariablesWritesNothing)
{
    for (int n : {0, -1}) {
        double flat[4] = {7, 7, 7, 7};
        double row[2] = {7, 7};
        double* rows[] = {row};
        gsl_covariance_matrix(data, n, 4, flat);
        gsl_covariance_matrix(data, n, 4, rows);
        for (double v : flat)
            EXPECT_EQ(v, 7) << "n = " << n;
        EXPECT_EQ(row[0], 7) << "n = " << n;
        EXPECT_EQ(row[1], 7) << "n = " << n;
    }
}

TEST(Covariance, FewerThanTwoSamplesIsUndefined)
{
    for (int m : {1, 0, -3}) {
        double out[9];
        gsl_covariance_matrix(data, 3, m, out);
        for (double v : out)
            EXPECT_TRUE(std::isnan(v)) << "m = " << m;
    }
}
