/*
 * Supplies the label "fit" and its value, recomputed from the profiles at each call.
 */
#include "scenarios/crypt/CryptSummary.h"

std::vector<std::string> listSummaryNames(const CryptParameters&) { return {"fit"}; }

std::vector<SummaryNumber> summarizeRun(const CryptSimulation& crypt)
{
    return {{"fit", computeFitValue(crypt.profiles)}};
}
