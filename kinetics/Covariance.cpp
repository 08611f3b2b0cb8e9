#include "kinetics/Covariance.h"

#include <limits>

#include <gsl/gsl_statistics_double.h>

namespace {

// Sample covariance (divisor m - 1) of two sample arrays. Fewer than two
// samples leave it undefined: NaN, without reading the arrays.
double sampleCovariance(const double* a, const double* b, int m)
{
    if (m < 2)
        return std::numeric_limits<double>::quiet_NaN();
    return gsl_stats_covariance(a, 1, b, 1, (size_t)m);
}

}   // namespace

void gsl_covariance_matrix(double** data, int n, int m, double* out)
{
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) {
            double c = sampleCovariance(data[i], data[j], m);
            out[i * n + j] = c;
            out[j * n + i] = c;
        }
}

void gsl_covariance_matrix(double** data, int n, int m, double** out)
{
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) {
            double c = sampleCovariance(data[i], data[j], m);
            out[i][j] = c;
            out[j][i] = c;
        }
}
