/*
 * Sets and reports OpenMP's thread limit, at least 1; without OpenMP, always 1.
 */
#include "kinetics/Threads.h"

#ifdef _OPENMP
#include <omp.h>
#endif

void setWorkerThreads(int n)
{
#ifdef _OPENMP
    omp_set_num_threads(n < 1 ? 1 : n);
#else
    (void)n;
#endif
}

int workerThreads()
{
#ifdef _OPENMP
    return omp_get_max_threads();
#else
    return 1;
#endif
}
