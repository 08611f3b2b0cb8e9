#pragma once
// The box grid: a uniform grid of X x Y x Z cubic boxes of edge boxLength,
// each holding the pointers of the cells whose centres lie in it. It is the
// neighbour index of every pair search and bounds the simulated domain
// [0, X*boxLength) x [0, Y*boxLength) x [0, Z*boxLength). It owns no cell.
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// A packed copy of the grid for the pair passes: the centre, radius, type
// and slot of every filed cell, box after box in the flat order and within
// a box in slot order, in flat arrays (kinetics/PackedGrid.h fills it). It
// is working storage, kept with the grid so that its memory is reused: a
// pass that scans it rebuilds it first, and it is valid only until the grid
// or a cell changes.
struct PackedBoxes {
    // Only the boxes a pass asks for are copied (their `wanted` byte set);
    // the entries of a wanted box b are begin[b] .. end[b]-1, and wanted
    // boxes that follow each other in the flat order follow each other
    // here. Other boxes' begin and end are not set.
    std::vector<uint8_t> wanted;
    std::vector<uint8_t> spread;   // working storage of the marking
    std::vector<int> begin, end;
    std::vector<float> x, y, z, radius;
    std::vector<int8_t> type;
    std::vector<int> index;   // the cell's slot in the list
    size_t entries = 0;       // entries the copy holds
    // The entry of each copied cell by its slot, -1 for the list's slots
    // that this copy does not hold.
    std::vector<int> entryOfSlot;
};

// The contact pass's neighbour lists (kinetics/NeighbourList.h), kept with
// the grid from one pass to the next.
struct NeighbourLists;

// Working storage of the parallel motion step (kinetics/Motion.cpp): per
// slot the box a moving cell comes from and goes to, and the cells that
// change box. Like `packed`, kept
// with the grid so its memory is reused; meaningless between steps.
struct MotionScratch {
    std::vector<uint32_t> fromBox, toBox;   // by slot
    std::vector<uint64_t> arrivals;         // box << 32 | slot, sorted
};

template <class T>
struct Boxes {
    // Box (xi, yi, zi) is entry (xi*Y + yi)*Z + zi of each array: its first
    // counts[b] elements are in use, in the order of filing as changed by
    // removals. Capacities start at 10 and grow by 10, never shrinking.
    T** elements = nullptr;
    int* counts = nullptr;
    int* capacities = nullptr;
    float boxLength;
    int X, Y, Z;
    // Per-box values, valuesPerBox per box at the box's flat index; not owned.
    double* values = nullptr;
    int valuesPerBox = 0;

    mutable PackedBoxes packed;
    mutable std::shared_ptr<NeighbourLists> neighbours;
    MotionScratch motion;

    static constexpr int growth = 10;

    Boxes(int X, int Y, int Z, float boxLength) : boxLength(boxLength), X(X), Y(Y), Z(Z)
    {
        size_t n = boxCount();
        elements = new T*[n];
        counts = new int[n];
        capacities = new int[n];
        for (size_t b = 0; b < n; b++) {
            elements[b] = static_cast<T*>(std::malloc(sizeof(T) * growth));
            counts[b] = 0;
            capacities[b] = growth;
            if (!elements[b]) {
                for (size_t k = 0; k < b; k++)
                    std::free(elements[k]);
                delete[] elements;
                delete[] counts;
                delete[] capacities;
                throw std::bad_alloc();
            }
        }
    }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;
    ~Boxes()
    {
        for (size_t b = 0; b < boxCount(); b++)
            std::free(elements[b]);
        delete[] elements;
        delete[] counts;
        delete[] capacities;
    }

    size_t boxCount() const { return (size_t)X * Y * Z; }
    size_t boxIndex(int xi, int yi, int zi) const { return ((size_t)xi * Y + yi) * Z + zi; }

    // Box coordinate of one position component: floor of a single-precision
    // quotient. Values beyond the int range (and NaN) map to INT_MIN/INT_MAX,
    // which lie outside every grid.
    int coordinate(float x) const
    {
        // The floor of q from its truncation, without a library call: for
        // q inside the int range, trunc(q) - 1 when trunc(q) is above q.
        // Outside it (and for NaN) floor(q) lies outside too.
        const float q = x / boxLength;
        if (!(q > -2147483648.0f))
            return INT_MIN;
        if (q >= 2147483647.0f)
            return INT_MAX;
        const int t = (int)q;
        return (float)t > q ? t - 1 : t;
    }
    bool inside(int xi, int yi, int zi) const { return xi >= 0 && xi < X && yi >= 0 && yi < Y && zi >= 0 && zi < Z; }
    bool contains(const float* p) const { return inside(coordinate(p[0]), coordinate(p[1]), coordinate(p[2])); }

    void add(float x, float y, float z, T element)
    {
        int xi = coordinate(x), yi = coordinate(y), zi = coordinate(z);
        assert(xi < X);
        assert(yi < Y);
        assert(zi < Z);
        assert(xi >= 0);
        assert(yi >= 0);
        assert(zi >= 0);
        if (!inside(xi, yi, zi)) {
            std::fprintf(stderr, "Error adding: element at (%i,%i) or (%f, %f) lies outside domain!\n", xi, yi, x, y);
            return;
        }
        addToBox(boxIndex(xi, yi, zi), element);
    }

    // Appends element to box b, growing its array by 10 when full.
    void addToBox(size_t b, T element)
    {
        if (counts[b] == capacities[b]) {
            // Memory that runs out is the program's "out of memory", and
            // the box stays as it was.
            T* grown = static_cast<T*>(std::realloc(elements[b], sizeof(T) * ((size_t)capacities[b] + growth)));
            if (!grown)
                throw std::bad_alloc();
            elements[b] = grown;
            capacities[b] += growth;
        }
        elements[b][counts[b]++] = element;
    }

    // Takes the first entry equal to element out of box b, the last entry
    // taking its place; false when the box does not hold it.
    bool removeFromBox(size_t b, T element)
    {
        T* box = elements[b];
        for (int s = 0; s < counts[b]; s++) {
            if (box[s] == element) {
                counts[b]--;
                box[s] = box[counts[b]];
                return true;
            }
        }
        return false;
    }

    void remove(float x, float y, float z, T element)
    {
        int xi = coordinate(x), yi = coordinate(y), zi = coordinate(z);
        assert(xi < X);
        assert(yi < Y);
        assert(zi < Z);
        assert(xi >= 0);
        assert(yi >= 0);
        assert(zi >= 0);
        if (inside(xi, yi, zi) && removeFromBox(boxIndex(xi, yi, zi), element))
            return;
        std::fprintf(stderr, "Error removing at (%i,%i,%i): element not found!\n", xi, yi, zi);
    }

    // The box ranges (inclusive) of the neighbour window of p: one below to
    // one above its own box on each axis, clipped to the grid. A position
    // outside the grid gives an empty range on some axis.
    void windowOf(const float* p, int& x0, int& x1, int& y0, int& y1, int& z0, int& z1) const
    {
        clippedRange(coordinate(p[0]), X, x0, x1);
        clippedRange(coordinate(p[1]), Y, y0, y1);
        clippedRange(coordinate(p[2]), Z, z0, z1);
    }
    // Compared without forming c - 1 or c + 1, which would overflow at the
    // INT_MIN/INT_MAX of a far or non-number coordinate.
    static void clippedRange(int c, int n, int& lo, int& hi)
    {
        lo = c > 1 ? c - 1 : 0;
        hi = c < n - 2 ? c + 1 : n - 1;
    }

    // The neighbour window of a position inside the grid: the boxes from one
    // below to one above its own box on each axis, clipped to the grid,
    // visited x outermost, then y, then z, each box's entries in slot order.
    // Every pair search walks this one iteration, so sums over partners are
    // formed in the same order everywhere. The caller skips the cell itself.
    template <class Visit>
    void forEachInWindow(const float* p, Visit&& visit) const
    {
        int x0, x1, y0, y1, z0, z1;
        windowOf(p, x0, x1, y0, y1, z0, z1);
        for (int xb = x0; xb <= x1; xb++)
            for (int yb = y0; yb <= y1; yb++)
                for (int zb = z0; zb <= z1; zb++) {
                    size_t b = boxIndex(xb, yb, zb);
                    const T* box = elements[b];
                    for (int s = 0, n = counts[b]; s < n; s++)
                        visit(box[s]);
                }
    }
};
