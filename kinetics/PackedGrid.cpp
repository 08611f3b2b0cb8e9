#include "kinetics/PackedGrid.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kinetics/NearEntries.h"
#include "kinetics/Threads.h"
#include "kinetics/WorkerPool.h"


namespace {

// Boxes per chunk of the copy.
constexpr size_t packChunk = 1024;

template <class V>
void ensureSize(V& v, size_t n)
{
    if (v.size() < n)
        v.resize(n);
}

// Sets the wanted byte of every box in the window of p. Several threads may
// mark one box (setSharedFlag: atomic, so that is no data race).
void markWindow(const Boxes<Agent*>& boxes, uint8_t* wanted, const float* p)
{
    int x0, x1, y0, y1, z0, z1;
    boxes.windowOf(p, x0, x1, y0, y1, z0, z1);
    for (int xb = x0; xb <= x1; xb++)
        for (int yb = y0; yb <= y1; yb++)
            for (int zb = z0; zb <= z1; zb++)
                setSharedFlag(&wanted[boxes.boxIndex(xb, yb, zb)]);
}

// Calls visit(b) for the wanted boxes b in [lo, hi), in order. Most boxes
// of a sparse tissue are not wanted: eight flags are tested at once.
template <class Visit>
void forEachWanted(const uint8_t* wanted, size_t lo, size_t hi, Visit&& visit)
{
    size_t b = lo;
    while (b < hi) {
        if (b + 8 <= hi) {
            uint64_t word;
            std::memcpy(&word, wanted + b, sizeof word);
            if (word == 0) {
                b += 8;
                continue;
            }
        }
        if (wanted[b])
            visit(b);
        b++;
    }
}

size_t countMovingCells(const AgentList<Agent>& list)
{
    Agent* const* agents = list.agents;
    const int slots = list.movingSlotCount();
    const PassChunks pass = passChunks(slots, slotsPerChunk, parallelMinimumSlots);
    std::vector<int> movingOf((size_t)pass.chunks, 0);
    forEachChunk(list, pass.chunks, [&](int c, int) {
        int moving = 0;
        for (int k = c * pass.size, end = std::min(slots, k + pass.size); k < end; k++)
            moving += agents[list.movingSlot(k)]->type != SubstrateCell;
        movingOf[(size_t)c] = moving;
    });
    size_t moving = 0;
    for (int m : movingOf)
        moving += (size_t)m;
    return moving;
}

// One box either way along an axis of stride `stride` and length `length`
// (the third index of the box within its line is `at`), clipped to the grid.
inline uint8_t spreadAlong(const uint8_t* from, size_t b, size_t stride, int at, int length)
{
    uint8_t v = from[b];
    if (at > 0)
        v |= from[b - stride];
    if (at < length - 1)
        v |= from[b + stride];
    return v;
}

// The wanted boxes as the union of the windows of the moving cells: their
// own boxes grown by one box along z, then y, then x (clipped at the
// grid's faces, as the windows are). A cell outside the grid marks its
// clipped window itself. Returns the number of moving cells.
int markWindowsBySpreading(const AgentList<Agent>& list, const Boxes<Agent*>& boxes, PackedBoxes& packed)
{
    const size_t n = boxes.boxCount();
    ensureSize(packed.spread, 2 * n);
    uint8_t* own = packed.spread.data();
    uint8_t* grown = own + n;
    uint8_t* wanted = packed.wanted.data();
    std::memset(own, 0, n);
    Agent* const* agents = list.agents;
    const int slots = list.movingSlotCount();
    const PassChunks pass = passChunks(slots, slotsPerChunk, parallelMinimumSlots);
    std::vector<int> movingOf((size_t)pass.chunks, 0);
    forEachChunk(list, pass.chunks, [&](int c, int) {
        int moving = 0;
        for (int k = c * pass.size, end = std::min(slots, k + pass.size); k < end; k++) {
            const Agent* cell = agents[list.movingSlot(k)];
            if (cell->type == SubstrateCell)
                continue;
            moving++;
            const float* p = cell->position;
            const int xi = boxes.coordinate(p[0]), yi = boxes.coordinate(p[1]), zi = boxes.coordinate(p[2]);
            if (boxes.inside(xi, yi, zi))
                setSharedFlag(&own[boxes.boxIndex(xi, yi, zi)]);
            else
                markWindow(boxes, wanted, p);
        }
        movingOf[(size_t)c] = moving;
    });
    int moving = 0;
    for (int m : movingOf)
        moving += m;
    // Each of the three passes over the grid in slabs of whole x planes
    // (all in one below the contact pass's parallel minimum).
    const int X = boxes.X, Y = boxes.Y, Z = boxes.Z;
    const int planes = moving >= parallelMinimumMovingCells
                           ? std::max(1, (int)(boxesPerChunk / std::max<size_t>(1, (size_t)Y * Z)))
                           : std::max(1, X);
    const int slabs = chunksOf(X, planes);
    auto overPlanes = [&](int slab, auto&& visit) {
        for (int xi = slab * planes, xEnd = std::min(X, xi + planes); xi < xEnd; xi++)
            for (int yi = 0; yi < Y; yi++)
                for (int zi = 0; zi < Z; zi++)
                    visit(boxes.boxIndex(xi, yi, zi), xi, yi, zi);
    };
    forEachChunk(list, slabs, [&](int slab, int) {
        overPlanes(slab, [&](size_t b, int, int, int zi) { grown[b] = spreadAlong(own, b, 1, zi, Z); });
    });
    forEachChunk(list, slabs, [&](int slab, int) {
        overPlanes(slab, [&](size_t b, int, int yi, int) { own[b] = spreadAlong(grown, b, (size_t)Z, yi, Y); });
    });
    forEachChunk(list, slabs, [&](int slab, int) {
        overPlanes(slab, [&](size_t b, int xi, int, int) { wanted[b] |= spreadAlong(own, b, (size_t)Y * Z, xi, X); });
    });
    return moving;
}

}   // namespace

int packWindowsOfMovingCells(const AgentList<Agent>& list, const Boxes<Agent*>& boxes)
{
    PackedBoxes& packed = boxes.packed;
    const size_t n = boxes.boxCount();
    ensureSize(packed.wanted, n);
    ensureSize(packed.begin, n);
    ensureSize(packed.end, n);
    uint8_t* wanted = packed.wanted.data();
    Agent* const* agents = list.agents;
    const int slots = list.movingSlotCount();
    std::memset(wanted, 0, n);
    int moving = 0;
    // Where many cells share their boxes, the union of their windows is
    // made more cheaply from their own boxes, each grown by one box along
    // every axis (three passes over the grid), than by marking 27 boxes per
    // cell.
    if (countMovingCells(list) * (size_t)27 > 8 * n) {
        moving = markWindowsBySpreading(list, boxes, packed);
    } else {
        const PassChunks pass = passChunks(slots, slotsPerChunk, parallelMinimumSlots);
        std::vector<int> movingOf((size_t)pass.chunks, 0);
        forEachChunk(list, pass.chunks, [&](int c, int) {
            int moving = 0;   // stored once: the chunks' counts share cache lines
            for (int k = c * pass.size, end = std::min(slots, k + pass.size); k < end; k++) {
                const Agent* cell = agents[list.movingSlot(k)];
                if (cell->type != SubstrateCell) {
                    markWindow(boxes, wanted, cell->position);
                    moving++;
                }
            }
            movingOf[(size_t)c] = moving;
        });
        for (int m : movingOf)
            moving += m;
    }
    // Box by box in chunks of boxes: the entries of each chunk's wanted
    // boxes are counted, a chunk's entries start after those of the chunks
    // before it, and each chunk copies its boxes there. Chunks are taken
    // by whichever worker is free, so one that the machine holds up delays
    // the copy by one chunk only; the copy is the same for any number.
    const bool parallel = moving >= parallelMinimumMovingCells;
    const int64_t chunks = (int64_t)((n + packChunk - 1) / packChunk);
    std::vector<size_t> chunkStart((size_t)chunks + 1, 0);
    const int* counts = boxes.counts;
    // The chunks in groups of at most INT_MAX, each group a pass.
    auto overChunks = [&](auto&& visit) {
        for (int64_t first = 0; first < chunks; first += INT32_MAX) {
            const int size = (int)std::min<int64_t>(INT32_MAX, chunks - first);
            if (parallel)
                forEachChunk(list, size, [&](int c, int) { visit(first + c); });
            else
                for (int c = 0; c < size; c++)
                    visit(first + c);
        }
    };
    overChunks([&](int64_t c) {
        size_t entries = 0;
        forEachWanted(wanted, (size_t)c * packChunk, std::min(n, (size_t)(c + 1) * packChunk),
                      [&](size_t b) { entries += (size_t)counts[b]; });
        chunkStart[(size_t)c + 1] = entries;
    });
    for (int64_t c = 0; c < chunks; c++)
        chunkStart[(size_t)c + 1] += chunkStart[(size_t)c];
    const size_t total = chunkStart[(size_t)chunks] +
                         (packedPadding > nearTestPadding ? packedPadding : nearTestPadding);
    ensureSize(packed.x, total);
    ensureSize(packed.y, total);
    ensureSize(packed.z, total);
    ensureSize(packed.radius, total);
    ensureSize(packed.type, total);
    ensureSize(packed.index, total);
    ensureSize(packed.entryOfSlot, (size_t)std::max(0, list.count));
    std::fill(packed.entryOfSlot.begin(), packed.entryOfSlot.begin() + std::max(0, list.count), -1);
    packed.entries = chunkStart[(size_t)chunks];
    int* __restrict entryOfSlot = packed.entryOfSlot.data();
    const unsigned slotCount = (unsigned)std::max(0, list.count);
    int* begin = packed.begin.data();
    int* end = packed.end.data();
    float* __restrict x = packed.x.data();
    float* __restrict y = packed.y.data();
    float* __restrict z = packed.z.data();
    float* __restrict radius = packed.radius.data();
    int8_t* __restrict type = packed.type.data();
    int* __restrict index = packed.index.data();
    Agent* const* const* elements = boxes.elements;
    overChunks([&](int64_t c) {
        size_t e = chunkStart[(size_t)c];
        forEachWanted(wanted, (size_t)c * packChunk, std::min(n, (size_t)(c + 1) * packChunk), [&](size_t b) {
            begin[b] = (int)e;
            Agent* const* box = elements[b];
            for (int s = 0, count = counts[b]; s < count; s++, e++) {
                const Agent* cell = box[s];
                x[e] = cell->position[0];
                y[e] = cell->position[1];
                z[e] = cell->position[2];
                radius[e] = cell->radius;
                type[e] = cell->type;
                index[e] = cell->index;
                if ((unsigned)cell->index < slotCount)
                    entryOfSlot[cell->index] = (int)e;
            }
            end[b] = (int)e;
        });
    });
    return moving;
}
