#pragma once
// Every model constant of the monolayer, with its default, written here
// once. Lengths are in the grid's unit, times in hours.
#include <cstddef>
#include <string>

#include "intracellular/Caspase8Model.h"
#include "intracellular/rungekutta.h"
#include "io/ParameterFile.h"
#include "kinetics/Contact.h"
#include "model/Agent.h"

struct MonolayerParameters {
    // Growth and division: only stem cells (type 0) grow.
    float pressureThreshold = 500.0f;   // a cell at this pressure or above does not grow
    float initialRadius = 5.0f;         // the first cells and both halves of a division
    float divisionRadius = 7.0f;        // a cell this large divides
    float cycleTime[cellTypeCount] = {24, 0, 0, 0, 0, 0, 0, 0};

    // Mechanics, per cell type: the random force's diffusion coefficient and
    // the adhesion between stem cells.
    float diffusion[cellTypeCount] = {10, 0, 0, 0, 0, 0, 0, 0};
    float adhesion[cellTypeCount][cellTypeCount] = {{50}};
    ElasticMaterials elastic;

    // The adaptive step of the mechanics, and the first steps.
    float firstTimeStep = 0.001f;
    double leastTimeStep = 1e-4;
    double largestTimeStep = 0.1;
    float firstOdeStep = 0.001f;   // the Runge-Kutta step of the first hour

    // The caspase-8 network: every cell's first state row, the medium's
    // start (normal values) and its exchange with the boxes around.
    std::string initialState = "0 116 93 155 236 973 5178";
    double mediumMean = 100.0;
    double mediumDeviation = 1.0;
    MediumParameters medium;
    Caspase8Rates rates;
    RungeKuttaControl ode;   // the hourly integration's step control

    // The run.
    float endTime = 1500.0f;      // hours
    float frameInterval = 0.5f;   // the 2-D view's pictures and the VTK frames, hours

    // The grid: the colony grows in the plane z = 0 from its centre.
    int gridX = 29, gridY = 29, gridZ = 29;
    float boxLength = 14.0f;
};

// Every parameter of `parameters`, as a parameter file names it
// (io/ParameterFile.h).
ParameterList listParameters(MonolayerParameters& parameters);

// Whether every value lies in its range and they fit together; false with
// the key to blame and the reason.
bool checkParameters(const MonolayerParameters& parameters, std::string& key, std::string& problem);
