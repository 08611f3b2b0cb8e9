#include "kinetics/NeighbourList.h"

#include <algorithm>
#include <cmath>
#include <memory>

NeighbourLists& neighbourListsOf(const Boxes<Agent*>& boxes)
{
    if (!boxes.neighbours)
        boxes.neighbours = std::make_shared<NeighbourLists>();
    return *boxes.neighbours;
}

namespace {

uint32_t boxOf(const Boxes<Agent*>& boxes, const float* p)
{
    const int xi = boxes.coordinate(p[0]), yi = boxes.coordinate(p[1]), zi = boxes.coordinate(p[2]);
    return boxes.inside(xi, yi, zi) ? (uint32_t)boxes.boxIndex(xi, yi, zi) : NeighbourLists::outside;
}

// In double precision from the floats, so exact but for the last rounding.
double squaredApart(const float* a, const float* b, int dims)
{
    double s = 0.0;
    for (int k = 0; k < dims; k++) {
        const double d = (double)a[k] - (double)b[k];
        s += d * d;
    }
    return s;
}

// The distance within which two slots list each other: the radii at their
// references plus 3h, widened by a relative 2^-16 so that a pair left out
// is also farther apart than the float contact test can mistake for touching.
double listedReach(float Ra, float Rb, double h)
{
    return ((double)Ra + (double)Rb + 3.0 * h) * (1.0 + 0x1p-16) + 0x1p-20;
}

inline int* partnersOf(NeighbourLists& n, int s) { return n.partners.data() + (size_t)s * n.room; }

void removePartner(NeighbourLists& n, int s, int partner)
{
    int* p = partnersOf(n, s);
    const int m = n.length[(size_t)s];
    for (int k = 0; k < m; k++)
        if (p[k] == partner) {
            p[k] = p[m - 1];
            n.length[(size_t)s] = (uint8_t)(m - 1);
            return;
        }
}

// False when s's list is full.
bool addPartner(NeighbourLists& n, int s, int partner)
{
    int* p = partnersOf(n, s);
    const int m = n.length[(size_t)s];
    for (int k = 0; k < m; k++)
        if (p[k] == partner)
            return true;
    if (m == n.room)
        return false;
    p[m] = partner;
    n.length[(size_t)s] = (uint8_t)(m + 1);
    return true;
}

// Slot s's list from its window, and s added to the lists of its
// candidates. False when a list would overflow, or the grid holds a cell
// that is not the list's.
bool remakeList(NeighbourLists& n, const AgentList<Agent>& list, const Boxes<Agent*>& boxes, int s, double h)
{
    n.length[(size_t)s] = 0;
    const Agent* cell = list.agents[s];
    const float* p = cell->position;
    const float R = cell->radius;
    bool fits = true;
    boxes.forEachInWindow(p, [&](const Agent* other) {
        const int j = other->index;
        if (!fits || j == s)
            return;
        if (j < 0 || j >= list.count || list.agents[j] != other) {
            fits = false;
            return;
        }
        const double reach = listedReach(R, n.reference[(size_t)j].radius, h);
        if (squaredApart(p, other->position, n.dims) <= reach * reach)
            fits = addPartner(n, s, j) && addPartner(n, j, s);
    });
    return fits;
}

bool finite(float v) { return std::isfinite(v); }

}   // namespace

namespace {

enum class Update { done, overflow, cannot };

Update updateLists(NeighbourLists& n, const AgentList<Agent>& list, const Boxes<Agent*>& boxes, int dims)
{
    const int count = list.count;
    const double h = n.halfSkin;
    if (n.owner != &list || n.dims != dims || boxes.boxCount() >= (size_t)NeighbourLists::outside)
        n.valid = false;
    n.owner = &list;
    n.dims = dims;
    if (!(h > 0.0) || !std::isfinite(h) || count < 0)
        return Update::cannot;
    if (!n.valid) {
        n.slots = 0;
        std::fill(n.length.begin(), n.length.end(), (uint8_t)0);
    }
    // Slots past the end of the list leave their partners' lists.
    for (int s = count; s < n.slots; s++) {
        const int* p = partnersOf(n, s);
        for (int k = 0, m = n.length[(size_t)s]; k < m; k++)
            if (p[k] < count)
                removePartner(n, p[k], s);
        n.length[(size_t)s] = 0;
    }
    const int kept = std::min(n.slots, count);
    n.reference.resize((size_t)count);
    n.length.resize((size_t)count, 0);
    n.partners.resize((size_t)count * n.room);
    n.toRemake.assign((size_t)count, 0);
    n.remade.clear();
    // A non-finite or negative radius or position has no reach the lists
    // could bound: the pass scans.
    Agent* const* agents = list.agents;
    for (int s = 0; s < count; s++) {
        const Agent* cell = agents[s];
        const float* p = cell->position;
        const float R = cell->radius;
        if (!(finite(p[0]) && finite(p[1]) && finite(p[2]) && finite(R) && R >= 0.0f))
            return Update::cannot;
        bool remake = s >= kept;
        if (!remake) {
            const NeighbourLists::Reference& ref = n.reference[(size_t)s];
            const double growth = std::max(0.0, (double)R - (double)ref.radius);
            const double room = h - growth;
            remake = !(room > 0.0) || squaredApart(p, ref.position, dims) > room * room || boxOf(boxes, p) != ref.box;
        }
        if (remake) {
            n.toRemake[(size_t)s] = 1;
            n.remade.push_back(s);
        }
    }
    n.slots = count;
    // The new references first, so each list made below reads them for
    // every slot that is made again.
    for (int s : n.remade) {
        const Agent* cell = agents[s];
        NeighbourLists::Reference& ref = n.reference[(size_t)s];
        for (int k = 0; k < 3; k++)
            ref.position[k] = cell->position[k];
        ref.radius = cell->radius;
        ref.box = boxOf(boxes, cell->position);
    }
    for (int s : n.remade) {
        const int* p = partnersOf(n, s);
        for (int k = 0, m = n.length[(size_t)s]; k < m; k++)
            removePartner(n, p[k], s);
        if (!remakeList(n, list, boxes, s, h))
            return Update::overflow;
    }
    return Update::done;
}

}   // namespace

bool updateNeighbourLists(NeighbourLists& n, const AgentList<Agent>& list, const Boxes<Agent*>& boxes, int dims)
{
    Update u = updateLists(n, list, boxes, dims);
    while (u == Update::overflow && n.room < neighbourListMostRoom) {
        n.room *= 2;
        n.valid = false;
        u = updateLists(n, list, boxes, dims);
    }
    n.valid = u == Update::done;
    if (!n.valid)
        return false;
    n.lastRemade = (int)n.remade.size();
    n.updates++;
    n.remadeInAll += n.lastRemade;
    return true;
}

bool contactPassUsesLists(NeighbourLists& n, const AgentList<Agent>& list, const Boxes<Agent*>& boxes, int dims)
{
    switch (n.search) {
    case ContactSearch::windowScan:
        n.valid = false;
        return false;
    case ContactSearch::lists:
        return updateNeighbourLists(n, list, boxes, dims);
    case ContactSearch::chosen:
        break;
    }
    if (n.scansLeft > 0) {
        n.scansLeft--;
        n.valid = false;
        return false;
    }
    const bool remadeAll = !n.valid;
    if (!updateNeighbourLists(n, list, boxes, dims)) {
        n.scansLeft = 64;
        return false;
    }
    // Making a list costs about a scan of the window; where more than
    // half of them are made again at a pass that was not a first one the
    // lists do not pay, and the next passes scan.
    if (!remadeAll && n.lastRemade * 2 > list.count)
        n.scansLeft = 64;
    return true;
}
