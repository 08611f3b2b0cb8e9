#pragma once
// A cheap test, several entries at once, that passes over the entries of a
// packed run (coordinates and radii in flat arrays) that are surely too far
// to touch a sphere, so that the exact contact test runs on few of them.
#include <cstdint>
#ifdef __SSE2__
#include <immintrin.h>
#endif

// No touching pair fails the test: the squared distance summed in single
// precision is within 2^-21 of the one an exact test forms. A non-number
// passes, and so does an overflowing sum, so the exact test decides those.
constexpr float nearTestShrink = 1.0f - 0x1p-20f;

// Entries tested at once.
constexpr int nearTestLength = 64;

// Entries the arrays must hold beyond the end of any run: the test reads
// up to a group of four past it (and ignores what it finds there).
constexpr int nearTestPadding = 3;

// Bit k is set unless entry k of the n <= 64 entries is surely too far from
// a sphere of radius Ri at x, over the first D coordinates.
template <int D>
inline uint64_t nearMask(const float* X, const float* Y, const float* Z, const float* R, int n, const float* x,
                         float Ri)
{
    uint64_t mask = 0;
    int k = 0;
#ifdef __SSE2__
    const __m128 x0 = _mm_set1_ps(x[0]), x1 = _mm_set1_ps(x[1]), x2 = _mm_set1_ps(x[2]);
    const __m128 ri = _mm_set1_ps(Ri), shrink = _mm_set1_ps(nearTestShrink), largest = _mm_set1_ps(3.4028235e38f);
    for (; k < n; k += 4) {
        __m128 dx = D > 0 ? _mm_sub_ps(_mm_loadu_ps(X + k), x0) : _mm_setzero_ps();
        __m128 dy = D > 1 ? _mm_sub_ps(_mm_loadu_ps(Y + k), x1) : _mm_setzero_ps();
        __m128 dz = D > 2 ? _mm_sub_ps(_mm_loadu_ps(Z + k), x2) : _mm_setzero_ps();
        __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        __m128 reach = _mm_add_ps(ri, _mm_loadu_ps(R + k));
        // far: s * shrink > reach^2 and s < largest (false for a non-number)
        __m128 far = _mm_and_ps(_mm_cmpgt_ps(_mm_mul_ps(s, shrink), _mm_mul_ps(reach, reach)),
                                _mm_cmplt_ps(s, largest));
        mask |= (uint64_t)(~_mm_movemask_ps(far) & 15) << k;
    }
    return n == 64 ? mask : mask & ((uint64_t{1} << n) - 1);
#endif
    for (; k < n; k++) {
        float dx = D > 0 ? X[k] - x[0] : 0.0f;
        float dy = D > 1 ? Y[k] - x[1] : 0.0f;
        float dz = D > 2 ? Z[k] - x[2] : 0.0f;
        float s = dx * dx + dy * dy + dz * dz;
        float reach = Ri + R[k];
        bool far = s * nearTestShrink > reach * reach && s < 3.4028235e38f;
        mask |= (uint64_t)!far << k;
    }
    return mask;
}

// Calls visit(e) for the entries e of [begin, end) that pass the test, in
// increasing order. The arrays hold nearTestPadding entries past end.
template <int D, class Visit>
inline void forEachNearEntry(const float* X, const float* Y, const float* Z, const float* R, int begin, int end,
                             const float* x, float Ri, Visit&& visit)
{
    for (int c = begin; c < end; c += nearTestLength) {
        const int n = end - c < nearTestLength ? end - c : nearTestLength;
        for (uint64_t mask = nearMask<D>(X + c, Y + c, Z + c, R + c, n, x, Ri); mask != 0; mask &= mask - 1)
            visit(c + __builtin_ctzll(mask));
    }
}
