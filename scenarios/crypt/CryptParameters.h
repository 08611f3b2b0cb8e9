#pragma once
// Every model constant of the crypt, with its default: the values the
// crypt has always used, written here once. A simulation is made from one
// of these; a parameter file, a sweep or a program's options only change
// its fields. Lengths are in the grid's unit, times in hours.
#include <string>

#include "io/ParameterFile.h"
#include "kinetics/Contact.h"
#include "model/Agent.h"

struct CryptParameters {
    // The fate rules: WNT levels are fractions of the gradient, the Notch
    // threshold a number of touching Delta cells.
    float TPwnt = 0.8f;              // above it a stem cell stays a stem cell, a progenitor turns back into one
    float TPnotch = 1.0f;            // Notch signal at or above it: the Notch-on fates
    float TDwnt = 0.2f;              // at or below it progenitors differentiate and Delta progenitors turn terminal
    float fateRulesStart = 180.0f;   // the fates change in steps that start after this time

    // The WNT gradient along the crypt axis (y): 1 at wntmax, 0 at wntmin.
    float wntmax = 30.0f;
    float wntmin = 180.0f;

    // Growth and division.
    float pressureThreshold = 1000.0f;   // a cell at this pressure or above does not grow
    float newbornRadius = 5.0f;          // both halves of a division
    float divisionRadius = 7.0f;         // a cell this large divides
    // Hours from newborn to division size; 0: the type neither grows nor divides.
    float cycleTime[cellTypeCount] = {24, 0, 0, 0, 0, 12, 0, 0};

    // Mechanics, per cell type: the diffusion coefficient of the random
    // force, and the adhesion strength W[a][b] that a cell of type a feels
    // towards one of type b (only contacts with the substrate adhere).
    float diffusion[cellTypeCount] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    float adhesion[cellTypeCount][cellTypeCount] = {
        {0, 0, 0, 0, 0, 0, 0, 20}, {0, 0, 0, 0, 0, 0, 0, 20},        {0, 0, 0, 0, 0, 0, 0, 20},
        {0, 0, 0, 0, 0, 0, 0, 20}, {0, 0, 0, 0, 0, 0, 0, 20},        {0, 0, 0, 0, 0, 0, 0, 20},
        {0, 0, 0, 0, 0, 0, 0, 20}, {20, 20, 20, 20, 20, 20, 20, 20},
    };
    ElasticMaterials elastic;   // Young's moduli and Poisson ratio of cells and substrate
    float longestStep = 0.1f;   // the adaptive step never exceeds this, hours

    // The geometry: a tube of substrate cells along y, closed at the bottom
    // and opening at the mouth into a flat plate.
    float cryptBottom = 30.0f;   // y of the closed end
    float cryptMouth = 180.0f;   // y of the mouth and the plate
    float mouthRadius = 60.0f;   // the tube's radius at the mouth
    float wallSwell = 0.25f;     // the wall radius swells by this fraction over the height
    float substrateRadius = 5.0f;
    float substrateSpacing = 5.0f;   // between neighbours on a ring and on the plate
    float seedRadius = 5.1f;         // the stem cell that seeds the crypt

    // The run and its outputs.
    float endTime = 300.0f;         // hours
    float dayMarksStart = 200.0f;   // result files at the day marks from here on
    float hoursPerDay = 24.0f;      // the day marks' spacing
    float frameInterval = 0.5f;     // the views' pictures and the VTK frames, hours

    // The grid of boxes: the neighbour index, the profile rows (one per box
    // along y) and the domain's bounds.
    int gridX = 29, gridY = 29, gridZ = 29;
    float boxLength = 14.0f;
};

// A run writes a snapshot file (and run.json lists it) at each day mark:
// checkParameters refuses parameters that would make more.
constexpr double mostDayMarks = 1000;

// The day marks of a run to `hours`: the multiples of hours_per_day from
// day_marks_start on, up to `hours`. Counted, not listed, so that a spacing
// far below the run's length costs nothing to find out.
double countDayMarks(const CryptParameters& parameters, double hours);

// Every parameter of `parameters`, as a parameter file names it
// (io/ParameterFile.h): the list reads and writes the fields of this struct.
ParameterList listParameters(CryptParameters& parameters);

// Whether every value lies in its range and they fit together (the mouth
// above the bottom, a grid that holds the crypt, boxes large enough for the
// neighbour search, ...). False with the key to blame and the reason.
bool checkParameters(const CryptParameters& parameters, std::string& key, std::string& problem);

// The second half of checkParameters: whether values that each lie in their
// range fit together. For a caller that has checked every value's range on
// its own: a sweep checks each value it varies once, and each of its
// (maybe a million) combinations only for this.
bool checkParameterRelations(const CryptParameters& parameters, std::string& key, std::string& problem);
