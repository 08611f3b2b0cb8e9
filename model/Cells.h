#pragma once
// A plain cell collection for the 2-D view, for models that keep their cells
// outside the population list: per cell a position, a radius, a time in
// hours, a flag and a state, in parallel arrays indexed 0 .. cellCount-1.
//
// Sharing: like the population list, a collection that a simulation fills
// on another thread is changed only while that thread holds `mutex`; the
// view holds it only while it copies what it draws.
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

struct Cells {
    int32_t cellCount = 0;                             // kept equal to the size of every array below
    std::vector<std::array<float, 3>> cellPositions;   // x, y, z
    std::vector<float> cellRadii;
    std::vector<float> cellHours;   // the view reddens a cell over its first day (flag 0)
    std::vector<int8_t> cellFlags;
    std::vector<int32_t> cellStates;   // state 1 is drawn blue
    std::mutex mutex;

    Cells() = default;
    Cells(const Cells&) = delete;
    Cells& operator=(const Cells&) = delete;
};

// Appends one cell and returns its index. The caller holds `mutex` when a
// view may be reading the collection.
int appendCell(Cells& cells, float x, float y, float z, float radius, float hours = 0.0f, int8_t flag = 0,
               int32_t state = 0);

// Removes every cell, keeping the arrays' storage.
void clearCells(Cells& cells);
