#include "scenarios/crypt/NotchNeighbours.h"

#include <algorithm>
#include <vector>

#include "kinetics/Contact.h"
#include "kinetics/NearEntries.h"
#include "kinetics/Threads.h"
#include "kinetics/WorkerPool.h"

namespace {

// Moving slots per chunk of the parallel search.
constexpr int notchChunk = 64;

// The cells that may be Delta cells, sorted by the flat index of their box,
// and where each box's run of them begins and ends. A fate update sees a
// few hundred of them among thousands of substrate cells, which a window
// scan of the grid would have to step over.
struct DeltaCandidates {
    std::vector<float> x, y, z, radius;
    std::vector<int> index;
    std::vector<size_t> boxes;   // the boxes that hold one, each once
    // per box of the grid, kept between updates: a run [first, last) for
    // the boxes above, an empty one (0, 0) for every other box
    std::vector<int> first, last;
};

void gatherDeltaCandidates(const AgentList<Agent>& list, const Boxes<Agent*>& grid, DeltaCandidates& c)
{
    struct Entry {
        size_t box;
        const Agent* cell;
    };
    std::vector<Entry> entries;
    for (int k = 0; k < list.movingSlotCount(); k++) {
        const Agent* cell = list.agents[list.movingSlot(k)];
        const float* p = cell->position;
        // A cell outside the grid is in no box, so no window holds it.
        if (mayBeDeltaCell(cell->type) && grid.contains(p))
            entries.push_back(
                {grid.boxIndex(grid.coordinate(p[0]), grid.coordinate(p[1]), grid.coordinate(p[2])), cell});
    }
    // Within a box the order is the list's; a count does not depend on it.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.box < b.box; });
    c.x.clear();
    c.y.clear();
    c.z.clear();
    c.radius.clear();
    c.index.clear();
    c.boxes.clear();
    c.first.resize(grid.boxCount(), 0);
    c.last.resize(grid.boxCount(), 0);
    for (size_t e = 0; e < entries.size(); e++) {
        const Agent* cell = entries[e].cell;
        const size_t b = entries[e].box;
        if (c.boxes.empty() || c.boxes.back() != b) {
            c.boxes.push_back(b);
            c.first[b] = (int)e;
        }
        c.last[b] = (int)e + 1;
        c.x.push_back(cell->position[0]);
        c.y.push_back(cell->position[1]);
        c.z.push_back(cell->position[2]);
        c.radius.push_back(cell->radius);
        c.index.push_back(cell->index);
    }
    for (int k = 0; k < nearTestPadding; k++) {
        c.x.push_back(0.0f);
        c.y.push_back(0.0f);
        c.z.push_back(0.0f);
        c.radius.push_back(0.0f);
    }
}

void forgetDeltaCandidates(DeltaCandidates& c)
{
    for (size_t b : c.boxes)
        c.first[b] = c.last[b] = 0;
}

// The touching candidates of the cell in slot j, written to its row.
void findNotchNeighboursOf(const AgentList<Agent>& list, const Boxes<Agent*>& boxes, const DeltaCandidates& c, int j,
                           NotchNeighbours& found)
{
    const float *X = c.x.data(), *Y = c.y.data(), *Z = c.z.data(), *R = c.radius.data();
    const Agent* cell = list.agents[j];
    if (!mayChangeFate(cell->type))
        return;
    int* slots = found.slots.get() + (size_t)j * NotchNeighbours::capacity;
    int n = 0;
    const float* p = cell->position;
    const float Ri = cell->radius;
    int x0, x1, y0, y1, z0, z1;
    boxes.windowOf(p, x0, x1, y0, y1, z0, z1);
    // A column of boxes holds one run of candidates (from the first
    // box that has some to the last).
    for (int xb = x0; xb <= x1; xb++)
        for (int yb = y0; yb <= y1; yb++) {
            int begin = 0, end = 0;
            for (int zb = z0; zb <= z1; zb++) {
                const size_t b = boxes.boxIndex(xb, yb, zb);
                if (c.first[b] == c.last[b])
                    continue;
                if (begin == end)
                    begin = c.first[b];
                end = c.last[b];
            }
            forEachNearEntry<3>(X, Y, Z, R, begin, end, p, Ri, [&](int e) {
                if (c.index[e] == cell->index)
                    return;
                // the distance test of countTouchingDeltaCells
                const float other[3] = {X[e], Y[e], Z[e]};
                if (!touching(Ri, R[e], squaredDistance(p, other, 3)))
                    return;
                if (n < NotchNeighbours::capacity)
                    slots[n] = c.index[e];
                n++;
            });
        }
    found.size[j] = (int8_t)(n <= NotchNeighbours::capacity ? n : -1);
}

}   // namespace

void findNotchNeighbours(const AgentList<Agent>& list, const Boxes<Agent*>& boxes, NotchNeighbours& found)
{
    const int count = list.count;
    found.slots.reset(new int[(size_t)count * NotchNeighbours::capacity]);
    found.size.reset(new int8_t[count]);
    // Working storage of the simulation thread, reused from update to update.
    // (a reference, so that the worker threads share the calling thread's)
    static thread_local DeltaCandidates storage;
    DeltaCandidates& c = storage;
    gatherDeltaCandidates(list, boxes, c);
    const int visited = list.movingSlotCount();
    // Each cell writes only its own row, so the cells are taken in chunks
    // by whichever thread is free; a crypt's few hundred candidates stay on
    // the calling thread.
    const int chunks = (int)c.index.size() >= parallelMinimumMovingCells ? chunksOf(visited, notchChunk) : 1;
    const int size = chunks == 1 ? visited : notchChunk;
    forEachChunk(list, chunks, [&](int chunk, int) {
        for (int k = chunk * size, end = std::min(visited, k + size); k < end; k++)
            findNotchNeighboursOf(list, boxes, c, list.movingSlot(k), found);
    });
    forgetDeltaCandidates(c);
}

int countDeltaNeighbours(const AgentList<Agent>& list, const NotchNeighbours& found, int j)
{
    const int* slots = found.slots.get() + (size_t)j * NotchNeighbours::capacity;
    int n = 0;
    for (int k = 0; k < found.size[j]; k++)
        n += isDeltaCell(list.agents[slots[k]]->type);
    return n;
}
