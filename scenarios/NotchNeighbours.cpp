#include "scenarios/NotchNeighbours.h"

#include <algorithm>
#include <vector>

#include "kinetics/Threads.h"

namespace {

// The cells that may be Delta cells, sorted by the flat index of their box,
// so that the ones in a column of boxes are one run. A fate update sees a
// few hundred of them among thousands of substrate cells, which a window
// scan of the grid would have to step over.
struct DeltaCandidates {
    std::vector<size_t> box;
    std::vector<float> x, y, z, radius;
    std::vector<int> index;
};

DeltaCandidates gatherDeltaCandidates(const AgentList<Agent>& list, const Boxes<Agent*>& boxes)
{
    struct Entry {
        size_t box;
        const Agent* cell;
    };
    std::vector<Entry> entries;
    for (int j = 0; j < list.count; j++) {
        const Agent* cell = list.agents[j];
        const float* p = cell->position;
        // A cell outside the grid is in no box, so no window holds it.
        if (mayBeDeltaCell(cell->type) && boxes.contains(p))
            entries.push_back({boxes.boxIndex(boxes.coordinate(p[0]), boxes.coordinate(p[1]), boxes.coordinate(p[2])),
                               cell});
    }
    // Within a box the order is the list's; a count does not depend on it.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.box < b.box; });
    DeltaCandidates c;
    for (const Entry& e : entries) {
        c.box.push_back(e.box);
        c.x.push_back(e.cell->position[0]);
        c.y.push_back(e.cell->position[1]);
        c.z.push_back(e.cell->position[2]);
        c.radius.push_back(e.cell->radius);
        c.index.push_back(e.cell->index);
    }
    return c;
}

}  // namespace

void findNotchNeighbours(const AgentList<Agent>& list, const Boxes<Agent*>& boxes, NotchNeighbours& found)
{
    const int count = list.count;
    found.slots.reset(new int[(size_t)count * NotchNeighbours::capacity]);
    found.size.reset(new int8_t[count]);
    const DeltaCandidates c = gatherDeltaCandidates(list, boxes);
    const size_t* firstBox = c.box.data();
    const size_t* lastBox = firstBox + c.box.size();
#pragma omp parallel for schedule(dynamic, 32) if ((int)c.box.size() >= parallelMinimumMovingCells)
    for (int j = 0; j < count; j++) {
        const Agent* cell = list.agents[j];
        if (!mayChangeFate(cell->type))
            continue;
        int* slots = found.slots.get() + (size_t)j * NotchNeighbours::capacity;
        int n = 0;
        const float* p = cell->position;
        int x0, x1, y0, y1, z0, z1;
        boxes.windowOf(p, x0, x1, y0, y1, z0, z1);
        for (int xb = x0; xb <= x1; xb++)
            for (int yb = y0; yb <= y1 && z0 <= z1; yb++) {
                const size_t* lo = std::lower_bound(firstBox, lastBox, boxes.boxIndex(xb, yb, z0));
                const size_t* hi = std::upper_bound(lo, lastBox, boxes.boxIndex(xb, yb, z1));
                for (size_t e = (size_t)(lo - firstBox), end = (size_t)(hi - firstBox); e < end; e++) {
                    if (c.index[e] == cell->index)
                        continue;
                    // the distance test of countTouchingDeltaCells
                    const float other[3] = {c.x[e], c.y[e], c.z[e]};
                    float d2 = 0;
                    for (int k = 0; k < 3; k++) {
                        float d = other[k] - p[k];
                        d2 = (float)(d2 + (double)d * d);
                    }
                    float reach = cell->radius + c.radius[e];
                    if (reach * reach < d2)
                        continue;
                    if (n < NotchNeighbours::capacity)
                        slots[n] = c.index[e];
                    n++;
                }
            }
        found.size[j] = (int8_t)(n <= NotchNeighbours::capacity ? n : -1);
    }
}

int countDeltaNeighbours(const AgentList<Agent>& list, const NotchNeighbours& found, int j)
{
    const int* slots = found.slots.get() + (size_t)j * NotchNeighbours::capacity;
    int n = 0;
    for (int k = 0; k < found.size[j]; k++)
        n += isDeltaCell(list.agents[slots[k]]->type);
    return n;
}
