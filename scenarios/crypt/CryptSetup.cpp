#include "scenarios/crypt/CryptSetup.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "scenarios/Simulation.h"
#include "scenarios/crypt/CryptGeometry.h"

void applyThresholdOverrides(const double* parameters, int parameterCount)
{
    if (parameterCount >= 1)
        Agent::TPwnt = (float)parameters[0];
    if (parameterCount >= 2)
        Agent::TPnotch = (float)parameters[1];
    if (parameterCount >= 3)
        Agent::TDwnt = (float)parameters[2];
}

static void fillMechanics(CryptMechanics& mechanics)
{
    for (int type = 0; type < cellTypeCount; type++) {
        mechanics.diffusion[type] = 1000;
        mechanics.cycleTime[type] = 0;
    }
    mechanics.cycleTime[StemCell] = 24;
    mechanics.cycleTime[Progenitor] = 12;
    // Only contacts with the substrate adhere.
    if (!mechanics.adhesion)
        mechanics.adhesion = allocMatrix<float>(cellTypeCount, cellTypeCount);
    for (int i = 0; i < cellTypeCount; i++)
        for (int j = 0; j < cellTypeCount; j++)
            mechanics.adhesion[i][j] = (i == SubstrateCell || j == SubstrateCell) ? 20.0f : 0.0f;
}

void setUpCrypt(AgentList<Agent>* list, Boxes<Agent*>* boxes, bool verbose, const double* parameters,
                int parameterCount, CryptMechanics& mechanics, RandomEngine& random)
{
    applyThresholdOverrides(parameters, parameterCount);
    std::setlocale(LC_ALL, "C");
    list->dimensions = 3;
    placeSeedCell(list, boxes, verbose, random);
    Agent::wntmin = cryptMouth;
    Agent::wntmax = cryptBottom;
    buildCryptWall(list, boxes);
    buildTopPlate(list, boxes);
    if (verbose)
        std::fprintf(stderr, "SIMULATE (%i)\n", simulateLineNumber());
    fillMechanics(mechanics);
    AgentList<Agent>::pressureThreshold = 1000;
}
