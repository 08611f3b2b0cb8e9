/*
 * Holds three rules of the crypt step: which cells are dropped for lack of contacts, how long a
 * step may be, and which steps cross a day boundary.
 */
#include "scenarios/CryptStep.h"

#include <cmath>

void removeDetachedCells(AgentList<Agent>* list, Boxes<Agent*>* boxes)
{
    for (int j = 0; j < list->count; j++) {
        Agent* cell = list->agents[j];
        if (cell->type == SubstrateCell || cell->contacts != 0)
            continue;
        boxes->remove(cell->position[0], cell->position[1], cell->position[2], cell);
        list->erase(j);
    }
}

void limitStepLength(float suggested, float t, float endTime, float& dt, float& tn)
{
    dt = suggested;
    // Written as a negation so that a NaN suggestion also becomes the longest step.
    if (!(dt < longestCryptStep))
        dt = longestCryptStep;
    tn = t + dt;
    if (tn > endTime) {
        dt = endTime - t;
        tn = t + dt;
    }
}

bool isDayMark(float tn, float dt)
{
    return tn >= dayMarksStart && tn <= cryptEndTime &&
           std::floor((tn - dt) / hoursPerDay) != std::floor(tn / hoursPerDay);
}
