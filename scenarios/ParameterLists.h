#pragma once
// Helpers for the scenarios' parameter lists (io/ParameterFile.h): the
// per-type and pairwise tables keyed by the types' names.
#include <cmath>
#include <cstdio>
#include <string>

#include "io/ParameterFile.h"
#include "kinetics/Contact.h"
#include "model/Agent.h"

constexpr double unbounded = INFINITY;

// The most boxes a grid may have: each takes some 100 bytes before it holds
// a cell.
constexpr double largestGrid = 1e8;

// A length or time in a message: "28", "12.5".
inline std::string shortNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

inline Parameter realParameter(const std::string& key, float& field, double low, double high, const std::string& unit,
                               const std::string& meaning, bool lowExcluded = false)
{
    return {key, &field, low, high, lowExcluded, unit, meaning};
}

inline Parameter realParameter(const std::string& key, double& field, double low, double high, const std::string& unit,
                               const std::string& meaning, bool lowExcluded = false)
{
    return {key, &field, low, high, lowExcluded, unit, meaning};
}

inline Parameter wholeParameter(const std::string& key, int& field, int low, int high, const std::string& meaning)
{
    return {key, &field, (double)low, (double)high, false, "", meaning};
}

// "<table>.<type>" for every cell type.
inline void addPerTypeParameters(ParameterList& list, const std::string& table, float (&values)[cellTypeCount],
                                 double low, double high, const std::string& unit, const std::string& meaning)
{
    for (int type = 0; type < cellTypeCount; type++)
        list.push_back(realParameter(table + "." + cellTypeNames[type], values[type], low, high, unit,
                                     meaning + ", " + cellTypeNames[type] + " cells"));
}

// "<table>.<a>.<b>" for every pair of cell types: what a cell of type a
// feels towards one of type b.
inline void addPairwiseParameters(ParameterList& list, const std::string& table,
                                  float (&values)[cellTypeCount][cellTypeCount], double low, double high,
                                  const std::string& unit, const std::string& meaning)
{
    for (int a = 0; a < cellTypeCount; a++)
        for (int b = 0; b < cellTypeCount; b++)
            list.push_back(realParameter(
                table + "." + cellTypeNames[a] + "." + cellTypeNames[b], values[a][b], low, high, unit,
                meaning + ", of a " + cellTypeNames[a] + " cell towards a " + cellTypeNames[b] + " cell"));
}

inline void addElasticParameters(ParameterList& list, ElasticMaterials& e)
{
    list.push_back(realParameter("elastic.poisson_ratio", e.poissonRatio, 0, 0.5, "", "Poisson ratio of every cell"));
    list.push_back(realParameter("elastic.cell_young_modulus", e.cellYoungModulus, 0, unbounded, "force/length^2",
                                 "Young's modulus of every cell but the substrate", true));
    list.push_back(realParameter("elastic.substrate_young_modulus", e.substrateYoungModulus, 0, unbounded,
                                 "force/length^2", "Young's modulus of the substrate cells", true));
}

// The tables every scenario's cells have: cycle time and diffusion per type,
// adhesion per pair of types, and the elastic materials.
inline void addCellTableParameters(ParameterList& list, float (&cycleTime)[cellTypeCount],
                                   float (&diffusion)[cellTypeCount], float (&adhesion)[cellTypeCount][cellTypeCount],
                                   ElasticMaterials& elastic)
{
    addPerTypeParameters(list, "cycle_time", cycleTime, 0, unbounded, "h",
                         "hours from newborn to division size, 0 for no growth");
    addPerTypeParameters(list, "diffusion", diffusion, 0, unbounded, "length^2/h^3",
                         "diffusion coefficient of the random force");
    addPairwiseParameters(list, "adhesion", adhesion, 0, unbounded, "force/length", "adhesion strength");
    addElasticParameters(list, elastic);
}
