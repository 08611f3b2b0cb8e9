#include "kinetics/NeighbourList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "kinetics/NearEntries.h"
#include "kinetics/PackedGrid.h"
#include "kinetics/Threads.h"
#include "kinetics/WorkerPool.h"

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

// The distance from p to the nearest face of its box across the first
// `dims` axes (the others are checked for no change at all), less what the
// rounding of the box coordinate's quotient can move a face by.
float faceRoomOf(const Boxes<Agent*>& boxes, const float* p, int dims)
{
    double room = 3.4e38;
    const double L = boxes.boxLength;
    for (int k = 0; k < dims; k++) {
        const int c = boxes.coordinate(p[k]);
        const double low = (double)p[k] - (double)c * L, high = ((double)c + 1.0) * L - (double)p[k];
        room = std::min(room, std::min(low, high) - L * (std::fabs((double)c) + 2.0) * 0x1p-22);
    }
    return room > 0.0 ? (float)room * (1.0f - 0x1p-20f) : 0.0f;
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

// False when s's list is full. (A list being made again gets each of its
// candidates once: its window holds every cell once.)
inline bool appendPartner(NeighbourLists& n, int s, int partner)
{
    const int m = n.length[(size_t)s];
    if (m == n.room)
        return false;
    partnersOf(n, s)[m] = partner;
    n.length[(size_t)s] = (uint8_t)(m + 1);
    return true;
}

// What making lists again does to the lists that are kept: the pairs
// (kept slot, remade slot) to take out and to put in, filed by the chunk
// of kept slots they go to, so that each chunk of them is edited by one
// thread alone.
struct ListEdits {
    std::vector<uint64_t>* out;   // the remade chunk's row of buckets
    std::vector<uint64_t>* in;
    const uint8_t* remade;        // by slot: 1 for a list made again (null: all are)
    int keptSize;                 // kept slots per chunk

    bool kept(int slot) const { return remade && !remade[slot]; }
    static uint64_t pair(int kept, int remade) { return (uint64_t)(uint32_t)kept << 32 | (uint32_t)remade; }
    void takeOut(int kept, int slot) const { out[kept / keptSize].push_back(pair(kept, slot)); }
    void putIn(int kept, int slot) const { in[kept / keptSize].push_back(pair(kept, slot)); }
};

// Lists slot j (at q, radius Rj) as a candidate of slot s when they are
// close enough; false when s's list is full.
inline bool listIfNear(NeighbourLists& n, int s, const float* p, float R, int j, const float* q, float Rj, double h)
{
    const double reach = listedReach(R, Rj, h);
    return !(squaredApart(p, q, n.dims) <= reach * reach) || appendPartner(n, s, j);
}

// Slot s's list from the packed copy of its window (a moving cell's), the
// entries that a cheap test cannot rule out tested exactly.
template <int D>
bool remakeListFromPacked(NeighbourLists& n, const Boxes<Agent*>& boxes, int s, const float* p, float R, double h,
                          float largestRadius, bool& foreign)
{
    const PackedBoxes& g = boxes.packed;
    const float *X = g.x.data(), *Y = g.y.data(), *Z = g.z.data(), *radius = g.radius.data();
    // Within R + reach of the near test's sphere is every entry within the
    // listed reach of p, whatever its radius.
    const double base = (double)R + 3.0 * h;
    const float reach = (float)(base + (base + (double)largestRadius + 1.0) * 0x1p-12);
    bool fits = true;
    forEachRunInWindow(boxes, p, [&](int begin, int end) {
        forEachNearEntry<D>(X, Y, Z, radius, begin, end, p, reach, [&](int e) {
            const int j = g.index[e];
            if (fits && j != s) {
                if (j < 0 || j >= n.slots) {
                    foreign = true;
                    fits = false;
                    return;
                }
                const float q[3] = {X[e], Y[e], Z[e]};
                fits = listIfNear(n, s, p, R, j, q, radius[e], h);
            }
        });
    });
    return fits;
}

// Slot s's list from its window. False when it would overflow, or the grid
// holds a cell that is not the list's (`foreign` then set).
bool remakeList(NeighbourLists& n, const AgentList<Agent>& list, const Boxes<Agent*>& boxes, int s, double h,
                float largestRadius, bool& foreign)
{
    n.length[(size_t)s] = 0;
    const Agent* cell = list.agents[s];
    const float* p = cell->position;
    const float R = cell->radius;
    // A moving cell's window is in the packed copy, made by this pass.
    if (cell->type != SubstrateCell) {
        switch (n.dims) {
        case 0:
            return remakeListFromPacked<0>(n, boxes, s, p, R, h, largestRadius, foreign);
        case 1:
            return remakeListFromPacked<1>(n, boxes, s, p, R, h, largestRadius, foreign);
        case 2:
            return remakeListFromPacked<2>(n, boxes, s, p, R, h, largestRadius, foreign);
        default:
            return remakeListFromPacked<3>(n, boxes, s, p, R, h, largestRadius, foreign);
        }
    }
    bool fits = true;
    boxes.forEachInWindow(p, [&](const Agent* other) {
        const int j = other->index;
        if (!fits || j == s)
            return;
        if (j < 0 || j >= list.count || list.agents[j] != other) {
            foreign = true;
            fits = false;
            return;
        }
        fits = listIfNear(n, s, p, R, j, other->position, other->radius, h);
    });
    return fits;
}

bool finite(float v) { return std::isfinite(v); }

uint32_t floatBitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}   // namespace

namespace {

enum class Update { done, overflow, cannot };

// The chunks of the making of lists: small enough that fifteen threads
// share the few thousand lists a pass over 10^5 cells makes again, few
// enough (at most `mostChunks` of each kind) that the buckets of edits, one
// per pair of chunks, stay a few bytes a cell.
constexpr int remadePerChunk = 64, keptPerChunk = 512, mostChunks = 256;

// Makes the lists of `count` slots again (`remade`, or 0 .. count - 1 when
// null: the lists are made anew), on the list's workers: each chunk of
// remade slots makes their lists and notes which kept lists gain or lose
// them, then each chunk of kept slots applies its share. The lists are
// sets, so the order of the chunks changes no result.
Update remakeLists(NeighbourLists& n, const AgentList<Agent>& list, const Boxes<Agent*>& boxes, const int* remade,
                   int count, double h, float largestRadius)
{
    const PassChunks making =
        passChunks(count, std::max(remadePerChunk, count / mostChunks + 1), parallelMinimumMovingCells);
    const int keptSize = std::max(keptPerChunk, n.slots / mostChunks + 1);
    const int keptChunks = remade ? chunksOf(n.slots, keptSize) : 0;
    const size_t buckets = (size_t)making.chunks * (size_t)keptChunks;
    if (n.takenOut.size() < buckets) {
        n.takenOut.resize(buckets);
        n.putIn.resize(buckets);
    }
    if (remade) {
        n.isRemade.assign((size_t)n.slots, 0);
        for (int r = 0; r < count; r++)
            n.isRemade[(size_t)remade[r]] = 1;
    }
    Agent* const* agents = list.agents;
    std::vector<uint8_t> overflowOf((size_t)making.chunks, 0), foreignOf((size_t)making.chunks, 0);
    forEachChunk(list, making.chunks, [&](int c, int) {
        const ListEdits edits{n.takenOut.data() + (size_t)c * keptChunks, n.putIn.data() + (size_t)c * keptChunks,
                              remade ? n.isRemade.data() : nullptr, keptSize};
        for (int k = 0; k < keptChunks; k++) {
            edits.out[k].clear();
            edits.in[k].clear();
        }
        std::vector<int> old;
        for (int r = c * making.size, end = std::min(count, r + making.size); r < end; r++) {
            const int s = remade ? remade[r] : r;
            const Agent* cell = agents[s];
            NeighbourLists::Reference& ref = n.reference[(size_t)s];
            for (int k = 0; k < 3; k++)
                ref.position[k] = cell->position[k];
            ref.radius = cell->radius;
            ref.faceRoom = boxOf(boxes, cell->position) == NeighbourLists::outside
                               ? 0.0f
                               : faceRoomOf(boxes, cell->position, n.dims);
            const int* p = partnersOf(n, s);
            old.assign(p, p + n.length[(size_t)s]);
            bool foreign = false;
            if (!remakeList(n, list, boxes, s, h, largestRadius, foreign)) {
                (foreign ? foreignOf : overflowOf)[(size_t)c] = 1;
                return;
            }
            // The kept lists that lose it and those that gain it (most
            // partners stay: a cell moves little between two makings).
            const int* now = partnersOf(n, s);
            const int m = n.length[(size_t)s];
            for (int j : old)
                if (edits.kept(j) && std::find(now, now + m, j) == now + m)
                    edits.takeOut(j, s);
            for (int k = 0; k < m; k++)
                if (edits.kept(now[k]) && std::find(old.begin(), old.end(), now[k]) == old.end())
                    edits.putIn(now[k], s);
        }
    });
    for (int c = 0; c < making.chunks; c++)
        if (foreignOf[(size_t)c] || overflowOf[(size_t)c]) {
            n.foreign = foreignOf[(size_t)c] != 0;
            return n.foreign ? Update::cannot : Update::overflow;
        }
    std::vector<uint8_t> fullOf((size_t)keptChunks, 0);
    forEachChunk(list, keptChunks, [&](int k, int) {
        for (int c = 0; c < making.chunks; c++)
            for (uint64_t e : n.takenOut[(size_t)c * keptChunks + k])
                removePartner(n, (int)(e >> 32), (int)(uint32_t)e);
        for (int c = 0; c < making.chunks; c++)
            for (uint64_t e : n.putIn[(size_t)c * keptChunks + k])
                if (!appendPartner(n, (int)(e >> 32), (int)(uint32_t)e)) {
                    fullOf[(size_t)k] = 1;
                    return;
                }
    });
    for (uint8_t full : fullOf)
        if (full)
            return Update::overflow;
    return Update::done;
}

Update updateLists(NeighbourLists& n, const AgentList<Agent>& list, const Boxes<Agent*>& boxes, int dims)
{
    const int count = list.count;
    const double h = n.halfSkin;
    if (n.owner != &list || n.dims != dims || n.madeWithHalfSkin != n.halfSkin ||
        boxes.boxCount() >= (size_t)NeighbourLists::outside)
        n.valid = false;
    n.owner = &list;
    n.dims = dims;
    n.madeWithHalfSkin = n.halfSkin;
    n.foreign = false;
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
    n.sphere.resize((size_t)count);
    n.type.resize((size_t)count);
    n.remade.clear();
    // Each slot against its reference, in chunks of slots on the list's
    // workers (one chunk below the slot passes' parallel minimum), each
    // chunk noting the slots it finds to be made again in slot order. A
    // non-finite or negative radius or position has no reach the lists
    // could bound: the pass scans.
    Agent* const* agents = list.agents;
    const PassChunks pass = passChunks(count, slotsPerChunk, parallelMinimumSlots);
    const int chunks = pass.chunks;
    n.remadeOf.resize((size_t)std::max(1, chunks));
    std::vector<float> largestOf((size_t)std::max(1, chunks), 0.0f);
    std::vector<uint8_t> unbounded((size_t)std::max(1, chunks), 0);
    forEachChunk(list, chunks, [&](int c, int) {
        std::vector<int>& remade = n.remadeOf[(size_t)c];
        remade.clear();
        float largest = 0.0f;
        for (int s = c * pass.size, end = std::min(count, s + pass.size); s < end; s++) {
            const Agent* cell = agents[s];
            const float* p = cell->position;
            const float R = cell->radius;
            if (!(finite(p[0]) && finite(p[1]) && finite(p[2]) && finite(R) && R >= 0.0f)) {
                unbounded[(size_t)c] = 1;
                return;
            }
            largest = std::max(largest, R);
            n.sphere[(size_t)s] = {p[0], p[1], p[2], R};
            n.type[(size_t)s] = cell->type;
            bool remake = s >= kept;
            if (!remake) {
                const NeighbourLists::Reference& ref = n.reference[(size_t)s];
                const double room = h - ((double)R - (double)ref.radius);
                const double moved = squaredApart(p, ref.position, dims);
                remake = R < ref.radius || !(room > 0.0) || moved > room * room;
                if (!remake) {
                    bool still = true;   // the axes the distances leave out
                    for (int k = dims; k < 3; k++)
                        still = still && floatBitsOf(p[k]) == floatBitsOf(ref.position[k]);
                    const double faceRoom = ref.faceRoom;
                    remake = !(still && moved < faceRoom * faceRoom) && boxOf(boxes, p) != boxOf(boxes, ref.position);
                }
            }
            // (all of them when the lists are made anew, without their numbers)
            if (remake && kept > 0)
                remade.push_back(s);
        }
        largestOf[(size_t)c] = largest;
    });
    float largestRadius = 0.0f;
    for (int c = 0; c < chunks; c++) {
        if (unbounded[(size_t)c])
            return Update::cannot;
        largestRadius = std::max(largestRadius, largestOf[(size_t)c]);
        n.remade.insert(n.remade.end(), n.remadeOf[(size_t)c].begin(), n.remadeOf[(size_t)c].end());
    }
    n.slots = count;
    n.lastRemade = kept > 0 ? (int)n.remade.size() : count;
    return remakeLists(n, list, boxes, kept > 0 ? n.remade.data() : nullptr, n.lastRemade, h, largestRadius);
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
    n.updates++;
    n.remadeInAll += n.lastRemade;
    return true;
}

bool contactPassUsesLists(NeighbourLists& n, const AgentList<Agent>& list, const Boxes<Agent*>& boxes, int dims,
                          int moving, int threads)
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
    if ((int64_t)moving * 2 < (int64_t)list.count) {
        n.valid = false;
        return false;
    }
    // The lists made again at a pass cost a window scan each, on the
    // workers; beyond eight threads that part shrank less than the scan it
    // saves (the 3*10^4 sphere's step on 15 threads: 1.89 ms with lists,
    // 1.66 ms scanning; on 2, 4 and 8 threads the lists were as fast or
    // faster, 1.6 times on 2). The lists are left as they are: whether a
    // slot's list still holds is decided by its cell's state against its
    // reference, however many passes scanned since, so a later pass on
    // fewer threads brings up to date only the lists that need it.
    if (threads > listsMostThreads)
        return false;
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
    // Making a list costs about one and a half scans of the window (the
    // scan and the partners' lists), a kept one saves about half a scan:
    // where, on a running average over the passes that were not a first
    // one, more than 4 in 10 lists are made again, the lists do not pay
    // and the next passes scan. A single pass in which most cells jump
    // does not decide.
    if (!remadeAll && list.count > 0) {
        n.remadeShare = 0.875 * n.remadeShare + 0.125 * (double)n.lastRemade / (double)list.count;
        if (n.remadeShare > 0.4) {
            n.scansLeft = 64;
            n.remadeShare = 0.0;
        }
    }
    return true;
}
