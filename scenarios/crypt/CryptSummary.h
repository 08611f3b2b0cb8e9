#pragma once
// The crypt's summary number, the one a sweep tables and run.json records
// at the end of a run: its fit value.
#include <string>
#include <vector>

#include "io/RunRecord.h"
#include "scenarios/crypt/CryptParameters.h"
#include "scenarios/crypt/CryptSimulation.h"

// "fit", whatever the parameters.
std::vector<std::string> listSummaryNames(const CryptParameters& parameters);

// The fit value of the profiles averaged so far (computeFitValue).
std::vector<SummaryNumber> summarizeRun(const CryptSimulation& crypt);
