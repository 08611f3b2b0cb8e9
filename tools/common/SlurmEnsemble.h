#pragma once
// An ensemble handed to Slurm (tissue-run COMMAND --replicates K --slurm):
// one job of one task on one node, whose cores run the replicates side by
// side (they are the ensemble's child processes, and the ensemble combines
// their files at the end), with the command line as given less the Slurm
// options.
#include <string>
#include <vector>

#include "tools/common/CommandLine.h"

// Checks the Slurm options of `line` (they need --replicates); returns
// false with a one-line `error`.
bool checkEnsembleSlurmOptions(const CommandLine& line, std::string& error);

// Writes TOP/tissue-run.sbatch and submits it, unless the folder is held
// by an ensemble running now; `specs` are all the command's options, argv
// the whole command line, `count` the replicates. Returns the exit status.
int submitEnsembleJob(const char* program, int argc, char** argv, const std::vector<OptionSpec>& specs,
                      const CommandLine& line, const std::string& top, long count);
