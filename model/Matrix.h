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
