/*
 * Drops cells that lost substrate contact, bounds the step length and detects day boundaries for
 * one crypt step.
 */
#include "scenarios/crypt/CryptStep.h"

#include <cmath>

void removeDetachedCells(AgentList<Agent>* list, Boxes<Agent*>* boxes)
{
    int k = 0;
    while (k < list->movingSlotCount()) {
        const int j = list->movingSlot(k);
        Agent* cell = list->agents[j];
        if (cell->type == SubstrateCell || cell->contacts != 0) {
            k++;
            continue;
        }
        boxes->remove(cell->position[0], cell->position[1], cell->position[2], cell);
        list->erase(j);
        // The last cell now fills slot j; like every cell in it, it is left
        // for the next step.
        if (k < list->movingSlotCount() && list->movingSlot(k) == j)
            k++;
    }
}

void limitStepLength(float suggested, float longest, float t, float endTime, float& dt, float& tn)
{
    dt = suggested;
    // Negated because a NaN suggestion compares false with `longest` and so takes the cap too.
    if (!(dt < longest))
        dt = longest;
    tn = t + dt;
    if (tn > endTime) {
        dt = endTime - t;
        tn = t + dt;
    }
}

bool isDayMark(const CryptParameters& p, float tn, float dt)
{
    // With 24 hours per day, a step from 23.5 to 24 counts (floors 0 and 1), while the next,
    // starting at 24, does not.
    return tn >= p.dayMarksStart && tn <= p.endTime &&
           std::floor((tn - dt) / p.hoursPerDay) != std::floor(tn / p.hoursPerDay);
}
