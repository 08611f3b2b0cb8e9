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

int notchSignal(const AgentList<Agent>* list, const Boxes<Agent*>* boxes, const Agent* cell, int8_t knockout)
{
    if (knockout == forcedOn)
        return 10;
    if (knockout == knockedOut)
        return 0;
    return countTouchingDeltaCells(list, boxes, cell);
}

// The rows of each rule are tested in order and the first match decides;
// a cell whose WNT level is not a number matches no row and keeps its type.
// The Notch signal is counted only when a row reaches it.

static int8_t nextStemCellType(const CryptParameters& p, float w, float n)
{
    if (w > p.TPwnt && n < p.TPnotch)
        return NicheDeltaCell;
    if (w > p.TPwnt && n >= p.TPnotch)
        return StemCell;
    if (w <= p.TPwnt && n < p.TPnotch)
        return DeltaProgenitor;
    if (w <= p.TPwnt && n >= p.TPnotch)
        return Progenitor;
    return StemCell;
}

template <class Notch>
static int8_t nextProgenitorType(const CryptParameters& p, float w, Notch notch)
{
    if (w > p.TPwnt)
        return StemCell;
    if (w <= p.TDwnt)
        return DifferentiatedCell;
    if ((float)notch() < p.TPnotch)
        return DeltaProgenitor;
    return Progenitor;
}

template <class Notch>
static int8_t nextDeltaProgenitorType(const CryptParameters& p, float w, Notch notch, RandomEngine& random)
{
    if (w <= p.TDwnt)
        return drawUnitInterval(random) < 0.5 ? DeltaCellA : DeltaCellB;
    if (w > p.TPwnt)
        return StemCell;
    if (w < p.TPwnt && (float)notch() >= p.TPnotch)
        return Progenitor;
    return DeltaProgenitor;
}

void updateCellFates(AgentList<Agent>* list, const Boxes<Agent*>* boxes, const CryptParameters& parameters,
                     const Knockouts& knockouts, RandomEngine& random)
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
            const int8_t knockout = knockouts[NotchKnockout];
            if (!ahead || found.size[j] < 0 || knockout != unaltered)
                return notchSignal(list, boxes, cell, knockout);
            return countDeltaNeighbours(*list, found, j);
        };
        const WntGradient wnt = {parameters.wntmin, parameters.wntmax, knockouts[WNTKnockout]};
        switch (cell->type) {
        case StemCell:
            cell->type = nextStemCellType(parameters, wntLevel(wnt, cell), (float)notch());
            break;
        case Progenitor:
            cell->type = nextProgenitorType(parameters, wntLevel(wnt, cell), notch);
            break;
        case DeltaProgenitor:
            cell->type = nextDeltaProgenitorType(parameters, wntLevel(wnt, cell), notch, random);
            break;
        default:
            break;   // terminal cells and the substrate
        }
    }
}
