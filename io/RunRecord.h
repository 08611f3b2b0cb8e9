#pragma once
// "run.json": how a run's folder was made, so that the folder explains
// itself (program version, seed, thresholds, end time, options) and an
// ensemble or a resumed run can be told from a plain one.
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* runRecordFileName = "run.json";
constexpr int64_t defaultSeed = -1;   // the simulation thread never seeds: the stream of seed 1

// A resumed part of the run: it continued from the checkpoint written at
// the end of step `step` - 1, at simulated time `time`.
struct ResumePoint {
    int64_t step = 0;
    float time = 0;
};

struct RunRecord {
    std::vector<std::string> arguments;   // the command's options, as given
    int64_t seed = defaultSeed;           // a replicate ensemble: its first seed
    int32_t replicates = 0;               // > 0: an ensemble's folder, seeds seed .. seed + replicates - 1
    float thresholds[3] = {0.8f, 1.0f, 0.2f};   // TPwnt, TPnotch, TDwnt
    float endTime = 300.0f;                     // hours
    bool compare = false;                       // comparison mode
    float checkpointEvery = 0;                  // hours; 0: no checkpoints
    std::string replayFile;                     // knock-out log replayed; empty: none
    int32_t replayChanges = 0;
    std::vector<ResumePoint> resumes;           // in the order the run was resumed
};

// The record as JSON: one member per line, in a fixed order, with floats in
// their shortest exact form, so equal records give equal files.
std::string formatRunRecord(const RunRecord& record);
