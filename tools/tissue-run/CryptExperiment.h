#pragma once
// The crypt command's options for reproducible experiments:
//   --seed N              the run's generator started from seed N
//   --checkpoint-every H  a checkpoint every H simulated hours
//   --resume FILE         continue the run a checkpoint saved
//   --replay LOG          apply the knock-out changes a windowed run logged
//   --replicates K        K seeds as separate processes (Replicates.cpp)
// and "run.json", the record of how the output folder was made.
#include <cstdint>
#include <string>
#include <vector>

#include "scenarios/crypt/CryptCheckpoint.h"
#include "scenarios/crypt/CryptFiles.h"
#include "io/KnockoutLog.h"
#include "io/RunFiles.h"
#include "io/RunRecord.h"
#include "scenarios/StepHooks.h"
#include "scenarios/crypt/CryptParameters.h"
#include "scenarios/crypt/CryptSimulation.h"
#include "tools/common/CommandLine.h"

constexpr long largestSeed = 2147483646;   // seeds 1 .. this give distinct streams

struct CryptExperiment {
    bool seeded = false;
    uint32_t seed = 1;                  // the run's generator seed (1 without --seed)
    CryptCheckpoint resumed;            // with checkpointing.resumeFrom pointing at it
    CryptCheckpointing checkpointing;   // also holds the run record and the replayed changes
    KnockoutReplay replay;
    bool replayWarned = false;
    std::string resumedPath;   // --resume's file, absolute; empty without
    RunFiles files;            // what the run writes, listed in "run.json"
    bool failed = false;       // "run.json" could not be written
};

// Reads the experiment options of `line` after the command's own are
// checked (`model`, `compare` and `hours` as the command read them; a
// resumed checkpoint's replace them, and parameters given with the resume
// must be the checkpoint's). Returns 0 to go on; otherwise the exit status,
// after the message: 2 for a bad command line, knock-out log or parameters
// that differ from the checkpoint's, 1 for a checkpoint that cannot be
// resumed. Writes nothing.
int prepareCryptExperiment(int argc, char** argv, const CommandLine& line, const char* usage, CryptParameters& model,
                           bool& compare, double& hours, CryptExperiment& experiment);

// The folder the run writes into: --out, else a resumed checkpoint's
// folder; empty for the working directory.
std::string cryptOutputFolder(const CommandLine& line);

// Fills experiment.files for the run into the folder of `line`: the plan,
// the files it reads (the references of the comparison mode, a checkpoint
// resumed in its own folder), and the files as they are now. Call once the
// folder is entered and before anything is written.
void planCryptExperimentFiles(CryptExperiment& experiment, const CommandLine& line, const CryptParameters& parameters,
                              double hours, bool compare);

// Adds to the crypt's hooks: "run.json" (the earlier run's files that this
// one does not write removed first) and "params.toml" (its parameters as they
// are then, after a resume too) written at the start of the first step, and
// the replayed knock-out changes (to its switches) at the start of theirs.
void addCryptExperimentHooks(CryptExperiment& experiment, CryptSimulation& crypt);

// --replicates K: runs the replicates and combines their averaged profiles.
// `specs` are all the command's options (to pass the others on); a replayed
// log's changes lie at `lastChange` hours at the latest.
int runCryptReplicates(int argc, char** argv, const std::vector<OptionSpec>& specs, const CommandLine& line,
                       const char* usage, const double* parameters, double hours, double lastChange);
