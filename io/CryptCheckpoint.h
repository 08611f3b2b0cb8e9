#pragma once
// Checkpoints of a crypt run: everything the rest of the run depends on, so
// that a run resumed from one writes the same result files, byte for byte,
// as the run that was not interrupted.
//
// File format, version 2 ("checkpoint.bin" in the output folder, replaced
// whole like the result files). Integers are little-endian, floats are the
// IEEE-754 single-precision bit patterns as little-endian 32-bit integers,
// a bool is one byte 0 or 1, a string is a u32 byte count and the bytes.
//
//   header (24 bytes)
//     8   magic "TISSUECP"
//     u32 format version (2; files of version 1 are read too)
//     u64 payload size in bytes
//     u32 CRC-32 of the payload (io/Crc32.h)
//   payload, in this order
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
//     cells       i32 dimensions, i32 list increment, u32 cell count, then per cell in
//                 slot order: f32 radius, i8 type, f32 position[3], f32 velocity[3],
//                 f32 acceleration[3], f32 pressure, i32 substrate contacts
//     grid        i32 X, Y, Z, f32 box length, u32 count of non-empty boxes, then per
//                 box in ascending index order: u32 box index, u32 entry count, u32
//                 cell slot per entry in the box's order
//     record      the run's "run.json" fields (io/RunRecord.h): u32 argument
//                 count and strings, i64 seed, i32 replicates, f32 thresholds[3],
//                 f32 end time, bool compare, f32 checkpoint interval, string replay
//                 file, i32 replay changes, u32 resume count and per resume i64 step,
//                 f32 time
//     replay      u32 change count, per change i64 step, f32 time, u8 switch, i8 value
//     files       u32 file count, per file string name, string content: the result
//                 files of the output folder as they were at the checkpoint
//     parameters  string: every parameter of the run as a parameter file
//                 (io/ParameterFile.h); not in version 1, whose runs had the
//                 defaults but for the signal and mechanics values above
//
// A file of another version, with another magic, truncated, longer than its
// header says, or whose checksum or contents do not hold together, is
// refused as a whole; so is one with a number the run could not have made:
// not finite, outside the range the command line and the parameter files
// allow, a time past the end, a count the file cannot hold.
#include <cstdint>
#include <string>
#include <vector>

#include "model/Agent.h"
#include "model/Boxes.h"
#include "scenarios/crypt/CryptParameters.h"
#include "scenarios/crypt/CryptProfiles.h"
#include "io/KnockoutLog.h"
#include "io/RunRecord.h"

struct CryptSimulation;   // scenarios/crypt/CryptSimulation.h

constexpr uint32_t checkpointVersion = 2;
constexpr uint32_t oldestCheckpointVersion = 1;
constexpr float shortestCheckpointInterval = 0.001f;   // hours
constexpr const char* checkpointFileName = "checkpoint.bin";

struct CheckpointBox {
    uint32_t box = 0;                  // flat index, Boxes::boxIndex
    std::vector<uint32_t> cellSlots;   // the cells filed in it, in the box's order
};

struct SavedResultFile {
    std::string name;
    std::string content;
};

struct CryptCheckpoint {
    float t = 0, dt = 0, endTime = 0;
    int64_t step = 0;   // the next step to run
    bool writeSnapshots = true;
    uint32_t randomState = 1;
    float checkpointEvery = 0;
    int64_t phaseTimes[5] = {};
    int8_t knockouts[knockoutSwitchCount] = {};
    CryptParameters parameters;   // the run's model
    CryptProfiles profiles;
    int32_t dimensions = 3, increment = 10;
    std::vector<Agent> cells;   // in slot order
    int32_t gridX = 0, gridY = 0, gridZ = 0;
    float boxLength = 0;
    std::vector<CheckpointBox> boxes;   // the non-empty ones, ascending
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

// Whether the step from t0 to tn ends a checkpoint interval: it crosses a
// multiple of everyHours (or ends on one), and the run goes on after it.
bool isCheckpointDue(float everyHours, float t0, float tn, float endTime);

// The run's state now (after `run.step` steps), with the result files of
// its folder. False with `error` when a result file cannot be
// read.
bool captureCryptRun(const CryptSimulation& run, const CryptCheckpointing& checkpointing, CryptCheckpoint& checkpoint,
                     std::string& error);

std::string encodeCheckpoint(const CryptCheckpoint& checkpoint);
// False with a one-line `error` saying why the bytes are not a checkpoint
// of this version; `checkpoint` is then unspecified.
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
