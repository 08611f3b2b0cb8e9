/*
 * Reduces the cells' state block to one count and one mean per species, pairing each number with
 * its name by position.
 */
#include "scenarios/monolayer/MonolayerSummary.h"

#include <cmath>

#include "intracellular/Caspase8Species.h"

std::vector<std::string> listSummaryNames(const MonolayerParameters&)
{
    std::vector<std::string> names = {"cells"};
    for (const char* species : caspase8SpeciesNames)
        names.push_back(std::string("mean.") + species);
    return names;
}

std::vector<SummaryNumber> summarizeRun(const MonolayerSimulation& monolayer)
{
    const AgentList<Agent>* list = monolayer.list;
    std::vector<std::string> names = listSummaryNames(monolayer.parameters);
    std::vector<SummaryNumber> summary = {{names[0], (double)list->count}};
    // Without cells, a block or rows of the expected width, nothing below reads the state.
    const bool rows = list->count > 0 && list->state && list->stateCount == caspase8Species;
    for (int k = 0; k < caspase8Species; k++) {
        double sum = 0;
        // Species k of slot s lies at s * caspase8Species + k, widened before multiplying.
        for (int s = 0; rows && s < list->count; s++)
            sum += list->state[(size_t)s * caspase8Species + k];
        // Shifted by one because names[0] is "cells".
        summary.push_back({names[1 + k], rows ? sum / list->count : NAN});
    }
    return summary;
}
