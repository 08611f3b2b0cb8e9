#pragma once
// The crypt's cell-fate rules: stem cells, progenitors and Delta progenitors
// change type by their WNT level (falling along the crypt axis) and their
// Notch signal (touching Delta cells). Terminal types (1 to 4) and the
// substrate never change.
#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/Knockouts.h"
#include "model/RandomEngine.h"
#include "scenarios/crypt/CryptParameters.h"

// Number of Delta cells (types 1, 2, 3, 6) touching `cell`, searched in its
// neighbour window; touching includes exactly touching.
int countTouchingDeltaCells(const AgentList<Agent>* list, const Boxes<Agent*>* boxes, const Agent* cell);

// The Notch signal: 10 when Notch is forced on, 0 when knocked out, else the
// count of touching Delta cells.
int notchSignal(const AgentList<Agent>* list, const Boxes<Agent*>* boxes, const Agent* cell, int8_t notchKnockout);

// One fate update over the list in slot order, by the thresholds and the
// WNT gradient of `parameters`. Types change in place, so a later cell's
// Notch signal sees the new types of earlier ones; each cell changes at
// most once. The switches are read afresh for every cell. A Delta
// progenitor that becomes terminal draws one value from `random`.
void updateCellFates(AgentList<Agent>* list, const Boxes<Agent*>* boxes, const CryptParameters& parameters,
                     const Knockouts& knockouts, RandomEngine& random);
