#pragma once
// tissue-run monolayer|cylinder --replicates K: an ensemble of seeds, each
// run as its own process into DIR/replicate-S, then the mean and standard
// deviation of their result series in DIR (io/SeriesEnsemble.h).
#include <string>

#include "io/SeriesEnsemble.h"
#include "tools/common/CommandLine.h"
#include "tools/common/ScenarioCommand.h"

// What an ensemble of a 2-D scenario combines.
struct PlaneSeries {
    const char* file;   // each replicate's "state.dat" or "height.dat"
    int keyColumns;     // the hour, or the block's time and the bin
    SeriesFormat format;
    const char* meanFile;   // written beside the replicates
    const char* deviationFile;
};

// The series of each scenario.
PlaneSeries monolayerSeries();
PlaneSeries cylinderSeries();

// Runs the ensemble the command line asks for; returns the exit status (2
// for a bad line, 1 when a replicate fails or the series cannot be combined,
// 130 after Ctrl-C). `specs` are all the command's options.
int runPlaneReplicates(int argc, char** argv, const ScenarioProgram& program, const char* scenario,
                       const std::string& usage, const std::vector<OptionSpec>& specs, const CommandLine& line,
                       const ScenarioOptions& options, const PlaneSeries& series);
