#pragma once
// The result files a crypt run writes into its folder, in the order it
// first writes them, as run.json lists them (tissue-run crypt and the
// windowed crypt of tissue-gui plan them alike).
#include <string>
#include <vector>

#include "scenarios/crypt/CryptParameters.h"

// The files a crypt run writes into its folder with these settings: the
// profiles, the day marks' files it reaches, the checkpoint, the VTK
// series and the chart.
std::vector<std::string> planCryptFiles(const CryptParameters& parameters, double hours, bool writeSnapshots,
                                        float checkpointEvery, bool vtk, bool plot);
