/*
 * Copies what the views draw out of a running simulation, and tells whether two such copies would
 * draw the same picture. takeSnapshot fills a caller's Snapshot while it holds the population's
 * mutex, so the cells, state rows and box values come from one moment. sameSnapshot then works on
 * finished copies and takes no lock.
 */
#include "model/Snapshot.h"

#include <cstring>

// The size test comes first because data() of an empty vector may be null, which memcmp must not
// be given even for zero bytes.
static bool sameBits(const void* a, const void* b, size_t size) { return size == 0 || std::memcmp(a, b, size) == 0; }

template <typename T>
static bool sameBits(const T& a, const T& b)
{
    return sameBits(&a, &b, sizeof(T));
}

// Compared member by member, since the padding after the one-byte type holds arbitrary bytes that
// would make equal cells differ.
static bool sameCell(const CellView& a, const CellView& b)
{
    return sameBits(a.position, b.position) && sameBits(a.radius, b.radius) && sameBits(a.pressure, b.pressure) &&
           a.contacts == b.contacts && a.type == b.type;
}

bool sameSnapshot(const Snapshot& a, const Snapshot& b)
{
    // The sizes must agree first: the loop and the byte counts below are taken from `a` alone and
    // used on both.
    if (a.cells.size() != b.cells.size() || a.state.size() != b.state.size() || a.values.size() != b.values.size() ||
        a.stateCount != b.stateCount)
        return false;
    for (size_t i = 0; i < a.cells.size(); i++)
        if (!sameCell(a.cells[i], b.cells[i]))
            return false;
    return sameBits(a.state.data(), b.state.data(), a.state.size() * sizeof(double)) &&
           sameBits(a.values.data(), b.values.data(), a.values.size() * sizeof(double)) && sameBits(a.time, b.time) &&
           sameBits(a.wntmin, b.wntmin) && sameBits(a.wntmax, b.wntmax) &&
           sameBits(a.pressureThreshold, b.pressureThreshold) && sameBits(a.knockouts, b.knockouts);
}

void takeSnapshot(AgentList<Agent>& list, const Boxes<Agent*>* boxes, const float* time, const ViewedModel& model,
                  Snapshot& out)
{
    // Held to the end of the function, so the count cannot change between the resize and the
    // copying.
    std::lock_guard guard(list.mutex);
    out.cells.resize(list.count);
    for (int i = 0; i < list.count; i++) {
        const Agent* a = list.agents[i];
        CellView& c = out.cells[i];
        c.position[0] = a->position[0];
        c.position[1] = a->position[1];
        c.position[2] = a->position[2];
        c.radius = a->radius;
        c.pressure = a->pressure;
        c.contacts = a->contacts;
        c.type = a->type;
    }
    out.stateCount = list.state ? list.stateCount : 0;
    if (out.stateCount > 0)
        out.state.assign(list.state, list.state + (size_t)list.count * out.stateCount);
    else
        out.state.clear();
    if (boxes && boxes->values && boxes->valuesPerBox > 0) {
        out.values.resize(boxes->boxCount());
        for (size_t b = 0; b < boxes->boxCount(); b++)
            out.values[b] = boxes->values[b];   // one value per box, whatever valuesPerBox says
    } else {
        out.values.clear();
    }
    out.time = time ? readTime(time) : 0.0f;
    out.wntmin = model.wntmin;
    out.wntmax = model.wntmax;
    out.pressureThreshold = model.pressureThreshold;
    for (int k = 0; k < knockoutSwitchCount; k++)
        out.knockouts[k] = model.knockouts ? (*model.knockouts)[k] : unaltered;
}
