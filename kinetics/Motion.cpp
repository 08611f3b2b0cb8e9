#include "kinetics/Motion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <cstdio>

#include "kinetics/Contact.h"
#include "kinetics/Threads.h"
#include "kinetics/WorkerPool.h"

namespace {

// Twice the largest displacement per axis and step (0.09).
constexpr float twiceMaxDisplacement = 0.18f;
constexpr float longestStep = 1.0f;

// The smaller of dt and t, where a non-number t wins.
float smallerStep(float dt, double t) { return (std::isnan(t) || t < dt) ? (float)t : dt; }

// Overdamped: a cell at rest, accelerated by a, covers 0.09 in sqrt(0.18/|a|).
// A non-number acceleration does not limit the step: that cell alone moves
// to a non-number position and leaves the grid, instead of a non-number
// step carrying every cell out of it.
//
// Taken in slot order, "dt = t whenever t <= dt" ends at the float nearest
// to the least t (or at 1): rounding is monotonic, so a t that is not taken
// rounds to the dt that stands. That least t does not depend on the order,
// so the cells are taken in parallel and the minimum rounded once.
float getOverdampedTimeStep(AgentList<Agent>* list, int dims)
{
    Agent* const* agents = list->agents;
    const int slots = list->movingSlotCount();
    const PassChunks pass = passChunks(slots, slotsPerChunk, parallelMinimumSlots);
    std::vector<double> leastOf((size_t)pass.chunks, (double)longestStep);
    forEachChunk(*list, pass.chunks, [&](int c, int) {
        double least = (double)longestStep;
        for (int k = c * pass.size, end = std::min(slots, k + pass.size); k < end; k++) {
            const Agent* cell = agents[list->movingSlot(k)];
            if (cell->type == SubstrateCell)
                continue;
            for (int k = 0; k < dims; k++) {
                float a = cell->acceleration[k];
                if (a == 0.0f || std::isnan(a))
                    continue;
                double t = std::sqrt((double)twiceMaxDisplacement / std::fabs((double)a));
                if (t < least)
                    least = t;
            }
        }
        leastOf[(size_t)c] = least;
    });
    double least = (double)longestStep;
    for (double t : leastOf)
        least = std::min(least, t);
    return (float)least;
}

// Inertial: the first positive time at which |v t + a t^2/2| = 0.09 on some
// axis. With q = v/a and h = +-0.18/a (sign of v) the roots are
// -q -+ sqrt(q^2 + h); when the cell turns back before covering 0.09 the
// first root is a non-number and the step is the time to reach 0.09 on the
// way back, -q + sqrt(q^2 - h).
float getInertialTimeStep(AgentList<Agent>* list, int dims, std::string* failure)
{
    float dt = longestStep;
    for (int slot = 0; slot < list->movingSlotCount(); slot++) {
        const Agent* cell = list->agents[list->movingSlot(slot)];
        if (cell->type == SubstrateCell)
            continue;
        for (int k = 0; k < dims; k++) {
            float a = cell->acceleration[k];
            if (a == 0.0f)
                continue;
            float v = cell->velocity[k];
            float g = v >= 0.0f ? twiceMaxDisplacement : -twiceMaxDisplacement;
            float q = v / a;
            float h = g / a;
            double qq = (double)q * (double)q;
            float t1 = (float)(-(double)q - std::sqrt(qq + (double)h));
            if (std::isnan(t1))
                dt = smallerStep(dt, -(double)q + std::sqrt(qq - (double)h));
            else if (t1 > 0.0f) {
                if (t1 <= dt)
                    dt = t1;
            } else
                dt = smallerStep(dt, -(double)q + std::sqrt(qq + (double)h));
            // A state the integration cannot go on from.
            if (std::isnan(dt) || dt < 0.0f) {
                if (failure) {
                    char message[64];
                    std::snprintf(message, sizeof message, "a=%e, v=%e", a, v);
                    *failure = message;
                }
                return std::nanf("");
            }
        }
    }
    return dt;
}

}   // namespace

float getTimeStep(AgentList<Agent>* list, int dim, int mode, std::string* failure)
{
    int dims = vectorComponents(dim);
    if (mode == overdampedMode)
        return getOverdampedTimeStep(list, dims);
    if (mode == inertialMode)
        return getInertialTimeStep(list, dims, failure);
    return longestStep;
}

namespace {

// One cell's step: x and v by dt (h = dt^2/2 in double precision); in the
// inertial mode the position uses the velocity from before the step. Any
// other mode moves nothing.
inline void moveCell(float* x, float* v, const float* a, int dims, double h, float dt, int mode)
{
    if (mode == inertialMode) {
        for (int k = 0; k < dims; k++) {
            x[k] = (float)(h * (double)a[k] + (double)(v[k] * dt) + (double)x[k]);
            v[k] = a[k] * dt + v[k];
        }
    } else if (mode == overdampedMode) {
        for (int k = 0; k < dims; k++) {
            x[k] = (float)(h * (double)a[k] + (double)x[k]);
            v[k] = 0.0f;
        }
    }
}

// Moves `cell` from its place in box b to the box's end, the last entry
// taking its place; false when the box does not hold it.
bool swapToEnd(Boxes<Agent*>& boxes, size_t b, Agent* cell)
{
    Agent** box = boxes.elements[b];
    const int last = boxes.counts[b] - 1;
    for (int s = 0; s <= last; s++)
        if (box[s] == cell) {
            box[s] = box[last];
            box[last] = cell;
            return true;
        }
    return false;
}

void updatePositionsInSlotOrder(AgentList<Agent>* list, int dims, Boxes<Agent*>* boxes, float dt, int mode)
{
    const double h = (double)dt * (0.5 * (double)dt);
    int next = 0;   // position among the slots a pass visits
    while (next < list->movingSlotCount()) {
        const int i = list->movingSlot(next);
        Agent* cell = list->agents[i];
        if (cell->type == SubstrateCell) {
            next++;
            continue;
        }
        float* x = cell->position;
        // remove, then add at the new position: each box found once, and a
        // cell that stays in its box trades places with the box's last
        // entry, which is what taking it out and filing it again does.
        const int xo = boxes->coordinate(x[0]), yo = boxes->coordinate(x[1]), zo = boxes->coordinate(x[2]);
        const bool filed = boxes->inside(xo, yo, zo);
        const size_t from = filed ? boxes->boxIndex(xo, yo, zo) : 0;
        moveCell(x, cell->velocity, cell->acceleration, dims, h, dt, mode);
        const int xn = boxes->coordinate(x[0]), yn = boxes->coordinate(x[1]), zn = boxes->coordinate(x[2]);
        const bool inside = boxes->inside(xn, yn, zn);
        const size_t to = inside ? boxes->boxIndex(xn, yn, zn) : 0;
        if (filed && inside && from == to && swapToEnd(*boxes, from, cell)) {
            next++;
            continue;
        }
        if (!filed || !boxes->removeFromBox(from, cell))
            std::fprintf(stderr, "Error removing at (%i,%i,%i): element not found!\n", xo, yo, zo);
        if (inside) {
            boxes->addToBox(to, cell);
            next++;
        } else {
            // The last cell moves into slot i and is moved in this same pass
            // (it is the next one visited).
            std::fprintf(stderr, "ERASE!\n");
            list->erase(i);
        }
    }
}

// Boxes per chunk of the passes over the grid.
constexpr size_t boxChunk = 1024;

// One box's share of the serial pass, replayed: the moving cells it holds
// are moved and taken out, those that come to it filed, in slot order.
// Each cell's removal and filing touch only its old and its new box, so
// every box ends as the serial pass would leave it. `arrival` is the first
// of the sorted arrivals not before box b; it is left after b's.
void refileBox(AgentList<Agent>* list, Boxes<Agent*>* boxes, size_t b, std::vector<uint64_t>::const_iterator& arrival,
               std::vector<uint64_t>& events, int dims, double h, float dt, int mode)
{
    const MotionScratch& m = boxes->motion;
    // slot << 2 | kind: 0 taken out, 1 taken out and filed again, 2 filed
    events.clear();
    for (int s = 0, n = boxes->counts[b]; s < n; s++) {
        Agent* cell = boxes->elements[b][s];
        if (cell->type == SubstrateCell)
            continue;
        moveCell(cell->position, cell->velocity, cell->acceleration, dims, h, dt, mode);
        events.push_back((uint64_t)cell->index << 2 | (m.toBox[cell->index] == b ? 1u : 0u));
    }
    for (; arrival != m.arrivals.end() && (*arrival >> 32) == b; ++arrival)
        events.push_back((*arrival & 0xFFFFFFFFu) << 2 | 2u);
    // a handful of events: sorted by insertion, each held while the larger
    // ones before it move up one place
    for (size_t i = 1; i < events.size(); i++) {
        const uint64_t event = events[i];
        size_t j = i;
        for (; j > 0 && events[j - 1] > event; j--)
            events[j] = events[j - 1];
        events[j] = event;
    }
    for (uint64_t event : events) {
        Agent* cell = list->agents[event >> 2];
        const unsigned kind = event & 3u;
        if (kind != 2u)
            boxes->removeFromBox(b, cell);
        if (kind != 0u)
            boxes->addToBox(b, cell);
    }
}

// The motion step in parallel, with the serial pass's result: the cells
// move at once, and each box replays its own share of the serial pass's
// removals and filings. Returns false, having changed nothing, when a cell
// would leave the grid (its erase renumbers the slots after it) or a moving
// cell is not filed once in the box of its position: the serial pass then
// does the step, with its messages.
bool updatePositionsInParallel(AgentList<Agent>* list, int dims, Boxes<Agent*>* boxes, float dt, int mode)
{
    if (boxes->boxCount() >= (size_t)UINT32_MAX || list->count < 0)
        return false;
    const double h = (double)dt * (0.5 * (double)dt);
    MotionScratch& m = boxes->motion;
    if (m.toBox.size() < (size_t)list->count) {
        m.toBox.resize((size_t)list->count);
        m.fromBox.resize((size_t)list->count);
    }
    m.arrivals.clear();
    Agent* const* agents = list->agents;
    const int slots = list->movingSlotCount();
    const int slotChunks = chunksOf(slots, slotsPerChunk);
    std::vector<int> movingOf((size_t)slotChunks, 0), refusedOf((size_t)slotChunks, 0);
    std::vector<std::vector<uint64_t>> arrivalsOf((size_t)slotChunks);
    // Counts are kept in locals and stored once per chunk: the chunks'
    // counters share cache lines, which threads storing into them at every
    // cell would pass back and forth.
    forEachChunk(*list, slotChunks, [&](int c, int) {
        int moving = 0, refused = 0;
        std::vector<uint64_t>& arrivals = arrivalsOf[(size_t)c];
        for (int k = c * slotsPerChunk, end = std::min(slots, k + slotsPerChunk); k < end; k++) {
            const Agent* cell = agents[list->movingSlot(k)];
            if (cell->type == SubstrateCell)
                continue;
            moving++;
            float x[3] = {cell->position[0], cell->position[1], cell->position[2]};
            float v[3] = {cell->velocity[0], cell->velocity[1], cell->velocity[2]};
            moveCell(x, v, cell->acceleration, dims, h, dt, mode);
            const int xo = boxes->coordinate(cell->position[0]), yo = boxes->coordinate(cell->position[1]),
                      zo = boxes->coordinate(cell->position[2]);
            const int xn = boxes->coordinate(x[0]), yn = boxes->coordinate(x[1]), zn = boxes->coordinate(x[2]);
            if (!boxes->inside(xn, yn, zn) || !boxes->inside(xo, yo, zo)) {
                refused++;
                continue;
            }
            const size_t from = boxes->boxIndex(xo, yo, zo), to = boxes->boxIndex(xn, yn, zn);
            m.fromBox[cell->index] = (uint32_t)from;
            m.toBox[cell->index] = (uint32_t)to;
            if (to != from)
                arrivals.push_back((uint64_t)to << 32 | (uint32_t)cell->index);
        }
        movingOf[(size_t)c] = moving;
        refusedOf[(size_t)c] = refused;
    });
    int moving = 0;
    for (int c = 0; c < slotChunks; c++) {
        if (refusedOf[(size_t)c] > 0)
            return false;
        moving += movingOf[(size_t)c];
        m.arrivals.insert(m.arrivals.end(), arrivalsOf[(size_t)c].begin(), arrivalsOf[(size_t)c].end());
    }
    // Every moving cell filed in the box of its position, once.
    if (boxes->boxCount() / boxChunk >= (size_t)INT32_MAX)
        return false;
    const int chunks = (int)((boxes->boxCount() + boxChunk - 1) / boxChunk);
    std::vector<int> filedOf((size_t)chunks, 0), misfiledOf((size_t)chunks, 0);
    forEachChunk(*list, chunks, [&](int c, int) {
        int filed = 0, misfiled = 0;
        for (size_t b = (size_t)c * boxChunk, end = std::min(boxes->boxCount(), b + boxChunk); b < end; b++) {
            for (int s = 0, n = boxes->counts[b]; s < n; s++) {
                const Agent* cell = boxes->elements[b][s];
                if (cell->type == SubstrateCell)
                    continue;
                filed++;
                misfiled += m.fromBox[cell->index] != b;
            }
        }
        filedOf[(size_t)c] = filed;
        misfiledOf[(size_t)c] = misfiled;
    });
    int filed = 0, misfiled = 0;
    for (int c = 0; c < chunks; c++) {
        filed += filedOf[(size_t)c];
        misfiled += misfiledOf[(size_t)c];
    }
    if (filed != moving || misfiled > 0)
        return false;
    std::sort(m.arrivals.begin(), m.arrivals.end());
    // Each moving cell is filed once, in the box it comes from: it moves
    // when that box is refiled. The boxes refiled are those that hold cells
    // or receive some. Each worker's events are on a cache line of their
    // own: their ends change at every event.
    struct alignas(64) Events {
        std::vector<uint64_t> v;
    };
    std::vector<Events> events((size_t)passThreads(*list));
    forEachChunk(*list, chunks, [&](int c, int worker) {
        const size_t first = (size_t)c * boxChunk, end = std::min(boxes->boxCount(), first + boxChunk);
        std::vector<uint64_t>::const_iterator arrival = std::lower_bound(m.arrivals.cbegin(), m.arrivals.cend(),
                                                                         (uint64_t)first << 32);
        for (size_t b = first; b < end; b++)
            if (boxes->counts[b] > 0 || (arrival != m.arrivals.cend() && (*arrival >> 32) == b))
                refileBox(list, boxes, b, arrival, events[(size_t)worker].v, dims, h, dt, mode);
    });
    return true;
}

}   // namespace

void updatePositions(AgentList<Agent>* list, int dim, Boxes<Agent*>* boxes, float dt, int mode)
{
    int dims = vectorComponents(dim);
    auto serial = [&] { updatePositionsInSlotOrder(list, dims, boxes, dt, mode); };
    if (list->movingSlotCount() < parallelMinimumSlots)
        return serial();
    runFasterForm(*list, motionPass, serial, [&] { return updatePositionsInParallel(list, dims, boxes, dt, mode); });
}
