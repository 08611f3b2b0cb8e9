#pragma once
// One cell (Agent), the population list (AgentList) and the WNT level.
//
// Sharing between the simulation thread and the views
// ---------------------------------------------------
// The list, its cells and the box grid have one writer, the simulation
// thread. A scenario holds `list->mutex` for the whole of every time step
// (set-up included) and writes the shared simulation time with
// publishTime() while it still holds it. A view takes the same mutex only to
// copy what it draws (a Snapshot, model/Snapshot.h) and draws from the copy, so it
// never reads a freed cell or a reallocated array.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "model/FairMutex.h"
#include "model/Knockouts.h"

// Cell types (the `type` field).
enum CellType : int8_t {
    StemCell = 0,
    NicheDeltaCell = 1,
    DeltaCellA = 2,
    DeltaCellB = 3,
    DifferentiatedCell = 4,
    Progenitor = 5,
    DeltaProgenitor = 6,
    SubstrateCell = 7,
};
constexpr int cellTypeCount = 8;

// The types' names in parameter files and tables, in the order of their
// numbers.
constexpr const char* cellTypeNames[cellTypeCount] = {"stem",           "niche_delta", "delta_a",          "delta_b",
                                                      "differentiated", "progenitor",  "delta_progenitor", "substrate"};

inline bool isDeltaCell(int type)
{
    return type == NicheDeltaCell || type == DeltaCellA || type == DeltaCellB || type == DeltaProgenitor;
}

struct Agent {
    int index = 0;   // slot in the list: agents[index] == this
    float radius = 3.0f;
    int8_t type = StemCell;
    // The vectors live inside the record; a cell never moves in memory while
    // it lives, so the grid's pointers stay valid.
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float acceleration[3] = {0, 0, 0};   // force accumulator (unit mass)
    float pressure = 0.0f;
    int contacts = 0;   // touching substrate cells, recounted by the contact pass
};

// The worker threads of the parallel passes (kinetics/WorkerPool.h).
struct WorkerPool;

template <class T>
struct AgentList {
    T** agents = nullptr;   // slots 0 .. count-1 hold the cells
    int count = 0;
    int capacity = 0;
    int increment = 10;
    int dimensions = 3;
    // Intracellular state, stateCount values per slot, not owned. stateRows
    // is the number of rows the array holds (0 with no state).
    double* state = nullptr;
    int stateCount = 0;
    int stateRows = 0;
    // Held by the simulation for every step and by a view while it copies;
    // served in order, so a view is not starved by a scenario that relocks
    // straight after each step.
    FairMutex mutex;

    // The slots of the cells that are not substrate cells, in slot order,
    // when indexMovingCells() has been called (movingIndexed). A tissue on a
    // large fixed substrate (the crypt) then runs its passes over the few
    // moving cells without stepping through every substrate record.
    std::vector<int> movingSlots;
    bool movingIndexed = false;

    // The threads that share this list's parallel passes with the thread
    // that runs them, started by the first such pass (kinetics/WorkerPool.h).
    mutable std::shared_ptr<WorkerPool> workers;

    AgentList() = default;
    AgentList(const AgentList&) = delete;
    AgentList& operator=(const AgentList&) = delete;
    ~AgentList()
    {
        for (int k = 0; k < count; k++)
            delete agents[k];
        std::free(agents);
    }

    void append(T* cell)
    {
        if (count == capacity) {
            // Memory that runs out is the program's "out of memory", and
            // the list stays as it was.
            T** grown = static_cast<T**>(std::realloc(agents, sizeof(T*) * ((size_t)count + increment)));
            if (!grown)
                throw std::bad_alloc();
            agents = grown;
            capacity = count + increment;
        }
        agents[count] = cell;
        cell->index = count;
        count++;
        if (movingIndexed && cell->type != SubstrateCell)
            movingSlots.push_back(count - 1);
    }

    // From now on the passes visit only the cells that are not substrate
    // cells. The caller promises that its substrate cells stay as they are:
    // no pass or code of its own changes their type or moves, grows or
    // pushes them. Their acceleration, pressure and substrate contacts are
    // set to what the force passes would give them (zero), since those
    // passes no longer visit them.
    void indexMovingCells()
    {
        movingSlots.clear();
        for (int i = 0; i < count; i++) {
            T* cell = agents[i];
            if (cell->type != SubstrateCell) {
                movingSlots.push_back(i);
                continue;
            }
            for (float& a : cell->acceleration)
                a = 0.0f;
            cell->pressure = 0.0f;
            cell->contacts = 0;
        }
        movingIndexed = true;
    }

    // The slots a pass over moving cells visits, in slot order: slot k of
    // every slot, or the k-th indexed one. The pass still checks the type.
    int movingSlotCount() const { return movingIndexed ? (int)movingSlots.size() : count; }
    int movingSlot(int k) const { return movingIndexed ? movingSlots[k] : k; }

    // Removes and destroys the cell in `slot`; the last cell takes its slot
    // (and its state row). The caller has already taken it out of the grid.
    void erase(int slot)
    {
        T* cell = agents[slot];
        count--;
        T* last = agents[count];
        last->index = slot;
        agents[slot] = last;
        if (stateCount > 0)
            std::memmove(state + (size_t)slot * stateCount, state + (size_t)count * stateCount,
                         sizeof(double) * stateCount);
        if (movingIndexed)
            renumberMovingSlots(slot);
        delete cell;
    }

    // After erase(slot): slot leaves the index, and the cell that moved
    // from the last slot (count) into it takes its place there.
    void renumberMovingSlots(int slot)
    {
        const size_t at = std::lower_bound(movingSlots.begin(), movingSlots.end(), slot) - movingSlots.begin();
        if (at < movingSlots.size() && movingSlots[at] == slot)
            movingSlots.erase(movingSlots.begin() + at);
        if (slot != count && !movingSlots.empty() && movingSlots.back() == count) {
            movingSlots.pop_back();
            movingSlots.insert(movingSlots.begin() + at, slot);
        }
    }

    // Whether the state array has a row for one more cell.
    bool hasStateRowFor(int slot) const { return stateCount <= 0 || slot < stateRows; }
};

// The WNT gradient along y and its switch. The level is linear in y, 1 at
// wntmax and 0 at wntmin, not clamped; 0 when WNT is knocked out, 1 when it
// is forced on.
struct WntGradient {
    float wntmin = 0.0f;
    float wntmax = 0.0f;
    int8_t knockout = unaltered;
};

inline float wntLevel(const WntGradient& gradient, const Agent* cell)
{
    if (gradient.knockout == knockedOut)
        return 0.0f;
    if (gradient.knockout == forcedOn)
        return 1.0f;
    return (cell->position[1] - gradient.wntmin) / (gradient.wntmax - gradient.wntmin);
}

// Simulation time in hours, written by the simulation thread once per step
// and read by the views.
inline void publishTime(float* time, float value) { __atomic_store(time, &value, __ATOMIC_RELEASE); }
inline float readTime(const float* time)
{
    float value;
    __atomic_load(time, &value, __ATOMIC_ACQUIRE);
    return value;
}
