#pragma once
// Sample covariance matrix of n variables with m samples each: data[i] holds
// the samples of variable i. `out` is n x n, row by row (double*) or as n
// row arrays (double**). n <= 0 does nothing.

void gsl_covariance_matrix(double** data, int n, int m, double* out);
void gsl_covariance_matrix(double** data, int n, int m, double** out);
