#pragma once
// Checkpoints of a crypt run: everything the rest of the run depends on, so
// that a run resumed from one writes the same result files, byte for byte,
// as the run that was not interrupted.
//
// The crypt's sections of a checkpoint file (io/CheckpointFile.h, scenario
// "crypt"; "checkpoint.bin" in the output folder, replaced whole like the
// result files), in this order:
//
//     loop        f32 t, f32 dt, f32 endTime, i64 next step, bool writeSnapshots,
//                 u32 generator state (model/RandomEngine.h), f32 checkpoint interval,
//                 i64 x 5 processor microseconds of the phases (removal and Brownian,
//                 contact forces, motion, division, time step)
//     signals     i8 x 5 knock-out switches in key order (EphrinB1/B2, EphB2, EphB3,
//                 WNT, Notch), f32 TDwnt, TPwnt, TPnotch, wntmax, wntmin, pressure threshold
//     mechanics   u32 type count (8), f32 diffusion[8], f32 cycle time[8],
//                 f32 adhesion[8][8] by rows
//     profiles    u32 rows, i32 day counts[rows][8], i32 day totals[rows],
//                 i32 averaged counts[rows][8], i32 averaged totals[rows],
//                 f32 reference mean[rows][8], f32 reference deviation[rows][8]
//     cells, grid as io/CheckpointPopulation.h writes them
//     record      the run's "run.json" fields (io/RunRecord.h): u32 argument
//                 count and strings, i64 seed, i32 replicates, f32 thresholds[3],
//                 f32 end time, bool compare, f32 checkpoint interval, string replay
//                 file, i32 replay changes, u32 resume count and per resume i64 step,
//                 f32 time
//     replay      u32 change count, per change i64 step, f32 time, u8 switch, i8 value
//     files       u32 file count, per file string name, string content: the result
//                 files of the output folder as they were at the checkpoint
//     parameters  string: every parameter of the run as a parameter file
//                 (io/ParameterFile.h)
//
// Files of format versions 1 and 2 hold the same sections one after the
// other without names (version 1 without the parameters, its runs had the
// defaults but for the signal and mechanics values); they are read too.
//
// A file whose contents do not hold together is refused as a whole; so is
// one with a number the run could not have made: not finite, outside the
// range the command line and the parameter files allow, a time past the
// end, a count the file cannot hold.
#include <cstdint>
#include <string>
#include <vector>

#include "io/CheckpointFile.h"
#include "io/CheckpointPopulation.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "scenarios/crypt/CryptParameters.h"
#include "scenarios/crypt/CryptProfiles.h"
#include "io/KnockoutLog.h"
#include "io/RunRecord.h"

struct CryptSimulation;   // scenarios/crypt/CryptSimulation.h

struct SavedResultFile {
    std::string name;
    std::string content;
};

// The population (cells, slot and box orders) and the rest of the run.
struct CryptCheckpoint : SavedPopulation {
    float t = 0, dt = 0, endTime = 0;
    int64_t step = 0;   // the next step to run
    bool writeSnapshots = true;
    uint32_t randomState = 1;
    float checkpointEvery = 0;
    int64_t phaseTimes[5] = {};
    int8_t knockouts[knockoutSwitchCount] = {};
    CryptParameters parameters;   // the run's model
    CryptProfiles profiles;
    RunRecord record;
    std::vector<KnockoutChange> replay;
    std::vector<SavedResultFile> files;
};

// What a crypt run does about checkpoints: writes one every `everyHours`
// (none when 0), and, with `resumeFrom`, continues that checkpoint's run
// instead of setting up a new one.
struct CryptCheckpointing {
    float everyHours = 0;
    RunRecord record;                     // kept in every checkpoint
    std::vector<KnockoutChange> replay;   // kept too: a resumed run goes on replaying them
    const CryptCheckpoint* resumeFrom = nullptr;
};

// The run's state now (after `run.step` steps), with the result files of
// its folder. False with `error` when a result file cannot be
// read.
bool captureCryptRun(const CryptSimulation& run, const CryptCheckpointing& checkpointing, CryptCheckpoint& checkpoint,
                     std::string& error);

std::string encodeCheckpoint(const CryptCheckpoint& checkpoint);
// False with a one-line `error` saying why the bytes are not a crypt
// checkpoint of a known version; `checkpoint` is then unspecified.
bool decodeCheckpoint(const std::string& bytes, CryptCheckpoint& checkpoint, std::string& error);

// captureCryptRun and encodeCheckpoint into "checkpoint.bin" of the run's
// folder, replaced whole.
bool writeCryptCheckpoint(const CryptSimulation& run, const CryptCheckpointing& checkpointing, std::string& error);
bool readCheckpointFile(const std::string& path, CryptCheckpoint& checkpoint, std::string& error);

// Whether the checkpoint was made on a grid like `boxes` (size and edge).
bool checkpointFitsGrid(const CryptCheckpoint& checkpoint, const Boxes<Agent*>& boxes, std::string& error);

// Puts the checkpoint's run into `run`, whose list and grid are empty and
// fit it: the cells in their slots and box orders, the switches, the
// parameters, the profiles, the mode, the loop state and the run's
// generator. run.verbose and run.endTime stay as the caller set them, and
// so does the parameters' end time.
void restoreCryptRun(const CryptCheckpoint& checkpoint, CryptSimulation& run);

// Writes the checkpoint's result files into `folder` ("" is the working
// directory), so the folder is as it was at the checkpoint (also after a
// run that went on past it, or in another folder).
bool restoreResultFiles(const CryptCheckpoint& checkpoint, const std::string& folder, std::string& error);
