#pragma once
// Sample covariance matrix of n variables with m samples each: data[i] holds
// the samples of variable i. `out` is n x n, row by row (double*) or as n
// row arrays (double**); each pair i <= j is computed once (GSL's
// gsl_stats_covariance, divisor m - 1) and written to (i, j) and (j, i).
// n <= 0 does nothing; with m < 2 every entry is NaN (undefined).

void gsl_covariance_matrix(double** data, int n, int m, double* out);
void gsl_covariance_matrix(double** data, int n, int m, double** out);
