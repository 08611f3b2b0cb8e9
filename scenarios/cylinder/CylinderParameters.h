#pragma once
// Every model constant of the cylinder scenario, with its default, written
// here once. Lengths are in the grid's unit, times in hours.
#include <string>
#include <vector>

#include "io/ParameterFile.h"
#include "kinetics/Contact.h"
#include "model/Agent.h"

struct CylinderParameters {
    // Growth and division: stem cells and both progenitor types grow; the
    // substrate's cycle is so long that it never reaches the division size.
    float pressureThreshold = 300.0f;   // a cell at this pressure or above does not grow
    float cellRadius = 5.0f;            // every cell of the set-up: walls, floor and first cells
    float initialRadius = 5.0f;         // both halves of a division
    float divisionRadius = 7.0f;        // a cell this large divides
    float cycleTime[cellTypeCount] = {24, 0, 0, 0, 0, 24, 24, 1e8f};

    // Mechanics, per cell type: only stem cells feel a random force, and no
    // cells adhere.
    float diffusion[cellTypeCount] = {10, 0, 0, 0, 0, 0, 0, 0};
    float adhesion[cellTypeCount][cellTypeCount] = {};
    ElasticMaterials elastic;
    float firstTimeStep = 0.001f;

    // The geometry in the x-y plane: vertical walls of substrate cells from
    // x = 0, the channels between them firstChannelWidth wide and halving
    // from wall to wall, standing on a floor of substrate cells at y = 0.
    int wallCount = 6;
    float firstChannelWidth = 200.0f;
    int wallRows = 201;   // cells per wall, from y = 0 up
    float wallRowSpacing = 5.0f;
    float floorSpacing = 5.0f;   // between floor cells, and between the first cells above them

    // The run and its outputs.
    float endTime = 1500.0f;      // hours
    float outputPeriod = 10.0f;   // a block of "height.dat" per period, hours
    double binWidth = 7.0;        // the height profile's bins along x
    float frameInterval = 0.5f;   // the 2-D view's pictures and the VTK frames, hours

    // The grid: the walls reach x = 393.75 (29 boxes of 14 hold x < 406) and
    // y = 1000 (72 boxes); the scenario stays in the plane z = 0.
    int gridX = 29, gridY = 72, gridZ = 1;
    float boxLength = 14.0f;
};

// The walls' x positions into `x`: from 0, a step of the first channel's
// width that halves after every wall. Returns where the next wall would
// stand, which bounds the floor.
float wallPositions(const CylinderParameters& parameters, std::vector<float>& x);

// Every parameter of `parameters`, as a parameter file names it
// (io/ParameterFile.h).
ParameterList listParameters(CylinderParameters& parameters);

// Whether every value lies in its range and they fit together; false with
// the key to blame and the reason.
bool checkParameters(const CylinderParameters& parameters, std::string& key, std::string& problem);
