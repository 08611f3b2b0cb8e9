#pragma once
// allocMatrix: an array of `rows` pointers, each to its own block of
// `columns` elements, not initialised. freeMatrix releases both.
#include <cstddef>

template <class T>
T** allocMatrix(int rows, int columns)
{
    T** matrix = new T*[rows];
    for (int r = 0; r < rows; r++)
        matrix[r] = new T[columns];
    return matrix;
}

template <class T>
void freeMatrix(T** matrix, int rows)
{
    for (int r = 0; r < rows; r++)
        delete[] matrix[r];
    delete[] matrix;
}

// The row pointers of a fixed-size square matrix, for the passes that take
// a matrix as rows (float**): they point into the matrix, which must
// outlive them.
template <class T, int N>
struct MatrixRows {
    explicit MatrixRows(T (&matrix)[N][N])
    {
        for (int r = 0; r < N; r++)
            rows[r] = matrix[r];
    }
    T* rows[N];
};
