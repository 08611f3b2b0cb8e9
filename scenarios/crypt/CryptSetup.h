#pragma once
// The crypt's set-up: threshold overrides, and the substrate with the seed
// stem cell.
#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/RandomEngine.h"
#include "scenarios/crypt/CryptParameters.h"

// Overrides TPwnt, TPnotch and TDwnt, in that order, with the first
// `count` entries of `overrides` (at most three are used; none when count
// <= 0, and `overrides` may then be null), each narrowed to float.
void applyThresholdOverrides(CryptParameters& parameters, const double* overrides, int count);

// Builds the crypt on an empty list and grid: the seed stem cell first, then
// the wall rings from the bottom up, then the top plate. Prints the seed
// position (standard output) and "SIMULATE (%i)" (standard error) only when
// `verbose`.
void setUpCrypt(AgentList<Agent>* list, Boxes<Agent*>* boxes, const CryptParameters& parameters, bool verbose,
                RandomEngine& random);
