#pragma once
// The caspase-8 activation cascade of every cell (18 species) coupled to a
// substance in the medium, one value per box of the grid (the box field).
//
// State vector layout: the box field first, box (i, j, k) at (i*Y + j)*Z + k,
// then one row of caspase8Species values per cell, the row of slot s at
// X*Y*Z + 18*s. Length X*Y*Z + 18*count. The grid's `values` must point at
// the box field (valuesPerBox 1) and the list's `state` at the first row
// (stateCount 18).

#include <vector>

#include "model/Agent.h"
#include "model/Boxes.h"

constexpr int caspase8Species = 18;

// The network's rate constants, named after the terms they enter. The
// receptor term is B = y1^3 Ba L / ((Bb L^2 + Ba y1^2 + Bc L + Bd) (Be + L))
// B y2; its coefficients are related (Ba = Be^2, Bc = 2 Bb Be, Bd = Bb
// Be^2) but each is its own constant, so the sums round as written.
struct Caspase8Rates {
    double B = 8.12e-4;   // receptor binding
    double Ba = 237.16, Bb = 8.98, Bc = 276.584, Bd = 2129.6968, Be = 15.4;
    double E = 0.00567;
    double M = 4.92e-4;
    double P4 = 5.29e-4;
    double P5 = 0.00152;
    double P6 = 0.00152;
    double D = 0.095;
    double F8 = 0.0114;
    double G = 4.47e-4;
    double H = 0.00344;
    double F10 = 0.0114;
    double K = 4.47e-4;
    double V = 0.00344;
};

// The box field's constants.
struct MediumParameters {
    double transfer = 0.001;          // exchange factor between neighbouring boxes, per hour
    double emptyBoxesWeight = 10.0;   // weight of a neighbour when both boxes are empty
    double edgeLevel = 16.6;          // level the domain's edge boxes are drawn towards
    double edgeSupplyStart = 168.0;   // hours after which the edges supply the medium
};

// The box field's exchange weights (for the four neighbours, in the order
// of the exchange) and each box's negated cell count, as the grid's counts
// give them: the same at every stage while no cell moves, so a caller that
// integrates over such a stretch (the monolayer's hour) weighs the medium
// once and hands the weights to the model through its context.
struct MediumWeights {
    std::vector<double> consumption;    // -(cells in the box)
    std::vector<double> neighbour[4];   // 1, or the empty boxes' weight
};

struct ModelContext;
void weighMedium(MediumWeights& weights, const Boxes<Agent*>* boxes, const MediumParameters& medium);

// Right-hand side for integrateRungeKutta; params is a ModelContext, whose
// `caspase8` gives the rates and `medium` the box field's constants (the
// defaults when null). The
// cells read the medium (L) through the grid's `values`, that is the box
// field at the start of the current integration step, not the stage
// state. With the context's `weights` (made by weighMedium for the grid as
// it stands) the box field is computed from them, with the same floats.
// Writes every derivative, returns 1, allocates nothing.
int Caspase8Model(double t, const double* y, double* dydt, void* params);
