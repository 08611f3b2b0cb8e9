#include "scenarios/crypt/FateRules.h"

#include "kinetics/Contact.h"
#include "scenarios/crypt/NotchNeighbours.h"

int countTouchingDeltaCells(const AgentList<Agent>* list, const Boxes<Agent*>* boxes, const Agent* cell)
{
    const int dimensions = vectorComponents(list->dimensions);
    int count = 0;
    boxes->forEachInWindow(cell->position, [&](const Agent* other) {
        if (other->index == cell->index || !isDeltaCell(other->type))
            return;
        // The contact pass's distance test, so that a cell counts as
        // touching here exactly when it touches there.
        if (touching(cell->radius, other->radius, squaredDistance(cell->position, other->position, dimensions)))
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
static int8_t nextDeltaProgenitorType(float w, Notch notch, RandomEngine& random)
{
    if (w <= Agent::TDwnt)
        return drawUnitInterval(random) < 0.5 ? DeltaCellA : DeltaCellB;
    if (w > Agent::TPwnt)
        return StemCell;
    if (w < Agent::TPwnt && (float)notch() >= Agent::TPnotch)
        return Progenitor;
    return DeltaProgenitor;
}

void updateCellFates(AgentList<Agent>* list, const Boxes<Agent*>* boxes, RandomEngine& random)
{
    // The neighbours are found ahead in three dimensions only; other
    // dimension counts search at each visit.
    NotchNeighbours found;
    const bool ahead = list->dimensions == 3;
    if (ahead)
        findNotchNeighbours(*list, *boxes, found);
    for (int k = 0; k < list->movingSlotCount(); k++) {
        const int j = list->movingSlot(k);
        Agent* cell = list->agents[j];
        auto notch = [&] {
            if (!ahead || found.size[j] < 0 || Agent::NotchKnockout != unaltered)
                return notchSignal(list, boxes, cell);
            return countDeltaNeighbours(*list, found, j);
        };
        switch (cell->type) {
        case StemCell:
            cell->type = nextStemCellType(AgentList<Agent>::wntLevel(cell), (float)notch());
            break;
        case Progenitor:
            cell->type = nextProgenitorType(AgentList<Agent>::wntLevel(cell), notch);
            break;
        case DeltaProgenitor:
            cell->type = nextDeltaProgenitorType(AgentList<Agent>::wntLevel(cell), notch, random);
            break;
        default:
            break;   // terminal cells and the substrate
        }
    }
}
