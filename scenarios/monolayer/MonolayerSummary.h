#pragma once
// The monolayer's summary numbers, the ones a sweep tables and run.json
// records at the end of a run: the number of cells, then for each
// caspase-8 species its mean over the cells ("mean.caspase8",
// intracellular/Caspase8Species.h).
#include <string>
#include <vector>

#include "io/RunRecord.h"
#include "scenarios/monolayer/Monolayer.h"

// "cells", then "mean.<species>" in the order of the state row; the same
// for any parameters.
std::vector<std::string> listSummaryNames(const MonolayerParameters& parameters);

// The numbers of the cells as they are now. The means are summed in slot
// order, so runs repeat them bit for bit; they are none (NaN) without
// cells or once the state block is given back (tearDownMonolayer):
// runMonolayer keeps the summary of its end in monolayer.summary first.
std::vector<SummaryNumber> summarizeRun(const MonolayerSimulation& monolayer);
