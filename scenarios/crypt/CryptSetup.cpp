/*
 * Prepares a crypt run: the caller's overrides go into the thresholds, and an empty population
 * gets its first cells.
 */
#include "scenarios/crypt/CryptSetup.h"

#include <cstdio>

#include "scenarios/Simulation.h"
#include "scenarios/crypt/CryptGeometry.h"

void applyThresholdOverrides(CryptParameters& parameters, const double* overrides, int count)
{
    // The tests are cumulative: a count of 2 sets TPwnt and TPnotch and keeps TDwnt.
    if (count >= 1)
        parameters.TPwnt = (float)overrides[0];
    if (count >= 2)
        parameters.TPnotch = (float)overrides[1];
    if (count >= 3)
        parameters.TDwnt = (float)overrides[2];
}

void setUpCrypt(AgentList<Agent>* list, Boxes<Agent*>* boxes, const CryptParameters& parameters, bool verbose,
                RandomEngine& random)
{
    // updateCellFates finds Notch neighbours ahead only when this is 3.
    list->dimensions = 3;
    placeSeedCell(list, boxes, parameters, verbose, random);
    buildCryptWall(list, boxes, parameters);
    buildTopPlate(list, boxes, parameters);
    if (verbose)
        std::fprintf(stderr, "SIMULATE (%i)\n", simulateLineNumber());
}
