/*
 * Reduces a cylinder run to a cell count and one height per channel, pairing names and values by
 * index: slot 0 is the count, slot c is channel c.
 */
#include "scenarios/cylinder/CylinderSummary.h"

#include <algorithm>
#include <cmath>

std::vector<std::string> listSummaryNames(const CylinderParameters& parameters)
{
    std::vector<std::string> names = {"cells"};
    for (int c = 1; c < parameters.wallCount; c++)
        names.push_back("height.channel" + std::to_string(c));
    return names;
}

std::vector<SummaryNumber> summarizeRun(const CylinderSimulation& cylinder)
{
    const CylinderParameters& p = cylinder.parameters;
    std::vector<std::string> names = listSummaryNames(p);
    int cells = 0;
    for (int i = 0; i < cylinder.list->count; i++)
        cells += cylinder.list->agents[i]->type != SubstrateCell;
    std::vector<SummaryNumber> summary = {{names[0], (double)cells}};
    std::vector<float> walls;
    wallPositions(p, walls);
    for (size_t c = 1; c < walls.size(); c++) {
        // NaN stands for no height yet, so the first one replaces it outright; std::max(NaN,
        // height) would keep the NaN.
        double highest = NAN;
        for (size_t k = 0; k < cylinder.lastHeights.size(); k++) {
            // With the default widths, bin 28 has its middle at 199.5 and counts for channel 1,
            // bin 29 at 206.5 for channel 2.
            double middle = ((double)k + 0.5) * p.binWidth;
            if (middle >= walls[c - 1] && middle < walls[c] && cylinder.lastHeights[k] != noProfileValue)
                highest = std::isnan(highest) ? cylinder.lastHeights[k]
                                              : std::max(highest, (double)cylinder.lastHeights[k]);
        }
        summary.push_back({names[c], highest});
    }
    return summary;
}
