#include "scenarios/FateRules.h"

#include <memory>

#include "kinetics/PackedGrid.h"
#include "kinetics/Threads.h"
#include "model/RandomSource.h"

int countTouchingDeltaCells(const AgentList<Agent>* list, const Boxes<Agent*>* boxes, const Agent* cell)
{
    int dimensions = list->dimensions;
    int count = 0;
    boxes->forEachInWindow(cell->position, [&](const Agent* other) {
        if (other->index == cell->index || !isDeltaCell(other->type))
            return;
        // The same distance test as the contact pass, so that a cell counts
        // as touching here exactly when it touches there.
        float d2 = 0;
        for (int k = 0; k < dimensions; k++) {
            float d = other->position[k] - cell->position[k];
            d2 = (float)(d2 + (double)d * d);
        }
        float reach = cell->radius + other->radius;
        if (!(reach * reach < d2))
            count++;
    });
    return count;
}

int notchSignal(const AgentList<Agent>* list, const Boxes<Agent*>* boxes, const Agent* cell)
{
    int8_t knockout = Agent::NotchKnockout;
    if (knockout == forcedOn)
        return 10;
    if (knockout == knockedOut)
        return 0;
    return countTouchingDeltaCells(list, boxes, cell);
}

// The rows of each rule are tested in order and the first match decides;
// a cell whose WNT level is not a number matches no row and keeps its type.
// The Notch signal is counted only when a row reaches it.

static int8_t nextStemCellType(float w, float n)
{
    if (w > Agent::TPwnt && n < Agent::TPnotch)
        return NicheDeltaCell;
    if (w > Agent::TPwnt && n >= Agent::TPnotch)
        return StemCell;
    if (w <= Agent::TPwnt && n < Agent::TPnotch)
        return DeltaProgenitor;
    if (w <= Agent::TPwnt && n >= Agent::TPnotch)
        return Progenitor;
    return StemCell;
}

template <class Notch>
static int8_t nextProgenitorType(float w, Notch notch)
{
    if (w > Agent::TPwnt)
        return StemCell;
    if (w <= Agent::TDwnt)
        return DifferentiatedCell;
    if ((float)notch() < Agent::TPnotch)
        return DeltaProgenitor;
    return Progenitor;
}

template <class Notch>
static int8_t nextDeltaProgenitorType(float w, Notch notch)
{
    if (w <= Agent::TDwnt)
        return drawRandom() * 0x1p-31 < 0.5 ? DeltaCellA : DeltaCellB;
    if (w > Agent::TPwnt)
        return StemCell;
    if (w < Agent::TPwnt && (float)notch() >= Agent::TPnotch)
        return Progenitor;
    return DeltaProgenitor;
}

namespace {

// Whether a cell of this type can change in a fate update.
bool mayChangeFate(int type) { return type == StemCell || type == Progenitor || type == DeltaProgenitor; }

// The touching neighbours that are Delta cells or may become Delta cells
// in the pass (every type but differentiated and substrate cells, which
// never change), for each cell whose fate may change, found in parallel
// before the pass: touching depends only on centres and radii, which the
// pass leaves alone. The pass then counts those of them whose type is a
// Delta type at the moment it asks, so a later cell still sees the new
// types of earlier ones. A cell with more such neighbours than fit is
// counted by countTouchingDeltaCells instead.
struct NotchNeighbours {
    static constexpr int capacity = 31;
    std::unique_ptr<int[]> slots;    // capacity per list slot, written for the cells that may change only
    std::unique_ptr<int8_t[]> size;  // neighbours found, or -1 when they did not fit
};

void findNotchNeighbours(const AgentList<Agent>& list, const Boxes<Agent*>& boxes, NotchNeighbours& found)
{
    const int count = list.count;
    found.slots.reset(new int[(size_t)count * NotchNeighbours::capacity]);
    found.size.reset(new int8_t[count]);
    const int moving = packWindowsOfMovingCells(list, boxes);
    const PackedBoxes& g = boxes.packed;
#pragma omp parallel for schedule(dynamic, 32) if (moving >= parallelMinimumMovingCells)
    for (int j = 0; j < count; j++) {
        const Agent* cell = list.agents[j];
        if (!mayChangeFate(cell->type))
            continue;
        int* slots = found.slots.get() + (size_t)j * NotchNeighbours::capacity;
        int n = 0;
        const float* p = cell->position;
        forEachRunInWindow(boxes, p, [&](int begin, int end) {
            for (int e = begin; e < end; e++) {
                if (g.index[e] == cell->index || g.type[e] == DifferentiatedCell || g.type[e] == SubstrateCell)
                    continue;
                // the distance test of countTouchingDeltaCells
                const float other[3] = {g.x[e], g.y[e], g.z[e]};
                float d2 = 0;
                for (int k = 0; k < 3; k++) {
                    float d = other[k] - p[k];
                    d2 = (float)(d2 + (double)d * d);
                }
                float reach = cell->radius + g.radius[e];
                if (reach * reach < d2)
                    continue;
                if (n < NotchNeighbours::capacity)
                    slots[n] = g.index[e];
                n++;
            }
        });
        found.size[j] = (int8_t)(n <= NotchNeighbours::capacity ? n : -1);
    }
}

int countDeltaNeighbours(const AgentList<Agent>* list, const NotchNeighbours& found, int j)
{
    const int* slots = found.slots.get() + (size_t)j * NotchNeighbours::capacity;
    int n = 0;
    for (int k = 0; k < found.size[j]; k++)
        n += isDeltaCell(list->agents[slots[k]]->type);
    return n;
}

}  // namespace

void updateCellFates(AgentList<Agent>* list, const Boxes<Agent*>* boxes)
{
    // The neighbours are found ahead in three dimensions only; other
    // dimension counts search at each visit.
    NotchNeighbours found;
    const bool ahead = list->dimensions == 3;
    if (ahead)
        findNotchNeighbours(*list, *boxes, found);
    for (int j = 0; j < list->count; j++) {
        Agent* cell = list->agents[j];
        auto notch = [&] {
            if (!ahead || found.size[j] < 0 || Agent::NotchKnockout != unaltered)
                return notchSignal(list, boxes, cell);
            return countDeltaNeighbours(list, found, j);
        };
        switch (cell->type) {
        case StemCell:
            cell->type = nextStemCellType(AgentList<Agent>::wntLevel(cell), (float)notch());
            break;
        case Progenitor:
            cell->type = nextProgenitorType(AgentList<Agent>::wntLevel(cell), notch);
            break;
        case DeltaProgenitor:
            cell->type = nextDeltaProgenitorType(AgentList<Agent>::wntLevel(cell), notch);
            break;
        default:
            break;   // terminal cells and the substrate
        }
    }
}
